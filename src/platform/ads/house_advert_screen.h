#pragma once
// What the advert stand-ins show: a full-screen house advert for the game itself, with a countdown and
// then a close button (the object "CloseAd"), and banner strips at their positions. All of it is plain
// interface objects in the scene that survives loads, drawn and hit-tested like the game's own, so a
// headless script sees and clicks the same advert a player does. While the full-screen advert is up the
// game is held (Engine::holdGame): no hook runs, input reaches only the advert, the time scale is left
// alone.
#include <functional>
#include <string>
#include <vector>

#include "platform/ads/ad_types.h"
#include "platform/core/engine.h"
#include "platform/core/ref.h"

namespace engine {

class Text;

class HouseAdvertScreen : public EngineSystem {
public:
    struct FullScreen {
        std::string caption;           // "Advert", "Rewarded advert", "Video"
        float countdown = 5.0f;        // unscaled seconds until it has been watched to the end
        bool autoClose = true;         // closes by itself once watched; else waits for CloseAd
        float endsEarlyAfter = -1.0f;  // >= 0: the advert ends (unwatched) after that many seconds
        std::function<void()> onOpened;
        std::function<void()> onWatched;  // the countdown ran out
        std::function<void()> onClosed;   // gone from the screen; `watched` tells whether it ran out
    };

    explicit HouseAdvertScreen(Engine& engine) : engine_(engine) {}
    ~HouseAdvertScreen() override;
    HouseAdvertScreen(const HouseAdvertScreen&) = delete;
    HouseAdvertScreen& operator=(const HouseAdvertScreen&) = delete;

    // Puts the advert up now; its notifications come from later frame starts. Throws AdCallFailed
    // while another full-screen advert is up.
    void show(FullScreen advert);
    bool showing() const { return up_; }
    // Whether the advert now up ran its countdown out.
    bool watched() const { return watched_; }
    float remaining() const { return remaining_; }

    // A banner strip, shown until removed; returns its handle.
    int addBanner(AdSize size, AdPosition position, const std::string& adUnitId);
    void removeBanner(int handle);
    size_t bannerCount() const { return banners_.size(); }

    void onFrameStart() override;

    // The sort order of the advert canvases: above every canvas of the game.
    static constexpr int kFullScreenSortOrder = 30000;
    static constexpr int kBannerSortOrder = 29000;

private:
    void build();
    void close();
    void refreshCountdown();

    Engine& engine_;
    bool up_ = false;
    bool watched_ = false;
    bool closeClicked_ = false;
    bool opened_ = false;
    float remaining_ = 0;
    float elapsed_ = 0;
    FullScreen advert_;
    Ref<GameObject> root_;
    Ref<GameObject> closeButton_;
    Ref<Text> countdownText_;

    struct Banner {
        int handle;
        Ref<GameObject> root;
    };
    std::vector<Banner> banners_;
    int nextBanner_ = 1;
};

}  // namespace engine
