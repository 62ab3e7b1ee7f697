#include "platform/render/gl/ui_painter.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/render/png_writer.h"
#include "platform/render/textures.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/onscreen_controls.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/selectable.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace engine {

namespace {

constexpr Color kTrackColor{0.18f, 0.19f, 0.22f, 0.85f};
constexpr Color kFillColor{0.26f, 0.62f, 0.96f, 1.0f};
constexpr Color kHandleColor{0.95f, 0.95f, 0.95f, 1.0f};

gl::ScreenRect toScreen(UiRect r, float scale, Vec2 origin) {
    return {origin.x + r.x * scale, origin.y + r.y * scale, r.w * scale, r.h * scale};
}

// The driving controls' atlas, in texels: the wheel's ring fills [0,256)², the rounded pad
// [256,384)x[0,128), the hub [384,512)x[0,128), and [448,512)x[192,256) is solid. Clear texels
// between them keep filtering at a region's edge from picking up its neighbour.
constexpr int kAtlasWidth = 512, kAtlasHeight = 256;
constexpr float kRingCentre = 128, kRingOuter = 124, kRingInner = 100;
constexpr float kPadLeft = 256, kPadSize = 128, kPadMargin = 4, kPadCorner = 40;
constexpr float kHubCentreX = 448, kHubCentreY = 64, kHubRadius = 60;
constexpr float kSolidLeft = 448, kSolidTop = 192;
constexpr Vec2 kSolidUv{(kSolidLeft + 32) / kAtlasWidth, (kSolidTop + 32) / kAtlasHeight};

constexpr Color kPadColor{0.92f, 0.93f, 0.96f, 0.30f};
constexpr Color kPadHeldColor{0.08f, 0.08f, 0.10f, 0.55f};
constexpr Color kGlyphColor{1.0f, 1.0f, 1.0f, 0.85f};
constexpr Color kWheelColor{0.95f, 0.95f, 0.97f, 0.55f};
constexpr Color kWheelHeldColor{0.12f, 0.12f, 0.14f, 0.70f};

// How much of a texel lies inside a shape, from its signed distance to the edge (positive inside):
// one texel of soft edge instead of stairs.
float coverage(float inside) { return std::clamp(inside + 0.5f, 0.0f, 1.0f); }

ImageData makeControlsAtlas() {
    ImageData img;
    img.width = kAtlasWidth;
    img.height = kAtlasHeight;
    img.rgba.assign(size_t(kAtlasWidth) * size_t(kAtlasHeight) * 4, 255);
    const float padHalf = kPadSize * 0.5f - kPadMargin;
    for (int y = 0; y < kAtlasHeight; ++y)
        for (int x = 0; x < kAtlasWidth; ++x) {
            float px = float(x) + 0.5f, py = float(y) + 0.5f;
            float a = 0;
            if (px < 2 * kRingCentre) {
                float d = std::hypot(px - kRingCentre, py - kRingCentre);
                a = std::min(coverage(kRingOuter - d), coverage(d - kRingInner));
            } else if (px < kPadLeft + kPadSize && py < kPadSize) {
                // Distance to a rounded rectangle: to the inner rectangle, less the corner radius.
                float qx = std::fabs(px - (kPadLeft + kPadSize * 0.5f)) - (padHalf - kPadCorner);
                float qy = std::fabs(py - kPadSize * 0.5f) - (padHalf - kPadCorner);
                float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) +
                                std::min(std::max(qx, qy), 0.0f) - kPadCorner;
                a = coverage(-outside);
            } else if (py < kPadSize) {
                a = coverage(kHubRadius - std::hypot(px - kHubCentreX, py - kHubCentreY));
            } else if (px >= kSolidLeft && py >= kSolidTop) {
                a = 1;
            }
            img.rgba[(size_t(y) * size_t(kAtlasWidth) + size_t(x)) * 4 + 3] = uint8_t(std::lround(a * 255));
        }
    return img;
}

