/*
 * Plays the part of a display-advert network without contacting one. Each advert object's LoadAd
 * settles its answer at once through beginLoad(), then queues the notification in deliveries_,
 * which onFrameStart() runs when the load time has passed. Full-screen formats hand their
 * callbacks to the shared HouseAdvertScreen, which calls them from its own frame starts, and
 * banners add a strip to it. The callbacks hold adverts weakly, so one dropped by its owner goes
 * silent. The adverts keep a plain reference to the network and must not outlive it.
 */
#include "platform/ads/stand_in_display_ads.h"

#include "platform/core/log.h"

namespace engine {

namespace {

AdError noFill() { return {3, "No fill"}; }
AdError invalidUnit() { return {1, "Invalid request: no ad unit identifier"}; }

// Asks the network for an advert of the unit. The answer comes after the load time, to an advert that is
// still there and that `live` still takes it: `filled` on a fill, its failure notification otherwise.
template <class Ad, class Live, class Filled>
void loadAndDeliver(StandInDisplayAds& net, const std::string& unit, const std::weak_ptr<Ad>& self, Live live,
                    Filled filled) {
    // May throw, in which case nothing is queued and the exception leaves through LoadAd.
    auto answer = net.beginLoad(unit);
    // The weak pointer serves twice: the queue drops the item once the advert is gone, and the
    // callback does not keep the advert alive.
    net.deliveries().after(net.dueIn(net.state().displayLoadSeconds), self, [self, answer, live, filled] {
        // The lock keeps the advert alive through its handler, even if that handler drops the
        // owner's last reference.
        auto ad = self.lock();
        if (!ad || !live(*ad)) return;
        if (answer == StandInDisplayAds::LoadAnswer::Fill) {
            filled(*ad);
        } else if (ad->OnAdFailedToLoad) {
            ad->OnAdFailedToLoad(answer == StandInDisplayAds::LoadAnswer::NoFill ? noFill() : invalidUnit());
        }
    });
}

// The `live` test for the formats that have no Destroy: the rewarded advert and the native loader.
template <class Ad>
bool always(const Ad&) {
    return true;
}

// The house advert a full-screen format shows, counted as a show of the network; the opening is
// announced to the advert while it is there.
template <class Ad>
HouseAdvertScreen::FullScreen beginFullScreen(StandInDisplayAds& net, const std::weak_ptr<Ad>& self,
                                              std::string caption, float countdown) {
    // Comes first because it may throw, before anything has reached the screen.
    net.beginShow();
    HouseAdvertScreen::FullScreen a;
    a.caption = std::move(caption);
    a.countdown = countdown;
    // Read at the show, like the countdown, so a later change of state does not affect the advert
    // already up.
    a.autoClose = net.state().autoClose;
    a.onOpened = [self] {
        if (auto ad = self.lock(); ad && ad->OnAdOpening) ad->OnAdOpening();
    };
    return a;
}

// loaded_ becomes true when a fill is delivered and false again on Show or Destroy. The object
// must be owned by a shared_ptr: otherwise weak_from_this() is empty and no notification would
// arrive.
class StandInInterstitial : public InterstitialAd, public std::enable_shared_from_this<StandInInterstitial> {
public:
    StandInInterstitial(StandInDisplayAds& net, std::string unit) : net_(net), unit_(std::move(unit)) {}

    void LoadAd(const AdRequest&) override {
        if (destroyed_) throw AdCallFailed("LoadAd on a destroyed interstitial");
        loadAndDeliver(
            net_, unit_, weak_from_this(), [](const StandInInterstitial& ad) { return !ad.destroyed_; },
            [](StandInInterstitial& ad) {
                ad.loaded_ = true;
                if (ad.OnAdLoaded) ad.OnAdLoaded();
            });
    }
    bool IsLoaded() const override { return loaded_ && !destroyed_; }
    void Show() override {
        if (!IsLoaded()) throw AdCallFailed("Interstitial is not ready to be shown");
        std::weak_ptr<StandInInterstitial> self = weak_from_this();
        HouseAdvertScreen::FullScreen a =
            beginFullScreen(net_, self, "Advert", net_.state().interstitialCountdown);
        // Destroying the interstitial while it is on the screen does not take it down; it only
        // silences this notification.
        a.onClosed = [self] {
            if (auto ad = self.lock(); ad && !ad->destroyed_ && ad->OnAdClosed) ad->OnAdClosed();
        };
        // If this throws because another advert is up, loaded_ stays true and the same advert can
        // be shown later.
        net_.screen().show(std::move(a));
        // Shown once: the next show needs a new load.
        loaded_ = false;
    }
    void Destroy() override {
        destroyed_ = true;
        loaded_ = false;
    }

private:
    StandInDisplayAds& net_;
    std::string unit_;
    bool loaded_ = false;
    bool destroyed_ = false;
};

// There is no Destroy here; dropping the last reference ends the advert. The owner must therefore
// keep it until it closes, or the reward and the close are not reported.
class StandInRewarded : public RewardedAd, public std::enable_shared_from_this<StandInRewarded> {
public:
    StandInRewarded(StandInDisplayAds& net, std::string unit) : net_(net), unit_(std::move(unit)) {}

