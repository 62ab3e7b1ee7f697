/*
 * Turns mesh and image data into GL objects, and looks meshes and textures up by name. The two
 * libraries build an entry the first time its name is asked for and answer from their maps
 * afterwards, remembering failures as well as successes. The scene pass binds the vertex arrays
 * and texture ids made here when it draws its runs. Constructors, destructors and first lookups
 * all issue GL calls, so the context must be current for each of them.
 */
#include "platform/render/gl/gl_resources.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdlib>

#include "platform/core/log.h"
#include "platform/render/model_cache.h"

namespace engine::gl {

GpuMesh::GpuMesh(const MeshData& data) : indexCount_(int(data.indices.size())) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(MeshVertex)), data.vertices.data(),
                 GL_STATIC_DRAW);
    // The element buffer binding is recorded in the bound vertex array, so this has to come after
    // glBindVertexArray; a draw then needs only the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    // Indices are 16 bits wide, matching the GL_UNSIGNED_SHORT of the scene pass's draws; the two
    // must change together.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(uint16_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    auto attr = [](GLuint slot, int n, size_t offset) {
        glEnableVertexAttribArray(slot);
        glVertexAttribPointer(slot, n, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offset));
    };
    attr(kAttrPosition, 3, offsetof(MeshVertex, px));
    attr(kAttrNormal, 3, offsetof(MeshVertex, nx));
    attr(kAttrUv, 2, offsetof(MeshVertex, u));
    // The per-instance slots are pointed at the frame's instance buffer just before each draw.
    for (GLuint slot :
         {kAttrInstancePosition, kAttrInstanceRotation, kAttrInstanceScale, kAttrInstanceColor}) {
        glEnableVertexAttribArray(slot);
        // A divisor of 1 steps the attribute once per instance instead of once per vertex, so a
        // whole mesh shares one pose and colour.
        glVertexAttribDivisor(slot, 1);
    }
    // Unbound so that a later element buffer binding cannot replace this mesh's own.
    glBindVertexArray(0);
}

GpuMesh::~GpuMesh() {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
}

Texture::Texture(const ImageData& image, bool mipmapped) : mipmapped_(mipmapped) {
    glGenTextures(1, &id_);
    update(image);
}

Texture::~Texture() { glDeleteTextures(1, &id_); }

// Leaves the texture bound on whichever unit is active, and the unpack alignment at 1.
void Texture::update(const ImageData& image) {
    glBindTexture(GL_TEXTURE_2D, id_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Surface textures (mipmapped) keep to the texture budget; interface images keep their pixels.
    ImageData fitted;
    const ImageData* pixels = &image;
    if (mipmapped_ && (image.width > kMaxTextureSide || image.height > kMaxTextureSide)) {
        fitted = shrinkToFit(image);
        pixels = &fitted;
    }
    // The size kept is the uploaded one, so after shrinking width() and height() differ from the
    // image passed in.
    width_ = pixels->width;
    height_ = pixels->height;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels->rgba.data());
    GLint wrap = mipmapped_ ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (mipmapped_) {
        // Runs on every update, after level 0 is filled; otherwise the smaller levels would still
        // show the old pixels.
        glGenerateMipmap(GL_TEXTURE_2D);
        // Nearest mip level: a software rasteriser pays for each extra texel fetch.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    } else {
        // GL's default minifying filter expects mip levels, and without them the texture would be
        // incomplete, so it must be set here.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
}

// Ends with framebuffer 0 bound, not the one bound before, so a caller must bind its own target
// afterwards. Check complete() before drawing into it.
RenderTarget::RenderTarget(int width, int height) : width_(width), height_(height) {
    glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    // Null pixels only reserve storage: the contents are undefined until something is cleared or
    // drawn.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

RenderTarget::~RenderTarget() {
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &depth_);
    glDeleteTextures(1, &color_);
}

const GpuMesh* MeshLibrary::get(const std::string& name) {
    auto it = meshes_.find(name);
    if (it != meshes_.end()) return it->second.get();
    MeshData data = buildPrimitive(name);
    // An unknown name is stored as null, so it is not built again on each request.
    std::unique_ptr<GpuMesh> mesh = data.empty() ? nullptr : std::make_unique<GpuMesh>(data);
    return meshes_.emplace(name, std::move(mesh)).first->second.get();
}

// The reference stays good as the library grows, since map nodes do not move; the scene pass
// relies on that when it compares entry addresses to group its draws.
const TextureLibrary::Entry& TextureLibrary::get(const std::string& name) {
    auto it = textures_.find(name);
    if (it != textures_.end()) return it->second;
    Entry e;
    // Splits at the last '#': "car.glb#2" gives file "car.glb" and image 2. A name whose only '#'
    // comes first goes to the procedural branch.
    if (size_t hash = name.rfind('#'); hash != std::string::npos && hash > 0) {
        std::string file = name.substr(0, hash), why;
        int image = std::atoi(name.c_str() + hash + 1);
        ModelLoad load = loadModelCached(modelFilePath(assetsDir_, file));
        ImageData pixels = load.model ? load.model->decodeImage(image, &why) : ImageData{};
        if (!load.model) why = load.error;
        if (pixels.empty()) {
            log::warn("texture '", name, "': ", why, "; drawing the plain colour");
        } else {
            e.texture = std::make_unique<Texture>(pixels, true);
            e.mapping = TextureMapping::Stretched;
        }
        // `pixels` goes out of scope here: the texture lives on in the GPU only.
    } else if (!name.empty()) {
        ProceduralTexture t = makeProceduralTexture(name);
        if (!t.image.empty()) {
            e.texture = std::make_unique<Texture>(t.image, true);
            e.mapping = t.mapping;
            e.tileMetres = t.tileMetres;
        }
    }
    // Failed and empty names are stored too, with a null texture, so the warning appears once per
    // name and size() counts them.
    return textures_.emplace(name, std::move(e)).first->second;
}

}  // namespace engine::gl
