/*
 * Imitates a video-advert network with a queue of timed callbacks. Requests work out a due time on
 * the engine's realtime clock and post to deliveries_, which onFrameStart runs. Initialising loads
 * both built-in placements; a load ends in a ready flag or an error message, showing uses the flag
 * up, and closing the advert starts the next load. Initialize must have been answered before a
 * show can play, because IsReady also asks for initialized_.
 */
#include "platform/ads/stand_in_video_ads.h"

#include <algorithm>

#include "platform/core/log.h"

namespace engine {

StandInVideoAds::StandInVideoAds(Engine& engine, AdStandInState& state, HouseAdvertScreen& screen)
    : engine_(engine), state_(state), screen_(screen) {}

void StandInVideoAds::SetMetaData(const AdMetaData& record) {
    metaData_.push_back(record);
    log::info("video ads: metadata '", record.category, "' handed over");
}

void StandInVideoAds::AddListener(VideoAdListener& listener) {
    // A listener added twice is kept once, otherwise it would get every message twice.
    if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end())
        listeners_.push_back(&listener);
}

void StandInVideoAds::RemoveListener(VideoAdListener& listener) { std::erase(listeners_, &listener); }

template <class F>
void StandInVideoAds::tellListeners(F&& f) {
    // A listener may remove itself (or another) while it is told.
    std::vector<VideoAdListener*> now = listeners_;
    // Walking the copy keeps the loop valid while listeners_ changes, and the lookup in the live
    // list passes over a listener removed earlier in the same round, which may already be
    // destroyed. One added meanwhile is first told of the next message.
    for (VideoAdListener* l : now)
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) f(*l);
}

void StandInVideoAds::Initialize(const std::string& gameId, bool testMode) {
    ++initializations_;
    // The attempt is already counted, but a failing one leaves gameId_ and testMode_ as they were
    // and queues nothing.
    if (state_.load == AdStandInState::Load::Fail) throw AdCallFailed("video network: initialisation failed");
    gameId_ = gameId;
    testMode_ = testMode;
    double due = engine_.time().realtimeExact() + double(state_.initSeconds);
    deliveries_.after(due, alive_, [this] {
        // Two calls made before the first is answered both queue an answer; the later one stops
        // here, so the placements are loaded once.
        if (initialized_) return;
        initialized_ = true;
        log::info("video ads: initialised", testMode_ ? " in test mode" : "");
        loadPlacement(kDefaultPlacement);
        loadPlacement(kRewardedPlacement);
    });
}

void StandInVideoAds::loadPlacement(const std::string& placementId) {
    // Readiness is withdrawn until the answer comes, and without a fill it stays withdrawn.
    ready_[placementId] = false;
    // Taken now: a state changed afterwards concerns later loads.
    bool fills = state_.video != AdStandInState::Video::NoFill;
    double due = engine_.time().realtimeExact() + double(state_.videoLoadSeconds);
    deliveries_.after(due, alive_, [this, placementId, fills] {
        if (!fills) {
            tellListeners(
                [&](VideoAdListener& l) { l.OnVideoAdsDidError("No fill for placement " + placementId); });
            return;
        }
        // Set before the listeners are told, so that one calling Show from OnVideoAdsReady finds
        // the placement ready.
        ready_[placementId] = true;
        tellListeners([&](VideoAdListener& l) { l.OnVideoAdsReady(placementId); });
    });
}

bool StandInVideoAds::IsReady(const std::string& placementId) const {
    // find() leaves the map alone: a placement that was never loaded reads as not ready instead of
    // being added.
    auto it = ready_.find(placementId);
    return initialized_ && it != ready_.end() && it->second;
}

void StandInVideoAds::Show(const std::string& placementId) {
    if (state_.load == AdStandInState::Load::Fail)
        throw AdCallFailed("video network: the video could not be shown");
    if (!IsReady(placementId)) {
        // Due at once, but still sent through the queue, so the caller gets the error from
        // onFrameStart and not inside its own call.
        double due = engine_.time().realtimeExact();
        deliveries_.after(due, alive_, [this, placementId] {
            tellListeners([&](VideoAdListener& l) {
                l.OnVideoAdsDidError("Placement " + placementId + " is not ready");
            });
        });
        return;
    }
    ++shows_;
    // The outcome is taken now: a state changed afterwards concerns later videos.
    AdStandInState::Video outcome = state_.video;
    HouseAdvertScreen::FullScreen a;
    a.caption = "Video";
    // Any placement other than the default gets the rewarded countdown.
    a.countdown = placementId == kDefaultPlacement ? state_.interstitialCountdown : state_.rewardedCountdown;
    a.autoClose = state_.autoClose;
    if (outcome == AdStandInState::Video::Skipped) a.endsEarlyAfter = a.countdown * 0.5f;  // the player skips
    // NoFill can turn up here when the state changed after the load had filled; it then plays like
    // a failure. A countdown of 5 s breaks off after 1 s, one of 1 s after 0.5 s.
    if (outcome == AdStandInState::Video::Failed || outcome == AdStandInState::Video::NoFill)
        a.endsEarlyAfter = std::min(1.0f, a.countdown * 0.5f);  // playback breaks off
    // The screen is only referenced here and may hold these callbacks longer than this object
    // lives. A weak pointer lets them see that it is gone; a shared copy would keep alive_ from
    // ever expiring.
    std::weak_ptr<char> alive = alive_;
    a.onOpened = [this, alive, placementId] {
        if (alive.expired()) return;
        tellListeners([&](VideoAdListener& l) { l.OnVideoAdsDidStart(placementId); });
    };
    a.onClosed = [this, alive, placementId, outcome] {
        if (alive.expired()) return;
        ShowResult result = ShowResult::Finished;
        if (outcome == AdStandInState::Video::Skipped) result = ShowResult::Skipped;
        // A failure is told twice: first as an error, then as a finish with the result Failed.
        if (outcome == AdStandInState::Video::Failed || outcome == AdStandInState::Video::NoFill) {
            result = ShowResult::Failed;
            tellListeners([&](VideoAdListener& l) { l.OnVideoAdsDidError("The video could not be played"); });
        }
        tellListeners([&](VideoAdListener& l) { l.OnVideoAdsDidFinish(placementId, result); });
        loadPlacement(placementId);
    };
    screen_.show(std::move(a));
    ready_[placementId] = false;
}

void StandInVideoAds::onFrameStart() { deliveries_.run(engine_.time().realtimeExact()); }

}  // namespace engine
