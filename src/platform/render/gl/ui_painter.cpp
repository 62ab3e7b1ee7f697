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

// The interface's atlas, in texels: the steering wheel fills [0,256)², a pedal [256,416)x[0,256), the
// rounded pad [416,512)x[0,96) and [448,512)x[192,256) is solid white. Clear texels between them keep
// filtering at a region's edge from picking up its neighbour. The wheel and the pedals carry their own
// colours; the pad is white, tinted where it is drawn.
constexpr int kAtlasWidth = 512, kAtlasHeight = 256;
constexpr float kWheelCentre = 128, kRimOuter = 124, kRimInner = 98;
constexpr float kPedalLeft = 256, kPedalWidth = 160, kPedalHeight = 256;
constexpr float kPadLeft = 416, kPadSize = 96, kPadMargin = 4, kPadCorner = 28;
constexpr float kSolidLeft = 448, kSolidTop = 192;
constexpr Vec2 kSolidUv{(kSolidLeft + 32) / kAtlasWidth, (kSolidTop + 32) / kAtlasHeight};

// Tints of the pictures: a control is translucent enough to show the road under it; one held is
// darker, as if pressed in.
constexpr Color kPadColor{0.92f, 0.93f, 0.96f, 0.30f};
constexpr Color kPadHeldColor{0.08f, 0.08f, 0.10f, 0.55f};
constexpr Color kGlyphColor{1.0f, 1.0f, 1.0f, 0.85f};
constexpr Color kControlColor{1.0f, 1.0f, 1.0f, 0.82f};
constexpr Color kControlHeldColor{0.72f, 0.72f, 0.74f, 0.92f};
constexpr Color kGasGlyphColor{0.35f, 0.85f, 0.45f, 1.0f};
constexpr Color kBrakeGlyphColor{0.95f, 0.35f, 0.3f, 1.0f};
// The wheel is drawn a little inside the circle that takes the finger, so that the picture keeps clear
// of the advert banner's corner while the thumb still gets the whole circle.
constexpr float kWheelDrawnShare = 0.9f;

// How much of a texel lies inside a shape, from its signed distance to the edge (positive inside):
// one texel of soft edge instead of stairs.
float coverage(float inside) { return std::clamp(inside + 0.5f, 0.0f, 1.0f); }

// Signed distance to a rounded rectangle centred at (cx, cy): negative inside.
float roundedBox(float px, float py, float cx, float cy, float halfW, float halfH, float corner) {
    float qx = std::fabs(px - cx) - (halfW - corner);
    float qy = std::fabs(py - cy) - (halfH - corner);
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - corner;
}

struct Rgb {
    float r, g, b;
};

// Paints `colour` over the texel with the given coverage.
void blend(uint8_t* texel, Rgb colour, float a) {
    if (a <= 0) return;
    float da = float(texel[3]) / 255.0f;
    float oa = a + da * (1 - a);
    auto mix = [&](int k, float src) {
        float dst = float(texel[k]) / 255.0f;
        return uint8_t(std::lround((src * a + dst * da * (1 - a)) / oa * 255.0f));
    };
    texel[0] = mix(0, colour.r);
    texel[1] = mix(1, colour.g);
    texel[2] = mix(2, colour.b);
    texel[3] = uint8_t(std::lround(oa * 255.0f));
}

// The outermost colours of the wheel and the pedal.
constexpr Rgb kWheelEdge{0.3f, 0.32f, 0.36f}, kPedalEdge{0.6f, 0.62f, 0.66f};

// A wheel as a driver sees it: a dark rim with a bright mark at the top (so that its turn shows), three
// metal spokes (left, right, down) and a hub.
void paintWheel(uint8_t* texel, float px, float py) {
    float dx = px - kWheelCentre, dy = py - kWheelCentre;
    float d = std::hypot(dx, dy);
    float angle = std::atan2(dx, -dy) * kRadToDeg;  // clockwise from the top
    const Rgb rubber{0.12f, 0.13f, 0.15f}, rubberEdge = kWheelEdge, metal{0.62f, 0.64f, 0.68f},
                                           hub{0.2f, 0.21f, 0.24f}, mark{0.98f, 0.6f, 0.1f};
    // Spokes first, so that the rim and the hub cover their ends.
    float spokeHalf = 13;
    if (d < kRimInner + 2) {
        float horizontal = coverage(spokeHalf - std::fabs(dy));
        float down = dy > 0 ? coverage(spokeHalf - std::fabs(dx)) : 0.0f;
        blend(texel, metal, std::max(horizontal, down) * coverage(kRimInner + 2 - d));
    }
    float rim = std::min(coverage(kRimOuter - d), coverage(d - kRimInner));
    blend(texel, rubberEdge, rim);
    blend(texel, rubber, std::min(coverage(kRimOuter - 4 - d), coverage(d - kRimInner - 4)));
    if (std::fabs(angle) < 7) blend(texel, mark, rim * coverage((7 - std::fabs(angle)) * 4));
    blend(texel, metal, coverage(40 - d));
    blend(texel, hub, coverage(34 - d));
    blend(texel, rubberEdge, std::min(coverage(20 - d), coverage(d - 14)));
}