Vec2 atlasUv(float x, float y) { return {x / float(kAtlasWidth), y / float(kAtlasHeight)}; }

// Nine pieces, so that the corners keep their roundness however the pad is stretched.
void addPad(gl::UiBatch& batch, unsigned atlas, gl::ScreenRect r, Color color) {
    float k = std::min(r.w, r.h) * 0.25f;
    const float xs[4] = {r.x, r.x + k, r.x + r.w - k, r.x + r.w};
    const float ys[4] = {r.y, r.y + k, r.y + r.h - k, r.y + r.h};
    const float slice = kPadMargin + kPadCorner;
    const float us[4] = {kPadLeft, kPadLeft + slice, kPadLeft + kPadSize - slice, kPadLeft + kPadSize};
    const float vs[4] = {0, slice, kPadSize - slice, kPadSize};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            Vec2 uv0 = atlasUv(us[i], vs[j]), uv1 = atlasUv(us[i + 1], vs[j + 1]);
            batch.add({xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]}, color, atlas, uv0.x, uv0.y, uv1.x,
                      uv1.y);
        }
}

void addSolidQuad(gl::UiBatch& batch, unsigned atlas, const Vec2 (&corners)[4], Color color) {
    const Vec2 uv[4] = {kSolidUv, kSolidUv, kSolidUv, kSolidUv};
    batch.addQuad(corners, uv, color, atlas);
}

// An arrow head pointing along `dir` (a unit vector, screen y down), about 2 × size long, centred.
void addArrow(gl::UiBatch& batch, unsigned atlas, Vec2 centre, Vec2 dir, float size, Color color) {
    Vec2 side{-dir.y, dir.x};
    Vec2 tip = centre + dir * (size * 0.8f);
    Vec2 back = centre - dir * (size * 0.8f);
    Vec2 wing = side * (size * 0.9f);
    addSolidQuad(batch, atlas, {tip, back + wing, back - wing, back - wing}, color);
}

Color greyed(Color c) {
    float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    float g = 0.35f + 0.4f * l;
    return {g, g, g, c.a * 0.6f};
}

}  // namespace

Color UiPainter::controlTint(Color base, const Selectable& control) {
    if (!control.interactable) return greyed(base);
    if (control.pressed()) return {base.r * 0.72f, base.g * 0.72f, base.b * 0.72f, base.a};
    if (control.hovered())
        return {base.r + (1 - base.r) * 0.25f, base.g + (1 - base.g) * 0.25f, base.b + (1 - base.b) * 0.25f,
                base.a};
    return base;
}

bool UiPainter::init(const std::string& assetsDir, std::string* error) {
    assetsDir_ = assetsDir;
    if (!batch_.init(error)) return false;
    std::string why;
    haveText_ = text_.init(&why);
    if (!haveText_) log::warn("interface texts are not drawn: ", why);
    return true;
}

unsigned UiPainter::namedTexture(const std::string& name) {
    if (name.empty()) return 0;
    auto it = named_.find(name);
    if (it != named_.end()) return it->second ? it->second->id() : 0;
    ImageData img = makeProceduralTexture(name).image;
    if (img.empty() && !assetsDir_.empty()) {
        std::string file = assetsDir_ + "/textures/" + name;
        if (name.find('.') == std::string::npos) file += ".png";
        std::string why;
        img = readImageFile(file, &why);
        if (img.empty()) log::warn("interface texture '", name, "' not found; drawn as a plain colour");
    }
    // A missing texture is remembered as such, so it is looked for once.
    auto tex = img.empty() ? nullptr : std::make_unique<gl::Texture>(img, false);
    unsigned id = tex ? tex->id() : 0;
    named_.emplace(name, std::move(tex));
    return id;
}

