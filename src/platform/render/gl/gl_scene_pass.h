#pragma once
// Draws the 3D scene: one instanced draw per run of objects that share a mesh and a texture, a sun and
// an ambient term evaluated per vertex (cheap on software rasterisers), the sun's shadows from a shadow
// map where asked, linear distance fog, the sky behind what no object covers, and blended objects
// last, back to front.
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/gl/gl_math.h"
#include "platform/render/gl/gl_program.h"
#include "platform/render/gl/gl_resources.h"
#include "platform/render/gl/gl_shadow.h"
#include "platform/render/gl/gl_sky.h"

namespace engine::gl {

struct DrawItem {
    const GpuMesh* mesh = nullptr;
    const TextureLibrary::Entry* texture = nullptr;  // null or without a texture: plain colour
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
    Color color;
    // The box around the mesh in its own axes, before scaling: the unit cube for the built-in meshes.
    Vec3 boundsCentre{0, 0, 0};
    Vec3 boundsSize{1, 1, 1};
    bool castsShadow = true;
    // Large sheets (the ground) are drawn after the other opaque objects, so that what stands on them
    // hides their pixels before they are shaded.
    bool background = false;
    float depth = 0;  // distance along the view; set by the pass
};

struct SceneView {
    Mat4 viewProjection;
    Mat4 viewRotationProjection;  // the same without the camera's position, for the sky
    Vec3 cameraPosition;
    Quat cameraRotation;
    Vec3 cameraForward{0, 0, 1};
    float fovY = 60, aspect = 16.0f / 9.0f, nearClip = 0.3f;  // degrees; the lens, for the sky and shadows
    Vec3 towardsSun{0, 1, 0};                                 // unit vector pointing at the sun
    Color sunColor{1, 1, 1, 1};
    Color ambient{0.4f, 0.4f, 0.45f, 1};
    // Shadow map side in texels; 0 draws no shadows. Samples per pixel: 1, or 4 (a filtered lookup).
    int shadowMapSize = 0;
    int shadowSamples = 1;
    float shadowDistance = 40;     // shadows are drawn out to about this far from the camera
    bool shadowsOnObjects = true;  // false: only the ground and what lies flat on it receive shadows
    bool sky = false;
    bool sunGlow = false;
    Color skyHorizon{0.8f, 0.87f, 0.93f, 1};
    Color skyZenith{0.32f, 0.53f, 0.8f, 1};
    // No fog unless fogEnd > fogStart; metres along the view.
    float fogStart = 0, fogEnd = 0;
    Color fogColor{0.8f, 0.87f, 0.93f, 1};
};

struct SceneStats {
    int drawCalls = 0;  // the shadow map's are counted apart: most frames draw none
    int shadowDrawCalls = 0;
    int objects = 0;  // after culling
    int culled = 0;
    int shadowCasters = 0;        // in the light's box this frame
    bool shadowMapDrawn = false;  // false also when the map from an earlier frame was still good
    long shadowTexelsDrawn = 0;   // cleared and drawn again this frame: the whole map or the changed parts
    long triangles = 0;
    long shadowTriangles = 0;
    bool sunDrawn = false;
};

class ScenePass {
public:
    ScenePass() = default;
    ~ScenePass();
    ScenePass(const ScenePass&) = delete;
    ScenePass& operator=(const ScenePass&) = delete;

    bool init(std::string* error);
    // Draws the shadow map when the view asks for shadows and something in the map changed; call it
    // before binding and clearing the frame's target (it binds its own and puts the old one back).
    void drawShadowMap(const SceneView& view, const std::vector<DrawItem>& items);
    // Sorts `items` in place (the caller reuses the vector from frame to frame). The target must have
    // been cleared. Shadows are those of the last drawShadowMap.
    void draw(const SceneView& view, std::vector<DrawItem>& items);
    const SceneStats& stats() const { return stats_; }
    // Times the shadow map has been drawn.
    uint64_t shadowMapDraws() const { return shadowMap_.draws(); }

    // The light's box the shadow map covers for this view; not valid without shadows.
    static LightFrustum shadowBox(const SceneView& view);

private:
    struct Instance {
        float position[3];
        float rotation[4];
        float scale[3];
        float color[4];
    };
    struct Run {
        const GpuMesh* mesh;
        const TextureLibrary::Entry* texture;
        int first, count;
        bool blended;
        bool receivesShadow;
        // Fogged per pixel: lies flat (maybe far along the view), or shadows reach objects at this level
        // and the fog is per pixel in their programs.
        bool ground;
    };
    struct Uniforms {
        int viewProjection = -1, towardsSun = -1, sunColor = -1, ambient = -1, uvMode = -1, texture = -1;
        int depthAxis = -1, fog = -1, shadowFade = -1, fogColor = -1, lightViewProjection = -1,
            shadowMap = -1;
        int normalOffset = -1;
    };
    // The lit programs: textured or not, times no shadows and the two sample counts, times objects
    // and the ground.
    struct Lit {
        Program program;
        Uniforms u;
        bool tried = false, built = false;
    };
    static int shadowVariant(int samples);  // 0 none, 1 and 2 for 1 and 4 samples
    // Built on first use, so that a renderer that never draws shadows never compiles their programs;
    // null when the program cannot be built.
    Lit* lit(bool textured, int variant, bool ground);
    void locate(Program& p, Uniforms& u);
    void setCommon(const Program& p, const Uniforms& u, const SceneView& view);
    void drawRuns(const SceneView& view, bool blended);
    void bindInstances(const GpuMesh& mesh, int first);
    // Finds the casters in the light's box and draws the map when they or the box changed.
    void updateShadowMap(const SceneView& view, const std::vector<DrawItem>& items);
    void upload(unsigned buffer, size_t& capacity, const std::vector<Instance>& data);
    static Instance instanceOf(const DrawItem& it);

    Lit lit_[2][3][2];
    Program depth_;
    int depthViewProjection_ = -1;
    SkyPass sky_;
    ShadowMap shadowMap_;
    LightFrustum lightBox_;
    bool shadowsOn_ = false;  // this frame draws with the map
    int variant_ = 0;
    unsigned instanceBuffer_ = 0, casterBuffer_ = 0;
    size_t instanceCapacity_ = 0, casterCapacity_ = 0;
    std::vector<Instance> instances_, casterInstances_;
    std::vector<Run> runs_, casterRuns_;
    // This frame's casters, their poses and the order that sorts them; the poses the map was last
    // drawn with, sorted.
    std::vector<const DrawItem*> casters_;
    std::vector<CasterPose> poses_, sortedPoses_, drawnPoses_;
    std::vector<size_t> order_;
    // More changed patches than this are joined: each costs a pass over the casters that reach it.
    static constexpr size_t kMaxShadowRegions = 4;
    SceneStats stats_, shadowStats_;
};

}  // namespace engine::gl