// A pedal: a metal frame round a rubber plate with grip ribs across it.
void paintPedal(uint8_t* texel, float px, float py) {
    const float cx = kPedalLeft + kPedalWidth * 0.5f, cy = kPedalHeight * 0.5f;
    const Rgb frame = kPedalEdge, plate{0.14f, 0.15f, 0.17f}, rib{0.3f, 0.31f, 0.35f};
    blend(texel, frame,
          coverage(-roundedBox(px, py, cx, cy, kPedalWidth * 0.5f - 4, kPedalHeight * 0.5f - 4, 24)));
    float inPlate = -roundedBox(px, py, cx, cy, kPedalWidth * 0.5f - 14, kPedalHeight * 0.5f - 14, 16);
    blend(texel, plate, coverage(inPlate));
    // Ribs every 24 texels, 9 high, kept off the plate's sides.
    float phase = std::fmod(py - 30, 24.0f);
    if (py > 26 && py < kPedalHeight - 26)
        blend(texel, rib, std::min(coverage(inPlate - 10), std::min(coverage(phase), coverage(9 - phase))));
}

ImageData makeControlsAtlas() {
    ImageData img;
    img.width = kAtlasWidth;
    img.height = kAtlasHeight;
    img.rgba.assign(size_t(kAtlasWidth) * size_t(kAtlasHeight) * 4, 0);
    const float padHalf = kPadSize * 0.5f - kPadMargin;
    for (int y = 0; y < kAtlasHeight; ++y)
        for (int x = 0; x < kAtlasWidth; ++x) {
            float px = float(x) + 0.5f, py = float(y) + 0.5f;
            uint8_t* texel = &img.rgba[(size_t(y) * size_t(kAtlasWidth) + size_t(x)) * 4];
            Rgb edge{1, 1, 1};
            if (px < 2 * kWheelCentre) {
                paintWheel(texel, px, py);
                edge = kWheelEdge;
            } else if (px < kPedalLeft + kPedalWidth) {
                paintPedal(texel, px, py);
                edge = kPedalEdge;
            } else if (py < kPadSize) {
                float a = coverage(-roundedBox(px, py, kPadLeft + kPadSize * 0.5f, kPadSize * 0.5f, padHalf,
                                               padHalf, kPadCorner));
                blend(texel, {1, 1, 1}, a);
            } else if (px >= kSolidLeft && py >= kSolidTop) {
                blend(texel, {1, 1, 1}, 1);
            }
            // Clear texels take the colour of the shape's edge beside them, so that filtering there
            // fades the edge out instead of darkening it.
            if (texel[3] == 0) {
                texel[0] = uint8_t(std::lround(edge.r * 255.0f));
                texel[1] = uint8_t(std::lround(edge.g * 255.0f));
                texel[2] = uint8_t(std::lround(edge.b * 255.0f));
            }
        }
    return img;
}

Vec2 atlasUv(float x, float y) { return {x / float(kAtlasWidth), y / float(kAtlasHeight)}; }

// Nine pieces, so that the corners keep their roundness however the rectangle is stretched; the
// corners' radius is `corner` pixels (at most half the shorter side). The pieces are cut from the
// rounded pad's own edge, so that the shape fills the rectangle to its sides.
void addRounded(gl::UiBatch& batch, unsigned atlas, gl::ScreenRect r, Color color, float corner) {
    float k = std::min(corner, std::min(r.w, r.h) * 0.5f);
    const float xs[4] = {r.x, r.x + k, r.x + r.w - k, r.x + r.w};
    const float ys[4] = {r.y, r.y + k, r.y + r.h - k, r.y + r.h};
    const float lo = kPadMargin, hi = kPadSize - kPadMargin;
    const float us[4] = {kPadLeft + lo, kPadLeft + lo + kPadCorner, kPadLeft + hi - kPadCorner,
                         kPadLeft + hi};
    const float vs[4] = {lo, lo + kPadCorner, hi - kPadCorner, hi};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
            Vec2 uv0 = atlasUv(us[i], vs[j]), uv1 = atlasUv(us[i + 1], vs[j + 1]);
            batch.add({xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]}, color, atlas, uv0.x, uv0.y, uv1.x,
                      uv1.y);
        }
}

