/*
 * Requests and shows adverts, then pays the player for rewarded ones. onStart sets up both
 * networks, and the display network's answer to Initialize begins the first loads; after that,
 * closing an interstitial or a rewarded advert requests its successor. The show methods test the
 * device afresh at each call and pick a network from the result. RewardVideo stores the reward
 * kind in `reward`, and the networks' later notifications lead to RewardUser, which reads it back.
 * Load failures go to the log, while failures in the show methods become usage events.
 */
#include "game/ads/AdCalls.h"

#include "game/ads/NativeAd.h"
#include "game/analytics/AnalyticsReport.h"
#include "game/data/Database.h"
#include "game/data/PreferenceArray.h"
#include "game/level/StartPointScript.h"
#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/os/system_info.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/raw_image.h"

namespace game {

// Empty until the first onStart fills it, and emptied again by that same component's onDestroy, so
// callers have to test it before use.
engine::Ref<AdCalls> AdCalls::instance;
engine::Signal<std::string> AdCalls::OnRewardCompleted;

// The quoted names are registered separately from the C++ identifiers. Renaming a member must
// leave its string alone, or a lookup by the old name no longer finds it.
ENGINE_REGISTER(AdCalls, "AdCalls", "") {
    t.field("VideoIdAndroid", &AdCalls::VideoIdAndroid);
    t.field("myPlacementId", &AdCalls::myPlacementId);
    t.field("Display_Interstitial_Android", &AdCalls::Display_Interstitial_Android);
    t.field("Display_Banner_Android1", &AdCalls::Display_Banner_Android1);
    t.field("Display_Banner_Android2", &AdCalls::Display_Banner_Android2);
    t.field("Display_Rewarded_Android", &AdCalls::Display_Rewarded_Android);
    t.field("Display_Native_Android", &AdCalls::Display_Native_Android);
    t.field("_bannerType", &AdCalls::_bannerType);
    t.field("_bannerPosition1", &AdCalls::_bannerPosition1);
    t.field("_bannerPosition2", &AdCalls::_bannerPosition2);
    t.field("TestAds", &AdCalls::TestAds);
    t.field("TwoBanners", &AdCalls::TwoBanners);
    t.field("CheckCrossPromo", &AdCalls::CheckCrossPromo);
    t.field("RawImg", &AdCalls::RawImg);
    t.method("Display_Video", &AdCalls::Display_Video);
    t.method("Video_Display", &AdCalls::Video_Display);
    t.method("VideoInterstitial", &AdCalls::VideoInterstitial);
    t.method("CallDisplay", &AdCalls::CallDisplay);
    t.method("RewardVideo", &AdCalls::RewardVideo);
    t.method("RemoveBanner", &AdCalls::RemoveBanner);
}

namespace {

// Falls back to a default-constructed SystemInfo when there is no current engine or no source is
// provided, so the static device checks can run without either.
engine::SystemInfo deviceInfo() {
    if (!engine::Engine::hasCurrent()) return {};
    if (auto* src = engine::Engine::current().findService<engine::SystemInfoSource>()) return src->info();
    return {};
}

// Runs an advert load that nobody is there to catch for (a notification's follow-up load): a
// failing network call is written to the log and the load is left for the next request.
template <class F>
void loadQuietly(const char* what, F&& f) {
    // Only exceptions derived from std::exception stop here; anything else passes on to the
    // caller.
    try {
        f();
    } catch (const std::exception& e) {
        engine::log::warn("AdCalls: ", what, ": ", e.what());
    }
}

// Runs one operation of the advert calls: a failing SDK call is recorded as a usage event, its text
// after `prefix`, and written to the log too when `logged`.
template <class F>
void reportingFailure(const std::string& prefix, bool logged, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        // With prefix "CallDisplay " the event is that word followed by the exception's text. An
        // empty prefix records the text alone.
        ReportEvent(prefix + e.what());
        if (logged) engine::log::warn(e.what());
    }
}

}  // namespace

