#pragma once
// The video-advert network (rewarded videos), as the game sees it. Outcomes come back at the start of
// a later frame, never inside the call. Consent and settings records are handed over as metadata.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ads/ad_stand_in_state.h"
#include "platform/core/engine.h"

namespace engine {

// A consent or settings record handed to the video-advert network.
struct AdMetaData {
    std::string category;
    std::map<std::string, std::string> values;
    void Set(const std::string& key, const std::string& value) { values[key] = value; }
};

enum class VideoAdOutcome { Finished, Skipped, Failed, NoFill };

class VideoAdNetwork : public EngineSystem {
public:
    using Shown = std::function<void(VideoAdOutcome)>;
    virtual void SetMetaData(const AdMetaData& record) = 0;
    // Plays a video for the placement; `done` hears how it ended.
    virtual void show(const std::string& placement, Shown done) = 0;
};

// The stand-in network: keeps what it was handed, so that consent hand-over can be checked, and ends
// every video as the shared stand-in state's `video` says at the time of the call (a script driver or
// a test sets it).
class StandInVideoAds : public VideoAdNetwork {
public:
    explicit StandInVideoAds(AdStandInState& state) : state_(state) {}
    AdStandInState& state() { return state_; }
    int shows() const { return shows_; }  // videos asked for so far
    // Every record handed over, in order.
    const std::vector<AdMetaData>& metaDataHanded() const { return metaData_; }

    void SetMetaData(const AdMetaData& record) override;
    void show(const std::string& placement, Shown done) override;
    void onFrameStart() override;

private:
    struct Ending {
        VideoAdOutcome outcome;
        Shown done;
    };
    AdStandInState& state_;
    int shows_ = 0;
    std::vector<AdMetaData> metaData_;
    std::vector<Ending> queue_;
};

}  // namespace engine
