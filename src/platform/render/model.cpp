/*
 * Loads a glTF 2.0 file and turns it into engine data. load() reads the bytes, lets tinygltf parse
 * them and hands over to build(), which fills the nodes, roots, meshes, images and materials.
 * Vertex data stays in the parsed document until primitiveMesh() decodes one primitive into pieces
 * that 16-bit indices can address, so the document has to be kept after build(). Node poses and
 * vertices go through the same mirror across X; changing one side alone would put parts of a model
 * in the wrong place.
 */
#include "platform/render/model.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace engine {

namespace {

// Keeps the encoded bytes instead of decoding them: a headless run never needs the pixels, and a
// renderer decodes each image once, just before it uploads it.
bool keepEncodedImage(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                      const unsigned char* bytes, int size, void*) {
    // A negative size is taken as 0, since the end pointer must not lie before the start.
    image->image.assign(bytes, bytes + std::max(size, 0));
    image->as_is = true;
    return true;
}

// glTF to engine axes: a mirror across X (see model.h).
Vec3 mirrored(Vec3 v) { return {-v.x, v.y, v.z}; }
// A mirror across X leaves turns about X alone and reverses those about Y and Z. A quarter turn
// about Y, (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707).
Quat mirrored(Quat q) { return {q.x, -q.y, -q.z, q.w}; }

// Expects a rotation matrix with the scale already divided out, as nodePose() prepares it. In each
// branch s is four times the component being found first: for the identity the trace is 3, s is 4
// and w is 1.
Quat quatFromMatrix(const float r[3][3]) {
    // r[row][column]; the classic branch on the largest diagonal term keeps the division well away from 0.
    Quat q;
    float trace = r[0][0] + r[1][1] + r[2][2];
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.w = 0.25f * s;
        q.x = (r[2][1] - r[1][2]) / s;
        q.y = (r[0][2] - r[2][0]) / s;
        q.z = (r[1][0] - r[0][1]) / s;
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        // Reached for large turns, where w is near 0. A half turn about X has the diagonal (1, -1,
        // -1) and trace -1, so s is 4 and x is 1.
        float s = std::sqrt(1.0f + r[0][0] - r[1][1] - r[2][2]) * 2.0f;
        q.w = (r[2][1] - r[1][2]) / s;
        q.x = 0.25f * s;
        q.y = (r[0][1] + r[1][0]) / s;
        q.z = (r[0][2] + r[2][0]) / s;
    } else if (r[1][1] > r[2][2]) {
        float s = std::sqrt(1.0f + r[1][1] - r[0][0] - r[2][2]) * 2.0f;
        q.w = (r[0][2] - r[2][0]) / s;
        q.x = (r[0][1] + r[1][0]) / s;
        q.y = 0.25f * s;
        q.z = (r[1][2] + r[2][1]) / s;
    } else {
        float s = std::sqrt(1.0f + r[2][2] - r[0][0] - r[1][1]) * 2.0f;
        q.w = (r[1][0] - r[0][1]) / s;
        q.x = (r[0][2] + r[2][0]) / s;
        q.y = (r[1][2] + r[2][1]) / s;
        q.z = 0.25f * s;
    }
    // Evens out rounding, and matrices whose columns are not quite at right angles, so that the
    // result is a unit quaternion.
    float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (n > 0) q = {q.x / n, q.y / n, q.z / n, q.w / n};
    return q;
}

