#pragma once
// How the advert networks' stand-ins behave in runs without a real network: what a load returns, what
// a shown video reports and whether a full-screen advert closes by itself. A script (or a test) changes
// it between frames; the stand-ins read it for each load and show requested afterwards. Times are in
// unscaled seconds, so a paused game still sees its advert arrive and close.
namespace engine {

struct AdStandInState {
    // A load: fill delivers the advert, noFill the failed-to-load notification, fail makes the
    // network's call itself fail, as a real SDK throws.
    enum class Load { Fill, NoFill, Fail };
    // What a shown video advert reports when it ends; noFill: the placement never becomes ready.
    enum class Video { Finished, Skipped, Failed, NoFill };

    Load load = Load::Fill;
    Video video = Video::Finished;
    // true: a shown full-screen advert runs its countdown and closes, as a player who watches to the
    // end would; false: it waits for a click on its close button, the object named "CloseAd".
    bool autoClose = true;

    // The share of loads that fill while `load` is Fill, drawn from the stand-ins' own seeded numbers
    // (1: every load fills), so a run with the same seed sees the same gaps.
    float fillRate = 1.0f;

    float initSeconds = 0.2f;            // either network's initialisation
    float displayLoadSeconds = 0.5f;     // a banner, interstitial, rewarded or native load
    float videoLoadSeconds = 1.0f;       // a video placement becoming ready
    float interstitialCountdown = 5.0f;  // a shown interstitial (either network)
    float rewardedCountdown = 15.0f;     // a shown rewarded advert or rewarded video
};

}  // namespace engine
