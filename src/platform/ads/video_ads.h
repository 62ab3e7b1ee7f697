#pragma once
// The video-advert network, shaped like the phone SDKs such networks ship: initialised with a game
// identifier, it keeps placements ready and plays one on request; everything it has to say goes to its
// listeners, later on the main thread, at the start of a frame, never inside the call that asked.
// Consent and settings records are handed over as metadata.
#include <map>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace engine {

// A consent or settings record handed to the video-advert network.
struct AdMetaData {
    std::string category;
    std::map<std::string, std::string> values;
    void Set(const std::string& key, const std::string& value) { values[key] = value; }
};

enum class ShowResult { Failed, Skipped, Finished };

class VideoAdListener {
public:
    virtual ~VideoAdListener() = default;
    virtual void OnVideoAdsReady(const std::string& placementId) = 0;
    virtual void OnVideoAdsDidError(const std::string& message) = 0;
    virtual void OnVideoAdsDidStart(const std::string& placementId) = 0;
    virtual void OnVideoAdsDidFinish(const std::string& placementId, ShowResult result) = 0;
};

class VideoAdNetwork : public EngineSystem {
public:
    virtual void SetMetaData(const AdMetaData& record) = 0;
    // A listener stays registered until removed; remove it before it goes.
    virtual void AddListener(VideoAdListener& listener) = 0;
    virtual void RemoveListener(VideoAdListener& listener) = 0;
    virtual void Initialize(const std::string& gameId, bool testMode) = 0;
    virtual bool IsInitialized() const = 0;
    // The default placement: the network's interstitial video.
    virtual bool IsReady() const = 0;
    virtual bool IsReady(const std::string& placementId) const = 0;
    virtual void Show() = 0;
    virtual void Show(const std::string& placementId) = 0;
    // The game identifier the network publishes for tests.
    virtual std::string TestGameId() const = 0;
};

}  // namespace engine