// A node's local pose in glTF axes, from TRS or from its matrix (taken to have no shear).
void nodePose(const tinygltf::Node& n, Vec3& t, Quat& q, Vec3& s) {
    // A full matrix wins; translation, rotation and scale are then not looked at.
    if (n.matrix.size() == 16) {
        const auto& m = n.matrix;  // column-major
        Vec3 c0{float(m[0]), float(m[1]), float(m[2])};
        Vec3 c1{float(m[4]), float(m[5]), float(m[6])};
        Vec3 c2{float(m[8]), float(m[9]), float(m[10])};
        t = {float(m[12]), float(m[13]), float(m[14])};
        s = {c0.length(), c1.length(), c2.length()};
        // Lengths cannot show a reflection, but a negative determinant does. The sign goes on X
        // whichever axis was flipped, and the rotation makes up the difference. With columns
        // (-2,0,0), (0,3,0), (0,0,4) the determinant is -24, so s.x becomes -2 and the first
        // column divides to (1,0,0), leaving no rotation.
        if (c0.cross(c1).dot(c2) < 0) s.x = -s.x;
        float r[3][3];
        // An axis scaled to 0 gives a zero column instead of a division by zero.
        Vec3 cols[3] = {c0 * (s.x != 0 ? 1 / s.x : 0), c1 * (s.y != 0 ? 1 / s.y : 0),
                        c2 * (s.z != 0 ? 1 / s.z : 0)};
        for (int c = 0; c < 3; ++c) {
            r[0][c] = cols[c].x;
            r[1][c] = cols[c].y;
            r[2][c] = cols[c].z;
        }
        q = quatFromMatrix(r);
        return;
    }
    // Defaults for the parts the node leaves out; an array of the wrong length counts as left out.
    t = {};
    q = {};
    s = {1, 1, 1};
    if (n.translation.size() == 3)
        t = {float(n.translation[0]), float(n.translation[1]), float(n.translation[2])};
    if (n.rotation.size() == 4)
        q = {float(n.rotation[0]), float(n.rotation[1]), float(n.rotation[2]), float(n.rotation[3])};
    if (n.scale.size() == 3) s = {float(n.scale[0]), float(n.scale[1]), float(n.scale[2])};
}

Color colorOf(const std::vector<double>& v, Color fallback) {
    // Three values are enough, as for the emissive factor, and alpha is then 1. Shorter arrays
    // give the fallback.
    if (v.size() < 3) return fallback;
    return {float(v[0]), float(v[1]), float(v[2]), v.size() >= 4 ? float(v[3]) : 1.0f};
}

// Reads `components` values per element of an accessor as floats; integer types are scaled when the
// accessor says normalized (quantized meshes). Every offset is checked against the buffer.
bool readFloats(const tinygltf::Model& g, int index, int components, std::vector<float>& out,
                std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "accessor " + std::to_string(index) + ": " + why;
        return false;
    };
    if (index < 0 || size_t(index) >= g.accessors.size()) return fail("missing");
    const tinygltf::Accessor& a = g.accessors[size_t(index)];
    int have = tinygltf::GetNumComponentsInType(uint32_t(a.type));
    // More components than asked for are fine: the extra ones are skipped, but still count in the
    // element size below, so a four-component colour read as three keeps its spacing.
    if (have < components) return fail("has too few components");
    if (a.sparse.isSparse) return fail("sparse accessors are not supported");
    // More elements than 16-bit pieces could ever draw in reason: a broken count, not a model.
    if (a.count > (size_t(1) << 24)) return fail("has an implausible count");
    out.assign(a.count * size_t(components), 0.0f);
    if (a.bufferView < 0) return true;  // all zeros by definition
    if (size_t(a.bufferView) >= g.bufferViews.size()) return fail("bad buffer view");
    const tinygltf::BufferView& bv = g.bufferViews[size_t(a.bufferView)];
    if (bv.buffer < 0 || size_t(bv.buffer) >= g.buffers.size()) return fail("bad buffer");
    const std::vector<unsigned char>& data = g.buffers[size_t(bv.buffer)].data;
    int compSize = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
    if (compSize <= 0) return fail("bad component type");
    size_t elem = size_t(compSize) * size_t(have);
    // A stride of 0 means tightly packed. Interleaved attributes give their own: float positions
    // and normals side by side have a stride of 24 and an element of 12.
    size_t stride = bv.byteStride ? bv.byteStride : elem;
    size_t start = bv.byteOffset + a.byteOffset;
    // The last element needs its own bytes, not a whole stride: 3 elements of 12 bytes at stride
    // 24 need 2 * 24 + 12 = 60. Demanding 72 would refuse valid interleaved buffers.
    if (a.count > 0 && (start + (a.count - 1) * stride + elem > bv.byteOffset + bv.byteLength ||
                        bv.byteOffset + bv.byteLength > data.size()))
        return fail("reaches past the end of its buffer");
    for (size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = data.data() + start + i * stride;
        for (int c = 0; c < components; ++c) {
            const unsigned char* q = p + size_t(c) * size_t(compSize);
            float v = 0;
            switch (a.componentType) {
                case TINYGLTF_COMPONENT_TYPE_FLOAT:
                    // Copied rather than read through a cast pointer, because the bytes may not be
                    // aligned for the type.
                    std::memcpy(&v, q, 4);
                    break;
                case TINYGLTF_COMPONENT_TYPE_BYTE: {
                    auto x = int8_t(*q);
                    // Signed types have one more negative value than positive: -128 / 127 falls
                    // just below -1, hence the clamp. The 16-bit case does the same.
                    v = a.normalized ? std::max(float(x) / 127.0f, -1.0f) : float(x);
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                    v = a.normalized ? float(*q) / 255.0f : float(*q);
                    break;
                case TINYGLTF_COMPONENT_TYPE_SHORT: {
                    int16_t x;
                    std::memcpy(&x, q, 2);
                    v = a.normalized ? std::max(float(x) / 32767.0f, -1.0f) : float(x);
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    uint16_t x;
                    std::memcpy(&x, q, 2);
                    v = a.normalized ? float(x) / 65535.0f : float(x);
                    break;
                }
                default:
                    return fail("unsupported component type");
            }
            out[i * size_t(components) + size_t(c)] = v;
        }
    }
    return true;
}

