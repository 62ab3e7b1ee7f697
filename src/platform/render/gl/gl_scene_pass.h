#pragma once
// Draws the 3D scene: one instanced draw per run of objects that share a mesh and a texture, a sun and
// an ambient term evaluated per vertex (cheap on software rasterisers), optional planar shadows on the
// ground, and blended objects last, back to front.
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/gl/gl_math.h"
#include "platform/render/gl/gl_program.h"
#include "platform/render/gl/gl_resources.h"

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
    Vec3 cameraPosition;
    Vec3 cameraForward{0, 0, 1};
    Vec3 towardsSun{0, 1, 0};  // unit vector pointing at the sun
    Color sunColor{1, 1, 1, 1};
    Color ambient{0.4f, 0.4f, 0.45f, 1};
    bool shadows = false;
    float groundHeight = 0;
};

struct SceneStats {
    int drawCalls = 0;
    int objects = 0;  // after culling
    int culled = 0;
};

class ScenePass {
public:
    ScenePass() = default;
    ~ScenePass();
    ScenePass(const ScenePass&) = delete;
    ScenePass& operator=(const ScenePass&) = delete;

    bool init(std::string* error);
    // Sorts `items` in place (the caller reuses the vector from frame to frame). The target must have
    // been cleared; shadows need a stencil buffer.
    void draw(const SceneView& view, std::vector<DrawItem>& items);
    const SceneStats& stats() const { return stats_; }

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
        bool blended, castsShadow;
    };
    struct Uniforms {
        int viewProjection = -1, towardsSun = -1, sunColor = -1, ambient = -1, uvMode = -1, texture = -1;
        int groundHeight = -1;
    };
    void locate(Program& p, Uniforms& u);
    void setCommon(const Program& p, const Uniforms& u, const SceneView& view);
    void drawRuns(const SceneView& view, bool blended);
    void drawShadows(const SceneView& view);
    void bindInstances(const GpuMesh& mesh, int first);

    Program plain_, textured_, shadow_;
    Uniforms plainU_, texturedU_, shadowU_;
    unsigned instanceBuffer_ = 0;
    size_t instanceCapacity_ = 0;
    std::vector<Instance> instances_;
    std::vector<Run> runs_;
    SceneStats stats_;
};

}  // namespace engine::gl