// Refuses one system version, and only when memory is short. "Android OS 8.1.0" is exactly 16
// characters and is compared as a prefix, so "Android OS 8.1.0 / x" with 1536 MB is refused, the
// same system with 2048 MB passes, and another version passes whatever its memory.
bool AdCalls::IsValidSDK() {
    engine::SystemInfo info = deviceInfo();
    // A description shorter than 16 characters cannot equal the excluded system.
    bool excludedSystem =
        info.operatingSystem.size() >= 16 && info.operatingSystem.compare(0, 16, "Android OS 8.1.0") == 0;
    bool valid = !(excludedSystem && info.memoryMB < 2048);
    ReportEvent(valid ? "ValidSDK" : "InValidSDK");
    return valid;
}

// The limit itself passes: 1023 MB is refused, 1024 MB is accepted. The show methods use this to
// decide whether the video network may be tried at all.
bool AdCalls::IsValidDevice() {
    bool valid = !(deviceInfo().memoryMB < 1024);
    ReportEvent(valid ? "ValidDevice" : "InValidDevice");
    return valid;
}

// Null when no such network is provided. Callers either test the result or throw AdCallFailed.
engine::DisplayAdNetwork* AdCalls::display() const {
    return engine().findService<engine::DisplayAdNetwork>();
}
engine::VideoAdNetwork* AdCalls::video() const { return engine().findService<engine::VideoAdNetwork>(); }

// Order matters here: the instance is claimed first, then the advert units are settled, then the
// networks start. The units must be final before Initialize, because its callback loads adverts
// from those fields.
void AdCalls::onStart() {
    if (instance) {
        // A later copy: the first one serves the whole run.
        engine().destroy(&gameObject());
        return;
    }
    instance = this;
    gameObject().dontDestroyOnLoad();

    auto* net = display();
    // Test units overwrite the ones set in the scene for as long as this component lives. Both
    // banners share the single test banner unit.
    if (TestAds && net) {
        engine::DisplayTestAdUnits test = net->TestAdUnits();
        Display_Interstitial_Android = test.interstitial;
        Display_Banner_Android1 = test.banner;
        Display_Banner_Android2 = test.banner;
        Display_Native_Android = test.native;
        Display_Rewarded_Android = test.rewarded;
    }
    // Listening starts before Initialize, so a notification raised during that call is already
    // heard. `listening_` records that onDestroy has a registration to undo.
    if (auto* v = video()) {
        v->AddListener(*this);
        listening_ = true;
    }
    if (IsValidSDK() && IsValidDevice()) {
        if (auto* v = video()) loadQuietly("video network", [&] { v->Initialize(VideoIdAndroid, TestAds); });
    }
    if (IsValidSDK() && net) {
        // The network's answer may come after this component is gone. The Ref then yields null and
        // the callback does nothing, where a captured `this` would dangle.
        engine::Ref<AdCalls> self(this);
        loadQuietly("display network", [&] {
            net->Initialize([self] {
                AdCalls* a = self.get();
                if (!a) return;
                // Each load has its own guard, so one that throws does not keep the following ones
                // from being requested. The guard around Initialize cannot cover them if the
                // callback runs after that call has returned.
                loadQuietly("rewarded advert", [a] { a->CreateAndLoadRewardedAd(); });
                loadQuietly("interstitial", [a] { a->RequestInterstitial(); });
                loadQuietly("banner 1", [a] { a->RequestBanner1(); });
                if (a->TwoBanners) loadQuietly("banner 2", [a] { a->RequestBanner2(); });
            });
        });
    }
}

// Also runs for a surplus copy that onStart destroyed. That copy never listened and is not
// `instance`, so both tests leave the live controller untouched.
void AdCalls::onDestroy() {
    if (listening_) {
        if (auto* v = video()) v->RemoveListener(*this);
        listening_ = false;
    }
    if (instance.get() == this) instance.reset();
}