// Widens 1-, 2- and 4-byte indices to 32 bits. It checks where the bytes lie, not what they say:
// primitiveMesh() compares the values with the vertex count. Unlike readFloats(), it refuses an
// accessor without a buffer view.
bool readIndices(const tinygltf::Model& g, int index, std::vector<uint32_t>& out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "index accessor " + std::to_string(index) + ": " + why;
        return false;
    };
    if (index < 0 || size_t(index) >= g.accessors.size()) return fail("missing");
    const tinygltf::Accessor& a = g.accessors[size_t(index)];
    if (a.bufferView < 0 || size_t(a.bufferView) >= g.bufferViews.size()) return fail("bad buffer view");
    const tinygltf::BufferView& bv = g.bufferViews[size_t(a.bufferView)];
    if (bv.buffer < 0 || size_t(bv.buffer) >= g.buffers.size()) return fail("bad buffer");
    const std::vector<unsigned char>& data = g.buffers[size_t(bv.buffer)].data;
    int size = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
    if (size != 1 && size != 2 && size != 4) return fail("bad component type");
    if (a.count > (size_t(1) << 26)) return fail("has an implausible count");
    size_t stride = bv.byteStride ? bv.byteStride : size_t(size);
    size_t start = bv.byteOffset + a.byteOffset;
    if (a.count > 0 && (start + (a.count - 1) * stride + size_t(size) > bv.byteOffset + bv.byteLength ||
                        bv.byteOffset + bv.byteLength > data.size()))
        return fail("reaches past the end of its buffer");
    out.resize(a.count);
    for (size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = data.data() + start + i * stride;
        if (size == 1) {
            out[i] = *p;
        } else if (size == 2) {
            uint16_t x;
            std::memcpy(&x, p, 2);
            out[i] = x;
        } else {
            std::memcpy(&out[i], p, 4);
        }
    }
    return true;
}

