#include "platform/ads/video_ads.h"

#include "platform/core/log.h"

namespace engine {

namespace {
std::vector<AdMetaData>& records() {
    static std::vector<AdMetaData> r;
    return r;
}
}  // namespace

void VideoAdNetwork::SetMetaData(const AdMetaData& record) {
    records().push_back(record);
    log::info("video ads: metadata '", record.category, "' handed over");
}

const std::vector<AdMetaData>& VideoAdNetwork::metaDataHanded() { return records(); }
void VideoAdNetwork::clearRecords() { records().clear(); }

}  // namespace engine
