#include "platform/render/gl/primitive_meshes.h"

#include <cmath>

#include "platform/core/math.h"

namespace engine::gl {

namespace {

// A quad from its centre, outward normal, and the half axes that point right and up for a viewer facing
// it. The texture's u runs to that viewer's right and its rows from the top down. In the engine's axes
// cross(right, up) points into the quad, so the corners are emitted in the order that winds
// counter-clockwise around the outward normal.
void addQuad(MeshData& m, Vec3 centre, Vec3 normal, Vec3 right, Vec3 up) {
    auto base = uint16_t(m.vertices.size());
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (auto& c : corners) {
        Vec3 p = centre + right * c[0] + up * c[1];
        m.vertices.push_back(
            {p.x, p.y, p.z, normal.x, normal.y, normal.z, (c[0] + 1) * 0.5f, (1 - c[1]) * 0.5f});
    }
    for (uint16_t i : {0, 2, 1, 0, 3, 2}) m.indices.push_back(uint16_t(base + i));
}

}  // namespace

MeshData buildBox() {
    MeshData m;
    const float h = 0.5f;
    // A viewer facing the +Z side looks along -Z and has -X on the right.
    addQuad(m, {0, 0, h}, {0, 0, 1}, {-h, 0, 0}, {0, h, 0});
    addQuad(m, {0, 0, -h}, {0, 0, -1}, {h, 0, 0}, {0, h, 0});
    addQuad(m, {h, 0, 0}, {1, 0, 0}, {0, 0, h}, {0, h, 0});
    addQuad(m, {-h, 0, 0}, {-1, 0, 0}, {0, 0, -h}, {0, h, 0});
    addQuad(m, {0, h, 0}, {0, 1, 0}, {h, 0, 0}, {0, 0, h});
    addQuad(m, {0, -h, 0}, {0, -1, 0}, {-h, 0, 0}, {0, 0, h});
    return m;
}

MeshData buildPlane() {
    MeshData m;
    addQuad(m, {0, 0, 0}, {0, 1, 0}, {0.5f, 0, 0}, {0, 0, 0.5f});
    return m;
}

MeshData buildCylinder(int segments) {
    MeshData m;
    const float r = 0.5f, h = 0.5f;
    // Side: a ring of vertex pairs; the seam repeats the first pair so texture coordinates wrap cleanly.
    for (int i = 0; i <= segments; ++i) {
        float a = 2.0f * kPi * float(i) / float(segments);
        float s = std::sin(a), c = std::cos(a);
        // The angle grows from +Z towards +X, leftwards for a viewer outside: u runs the other way.
        float u = 1.0f - float(i) / float(segments);
        m.vertices.push_back({r * s, -h, r * c, s, 0, c, u, 1});
        m.vertices.push_back({r * s, h, r * c, s, 0, c, u, 0});
    }
    for (int i = 0; i < segments; ++i) {
        auto b = uint16_t(i * 2);
        for (uint16_t k : {0, 3, 1, 0, 2, 3}) m.indices.push_back(uint16_t(b + k));
    }
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap ? h : -h;
        float ny = cap ? 1.0f : -1.0f;
        auto centre = uint16_t(m.vertices.size());
        m.vertices.push_back({0, y, 0, 0, ny, 0, 0.5f, 0.5f});
        for (int i = 0; i <= segments; ++i) {
            float a = 2.0f * kPi * float(i) / float(segments);
            float s = std::sin(a), c = std::cos(a);
            m.vertices.push_back({r * s, y, r * c, 0, ny, 0, 0.5f + 0.5f * s, 0.5f - 0.5f * c});
        }
        for (int i = 0; i < segments; ++i) {
            auto a = uint16_t(centre + 1 + i), b = uint16_t(centre + 2 + i);
            if (cap) {
                m.indices.insert(m.indices.end(), {centre, a, b});
            } else {
                m.indices.insert(m.indices.end(), {centre, b, a});
            }
        }
    }
    return m;
}

MeshData buildSphere(int rings, int segments) {
    MeshData m;
    const float r = 0.5f;
    for (int j = 0; j <= rings; ++j) {
        float polar = kPi * float(j) / float(rings);  // 0 at the top
        float y = std::cos(polar), ringR = std::sin(polar);
        for (int i = 0; i <= segments; ++i) {
            float a = 2.0f * kPi * float(i) / float(segments);
            float x = ringR * std::sin(a), z = ringR * std::cos(a);
            m.vertices.push_back(
                {r * x, r * y, r * z, x, y, z, 1.0f - float(i) / float(segments), float(j) / float(rings)});
        }
    }
    const int stride = segments + 1;
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < segments; ++i) {
            auto a = uint16_t(j * stride + i), b = uint16_t(a + 1);
            auto c = uint16_t(a + stride), d = uint16_t(c + 1);
            // The first and last rings meet at a pole: one triangle per cell there.
            if (j != 0) m.indices.insert(m.indices.end(), {a, c, b});
            if (j != rings - 1) m.indices.insert(m.indices.end(), {b, c, d});
        }
    return m;
}

MeshData buildPrimitive(const std::string& name) {
    if (name == "box" || name == "cube") return buildBox();
    if (name == "plane" || name == "quad") return buildPlane();
    if (name == "cylinder") return buildCylinder();
    if (name == "sphere") return buildSphere();
    return {};
}

}  // namespace engine::gl
