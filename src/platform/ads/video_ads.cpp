/*
 * Decides the outcome of a video when it is requested and reports it at the next frame start.
 * show() queues the outcome with its callback, and onFrameStart() empties the queue in request
 * order.
 */
#include "platform/ads/video_ads.h"

#include "platform/core/log.h"

namespace engine {

void StandInVideoAds::SetMetaData(const AdMetaData& record) {
    metaData_.push_back(record);
    log::info("video ads: metadata '", record.category, "' handed over");
}

void StandInVideoAds::show(const std::string& /*placement*/, Shown done) {
    ++shows_;
    // The outcome is taken now: a state changed afterwards concerns later videos.
    VideoAdOutcome outcome = VideoAdOutcome::Finished;
    switch (state_.video) {
        case AdStandInState::Video::Finished:
            break;
        case AdStandInState::Video::Skipped:
            outcome = VideoAdOutcome::Skipped;
            break;
        case AdStandInState::Video::Failed:
            outcome = VideoAdOutcome::Failed;
            break;
        case AdStandInState::Video::NoFill:
            outcome = VideoAdOutcome::NoFill;
            break;
    }
    queue_.push_back({outcome, std::move(done)});
}

void StandInVideoAds::onFrameStart() {
    // The queue is taken out first, so a callback that asks for another video adds it for the next
    // frame instead of growing the list being walked.
    std::vector<Ending> due = std::move(queue_);
    queue_.clear();
    for (Ending& e : due)
        if (e.done) e.done(e.outcome);
}

}  // namespace engine
