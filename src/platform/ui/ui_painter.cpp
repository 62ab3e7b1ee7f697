/*
 * Turns the interface's draw list into one batch of rectangles per frame. The list is walked in
 * its own order, with scale and origin worked out again when the canvas changes, and each element
 * adds its image or track, raw picture, slider or scrollbar parts and then its text. Layout stays
 * in canvas units until a rect is converted to pixels. Textures found by name are kept, failures
 * included, while uploads of shared pictures are dropped some time after their owners are gone.
 * Initialisation must succeed before painting.
 */
#include "platform/ui/ui_painter.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/render/png_writer.h"
#include "platform/render/textures.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/selectable.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace engine {

namespace {

constexpr Color kTrackColor{0.18f, 0.19f, 0.22f, 0.85f};
constexpr Color kFillColor{0.26f, 0.62f, 0.96f, 1.0f};
constexpr Color kHandleColor{0.95f, 0.95f, 0.95f, 1.0f};

// The origin is in screen pixels and is not scaled: x = 10 at scale 2 with origin 5 lands on 25.
gl::ScreenRect toScreen(UiRect r, float scale, Vec2 origin) {
    return {origin.x + r.x * scale, origin.y + r.y * scale, r.w * scale, r.h * scale};
}

// Brightness is squeezed into 0.35 to 0.75 (black gives 0.35, white 0.75), so differences between
// disabled parts stay faintly visible.
Color greyed(Color c) {
    float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    float g = 0.35f + 0.4f * l;
    return {g, g, g, c.a * 0.6f};
}

}  // namespace

// The order sets the priority: disabled beats pressed, pressed beats hovered. Hover moves each
// channel a quarter of the way to white, so 0.6 becomes 0.7.
Color UiPainter::controlTint(Color base, const Selectable& control) {
    if (!control.interactable) return greyed(base);
    if (control.pressed()) return {base.r * 0.72f, base.g * 0.72f, base.b * 0.72f, base.a};
    if (control.hovered())
        return {base.r + (1 - base.r) * 0.25f, base.g + (1 - base.g) * 0.25f, base.b + (1 - base.b) * 0.25f,
                base.a};
    return base;
}

// Only the batch is essential: without text rendering this still returns true, and the error
// string is left to the batch.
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
    // A null entry records an earlier failed lookup; 0 makes the caller draw a plain colour.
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
    // The id is read before the move below, which leaves tex empty.
    unsigned id = tex ? tex->id() : 0;
    named_.emplace(name, std::move(tex));
    return id;
}

unsigned UiPainter::dataTexture(const std::shared_ptr<ImageData>& data) {
    if (!data || data->empty()) return 0;
    // The key is only an address and keeps nothing alive; a first request creates an empty slot
    // here.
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
    // The size is rounded after scaling, so 14 units at scale 1.5 render at 21 pixels, and a
    // result of 0 draws nothing.
    int px = int(std::lround(float(t.fontSize) * scale));
    if (px <= 0) return;
    Color c = greyedOut ? greyed(t.color) : t.color;
    int wrap = std::max(int(r.w), 1);
    // The colour goes into the rendered picture, which is why it is drawn with white below.
    const gl::TextImage* img = text_.get(t.text, px, c, wrap, t.alignment);
    if (!img) return;
    float w = float(img->width), h = float(img->height);
    float x = r.x;
    if (t.alignment == Text::Centre)
        x = r.x + (r.w - w) * 0.5f;
    else if (t.alignment == Text::Right)
        x = r.x + r.w - w;
    // Text taller than its rect sticks out equally above and below: 30 pixels in 20 start 5 above.
    float y = r.y + (r.h - h) * 0.5f;
    // Whole pixels keep the glyphs as sharp as they were rendered.
    batch_.add({std::round(x), std::round(y), w, h}, Color::white(), img->texture);
}

void UiPainter::paintElement(const UiElement& e, float scale, Vec2 origin) {
    gl::ScreenRect r = toScreen(e.rect, scale, origin);
    const Selectable* control = e.owner;
    // Only the control's own object shows press and hover; its other elements, such as a label,
    // just turn grey when it is disabled.
    bool ownsLook = control && &control->gameObject() == e.object;
    bool greyedOut = control && !control->interactable;

    auto* slider = ownsLook ? dynamic_cast<const Slider*>(control) : nullptr;
    auto* scrollbar = ownsLook ? dynamic_cast<const Scrollbar*>(control) : nullptr;

    if (e.image) {
        Color c = e.image->color;
        // An image on a slider or scrollbar serves as its track, so the press and hover tint is
        // left to the handle.
        if (ownsLook && !slider && !scrollbar)
            c = controlTint(c, *control);
        else if (greyedOut)
            c = greyed(c);
        unsigned tex = namedTexture(e.image->sprite);
        // Width and texture range shrink together, so the picture is cropped, not squeezed: 0.25
        // of a 200 pixel image shows its first quarter in 50 pixels.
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
        // The moving end is the far edge of a fill that grows from the left or top, and the near
        // edge otherwise. With a fill from 0 to 100 and a side of 20, the handle spans 90 to 110
        // left to right.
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

void UiPainter::paint(Engine& engine, int width, int height) {
    Vec2 screen{float(width), float(height)};
    batch_.begin(width, height);
    Canvas* canvas = nullptr;
    float scale = 1;
    Vec2 origin;
    for (const UiElement& e : uiDrawList(engine)) {
        if (e.canvas != canvas) {
            canvas = e.canvas;
            scale = canvas->scaleFactor(screen);
            origin = canvas->screenOrigin(screen);
        }
        paintElement(e, scale, origin);
    }
    // The batch refers to text pictures by texture, so the text renderer's frame ends only after
    // this draw.
    batch_.draw();
    text_.endFrame();
    // Uploads of pictures whose last owner let go are freed now and then.
    if (++frames_ % 60 == 0) std::erase_if(data_, [](const auto& kv) { return kv.second.source.expired(); });
}

}  // namespace engine
