#pragma once
// OpenGL objects the renderer keeps for the life of its context: meshes, textures, render targets.
// Each owns its names and frees them on destruction; none may outlive the context.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/render/gl/primitive_meshes.h"
#include "platform/render/textures.h"

namespace engine::gl {

class GpuMesh {
public:
    explicit GpuMesh(const MeshData& data);
    ~GpuMesh();
    GpuMesh(const GpuMesh&) = delete;
    GpuMesh& operator=(const GpuMesh&) = delete;
    unsigned vao() const { return vao_; }
    int indexCount() const { return indexCount_; }

private:
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
    int indexCount_ = 0;
};

// The vertex attribute slots shared by the mesh programs.
enum AttributeSlot : unsigned {
    kAttrPosition = 0,
    kAttrNormal = 1,
    kAttrUv = 2,
    kAttrInstancePosition = 3,
    kAttrInstanceRotation = 4,
    kAttrInstanceScale = 5,
    kAttrInstanceColor = 6,
};

class Texture {
public:
    // Uploads once; mipmapped textures repeat, the others clamp to their edges.
    Texture(const ImageData& image, bool mipmapped);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    unsigned id() const { return id_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Replaces the pixels (same or new size); for images that change rarely.
    void update(const ImageData& image);

private:
    unsigned id_ = 0;
    int width_ = 0, height_ = 0;
    bool mipmapped_ = false;
};

// A colour texture with a depth and stencil buffer to draw the scene into before a full-screen pass.
class RenderTarget {
public:
    RenderTarget(int width, int height);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;
    bool complete() const { return complete_; }
    unsigned framebuffer() const { return fbo_; }
    unsigned colorTexture() const { return color_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
    bool complete_ = false;
};

// The built-in meshes, built and uploaded on first use.
class MeshLibrary {
public:
    // Null for a name that is not a built-in mesh.
    const GpuMesh* get(const std::string& name);

private:
    std::map<std::string, std::unique_ptr<GpuMesh>, std::less<>> meshes_;
};

// Surface textures by name, generated on first use and uploaded once.
class TextureLibrary {
public:
    struct Entry {
        std::unique_ptr<Texture> texture;  // null: no such texture, draw the plain colour
        TextureMapping mapping = TextureMapping::Tiled;
        float tileMetres = 1.0f;
    };
    // A name "<model file>#<n>" is image n of that model file (relative to the assets folder), mapped
    // by the mesh's own texture coordinates; its decoded pixels are dropped once uploaded.
    const Entry& get(const std::string& name);
    size_t size() const { return textures_.size(); }
    void setAssetsDir(std::string dir) { assetsDir_ = std::move(dir); }

private:
    std::string assetsDir_;
    std::map<std::string, Entry, std::less<>> textures_;
};

}  // namespace engine::gl
