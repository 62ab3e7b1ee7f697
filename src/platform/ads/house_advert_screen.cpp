/*
 * Draws the house adverts as ordinary interface objects and drives the full-screen one through its
 * stages. show() resets the state, builds the objects and holds the game; from then on
 * onFrameStart() does the work, announcing the opening, counting down, reporting a full watch and
 * closing. close() undoes the hold and reports last, so each hold is matched by one release, there
 * or in the destructor. Banner strips are separate: they have their own canvases and handles, do
 * not hold the game and stay until removed.
 */
#include "platform/ads/house_advert_screen.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace engine {

namespace {

// Anchors are fractions of the parent, with y growing downwards; offsets are canvas units from
// those anchors. Equal anchors therefore give a fixed size: offsets -88 to -16 from the right edge
// make a box 72 wide.
RectTransform* place(GameObject& g, Vec2 anchorMin, Vec2 anchorMax, Vec2 offsetMin, Vec2 offsetMax) {
    auto* r = g.addComponent<RectTransform>();
    r->anchorMin = anchorMin;
    r->anchorMax = anchorMax;
    r->offsetMin = offsetMin;
    r->offsetMax = offsetMax;
    return r;
}

GameObject* child(Engine& e, GameObject& parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax,
                  Vec2 offsetMin = {0, 0}, Vec2 offsetMax = {0, 0}) {
    GameObject* g = e.createObject(name, &parent);
    place(*g, anchorMin, anchorMax, offsetMin, offsetMax);
    return g;
}

Text* label(Engine& e, GameObject& parent, const std::string& name, const std::string& text, int size,
            Color color, Vec2 anchorMin, Vec2 anchorMax, Vec2 offsetMin = {0, 0}, Vec2 offsetMax = {0, 0}) {
    GameObject* g = child(e, parent, name, anchorMin, anchorMax, offsetMin, offsetMax);
    auto* t = g->addComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->alignment = Text::Centre;
    return t;
}

Image* panel(Engine& e, GameObject& parent, const std::string& name, Color color, Vec2 anchorMin,
             Vec2 anchorMax, Vec2 offsetMin = {0, 0}, Vec2 offsetMax = {0, 0}, bool catchesPointer = false) {
    GameObject* g = child(e, parent, name, anchorMin, anchorMax, offsetMin, offsetMax);
    auto* i = g->addComponent<Image>();
    i->color = color;
    // Off by default, so the decorative panels never take a press; of the panels here only the
    // backdrop asks for it.
    i->raycastTarget = catchesPointer;
    return i;
}

// A root canvas in the scene that survives loads.
GameObject* canvasRoot(Engine& e, const std::string& name, int sortOrder) {
    GameObject* root = e.createObject(name);
    root->dontDestroyOnLoad();
    root->addComponent<Canvas>()->sortOrder = sortOrder;
    return root;
}

const Color kNight{0.06f, 0.09f, 0.2f, 1.0f};
const Color kBusYellow{0.98f, 0.78f, 0.1f, 1.0f};
const Color kRoad{0.22f, 0.23f, 0.26f, 1.0f};
const Color kWhite = Color::white();

}  // namespace

HouseAdvertScreen::~HouseAdvertScreen() {
    // Without this the game would stay held after the screen is gone. The advert's onClosed is not
    // called on this path.
    if (up_) engine_.releaseGame();
}

void HouseAdvertScreen::show(FullScreen advert) {
    // Thrown before anything is changed, so the advert already up carries on undisturbed.
    if (up_) throw AdCallFailed("an advert is already being shown");
    advert_ = std::move(advert);
    up_ = true;
    watched_ = false;
    closeClicked_ = false;
    opened_ = false;
    elapsed_ = 0;
    remaining_ = advert_.countdown;
    build();
    engine_.holdGame();
}