// Puts a native advert on screen in the frame after it arrives, once per advert. The flag is
// cleared before the other tests, so an advert that finds no slot is not tried again on later
// frames.
void AdCalls::onUpdate() {
    if (!nativeAdLoaded) return;
    nativeAdLoaded = false;
    if (!nativeAd) return;
    std::shared_ptr<engine::ImageData> icon = nativeAd->GetIconTexture();
    // The slot may have gone with its scene while the advert was on its way.
    engine::GameObject* slot = RawImg.get();
    if (!slot) return;
    if (auto* raw = slot->getComponent<engine::RawImage>()) {
        raw->textureData = icon;
        raw->color = engine::Color::white();
    }
    // The caption and the icon image are independent: a slot lacking either component still gets
    // the other, and the slot is registered with the advert in both cases.
    if (auto* native = slot->getComponent<NativeAd>())
        if (engine::GameObject* caption = native->AdsText.get()) caption->setActive(true);
    nativeAd->RegisterIconImageGameObject(*slot);
}

// ---- loading the display network's adverts ----

void AdCalls::RequestInterstitial() {
    // An excluded system returns quietly, but a missing network throws. Callers therefore wrap
    // this in loadQuietly or reportingFailure.
    if (!IsValidSDK()) return;
    auto* net = display();
    if (!net) throw engine::AdCallFailed("the display network is not available");
    // Replaces the previous interstitial at once, so from here displayReady asks the new object.
    interstitial = net->NewInterstitial(Display_Interstitial_Android);
    interstitial->LoadAd(engine::AdRequest{});
    engine::Ref<AdCalls> self(this);
    interstitial->OnAdFailedToLoad = [self](const engine::AdError& e) {
        if (auto* a = self.get()) a->HandleOnAdFailedToLoad(e);
    };
    interstitial->OnAdClosed = [self] {
        if (auto* a = self.get()) a->HandleOnAdClosed();
    };
}

void AdCalls::CreateAndLoadRewardedAd() {
    if (!IsValidSDK()) return;
    auto* net = display();
    if (!net) throw engine::AdCallFailed("the display network is not available");
    rewardedAd = net->NewRewarded(Display_Rewarded_Android);
    // All three handlers are attached before LoadAd, so a notification raised during the load is
    // not missed.
    engine::Ref<AdCalls> self(this);
    rewardedAd->OnAdFailedToLoad = [self](const engine::AdError& e) {
        if (auto* a = self.get()) a->HandleRewardedAdFailedToLoad(e);
    };
    rewardedAd->OnUserEarnedReward = [self] {
        if (auto* a = self.get()) a->HandleUserEarnedReward();
    };
    rewardedAd->OnAdClosed = [self] {
        if (auto* a = self.get()) a->HandleRewardedAdClosed();
    };
    rewardedAd->LoadAd(engine::AdRequest{});
}

void AdCalls::RequestBanner1() {
    if (!IsValidSDK()) return;
    engine::log::info("Banner Ad 1 Req");
    requestBanner(bannerView1, Display_Banner_Android1, _bannerPosition1);
}

void AdCalls::RequestBanner2() {
    if (!IsValidSDK()) return;
    engine::log::info("Banner Ad 2 Req");
    requestBanner(bannerView2, Display_Banner_Android2, _bannerPosition2);
}

// `view` is a reference to bannerView1 or bannerView2, so the new banner lands in the member that
// RemoveBanner later destroys.
void AdCalls::requestBanner(std::shared_ptr<engine::BannerView>& view, const std::string& unit,
                            engine::AdPosition position) {
    auto* net = display();
    if (!net) throw engine::AdCallFailed("the display network is not available");
    // Any value other than SmartBanner gives the plain banner size.
    auto size = _bannerType == AdSizes::SmartBanner ? engine::AdSize::SmartBanner : engine::AdSize::Banner;
    view = net->NewBanner(unit, size, position);
    view->LoadAd(engine::AdRequest{});
}