unsigned UiPainter::dataTexture(const std::shared_ptr<ImageData>& data) {
    if (!data || data->empty()) return 0;
    auto& slot = data_[data.get()];
    // A new picture at an address an old one used: the weak pointer tells them apart.
    if (!slot.texture || slot.source.lock() != data) {
        slot.source = data;
        if (slot.texture)
            slot.texture->update(*data);
        else
            slot.texture = std::make_unique<gl::Texture>(*data, false);
    }
    return slot.texture->id();
}

void UiPainter::addText(const UiElement& e, gl::ScreenRect r, float scale, bool greyedOut) {
    const Text& t = *e.text;
    if (!haveText_ || t.text.empty()) return;
    int px = int(std::lround(float(t.fontSize) * scale));
    if (px <= 0) return;
    Color c = greyedOut ? greyed(t.color) : t.color;
    int wrap = std::max(int(r.w), 1);
    const gl::TextImage* img = text_.get(t.text, px, c, wrap, t.alignment);
    if (!img) return;
    float w = float(img->width), h = float(img->height);
    float x = r.x;
    if (t.alignment == Text::Centre)
        x = r.x + (r.w - w) * 0.5f;
    else if (t.alignment == Text::Right)
        x = r.x + r.w - w;
    float y = r.y + (r.h - h) * 0.5f;
    // Whole pixels keep the glyphs as sharp as they were rendered.
    batch_.add({std::round(x), std::round(y), w, h}, Color::white(), img->texture);
}

void UiPainter::paintElement(const UiElement& e, float scale, Vec2 origin) {
    gl::ScreenRect r = toScreen(e.rect, scale, origin);
    const Selectable* control = e.owner;
    bool ownsLook = control && &control->gameObject() == e.object;
    bool greyedOut = control && !control->interactable;

    auto* slider = ownsLook ? dynamic_cast<const Slider*>(control) : nullptr;
    auto* scrollbar = ownsLook ? dynamic_cast<const Scrollbar*>(control) : nullptr;

    if (e.image) {
        Color c = e.image->color;
        if (ownsLook && !slider && !scrollbar)
            c = controlTint(c, *control);
        else if (greyedOut)
            c = greyed(c);
        unsigned tex = namedTexture(e.image->sprite);
        float fill = std::clamp(e.image->fillAmount(), 0.0f, 1.0f);
        gl::ScreenRect fr = r;
        fr.w = r.w * fill;
        batch_.add(fr, c, tex, 0, 0, fill, 1);
    } else if (slider || scrollbar) {
        batch_.add(r, greyedOut ? greyed(kTrackColor) : kTrackColor);
    }
    if (e.rawImage) {
        Color c = greyedOut ? greyed(e.rawImage->color) : e.rawImage->color;
        unsigned tex = dataTexture(e.rawImage->textureData);
        if (!tex) tex = namedTexture(e.rawImage->texture);
        batch_.add(r, c, tex);
    }
    if (slider) {
        UiRect fill = slider->fillRect(e.rect);
        batch_.add(toScreen(fill, scale, origin), greyedOut ? greyed(kFillColor) : kFillColor);
        // A square handle at the end of the fill, as thick as the bar.
        bool horizontal = slider->direction == SlideDirection::LeftToRight ||
                          slider->direction == SlideDirection::RightToLeft;
        float side = horizontal ? e.rect.h : e.rect.w;
        UiRect handle = horizontal ? UiRect{0, e.rect.y, side, side} : UiRect{e.rect.x, 0, side, side};
        bool fromStart = slider->direction == SlideDirection::LeftToRight ||
                         slider->direction == SlideDirection::TopToBottom;
        if (horizontal)
            handle.x = (fromStart ? fill.x + fill.w : fill.x) - side * 0.5f;
        else
            handle.y = (fromStart ? fill.y + fill.h : fill.y) - side * 0.5f;
        batch_.add(toScreen(handle, scale, origin), controlTint(kHandleColor, *slider));
    }
    if (scrollbar)
        batch_.add(toScreen(scrollbar->handleRect(e.rect), scale, origin),
                   controlTint(kHandleColor, *scrollbar));
    if (e.text) addText(e, r, scale, greyedOut);
}