    void LoadAd(const AdRequest&) override {
        loadAndDeliver(net_, unit_, weak_from_this(), always<StandInRewarded>, [](StandInRewarded& ad) {
            ad.loaded_ = true;
            if (ad.OnAdLoaded) ad.OnAdLoaded();
        });
    }
    bool IsLoaded() const override { return loaded_; }
    void Show() override {
        if (!loaded_) throw AdCallFailed("Rewarded ad is not ready to be shown");
        std::weak_ptr<StandInRewarded> self = weak_from_this();
        HouseAdvertScreen::FullScreen a =
            beginFullScreen(net_, self, "Rewarded advert", net_.state().rewardedCountdown);
        // The reward comes only with a countdown run out, and before the close, as the networks do.
        a.onWatched = [self] {
            if (auto ad = self.lock(); ad && ad->OnUserEarnedReward) ad->OnUserEarnedReward();
        };
        a.onClosed = [self] {
            if (auto ad = self.lock(); ad && ad->OnAdClosed) ad->OnAdClosed();
        };
        net_.screen().show(std::move(a));
        loaded_ = false;
    }

private:
    StandInDisplayAds& net_;
    std::string unit_;
    bool loaded_ = false;
};

// handle_ is the strip's handle on the screen, with 0 for none. The strip belongs to this object
// and goes when it does.
class StandInBanner : public BannerView, public std::enable_shared_from_this<StandInBanner> {
public:
    StandInBanner(StandInDisplayAds& net, std::string unit, AdSize size, AdPosition position)
        : net_(net), unit_(std::move(unit)), size_(size), position_(position) {}
    // Reaches the screen through net_, so both must still exist when a banner is released.
    ~StandInBanner() override { Destroy(); }