void HouseAdvertScreen::build() {
    Engine& e = engine_;
    GameObject* root = canvasRoot(e, "HouseAdvert", kFullScreenSortOrder);
    root_ = root;
    // The backdrop takes every press, so nothing of the game below can be reached.
    panel(e, *root, "Backdrop", kNight, {0, 0}, {1, 1}, {0, 0}, {0, 0}, true);
    label(e, *root, "AdBadge", advert_.caption, 22, kBusYellow, {0, 0}, {0, 0}, {24, 20}, {324, 56});
    label(e, *root, "Title", "STOPLINE", 96, kBusYellow, {0, 0.12f}, {1, 0.32f});
    label(e, *root, "Tagline", "Drive the bus. Stop right on the line.", 36, kWhite, {0, 0.32f}, {1, 0.4f});
    // The game's bus at its stop, in blocks: road, kerb, bus body, windows, wheels.
    panel(e, *root, "Road", kRoad, {0, 0.62f}, {1, 0.74f});
    panel(e, *root, "StopLine", kWhite, {0.62f, 0.62f}, {0.63f, 0.74f});
    panel(e, *root, "Bus", kBusYellow, {0.3f, 0.46f}, {0.6f, 0.66f});
    for (int w = 0; w < 4; ++w) {
        // Each window is 0.05 wide and they start 0.065 apart, so the four run from 0.32 to 0.565,
        // inside the bus body's 0.3 to 0.6.
        float x = 0.32f + 0.065f * float(w);
        panel(e, *root, "Window" + std::to_string(w + 1), Color{0.55f, 0.8f, 0.95f, 1.0f}, {x, 0.49f},
              {x + 0.05f, 0.56f});
    }
    panel(e, *root, "WheelFront", Color::black(), {0.34f, 0.64f}, {0.38f, 0.7f});
    panel(e, *root, "WheelRear", Color::black(), {0.52f, 0.64f}, {0.56f, 0.7f});
    label(e, *root, "Store", "Free to play - get it on your phone", 30, kWhite, {0, 0.8f}, {1, 0.86f});
    // Ends 100 units from the right edge, clear of the close button, which starts at 88.
    countdownText_ = label(e, *root, "Countdown", "", 28, kWhite, {1, 0}, {1, 0}, {-420, 20}, {-100, 56});
    // The close button waits, hidden, for the countdown to run out.
    GameObject* close = child(e, *root, "CloseAd", {1, 0}, {1, 0}, {-88, 12}, {-16, 84});
    auto* closeImage = close->addComponent<Image>();
    closeImage->color = Color{0.9f, 0.9f, 0.9f, 1.0f};
    auto* button = close->addComponent<Button>();
    // The click only sets a flag; the next onFrameStart() closes the advert, so the button is not
    // destroyed from within its own click handler.
    button->onClick.addListener([this] { closeClicked_ = true; });
    label(e, *close, "Label", "X", 40, kNight, {0, 0}, {1, 1});
    close->setActive(false);
    closeButton_ = close;
    refreshCountdown();
}

void HouseAdvertScreen::refreshCountdown() {
    Text* t = countdownText_.get();
    if (!t) return;
    if (watched_)
        t->text = "";
    else
        t->text = std::to_string(int(std::ceil(remaining_))) + " s";
}

void HouseAdvertScreen::onFrameStart() {
    if (!up_) return;
    // The first frame start after the show: the advert is on the screen.
    if (!opened_) {
        opened_ = true;
        // Returning here keeps this frame's delta out of the countdown and the opening apart from
        // later notifications.
        if (advert_.onOpened) advert_.onOpened();
        return;
    }
    if (closeClicked_) {
        close();
        return;
    }
    // Watched and waiting for the close button: counting on would call onWatched again every
    // frame.
    if (watched_) return;
    float dt = engine_.time().unscaledDeltaTime();
    elapsed_ += dt;
    remaining_ = std::max(0.0f, advert_.countdown - elapsed_);
    // A negative endsEarlyAfter turns this off. With 2 and a countdown of 15, the advert closes on
    // the first frame at or past 2 seconds, without onWatched. If one long frame passes the
    // countdown as well, remaining_ is 0 and the advert counts as watched instead.
    if (advert_.endsEarlyAfter >= 0 && elapsed_ >= advert_.endsEarlyAfter && remaining_ > 0) {
        close();
        return;
    }
    if (remaining_ <= 0) {
        // Set before the callbacks, so watched() is already true in onWatched.
        watched_ = true;
        refreshCountdown();
        if (advert_.onWatched) advert_.onWatched();
        if (advert_.autoClose) {
            close();
            return;
        }
        if (GameObject* b = closeButton_.get()) b->setActive(true);
        return;
    }
    refreshCountdown();
}