void addPad(gl::UiBatch& batch, unsigned atlas, gl::ScreenRect r, Color color) {
    addRounded(batch, atlas, r, color, std::min(r.w, r.h) * 0.22f);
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

// A pedal in its area, with the way it drives as a coloured arrow on its upper half. Held, it is
// pressed in: a little smaller and darker.
void addPedal(gl::UiBatch& batch, unsigned atlas, gl::ScreenRect r, bool held, Vec2 arrow, Color glyph) {
    float shrink = held ? 0.06f : 0.0f;
    gl::ScreenRect p{r.x + r.w * shrink * 0.5f, r.y + r.h * shrink, r.w * (1 - shrink), r.h * (1 - shrink)};
    Vec2 uv0 = atlasUv(kPedalLeft, 0), uv1 = atlasUv(kPedalLeft + kPedalWidth, kPedalHeight);
    batch.add(p, held ? kControlHeldColor : kControlColor, atlas, uv0.x, uv0.y, uv1.x, uv1.y);
    if (arrow.length() > 0)
        addArrow(batch, atlas, {p.x + p.w * 0.5f, p.y + p.h * 0.24f}, arrow, std::min(p.w, p.h) * 0.16f,
                 glyph);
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
    const gl::TextImage* img = text_.get(t.text, px, wrap, t.alignment);
    if (!img) return;
    float w = float(img->width), h = float(img->height);
    float x = r.x;
    if (t.alignment == Text::Centre)
        x = r.x + (r.w - w) * 0.5f;
    else if (t.alignment == Text::Right)
        x = r.x + r.w - w;
    float y = r.y + (r.h - h) * 0.5f;
    // Whole pixels keep the glyphs as sharp as they were rendered.
    batch_.add({std::round(x), std::round(y), w, h}, c, img->texture);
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
        if (e.image->cornerRadius > 0 && e.image->sprite.empty())
            addRounded(batch_, atlas(), fr, c, e.image->cornerRadius * scale);
        else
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

unsigned UiPainter::atlas() {
    if (!atlas_) atlas_ = std::make_unique<gl::Texture>(makeControlsAtlas(), false);
    return atlas_->id();
}

void UiPainter::paintDrivingControls(const OnScreenControls& controls, Vec2 screen) {
    unsigned tex = atlas();
    for (const OnScreenControls::Pad& p : controls.pads) {
        gl::ScreenRect r{p.x * screen.x, p.y * screen.y, p.w * screen.x, p.h * screen.y};
        if (p.kind == OnScreenControls::PadKind::Gas || p.kind == OnScreenControls::PadKind::Brake) {
            addPedal(batch_, tex, r, p.held, p.arrow,
                     p.kind == OnScreenControls::PadKind::Gas ? kGasGlyphColor : kBrakeGlyphColor);
            continue;
        }
        addPad(batch_, tex, r, p.held ? kPadHeldColor : kPadColor);
        Vec2 dir = p.arrow;
        if (dir.length() > 0)
            addArrow(batch_, tex, {r.x + r.w * 0.5f, r.y + r.h * 0.5f}, dir, std::min(r.w, r.h) * 0.22f,
                     kGlyphColor);
    }
    if (!controls.wheelShown) return;
    Vec2 c{controls.wheelX * screen.x, controls.wheelY * screen.y};
    float radius = controls.wheelRadius * screen.y * kWheelDrawnShare;
    if (radius <= 0) return;
    // The whole picture turns with the wheel; its rim's outer edge lands on the drawn radius.
    float half = radius * kWheelCentre / kRimOuter;
    float a = controls.wheelAngle * kDegToRad;
    Vec2 right{std::cos(a) * half, std::sin(a) * half}, down{-std::sin(a) * half, std::cos(a) * half};
    const Vec2 corners[4] = {c - right - down, c + right - down, c + right + down, c - right + down};
    Vec2 uvEnd = atlasUv(2 * kWheelCentre, 2 * kWheelCentre);
    const Vec2 uv[4] = {{0, 0}, {uvEnd.x, 0}, uvEnd, {0, uvEnd.y}};
    batch_.addQuad(corners, uv, controls.wheelHeld ? kControlHeldColor : kControlColor, tex);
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
