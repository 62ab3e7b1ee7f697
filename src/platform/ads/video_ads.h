#pragma once
// The video-advert network, as the game sees it. Until a real network is wired in, the stand-in keeps
// what it was handed so that consent hand-over can be checked.
#include <map>
#include <string>
#include <vector>

namespace engine {

// A consent or settings record handed to the video-advert network.
struct AdMetaData {
    std::string category;
    std::map<std::string, std::string> values;
    void Set(const std::string& key, const std::string& value) { values[key] = value; }
};

class VideoAdNetwork {
public:
    static void SetMetaData(const AdMetaData& record);
    // Every record handed over since start (or the last clear), in order.
    static const std::vector<AdMetaData>& metaDataHanded();
    static void clearRecords();
};

}  // namespace engine