    void LoadAd(const AdRequest&) override {
        if (destroyed_) throw AdCallFailed("LoadAd on a destroyed banner");
        loadAndDeliver(
            net_, unit_, weak_from_this(), [](const StandInBanner& b) { return !b.destroyed_; },
            [](StandInBanner& b) {
                // A banner is shown as soon as it has loaded; a reload keeps the one strip.
                if (b.handle_ == 0) b.handle_ = b.net_.screen().addBanner(b.size_, b.position_, b.unit_);
                if (b.OnAdLoaded) b.OnAdLoaded();
            });
    }
    // Can be called repeatedly, as the destructor does after an explicit call: handle_ is zeroed,
    // so the strip is removed once. A load still pending is dropped by the destroyed_ test in
    // LoadAd.
    void Destroy() override {
        destroyed_ = true;
        if (handle_ != 0) net_.screen().removeBanner(handle_);
        handle_ = 0;
    }
    bool IsShowing() const override { return handle_ != 0; }

private:
    StandInDisplayAds& net_;
    std::string unit_;
    AdSize size_;
    AdPosition position_;
    int handle_ = 0;
    bool destroyed_ = false;
};

// The game's own icon: a yellow bus on a night-blue square.
std::shared_ptr<ImageData> houseIcon() {
    auto img = std::make_shared<ImageData>();
    img->width = 64;
    img->height = 64;
    img->rgba.resize(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Four bytes per pixel, row by row: pixel (1, 1) is number 65 and starts at byte 260.
            uint8_t* p = &img->rgba[size_t(y * 64 + x) * 4];
            bool body = x >= 8 && x < 56 && y >= 18 && y < 46;
            // Repeats every 12 pixels, 8 of glass and 4 of body: columns 22 to 29 are window and
            // 30 to 33 are body.
            bool window = body && y >= 22 && y < 32 && (x - 10) % 12 < 8;
            bool wheel = (y >= 44 && y < 52) && ((x >= 14 && x < 22) || (x >= 42 && x < 50));
            uint8_t r = 15, g = 23, b = 51;
            // Later tests paint over earlier ones, so the wheels cover the body on rows 44 and 45,
            // where they overlap.
            if (body) r = 250, g = 199, b = 26;
            if (window) r = 140, g = 204, b = 242;
            if (wheel) r = 10, g = 10, b = 10;
            p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
        }
    return img;
}

class StandInNative : public NativeAdvert {
public:
    std::shared_ptr<ImageData> GetIconTexture() const override { return icon_; }
    std::string GetHeadlineText() const override { return "Stopline - drive the bus"; }
    // Only remembers the object; a second call replaces the first.
    void RegisterIconImageGameObject(GameObject& slot) override { slot_ = &slot; }
    const Ref<GameObject>& slot() const { return slot_; }

private:
    std::shared_ptr<ImageData> icon_ = houseIcon();
    Ref<GameObject> slot_;
};

class StandInNativeLoader : public NativeAdLoader, public std::enable_shared_from_this<StandInNativeLoader> {
public:
    StandInNativeLoader(StandInDisplayAds& net, std::string unit) : net_(net), unit_(std::move(unit)) {}
    void LoadAd(const AdRequest&) override {
        loadAndDeliver(net_, unit_, weak_from_this(), always<StandInNativeLoader>,
                       [](StandInNativeLoader& l) {
                           // Each fill makes a new advert, which the handler must keep if it wants
                           // it; with no handler none is made.
                           if (l.OnNativeAdLoaded) l.OnNativeAdLoaded(std::make_shared<StandInNative>());
                       });
    }

private:
    StandInDisplayAds& net_;
    std::string unit_;
};

}  // namespace

StandInDisplayAds::StandInDisplayAds(Engine& engine, AdStandInState& state, HouseAdvertScreen& screen,
                                     uint64_t seed)
    : engine_(engine), state_(state), screen_(screen), random_(seed) {}

StandInDisplayAds::~StandInDisplayAds() = default;

void StandInDisplayAds::Initialize(std::function<void()> done) {
    // Counted before the failure test, so a call that throws is counted too.
    ++initializations_;
    if (state_.load == AdStandInState::Load::Fail)
        throw AdCallFailed("display network: initialisation failed");
    // The callback uses `this`, so it is tied to alive_ and skipped once that has expired.
    deliveries_.after(dueIn(state_.initSeconds), alive_, [this, done = std::move(done)] {
        initialized_ = true;
        log::info("display ads: initialised");
        if (done) done();
    });
}

std::shared_ptr<InterstitialAd> StandInDisplayAds::NewInterstitial(const std::string& adUnitId) {
    // make_shared is required here and in the other factories, because the adverts call
    // weak_from_this().
    return std::make_shared<StandInInterstitial>(*this, adUnitId);
}
std::shared_ptr<RewardedAd> StandInDisplayAds::NewRewarded(const std::string& adUnitId) {
    return std::make_shared<StandInRewarded>(*this, adUnitId);
}
std::shared_ptr<BannerView> StandInDisplayAds::NewBanner(const std::string& adUnitId, AdSize size,
                                                         AdPosition position) {
    return std::make_shared<StandInBanner>(*this, adUnitId, size, position);
}
std::shared_ptr<NativeAdLoader> StandInDisplayAds::NewNativeLoader(const std::string& adUnitId) {
    return std::make_shared<StandInNativeLoader>(*this, adUnitId);
}

DisplayTestAdUnits StandInDisplayAds::TestAdUnits() const {
    return {"stand-in-test/interstitial", "stand-in-test/banner", "stand-in-test/native",
            "stand-in-test/rewarded"};
}

// The order of the tests decides the answer. Fail throws and NoFill wins over everything after it,
// so an empty unit is reported as invalid only while the state is Fill. The attempt is counted in
// every case.
StandInDisplayAds::LoadAnswer StandInDisplayAds::beginLoad(const std::string& adUnitId) {
    ++loads_;
    // Taken now: a state changed afterwards concerns later loads.
    switch (state_.load) {
        case AdStandInState::Load::Fail:
            throw AdCallFailed("display network: the ad request could not be sent");
        case AdStandInState::Load::NoFill:
            return LoadAnswer::NoFill;
        case AdStandInState::Load::Fill:
            break;
    }
    if (adUnitId.empty()) return LoadAnswer::InvalidUnit;
    // With a rate of 0.25, a draw of 0.6 is no fill and a draw of 0.1 fills. At 1 no number is
    // drawn, so the random sequence does not advance.
    if (state_.fillRate < 1.0f && random_.value() >= state_.fillRate) return LoadAnswer::NoFill;
    return LoadAnswer::Fill;
}

void StandInDisplayAds::beginShow() {
    if (state_.load == AdStandInState::Load::Fail)
        throw AdCallFailed("display network: the advert could not be shown");
    // Reached only if the network accepts the show, so refused ones are not counted.
    ++shows_;
}

double StandInDisplayAds::dueIn(float seconds) const {
    // The same clock onFrameStart() passes to run(): a load of 0.5 seconds asked for at 12.0 is
    // due at 12.5.
    return engine_.time().realtimeExact() + double(seconds);
}

// The only place the queue is run; without this call no load or initialisation would ever be
// answered.
void StandInDisplayAds::onFrameStart() { deliveries_.run(engine_.time().realtimeExact()); }

}  // namespace engine
