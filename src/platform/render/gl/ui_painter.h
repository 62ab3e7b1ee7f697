#pragma once
// Draws the interface over the rendered world: every element of the active canvases in draw-list order,
// each canvas scaled from its reference resolution to the screen. Images (colour, rounded corners,
// texture, horizontal fill), raw images, texts, and the looks of buttons, sliders and scrollbars. Under
// the canvases, the on-screen driving controls while the interface shows them (onscreen_controls.h):
// pedals as pedals and the steering wheel as a wheel that turns with the finger.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/image_data.h"
#include "platform/render/gl/gl_resources.h"
#include "platform/render/gl/gl_text.h"
#include "platform/render/gl/gl_ui_batch.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/onscreen_controls.h"

namespace engine {

class Selectable;

class UiPainter {
public:
    UiPainter() = default;
    UiPainter(const UiPainter&) = delete;
    UiPainter& operator=(const UiPainter&) = delete;

    // Needs a current OpenGL context. Texture names that are not made in code are looked up as
    // images in assetsDir/textures. Without a font, texts are left out (and the reason logged).
    bool init(const std::string& assetsDir, std::string* error);
    // Draws into the bound framebuffer of the given size.
    void paint(Engine& engine, int width, int height);

    int drawCalls() const { return batch_.drawCalls(); }
    size_t cachedTexts() const { return text_.size(); }

    // Colour of a control's own image for its state: lighter when hovered, darker when pressed, grey
    // and faded when it cannot be used.
    static Color controlTint(Color base, const Selectable& control);

private:
    unsigned namedTexture(const std::string& name);
    // The atlas of the driving controls' pictures and the rounded corners, made on first use.
    unsigned atlas();
    unsigned dataTexture(const std::shared_ptr<ImageData>& data);
    void paintElement(const UiElement& e, float scale, Vec2 origin);
    void addText(const UiElement& e, gl::ScreenRect r, float scale, bool greyed);
    void paintDrivingControls(const OnScreenControls& controls, Vec2 screen);

    std::string assetsDir_;
    gl::UiBatch batch_;
    gl::TextCache text_;
    bool haveText_ = false;
    std::map<std::string, std::unique_ptr<gl::Texture>, std::less<>> named_;
    struct DataTexture {
        std::weak_ptr<ImageData> source;
        std::unique_ptr<gl::Texture> texture;
    };
    std::map<const ImageData*, DataTexture> data_;
    // The steering wheel, the pedal, the rounded pad and a solid patch in one texture, so that the
    // driving controls take one draw call.
    std::unique_ptr<gl::Texture> atlas_;
    OnScreenControls controls_;  // kept between frames for its storage
    uint64_t frames_ = 0;
};

}  // namespace engine