// Cuts an indexed triangle list into pieces that 16-bit indices can address.
std::vector<gl::MeshData> split(const std::vector<gl::MeshVertex>& vertices,
                                const std::vector<uint32_t>& tris) {
    std::vector<gl::MeshData> out;
    // 65536 vertices still fit, as their indices run from 0 to 65535. This path copies the mesh
    // whole and returns one piece, even for an empty triangle list.
    if (vertices.size() <= 65536) {
        gl::MeshData m;
        m.vertices = vertices;
        m.indices.reserve(tris.size());
        for (uint32_t i : tris) m.indices.push_back(uint16_t(i));
        out.push_back(std::move(m));
        return out;
    }
    // Maps a vertex of the whole mesh to its place in the current piece, -1 while it has none.
    // `touched` lists the entries in use, so starting a new piece resets those alone rather than
    // the whole table.
    std::vector<int> remap(vertices.size(), -1);
    std::vector<uint32_t> touched;
    gl::MeshData cur;
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
        // Makes room for the worst case of three new vertices before taking the triangle, so no
        // triangle is spread over two pieces. A piece with 65534 vertices is closed even if the
        // next triangle would reuse some of them.
        if (cur.vertices.size() + 3 > 65536) {
            for (uint32_t v : touched) remap[v] = -1;
            touched.clear();
            out.push_back(std::move(cur));
            cur = {};
        }
        for (size_t k = 0; k < 3; ++k) {
            uint32_t v = tris[t + k];
            // Within a piece a shared vertex is stored once; one used by several pieces is copied
            // into each of them.
            if (remap[v] < 0) {
                remap[v] = int(cur.vertices.size());
                cur.vertices.push_back(vertices[v]);
                touched.push_back(v);
            }
            cur.indices.push_back(uint16_t(remap[v]));
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

}  // namespace

Color ModelMaterial::shadedColor() const {
    // Metals keep less of their base colour: metallic 1 leaves 0.6 of it, metallic 0.5 leaves 0.8.
    float diffuse = 1.0f - 0.4f * std::clamp(metallic, 0.0f, 1.0f);
    // The scene's ambient light is about 0.42; emissive light is divided by it so that it survives the
    // lighting term and reaches the screen at about its own strength.
    constexpr float kAmbient = 0.42f;
    // The sum is not clamped and may pass 1. Base 0.5 with metallic 1 and emissive 0.21 gives 0.3
    // + 0.5 = 0.8, while emissive 1 alone adds about 2.4. Alpha comes from the base colour
    // unchanged.
    return {baseColor.r * diffuse + emissive.r / kAmbient, baseColor.g * diffuse + emissive.g / kAmbient,
            baseColor.b * diffuse + emissive.b / kAmbient, baseColor.a};
}

Model::Model() = default;
// Defined here, where tinygltf::Model is a complete type, so that the owned document can be
// destroyed.
Model::~Model() = default;

const std::vector<std::string>& Model::supportedRequiredExtensions() {
    // Quantized attributes read through the normalized-integer path; an unlit material is drawn lit.
    static const std::vector<std::string> names = {"KHR_mesh_quantization", "KHR_materials_unlit"};
    return names;
}

// Returns null on failure, with the reason in `error` when the caller passes one. Required
// extensions are checked between parsing and build(), so a file that needs an unsupported one is
// refused before its contents are converted.
std::shared_ptr<const Model> Model::load(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<const Model> {
        if (error) *error = why;
        return nullptr;
    };
    // Opened at the end so that tellg() gives the size; the read below has to seek back to the
    // start first.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return fail("cannot open the file");
    std::streamoff size = in.tellg();
    if (size <= 0) return fail("the file is empty");
    // tinygltf takes the length as 32 bits; a glb cannot be larger anyway.
    if (size >= std::streamoff(0xffffffffLL)) return fail("the file is too large");
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return fail("cannot read the file");

    std::shared_ptr<Model> m(new Model());
    m->path_ = path;
    m->gltf_ = std::make_unique<tinygltf::Model>();
    tinygltf::TinyGLTF loader;
    // Must be set before parsing, or tinygltf would not hand the images to this callback.
    loader.SetImageLoader(&keepEncodedImage, nullptr);
    std::string err, warn;
    // The folder against which tinygltf resolves external files: "models/tree.gltf" gives
    // "models/". Without a slash, npos + 1 wraps to 0 and the folder is empty.
    std::string base = path.substr(0, path.find_last_of('/') + 1);
    // The content decides, not the file extension: a binary glTF starts with these four bytes, and
    // other input is parsed as JSON text.
    bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
    bool ok = binary ? loader.LoadBinaryFromMemory(m->gltf_.get(), &err, &warn, bytes.data(),
                                                   unsigned(bytes.size()), base)
                     : loader.LoadASCIIFromString(m->gltf_.get(), &err, &warn,
                                                  reinterpret_cast<const char*>(bytes.data()),
                                                  unsigned(bytes.size()), base);
    if (!ok) {
        while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
        return fail(err.empty() ? "not a glTF 2.0 file" : err);
    }
    for (const std::string& ext : m->gltf_->extensionsRequired) {
        const auto& known = supportedRequiredExtensions();
        if (std::find(known.begin(), known.end(), ext) == known.end())
            return fail("requires the extension " + ext + ", which is not supported");
    }
    if (!m->build(error)) return nullptr;
    return m;
}

// Order matters here: parents are linked once all nodes exist, roots are chosen from the parents,
// and materials come after images because they check their image index against images_. Returns
// false at the first broken node link; bad mesh, material and image references just become "none".
bool Model::build(std::string* error) {
    const tinygltf::Model& g = *gltf_;
    nodes_.resize(g.nodes.size());
    for (size_t i = 0; i < g.nodes.size(); ++i) {
        const tinygltf::Node& n = g.nodes[i];
        ModelNode& out = nodes_[i];
        out.name = n.name.empty() ? "Node" + std::to_string(i) : n.name;
        Vec3 t, s;
        Quat q;
        nodePose(n, t, q, s);
        out.position = mirrored(t);
        out.rotation = mirrored(q);
        // Scale is left as it is, because a mirror across an axis does not change stretching along
        // the axes.
        out.scale = s;
        out.mesh = (n.mesh >= 0 && size_t(n.mesh) < g.meshes.size()) ? n.mesh : -1;
        for (int c : n.children) {
            if (c < 0 || size_t(c) >= g.nodes.size() || c == int(i)) {
                if (error) *error = "node " + std::to_string(i) + " names a child that does not exist";
                return false;
            }
            out.children.push_back(c);
        }
    }
    for (size_t i = 0; i < nodes_.size(); ++i)
        for (int c : nodes_[i].children) {
            // Also catches a node that lists the same child twice, since the second mention finds
            // the parent already set.
            if (nodes_[size_t(c)].parent >= 0) {
                if (error) *error = "node " + std::to_string(c) + " has two parents";
                return false;
            }
            nodes_[size_t(c)].parent = int(i);
        }
    // The file's default scene, else its first one. With no usable scene, the parentless nodes
    // become the roots.
    int scene = g.defaultScene >= 0 ? g.defaultScene : (g.scenes.empty() ? -1 : 0);
    if (scene >= 0 && size_t(scene) < g.scenes.size()) {
        // A scene entry that has a parent is skipped, as it is already reached through that
        // parent.
        for (int n : g.scenes[size_t(scene)].nodes)
            if (n >= 0 && size_t(n) < nodes_.size() && nodes_[size_t(n)].parent < 0) roots_.push_back(n);
    } else {
        for (size_t i = 0; i < nodes_.size(); ++i)
            if (nodes_[i].parent < 0) roots_.push_back(int(i));
    }
    // A cycle leaves nodes that are reachable from no root; walking from the roots would never end.
    for (size_t i = 0; i < nodes_.size(); ++i) {
        int steps = 0;
        // In a tree of N nodes a climb takes at most N - 1 steps, so exceeding N proves that the
        // climb is going round.
        for (int p = nodes_[i].parent; p >= 0; p = nodes_[size_t(p)].parent)
            if (++steps > int(nodes_.size())) {
                if (error) *error = "the node tree has a cycle";
                return false;
            }
    }

    meshes_.resize(g.meshes.size());
    for (size_t i = 0; i < g.meshes.size(); ++i) {
        meshes_[i].name = g.meshes[i].name;
        for (const tinygltf::Primitive& p : g.meshes[i].primitives)
            meshes_[i].primitives.push_back(
                {(p.material >= 0 && size_t(p.material) < g.materials.size()) ? p.material : -1});
    }

    images_.resize(g.images.size());
    for (size_t i = 0; i < g.images.size(); ++i) {
        images_[i].name = g.images[i].name;
        images_[i].mimeType = g.images[i].mimeType;
        // Moved through gltf_ because `g` is const. This leaves the parsed document without its
        // image bytes, so build() can run just once per document.
        images_[i].encoded = std::move(gltf_->images[i].image);
    }

    materials_.resize(g.materials.size());
    for (size_t i = 0; i < g.materials.size(); ++i) {
        const tinygltf::Material& src = g.materials[i];
        ModelMaterial& m = materials_[i];
        m.name = src.name;
        const auto& pbr = src.pbrMetallicRoughness;
        m.baseColor = colorOf(pbr.baseColorFactor, Color::white());
        m.metallic = float(pbr.metallicFactor);
        m.roughness = float(pbr.roughnessFactor);
        m.emissive = colorOf(src.emissiveFactor, {0, 0, 0, 1});
        m.blended = src.alphaMode == "BLEND";
        int tex = pbr.baseColorTexture.index;
        if (tex >= 0 && size_t(tex) < g.textures.size()) {
            // A material names a texture and the texture names an image: texture 3 with source 1
            // gives baseColorImage 1. A bad index on the way leaves the material without an image.
            int source = g.textures[size_t(tex)].source;
            if (source >= 0 && size_t(source) < images_.size()) m.baseColorImage = source;
        }
    }
    return true;
}

// Names need not be unique: the lowest index wins. Unnamed nodes are found by the name build()
// gave them, such as "Node4".
int Model::findNode(const std::string& name) const {
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].name == name) return int(i);
    return -1;
}