void HouseAdvertScreen::close() {
    if (GameObject* r = root_.get()) engine_.destroy(r);
    root_.reset();
    // Cleared, and the hold released, before onClosed runs, so a show() from that handler is
    // accepted and takes a hold of its own. watched_ is left alone until the next show(), so the
    // handler can still read the result.
    up_ = false;
    engine_.releaseGame();
    // Moved out first: the handler may show the next advert at once.
    FullScreen ended = std::move(advert_);
    advert_ = {};
    if (ended.onClosed) ended.onClosed();
}

int HouseAdvertScreen::addBanner(AdSize size, AdPosition position, const std::string& adUnitId) {
    // Canvas units of a 1280x720 canvas: the standard banner is 320x50 scaled up for the larger
    // screen; the smart banner spans the width.
    float w = size == AdSize::SmartBanner ? 1280.0f : 640.0f;
    float h = 80.0f;
    float ax = 0.5f, ay = 1.0f;
    switch (position) {
        case AdPosition::Top:
            ax = 0.5f, ay = 0.0f;
            break;
        case AdPosition::Bottom:
            ax = 0.5f, ay = 1.0f;
            break;
        case AdPosition::TopLeft:
            ax = 0.0f, ay = 0.0f;
            break;
        case AdPosition::TopRight:
            ax = 1.0f, ay = 0.0f;
            break;
        case AdPosition::BottomLeft:
            ax = 0.0f, ay = 1.0f;
            break;
        case AdPosition::BottomRight:
            ax = 1.0f, ay = 1.0f;
            break;
        case AdPosition::Center:
            ax = 0.5f, ay = 0.5f;
            break;
    }
    // Handles start at 1, which leaves 0 free for a caller to mean that it has no strip.
    int handle = nextBanner_++;
    GameObject* root = canvasRoot(engine_, "AdBanner" + std::to_string(handle), kBannerSortOrder);
    // Pinned to its anchor point: the left, centre or right of the top, middle or bottom edge.
    Vec2 anchor{ax, ay};
    // Shifts the strip back by the anchor's share of its size, which keeps it inside the screen.
    // For a 640x80 banner, TopRight gives x from -640 to 0 and y from 0 to 80, while Center gives
    // -320 to 320 and -40 to 40.
    Vec2 min{-ax * w, -ay * h};
    Vec2 max{min.x + w, min.y + h};
    GameObject* strip = child(engine_, *root, "Strip", anchor, anchor, min, max);
    auto* img = strip->addComponent<Image>();
    img->color = kNight;
    // A banner does not take presses: the game's buttons under it stay usable.
    img->raycastTarget = false;
    // Drawn, not written: a banner sits beside the game's own texts and must not read as one of them.
    panel(engine_, *strip, "Bus", kBusYellow, {0.08f, 0.2f}, {0.42f, 0.8f});
    panel(engine_, *strip, "Road", kRoad, {0.0f, 0.8f}, {1.0f, 1.0f});
    panel(engine_, *strip, "StopLine", kWhite, {0.5f, 0.8f}, {0.52f, 1.0f});
    panel(engine_, *strip, "Install", kBusYellow, {0.7f, 0.25f}, {0.94f, 0.75f});
    banners_.push_back({handle, root});
    log::info("ads: banner ", handle, " shown for ", adUnitId);
    return handle;
}

// An unknown or already removed handle is ignored.
void HouseAdvertScreen::removeBanner(int handle) {
    for (auto it = banners_.begin(); it != banners_.end(); ++it) {
        if (it->handle != handle) continue;
        if (GameObject* g = it->root.get()) engine_.destroy(g);
        // Erasing invalidates the iterator, so the loop must be left straight away.
        banners_.erase(it);
        return;
    }
}

}  // namespace engine