void UiPainter::paintDrivingControls(const OnScreenControls& controls, Vec2 screen) {
    if (!controlsAtlas_) controlsAtlas_ = std::make_unique<gl::Texture>(makeControlsAtlas(), false);
    unsigned atlas = controlsAtlas_->id();
    for (const OnScreenControls::Pad& p : controls.pads) {
        gl::ScreenRect r{p.x * screen.x, p.y * screen.y, p.w * screen.x, p.h * screen.y};
        addPad(batch_, atlas, r, p.held ? kPadHeldColor : kPadColor);
        Vec2 dir = p.arrow;
        if (dir.length() > 0)
            addArrow(batch_, atlas, {r.x + r.w * 0.5f, r.y + r.h * 0.5f}, dir, std::min(r.w, r.h) * 0.22f,
                     kGlyphColor);
    }
    if (!controls.wheelShown) return;
    Vec2 c{controls.wheelX * screen.x, controls.wheelY * screen.y};
    float radius = controls.wheelRadius * screen.y;
    if (radius <= 0) return;
    Color color = controls.wheelHeld ? kWheelHeldColor : kWheelColor;
    // The ring's texels run out to its region's edge; the quad is scaled so the ring's outer edge
    // lands on the wheel's radius.
    float half = radius * kRingCentre / kRingOuter;
    Vec2 ringEnd = atlasUv(2 * kRingCentre, 2 * kRingCentre);
    batch_.add({c.x - half, c.y - half, 2 * half, 2 * half}, color, atlas, 0, 0, ringEnd.x, ringEnd.y);
    // One spoke, straight up when the wheel is centred, from the hub to the ring: the parts are
    // translucent, so any overlap would show.
    const float hubRadius = radius * 0.24f;
    float a = controls.wheelAngle * kDegToRad;
    Vec2 dir{std::sin(a), -std::cos(a)}, side{std::cos(a), std::sin(a)};
    Vec2 from = c + dir * hubRadius, to = c + dir * (radius * kRingInner / kRingOuter);
    Vec2 across = side * (radius * 0.07f);
    addSolidQuad(batch_, atlas, {from - across, from + across, to + across, to - across}, color);
    float hub = hubRadius * (kPadSize * 0.5f) / kHubRadius;
    Vec2 hub0 = atlasUv(kHubCentreX - kPadSize * 0.5f, 0);
    Vec2 hub1 = atlasUv(kHubCentreX + kPadSize * 0.5f, kPadSize);
    batch_.add({c.x - hub, c.y - hub, 2 * hub, 2 * hub}, color, atlas, hub0.x, hub0.y, hub1.x, hub1.y);
}

void UiPainter::paint(Engine& engine, int width, int height) {
    Vec2 screen{float(width), float(height)};
    batch_.begin(width, height);
    // Under the canvases: a menu or panel opened over the road covers the pedals.
    if (onScreenControls(engine, controls_)) paintDrivingControls(controls_, screen);
    Canvas* canvas = nullptr;
    float scale = 1;
    Vec2 origin;
    // The interface system keeps the list between frames; without one it is walked afresh.
    std::vector<UiElement> walked;
    const std::vector<UiElement>* list = &walked;
    if (auto* ui = engine.system<UiSystem>())
        list = &ui->drawList();
    else
        walked = uiDrawList(engine);
    for (const UiElement& e : *list) {
        if (e.canvas != canvas) {
            canvas = e.canvas;
            scale = canvas->scaleFactor(screen);
            origin = canvas->screenOrigin(screen);
        }
        paintElement(e, scale, origin);
    }
    batch_.draw();
    text_.endFrame();
    // Uploads of pictures whose last owner let go are freed now and then.
    if (++frames_ % 60 == 0) std::erase_if(data_, [](const auto& kv) { return kv.second.source.expired(); });
}

}  // namespace engine