// Decodes the primitive afresh on each call: attributes, then indices, then a plain triangle list,
// then mirrored vertices, and last the cut into pieces. A failure gives an empty vector and the
// reason in `error`.
std::vector<gl::MeshData> Model::primitiveMesh(int mesh, int primitive, std::string* error) const {
    auto fail = [&](const std::string& why) {
        if (error)
            *error = "mesh " + std::to_string(mesh) + " primitive " + std::to_string(primitive) + ": " + why;
        return std::vector<gl::MeshData>{};
    };
    const tinygltf::Model& g = *gltf_;
    if (mesh < 0 || size_t(mesh) >= g.meshes.size()) return fail("no such mesh");
    const auto& prims = g.meshes[size_t(mesh)].primitives;
    if (primitive < 0 || size_t(primitive) >= prims.size()) return fail("no such primitive");
    const tinygltf::Primitive& p = prims[size_t(primitive)];
    // tinygltf uses -1 for a mode that is not given, and glTF's default is triangles.
    int mode = p.mode < 0 ? TINYGLTF_MODE_TRIANGLES : p.mode;
    if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP &&
        mode != TINYGLTF_MODE_TRIANGLE_FAN)
        return fail("points and lines are not drawn");
    auto attr = [&](const char* name) {
        auto it = p.attributes.find(name);
        return it == p.attributes.end() ? -1 : it->second;
    };
    std::string why;
    std::vector<float> pos, nrm, uv;
    // An absent POSITION arrives as index -1, which readFloats() reports as missing.
    if (!readFloats(g, attr("POSITION"), 3, pos, &why)) return fail("POSITION " + why);
    size_t count = pos.size() / 3;
    bool hasNormals = attr("NORMAL") >= 0;
    if (hasNormals && (!readFloats(g, attr("NORMAL"), 3, nrm, &why) || nrm.size() != pos.size()))
        return fail("NORMAL " + why);
    if (attr("TEXCOORD_0") >= 0 &&
        (!readFloats(g, attr("TEXCOORD_0"), 2, uv, &why) || uv.size() / 2 != count))
        return fail("TEXCOORD_0 " + why);

    std::vector<uint32_t> idx;
    if (p.indices >= 0) {
        if (!readIndices(g, p.indices, idx, &why)) return fail(why);
    } else {
        // Without indices the vertices are used in file order.
        idx.resize(count);
        for (size_t i = 0; i < count; ++i) idx[i] = uint32_t(i);
    }
    // Has to come before the triangles are used: the vertex lookups below and in split() do not
    // check their indices.
    for (uint32_t i : idx)
        if (i >= count) return fail("an index points past the vertices");
    std::vector<uint32_t> tris;
    if (mode == TINYGLTF_MODE_TRIANGLES) {
        // Drops an incomplete last triangle: 8 indices give 6.
        tris.assign(idx.begin(), idx.begin() + long(idx.size() / 3 * 3));
    } else {
        // Both forms add one triangle per index after the second. For indices 0 1 2 3 a fan gives
        // (0,1,2) and (0,2,3), a strip (0,1,2) and (2,1,3). Odd strip triangles swap their first
        // two corners, or they would face the other way.
        for (size_t i = 2; i < idx.size(); ++i) {
            if (mode == TINYGLTF_MODE_TRIANGLE_FAN)
                tris.insert(tris.end(), {idx[0], idx[i - 1], idx[i]});
            else if (i % 2 == 0)
                tris.insert(tris.end(), {idx[i - 2], idx[i - 1], idx[i]});
            else
                tris.insert(tris.end(), {idx[i - 1], idx[i - 2], idx[i]});
        }
    }
    // The mirror turns counter-clockwise triangles clockwise; swapping two corners turns them back.
    for (size_t t = 0; t + 2 < tris.size(); t += 3) std::swap(tris[t + 1], tris[t + 2]);

    std::vector<gl::MeshVertex> verts(count);
    for (size_t i = 0; i < count; ++i) {
        gl::MeshVertex& v = verts[i];
        // The same mirror that build() applies to node poses; normals get it below.
        v.px = -pos[i * 3];
        v.py = pos[i * 3 + 1];
        v.pz = pos[i * 3 + 2];
        if (hasNormals) {
            Vec3 n = Vec3{-nrm[i * 3], nrm[i * 3 + 1], nrm[i * 3 + 2]}.normalized();
            v.nx = n.x;
            v.ny = n.y;
            v.nz = n.z;
        } else {
            // A placeholder: the flat shading below replaces it with the face normal.
            v.nx = v.nz = 0;
            v.ny = 1;
        }
        v.u = uv.empty() ? 0 : uv[i * 2];
        v.v = uv.empty() ? 0 : uv[i * 2 + 1];
    }
    if (!hasNormals) {
        // Face normals need corners of their own.
        std::vector<gl::MeshVertex> flat;
        std::vector<uint32_t> flatTris;
        flat.reserve(tris.size());
        for (size_t t = 0; t + 2 < tris.size(); t += 3) {
            // Works on mirrored corners in their swapped order, so the normal keeps pointing out
            // of the front. A triangle (0,0,0), (1,0,0), (0,1,0) facing +Z becomes (0,0,0),
            // (0,1,0), (-1,0,0), whose cross product is again (0,0,1).
            gl::MeshVertex a = verts[tris[t]], b = verts[tris[t + 1]], c = verts[tris[t + 2]];
            Vec3 n = (Vec3{b.px, b.py, b.pz} - Vec3{a.px, a.py, a.pz})
                         .cross(Vec3{c.px, c.py, c.pz} - Vec3{a.px, a.py, a.pz})
                         .normalized();
            for (gl::MeshVertex* v : {&a, &b, &c}) {
                v->nx = n.x;
                v->ny = n.y;
                v->nz = n.z;
                flatTris.push_back(uint32_t(flat.size()));
                flat.push_back(*v);
            }
        }
        // Unshared corners make three vertices per triangle, so a piece holds at most 21845
        // triangles: 30000 of them come out as two pieces.
        return split(flat, flatTris);
    }
    return split(verts, tris);
}

// Model::decodeImage is in model_images.cpp, with the renderer's backend: it needs the image library.

}  // namespace engine
