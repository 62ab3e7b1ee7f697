#pragma once
// The display-advert network (banners and interstitials), as the game sees it. Results come back at
// the start of a later frame, never inside the call, as a real network's callbacks would.
#include <functional>
#include <string>
#include <vector>

#include "platform/ads/ad_stand_in_state.h"
#include "platform/core/engine.h"

namespace engine {

enum class AdFormat { Banner, Interstitial };
enum class AdFill { Filled, NoFill, Failed };

class DisplayAdNetwork : public EngineSystem {
public:
    using Loaded = std::function<void(AdFill)>;
    // Asks for an advert of that format; `done` hears whether one is ready to show.
    virtual void load(AdFormat format, Loaded done) = 0;
};

// The stand-in network: answers every load as the shared stand-in state's `load` says at the time of
// the call (a script driver or a test sets it).
class StandInDisplayAds : public DisplayAdNetwork {
public:
    explicit StandInDisplayAds(AdStandInState& state) : state_(state) {}
    AdStandInState& state() { return state_; }
    int loads() const { return loads_; }  // asked for so far

    void load(AdFormat format, Loaded done) override;
    void onFrameStart() override;

private:
    struct Answer {
        AdFill fill;
        Loaded done;
    };
    AdStandInState& state_;
    int loads_ = 0;
    std::vector<Answer> queue_;
};

}  // namespace engine
