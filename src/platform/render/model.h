#pragma once
// A 3D model read from a glTF 2.0 file (.glb, or .gltf with its buffers): the node tree with names and
// poses, meshes made of primitives, and materials. Backend-neutral, and cheap to keep in a headless run:
// reading a file parses its JSON and keeps the binary buffers and the encoded images as they are;
// vertices are decoded only when a renderer asks for a primitive's mesh, and images only when it
// uploads them.
//
// glTF is right-handed with the asset's front towards +Z and its left towards +X; the engine's axes are
// left-handed (+X is the right-hand side when facing +Z). Everything this class hands out has already
// been mirrored across X, so the front stays at +Z and the right-hand side lands on +X.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/gl/primitive_meshes.h"
#include "platform/core/image_data.h"

namespace tinygltf {
class Model;
}

namespace engine {

struct ModelNode {
    std::string name;  // the node's own name, or "Node<index>" when it has none
    int parent = -1;
    std::vector<int> children;
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
    int mesh = -1;
};

struct ModelMaterial {
    std::string name;
    Color baseColor = Color::white();
    int baseColorImage = -1;  // index into images(), or -1
    float metallic = 1.0f;    // glTF's defaults
    float roughness = 1.0f;
    Color emissive{0, 0, 0, 1};
    bool blended = false;  // alphaMode BLEND
    // The colour our diffuse-only shading should draw. A metal's look is mostly reflection, which we do
    // not render, so metallic surfaces lose part of their diffuse colour; light from emissive surfaces
    // (lamps) is added over the lit colour, so a lamp stays bright on the side away from the sun.
    Color shadedColor() const;
};

struct ModelPrimitive {
    int material = -1;  // -1: glTF's default material (plain white)
};

struct ModelMesh {
    std::string name;
    std::vector<ModelPrimitive> primitives;
};

struct ModelImage {
    std::string name;
    std::string mimeType;
    std::vector<unsigned char> encoded;  // the PNG or JPEG bytes as stored in the file
};

class Model {
public:
    // Null with the reason in `error` when the file is missing, is no glTF 2.0, is truncated, or needs
    // an extension we cannot read (the reason names it).
    static std::shared_ptr<const Model> load(const std::string& path, std::string* error);
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    const std::string& path() const { return path_; }
    const std::vector<ModelNode>& nodes() const { return nodes_; }
    // The nodes of the file's default scene without parents, in file order.
    const std::vector<int>& roots() const { return roots_; }
    const std::vector<ModelMesh>& meshes() const { return meshes_; }
    const std::vector<ModelMaterial>& materials() const { return materials_; }
    const std::vector<ModelImage>& images() const { return images_; }
    // Index of the first node of that name, or -1.
    int findNode(const std::string& name) const;

    // The triangles of one primitive in the engine's axes and winding, split into pieces of at most
    // 65536 vertices (16-bit indices). Normals are computed per face when the file has none. Empty,
    // with the reason, for a primitive we cannot draw (points, lines, broken accessors).
    std::vector<gl::MeshData> primitiveMesh(int mesh, int primitive, std::string* error = nullptr) const;
    // Decoded pixels of an image, rows top to bottom; empty with the reason when it cannot be decoded.
    ImageData decodeImage(int image, std::string* error = nullptr) const;

    // The extensions whose use we can ignore or read; a file that requires any other is refused.
    static const std::vector<std::string>& supportedRequiredExtensions();

private:
    Model();
    bool build(std::string* error);

    std::string path_;
    std::unique_ptr<tinygltf::Model> gltf_;
    std::vector<ModelNode> nodes_;
    std::vector<int> roots_;
    std::vector<ModelMesh> meshes_;
    std::vector<ModelMaterial> materials_;
    std::vector<ModelImage> images_;
};

}  // namespace engine
