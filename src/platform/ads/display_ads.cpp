#include "platform/ads/display_ads.h"

namespace engine {

void StandInDisplayAds::load(AdFormat /*format*/, Loaded done) {
    ++loads_;
    // The answer is taken now: a state changed afterwards concerns later loads.
    AdFill fill = AdFill::Filled;
    if (state_.load == AdStandInState::Load::NoFill) fill = AdFill::NoFill;
    if (state_.load == AdStandInState::Load::Fail) fill = AdFill::Failed;
    queue_.push_back({fill, std::move(done)});
}

void StandInDisplayAds::onFrameStart() {
    std::vector<Answer> due = std::move(queue_);
    queue_.clear();
    for (Answer& a : due)
        if (a.done) a.done(a.fill);
}

}  // namespace engine