void AdCalls::RemoveBanner() {
    if (!IsValidSDK()) return;
    reportingFailure("", true, [this] {
        // The references stay set: a later RemoveBanner destroys them again, harmlessly.
        if (bannerView1) bannerView1->Destroy();
        if (bannerView2) bannerView2->Destroy();
    });
}

// Unlike the other requests, a missing network is passed over without an exception. The answer
// only stores the advert and raises a flag; onUpdate does the display work.
void AdCalls::RequestNativeAd() {
    if (!IsValidSDK()) return;
    auto* net = display();
    if (!net) return;
    // Kept until the next request: the loader must live while its answer is on the way.
    nativeLoader_ = net->NewNativeLoader(Display_Native_Android);
    engine::Ref<AdCalls> self(this);
    nativeLoader_->OnNativeAdLoaded = [self](std::shared_ptr<engine::NativeAdvert> ad) {
        if (auto* a = self.get()) a->HandleNativeAdLoaded(std::move(ad));
    };
    loadQuietly("native advert", [&] { nativeLoader_->LoadAd(engine::AdRequest{}); });
}

// ---- showing ----

bool AdCalls::displayReady() const {
    // As the SDK's own object would: asking a missing interstitial fails the call.
    if (!interstitial) throw engine::AdCallFailed("no interstitial has been created yet");
    return interstitial->IsLoaded();
}

// A missing network counts as not ready. showVideo uses the network without a null test, so it may
// only be called after this has returned true.
bool AdCalls::videoReady() const {
    auto* v = video();
    return v && v->IsReady();
}

// Relies on displayReady having returned true just before, which also proves that the pointer is
// set.
void AdCalls::showDisplay() { interstitial->Show(); }

void AdCalls::showVideo() { video()->Show(); }

// When nothing is loaded this call shows nothing; the request serves a later one. If displayReady
// throws, no request is made and the caller's guard reports the failure.
void AdCalls::showOrRequestDisplay() {
    if (displayReady())
        showDisplay();
    else
        RequestInterstitial();
}

// Interstitial first, video second. On a device with enough memory and no loaded interstitial, a
// new one is requested and a ready video plays in its place; a low-memory device gets the
// interstitial path only.
void AdCalls::Display_Video() {
    if (!IsValidSDK() || CheckCrossPromo) return;
    // Recorded only: this one writes nothing to the log.
    reportingFailure("Display_Video ", false, [this] {
        if (IsValidDevice()) {
            if (displayReady()) {
                showDisplay();
            } else {
                RequestInterstitial();
                if (videoReady()) showVideo();
            }
        } else {
            showOrRequestDisplay();
        }
    });
}

// The reverse preference: video first, interstitial otherwise. The && keeps the video network from
// being asked on a low-memory device.
void AdCalls::Video_Display() {
    if (!IsValidSDK() || CheckCrossPromo) return;
    reportingFailure("", true, [this] {
        if (IsValidDevice() && videoReady())
            showVideo();
        else
            showOrRequestDisplay();
    });
}

// With enough memory this is video or nothing: if no video is ready, no interstitial is shown or
// requested.
void AdCalls::VideoInterstitial() {
    if (!IsValidSDK() || CheckCrossPromo) return;
    reportingFailure("VideoInterstitial ", true, [this] {
        if (IsValidDevice()) {
            if (videoReady()) showVideo();
        } else {
            showOrRequestDisplay();
        }
    });
}

// Uses the display network alone, whatever the device's memory.
void AdCalls::CallDisplay() {
    if (!IsValidSDK() || CheckCrossPromo) return;
    reportingFailure("CallDisplay ", true, [this] { showOrRequestDisplay(); });
}

