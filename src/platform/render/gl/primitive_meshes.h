#pragma once
// The built-in meshes that MeshFilter names: "box", "cylinder", "plane", "sphere". Each fits a unit
// cube centred on the origin (the plane lies in X-Z facing +Y); MeshFilter.size and the transform's
// scale stretch it. Triangles wind counter-clockwise seen from outside, in the engine's axes.
#include <cstdint>
#include <string>
#include <vector>

namespace engine::gl {

struct MeshVertex {
    float px, py, pz;
    float nx, ny, nz;
    float u, v;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    bool empty() const { return indices.empty(); }
};

MeshData buildBox();
MeshData buildPlane();
MeshData buildCylinder(int segments = 20);
MeshData buildSphere(int rings = 12, int segments = 20);
// One of the above by name; an empty mesh for an unknown name.
MeshData buildPrimitive(const std::string& name);

}  // namespace engine::gl