void AdCalls::RewardVideo(const std::string& _reward) {
    // Where adverts are ruled out, the reward is paid immediately with no advert shown. `reward`
    // is set first because RewardUser takes the kind from there.
    if (!IsValidSDK() || CheckCrossPromo) {
        reward = _reward;
        RewardUser();
        return;
    }
    // Stored before anything is shown, since the earned-reward notification carries no kind of its
    // own.
    reward = _reward;
    reportingFailure("RewardVideo ", true, [this] {
        auto rewardedLoaded = [this] {
            if (!rewardedAd) throw engine::AdCallFailed("no rewarded advert has been created yet");
            return rewardedAd->IsLoaded();
        };
        if (IsValidDevice()) {
            if (rewardedLoaded()) {
                rewardedAd->Show();
            } else {
                auto* v = video();
                if (v && v->IsReady(myPlacementId)) v->Show(myPlacementId);
                // Requested whether or not the video played, so that a later call can find a
                // rewarded advert loaded.
                CreateAndLoadRewardedAd();
            }
        } else {
            if (rewardedLoaded())
                rewardedAd->Show();
            else
                CreateAndLoadRewardedAd();
        }
    });
}

// Pays according to `reward`, then announces the kind. "100" turns 250 gold into 350, while the
// two level kinds act on the active level and change nothing if there is none.
void AdCalls::RewardUser() {
    Database& db = Database::Instance();
    if (reward == "100") {
        db.Gold(db.Gold() + 100);
    } else if (reward == "2x") {
        // Paid by the reward callback of the won level, which hears the announcement below.
    } else if (reward == "resumelevel") {
        if (StartPointScript* level = StartPointScript::activeScript.get()) level->ResetGame();
    } else if (reward == "skiplevel") {
        if (StartPointScript* level = StartPointScript::activeScript.get()) level->SkipLevel();
    } else {
        // Both balances or neither: a save that cannot take the pearls keeps the gold as it was too.
        engine::PreferenceStore::Transaction pay(Prefs());
        // Reached by every kind not named above: 500 gold and 3 pearls become 2500 and 13 once the
        // transaction commits.
        db.Gold(db.Gold() + 2000);
        db.Pearl(db.Pearl() + 10);
        if (pay.commit()) engine::log::info("gold added ", db.Gold());
    }
    // Comes last, so listeners run after the balances or the level have been dealt with.
    if (OnRewardCompleted.connectionCount() > 0) OnRewardCompleted.emit(reward);
}

// ---- notifications ----

void AdCalls::HandleOnAdFailedToLoad(const engine::AdError&) {}

// Called from a network notification, so a failed request is logged here instead of being thrown
// back into the network's code.
void AdCalls::HandleOnAdClosed() {
    loadQuietly("interstitial", [this] { RequestInterstitial(); });
}

void AdCalls::HandleRewardedAdFailedToLoad(const engine::AdError&) {}

void AdCalls::HandleUserEarnedReward() { RewardUser(); }

// Closing only fetches the next advert. Payment comes from the separate earned-reward
// notification, so closing early pays nothing here.
void AdCalls::HandleRewardedAdClosed() {
    loadQuietly("rewarded advert", [this] { CreateAndLoadRewardedAd(); });
}

// The advert is stored before the flag is raised. If a second one arrives before the next
// onUpdate, it replaces the first and only the second is shown.
void AdCalls::HandleNativeAdLoaded(std::shared_ptr<engine::NativeAdvert> ad) {
    engine::log::info("Native ad loaded");
    nativeAd = std::move(ad);
    nativeAdLoaded = true;
}

// Nothing is recorded, because readiness is asked of the network at the moment of showing.
void AdCalls::OnVideoAdsReady(const std::string&) {}

void AdCalls::OnVideoAdsDidStart(const std::string&) {}

void AdCalls::OnVideoAdsDidError(const std::string&) {}

// Only a finished video pays; a skipped one ends silently and a failed one leaves a warning in the
// log.
void AdCalls::OnVideoAdsDidFinish(const std::string&, engine::ShowResult result) {
    switch (result) {
        case engine::ShowResult::Failed:
            engine::log::warn("The ad did not finish due to an error.");
            break;
        case engine::ShowResult::Finished:
            RewardUser();
            break;
        case engine::ShowResult::Skipped:
            break;
    }
}

}  // namespace game
