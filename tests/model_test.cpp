// glTF models: the shipped files and their named nodes, the axes and winding they arrive in, refusals
// (required extensions we lack, broken files), the node tree built as objects, and models drawn
// offscreen.
#include "platform/render/model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/garage/MaterialLoader.h"
#include "offscreen_gl.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model_cache.h"
#include "platform/render/model_instance.h"
#include "platform/render/png_writer.h"
#include "temp_path.h"

namespace {

using engine::GameObject;
using engine::Model;
using engine::Vec3;
using nlohmann::json;

// The root is fixed by the build through a macro, so the tests find the same files whatever
// directory they are started from.
const std::string kAssets = STOPLINE_DEFAULT_ASSETS;

std::string modelPath(const std::string& name) { return kAssets + "/models/" + name + ".glb"; }

// A path that cannot be opened yields an empty vector rather than an error, so a caller that goes
// on to slice the bytes should check the size first, as BrokenFilesGiveAReason does.
std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The caller owns the file and removes it. Each call takes a fresh path from uniqueTempPath, so
// several models can exist side by side in one test.
std::string writeTemp(const std::vector<unsigned char>& bytes, const std::string& ext = ".glb") {
    std::string path = testing_support::uniqueTempPath("model", ext);
    // The stream is a temporary, so it is closed and flushed at the end of this statement, before
    // the path is handed to a loader.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return path;
}

// A binary glTF from its JSON and its one binary buffer.
std::vector<unsigned char> glb(json doc, std::vector<unsigned char> bin) {
    while (bin.size() % 4) bin.push_back(0);
    // The buffer carries no "uri", which in glTF means its bytes are the binary chunk of the same
    // file. The length is taken after padding, so it equals the chunk length written below.
    if (!bin.empty()) doc["buffers"] = json::array({{{"byteLength", bin.size()}}});
    std::string js = doc.dump();
    while (js.size() % 4) js += ' ';
    std::vector<unsigned char> out;
    // Writes the low byte first whatever the host's byte order, as the format demands: 2 becomes
    // 02 00 00 00.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    u32(0x46546C67);
    u32(2);
    // The total counts the 12-byte header, the 8-byte head of each chunk and both padded payloads.
    // The plain quad has 140 binary bytes, so its total is 12 + 8 + JSON + 8 + 140.
    u32(uint32_t(12 + 8 + js.size() + (bin.empty() ? 0 : 8 + bin.size())));
    // This length lands at byte 12 and the JSON text at byte 20. Tests below patch the file at
    // those fixed offsets, so the order of these writes must stay.
    u32(uint32_t(js.size()));
    u32(0x4E4F534A);
    out.insert(out.end(), js.begin(), js.end());
    // The binary chunk is optional in the format; without data both the chunk and the "buffers"
    // entry are left out together.
    if (!bin.empty()) {
        u32(uint32_t(bin.size()));
        u32(0x004E4942);
        out.insert(out.end(), bin.begin(), bin.end());
    }
    return out;
}

// Copies the values' memory as it stands, so T must be a plain number type and the host
// little-endian like the format. No offset is returned: callers work out the byte positions
// themselves.
template <class T>
void append(std::vector<unsigned char>& bin, const std::vector<T>& values) {
    const auto* p = reinterpret_cast<const unsigned char*>(values.data());
    bin.insert(bin.end(), p, p + values.size() * sizeof(T));
}

// What a test may vary about the quad. The defaults give a white, untextured square with no
// required extensions and no pose of its own.
struct QuadOptions {
    std::vector<float> color{1, 1, 1, 1};
    std::vector<unsigned char> png;  // a base-colour texture when not empty
    std::vector<std::string> required;
    // Merged over the node's default keys, so a "name" or "mesh" given here would replace the
    // default one.
    json node = json::object();  // extra keys of the one node ("matrix", "translation", ...)
};

// One 2 x 2 m square in the X-Y plane facing glTF's -Z (the side a camera at -Z sees), in a node "Quad".
std::vector<unsigned char> quadModel(const QuadOptions& o = {}) {
    // Counter-clockwise seen from -Z, in glTF's right-handed axes.
    std::vector<float> pos = {1, -1, 0, -1, -1, 0, -1, 1, 0, 1, 1, 0};
    // One normal per corner, all along -Z. They agree with the winding: corners 0, 1, 2 have edges
    // (-2, 0, 0) and (-2, 2, 0), whose cross product is (0, 0, -4).
    std::vector<float> nrm = {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1};
    // glTF puts v = 0 at the top of the image. Seen from -Z the first corner (1, -1) is at the
    // bottom left, hence (0, 1).
    std::vector<float> uv = {0, 1, 1, 1, 1, 0, 0, 0};
    // Two triangles sharing the diagonal between corners 0 and 2.
    std::vector<uint16_t> idx = {0, 1, 2, 0, 2, 3};
    // The order of the appends fixes the offsets in the views below; changing one means changing
    // the other.
    std::vector<unsigned char> bin;
    append(bin, pos);
    append(bin, nrm);
    append(bin, uv);
    append(bin, idx);
    // Sizes follow from the arrays: 4 x 3 floats are 48 bytes, again 48 for the normals, 4 x 2
    // floats are 32, and 6 two-byte indices are 12, ending at 140. json::array is spelled out
    // because a bare brace list of string-led pairs would turn into an object.
    json views = json::array({{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 48}},
                              {{"buffer", 0}, {"byteOffset", 48}, {"byteLength", 48}},
                              {{"buffer", 0}, {"byteOffset", 96}, {"byteLength", 32}},
                              {{"buffer", 0}, {"byteOffset", 128}, {"byteLength", 12}}});
    // Metallic defaults to 1 in glTF, so it is set to 0 here to keep the surface's colour a plain
    // diffuse one.
    json material = {{"name", "quad"},
                     {"pbrMetallicRoughness", {{"baseColorFactor", o.color}, {"metallicFactor", 0.0}}}};
    // Nodes, views and materials are left out here because the options can still change them; they
    // are added further down. The index accessor's count of 6 is searched for as text by the test
    // of accessors that reach too far, and must stay the one count of 6.
    json doc = {
        {"asset", {{"version", "2.0"}}},
        {"scene", 0},
        {"scenes", json::array({{{"nodes", {0}}}})},
        {"accessors",
         json::array({{{"bufferView", 0},
                       {"componentType", 5126},
                       {"count", 4},
                       {"type", "VEC3"},
                       {"min", {-1, -1, 0}},
                       {"max", {1, 1, 0}}},
                      {{"bufferView", 1}, {"componentType", 5126}, {"count", 4}, {"type", "VEC3"}},
                      {{"bufferView", 2}, {"componentType", 5126}, {"count", 4}, {"type", "VEC2"}},
                      {{"bufferView", 3}, {"componentType", 5123}, {"count", 6}, {"type", "SCALAR"}}})},
        {"meshes",
         json::array({{{"name", "quad"},
                       {"primitives",
                        json::array({{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}, {"TEXCOORD_0", 2}}},
                                      {"indices", 3},
                                      {"material", 0}}})}}})}};
    // The image goes after the geometry, at offset 140 for this quad, and becomes view 4 because
    // views 0 to 3 are taken. The material must be extended before it is copied into the document.
    if (!o.png.empty()) {
        size_t offset = bin.size();
        bin.insert(bin.end(), o.png.begin(), o.png.end());
        views.push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", o.png.size()}});
        doc["images"] = json::array({{{"bufferView", 4}, {"mimeType", "image/png"}}});
        doc["textures"] = json::array({{{"source", 0}}});
        material["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", 0}};
    }
    json node = {{"name", "Quad"}, {"mesh", 0}};
    node.update(o.node);
    doc["nodes"] = json::array({node});
    doc["bufferViews"] = views;
    doc["materials"] = json::array({material});
    // glTF asks that whatever is required is also listed as used, so both lists get the same
    // names.
    if (!o.required.empty()) {
        doc["extensionsUsed"] = o.required;
        doc["extensionsRequired"] = o.required;
    }
    return glb(doc, bin);
}

// Makes the encoded bytes of a 4 x 4 opaque image by writing a real file and reading it back, so
// the texture goes through the engine's own PNG writer.
std::vector<unsigned char> solidPng(uint8_t r, uint8_t g, uint8_t b) {
    engine::ImageData img;
    img.width = img.height = 4;
    for (int i = 0; i < 16; ++i) img.rgba.insert(img.rgba.end(), {r, g, b, 255});
    std::string file = testing_support::uniqueTempPath("model_tex", ".png");
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(engine::writePng(file, img));
    auto bytes = readBytes(file);
    std::remove(file.c_str());
    return bytes;
}

// The names of the bus files without folder or extension. A name added here must meet each check
// that loops over the list: the named parts, the triangle limit, the axes and wheel height, and
// the generator's output.
const std::vector<std::string> kBuses = {"citybus",      "lowfloor",    "minibus",  "schoolbus", "coach",
                                         "doubledecker", "articulated", "electric", "shuttle",   "vintage"};

// ---------------------------------------------------------------- the shipped files

TEST(ModelFiles, EveryShippedModelLoadsAndEveryPrimitiveDecodes) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kAssets + "/models")) {
        if (entry.path().extension() != ".glb") continue;
        ++files;
        std::string why;
        auto m = Model::load(entry.path().string(), &why);
        ASSERT_TRUE(m) << entry.path() << ": " << why;
        EXPECT_FALSE(m->roots().empty()) << entry.path();
        // Walks the mesh list rather than the nodes, so a mesh that no node shows is decoded too.
        for (size_t i = 0; i < m->meshes().size(); ++i)
            for (size_t p = 0; p < m->meshes()[i].primitives.size(); ++p) {
                // Decoding is a step of its own after load, and an empty list is how it reports
                // failure, with the reason in why.
                auto pieces = m->primitiveMesh(int(i), int(p), &why);
                ASSERT_FALSE(pieces.empty()) << entry.path() << ": " << why;
            }
        for (size_t i = 0; i < m->images().size(); ++i)
            EXPECT_FALSE(m->decodeImage(int(i), &why).empty()) << entry.path() << ": " << why;
    }
    // The loop passes trivially on a folder without models, so a minimum number of files is
    // demanded as well.
    EXPECT_GE(files, 26);
}

// Triangles drawn for a file: every node's mesh, each time a node shows it.
int triangleCount(const Model& m) {
    int tris = 0;
    for (const auto& n : m.nodes()) {
        // A negative index marks a node without a mesh, such as one that just groups its children.
        if (n.mesh < 0) continue;
        // Counting per node makes a shared mesh count as often as it is drawn: a 100-triangle mesh
        // under four nodes adds 400.
        for (size_t p = 0; p < m.meshes()[size_t(n.mesh)].primitives.size(); ++p)
            for (const auto& piece : m.primitiveMesh(n.mesh, int(p))) tris += int(piece.indices.size() / 3);
    }
    return tris;
}

TEST(ModelFiles, BusesHaveTheNamedPartsTheGameUses) {
    const char* parts[] = {"Body",       "Door0",      "Glass",       "Trim",           "WheelFL",
                           "WheelFR",    "WheelRL",    "WheelRR",     "HeadlightL",     "HeadlightR",
                           "TailLightL", "TailLightR", "BrakeLightL", "BrakeLightR",    "IndicatorL",
                           "IndicatorR", "MirrorL",    "MirrorR",     "DestinationSign"};
    for (const std::string& bus : kBuses) {
        std::string why;
        auto m = Model::load(modelPath(bus), &why);
        ASSERT_TRUE(m) << bus << ": " << why;
        for (const char* part : parts) EXPECT_GE(m->findNode(part), 0) << bus << " lacks " << part;
        // The painted surfaces are one material each, so a colour lands on them and on nothing else.
        for (const std::string& name : {std::string("Body"), std::string("Door0")}) {
            const auto& node = m->nodes()[size_t(m->findNode(name))];
            ASSERT_GE(node.mesh, 0) << bus << " " << name;
            // A second primitive would bring a second material, and paint set on the node's
            // renderer could then reach more or less than the painted surface.
            EXPECT_EQ(m->meshes()[size_t(node.mesh)].primitives.size(), 1u) << bus << " " << name;
        }
        // Keeps the drawing cost of a bus bounded; meshes shared between nodes count once for each
        // node.
        EXPECT_LE(triangleCount(*m), 3000) << bus;
    }
    auto art = Model::load(modelPath("articulated"), nullptr);
    ASSERT_TRUE(art);
    EXPECT_GE(art->findNode("WheelML"), 0);
    EXPECT_GE(art->findNode("WheelMR"), 0);
}

TEST(ModelFiles, BusesArriveInTheEngineAxes) {
    // Front at +Z, the right-hand side (doors, kerb) at +X, wheels standing on the ground.
    for (const std::string& bus : kBuses) {
        auto m = Model::load(modelPath(bus), nullptr);
        ASSERT_TRUE(m) << bus;
        auto at = [&](const char* name) { return m->nodes()[size_t(m->findNode(name))].position; };
        EXPECT_GT(at("WheelFR").x, 0.5f) << bus;
        EXPECT_LT(at("WheelFL").x, -0.5f) << bus;
        // The front axle must lie at least 3 m ahead of the rear one, which catches a model turned
        // end for end as well as one squeezed in length.
        EXPECT_GT(at("WheelFL").z, at("WheelRL").z + 3.0f) << bus;
        EXPECT_GT(at("HeadlightR").z, at("TailLightR").z) << bus;
        EXPECT_GT(at("Door0").x, 0.0f) << bus << ": the first door is not on the right";
        EXPECT_NEAR(at("WheelFL").y, bus == "minibus" ? 0.375f : 0.5f, 1e-3f) << bus;
        // Wheels rest unturned, so spin and steer angles can be written straight into them; each
        // side's rim faces outwards.
        for (const char* wheel : {"WheelFL", "WheelFR", "WheelRL", "WheelRR"}) {
            const auto& node = m->nodes()[size_t(m->findNode(wheel))];
            // For a unit quaternion, w = 1 leaves no room for x, y or z, so this one component
            // proves that there is no rotation.
            EXPECT_NEAR(node.rotation.w, 1.0f, 1e-6f) << bus << " " << wheel;
            // The check relies on the order of primitives in a wheel mesh: the rim is expected
            // second, at index 1.
            auto rim = m->primitiveMesh(node.mesh, 1);
            ASSERT_FALSE(rim.empty()) << bus << " " << wheel;
            // The seventh letter of the name tells the side: "WheelFL"[6] is 'L', giving -1, so a
            // rim vertex at x = -0.2 becomes 0.2 and passes.
            float side = wheel[6] == 'L' ? -1.0f : 1.0f;
            EXPECT_GT(rim[0].vertices[0].px * side, 0.1f) << bus << " " << wheel << ": the rim faces inwards";
        }
    }
}

TEST(ModelFiles, TrianglesWindCounterClockwiseAroundTheirNormals) {
    // The file's right-handed triangles reach the engine mirrored; a lost corner swap would turn every
    // face inside out and the culling would hide the outside of every model.
    for (const char* name : {"citybus", "car", "tree", "busstop", "building_brick"}) {
        auto m = Model::load(modelPath(name), nullptr);
        ASSERT_TRUE(m) << name;
        // Triangles are tallied rather than asserted one by one, so a flipped model gives one
        // failure with a number instead of thousands.
        int good = 0, bad = 0;
        for (size_t i = 0; i < m->meshes().size(); ++i)
            for (size_t p = 0; p < m->meshes()[i].primitives.size(); ++p)
                for (const auto& piece : m->primitiveMesh(int(i), int(p)))
                    for (size_t t = 0; t + 2 < piece.indices.size(); t += 3) {
                        const auto& a = piece.vertices[piece.indices[t]];
                        const auto& b = piece.vertices[piece.indices[t + 1]];
                        const auto& c = piece.vertices[piece.indices[t + 2]];
                        // The cross product of two edges gives the side the winding faces,
                        // compared with the sum of the three corner normals. For corners (0,0,0),
                        // (1,0,0), (0,1,0) it is (0,0,1), which is good when the normals point to
                        // +Z. A triangle without area gives 0 and counts as bad.
                        Vec3 n = (Vec3{b.px, b.py, b.pz} - Vec3{a.px, a.py, a.pz})
                                     .cross(Vec3{c.px, c.py, c.pz} - Vec3{a.px, a.py, a.pz});
                        (n.dot({a.nx + b.nx + c.nx, a.ny + b.ny + c.ny, a.nz + b.nz + c.nz}) > 0 ? good
                                                                                                 : bad)++;
                    }
        // Guards against a pass on a model that yielded no triangles at all.
        EXPECT_GT(good, 10) << name;
        EXPECT_EQ(bad, 0) << name;
    }
}

TEST(ModelFiles, BodyHasTextureCoordinatesForLiveries) {
    auto m = Model::load(modelPath("citybus"), nullptr);
    ASSERT_TRUE(m);
    int body = m->nodes()[size_t(m->findNode("Body"))].mesh;
    auto pieces = m->primitiveMesh(body, 0);
    ASSERT_FALSE(pieces.empty());
    // Starting with the range reversed lets the first vertex set both ends. The result must nearly
    // span 0 to 1, so that a livery image is shown over its full width.
    float lo = 1, hi = 0;
    for (const auto& v : pieces[0].vertices) {
        lo = std::min(lo, v.u);
        hi = std::max(hi, v.u);
    }
    EXPECT_LT(lo, 0.05f);
    EXPECT_GT(hi, 0.95f);
}

TEST(ModelFiles, TheGeneratorIsDeterministic) {
    // The committed files are what the tool writes: running it again must not change a byte.
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3 here";
    std::string out = testing_support::uniqueTempPath("models_out", "");
    std::filesystem::create_directories(out);
    std::string tool = std::string(STOPLINE_DEFAULT_ASSETS) + "/../tools/make_models.py";
    // The paths are quoted so that spaces survive the shell. Normal output is dropped but error
    // output still reaches the test log.
    std::string cmd = "python3 '" + tool + "' --out '" + out + "' > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    for (const std::string& bus : kBuses)
        EXPECT_EQ(readBytes(out + "/" + bus + ".glb"), readBytes(modelPath(bus))) << bus;
    EXPECT_EQ(readBytes(out + "/models.json"), readBytes(kAssets + "/models/models.json"));
    std::filesystem::remove_all(out);
}

// ---------------------------------------------------------------- reading files

TEST(ModelLoad, NodePosesAreMirroredIntoTheEngineAxes) {
    // glTF turns +Z towards +X for a positive turn about Y; +X is the asset's left, the engine's -X.
    const float s = std::sqrt(0.5f);
    // The same pose written in both ways glTF allows. The matrix is column by column: the third
    // column (2, 0, 0) sends +Z to +X at scale 2, and the last holds the translation 1, 2, 3.
    struct Case {
        const char* what;
        json node;
    } cases[] = {
        {"trs", {{"translation", {1, 2, 3}}, {"rotation", {0, s, 0, s}}, {"scale", {2, 2, 2}}}},
        {"matrix", {{"matrix", {0, 0, -2, 0, 0, 2, 0, 0, 2, 0, 0, 0, 1, 2, 3, 1}}}},
    };
    for (const Case& c : cases) {
        QuadOptions o;
        o.node = c.node;
        std::string path = writeTemp(quadModel(o));
        std::string why;
        auto m = Model::load(path, &why);
        ASSERT_TRUE(m) << c.what << ": " << why;
        const auto& n = m->nodes()[0];
        // The loader mirrors X, so 1 in the file becomes -1, while Y and Z keep their signs.
        EXPECT_NEAR(n.position.x, -1, 1e-5f) << c.what;
        EXPECT_NEAR(n.position.y, 2, 1e-5f) << c.what;
        EXPECT_NEAR(n.position.z, 3, 1e-5f) << c.what;
        EXPECT_NEAR(n.scale.x, 2, 1e-5f) << c.what;
        // In the file the turn takes +Z to +X; after mirroring, the engine's +Z must end up on -X.
        Vec3 f = n.rotation.rotate({0, 0, 1});
        EXPECT_NEAR(f.x, -1, 1e-5f) << c.what;
        EXPECT_NEAR(f.z, 0, 1e-5f) << c.what;
        std::remove(path.c_str());
    }
}

TEST(ModelLoad, RequiredExtensionsWeLackAreRefusedByName) {
    for (const char* ext : {"KHR_draco_mesh_compression", "EXT_meshopt_compression", "KHR_texture_basisu"}) {
        QuadOptions o;
        o.required = {ext};
        std::string path = writeTemp(quadModel(o));
        std::string why;
        EXPECT_FALSE(Model::load(path, &why)) << ext;
        // The message must name the extension, so that whoever supplied the model knows which
        // export option to turn off.
        EXPECT_NE(why.find(ext), std::string::npos) << why;
        std::remove(path.c_str());
    }
    QuadOptions fine;
    // The counterpart: a required extension that is supported must not be refused. The quad itself
    // still uses plain floats, so this covers the declaration and not the decoding of quantized
    // data.
    fine.required = {"KHR_mesh_quantization"};
    std::string path = writeTemp(quadModel(fine));
    std::string why;
    EXPECT_TRUE(Model::load(path, &why)) << why;
    std::remove(path.c_str());
}

TEST(ModelLoad, BrokenFilesGiveAReason) {
    std::vector<unsigned char> bus = readBytes(modelPath("citybus"));
    ASSERT_GT(bus.size(), 1000u);
    // The first half keeps a valid header whose stated length is now larger than the file.
    std::vector<unsigned char> truncated(bus.begin(), bus.begin() + long(bus.size() / 2));
    std::vector<unsigned char> garbage(500);
    // A fixed pattern, 11, 48, 85 and so on, wrapping at 256, so a failure repeats exactly on the
    // next run.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37 + 11);
    std::vector<unsigned char> badHeader = bus;
    badHeader[12] = 0xff;  // the JSON chunk's length now runs past the end
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"truncated", truncated}, {"garbage", garbage}, {"bad chunk length", badHeader}, {"empty", {}}};
    for (const Case& c : cases) {
        std::string path = writeTemp(c.bytes);
        std::string why;
        EXPECT_FALSE(Model::load(path, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        std::remove(path.c_str());
    }
    std::string why;
    // A missing file takes its own path through the loader and must be told apart from one that is
    // damaged.
    EXPECT_FALSE(Model::load("/nonexistent/model.glb", &why));
    EXPECT_NE(why.find("cannot open"), std::string::npos) << why;
}

TEST(ModelLoad, AccessorsReachingPastTheirBufferAreRefusedWhenDecoded) {
    // The JSON is sound but the index accessor claims more indices than its view holds.
    std::vector<unsigned char> bytes = quadModel();
    // Cuts the JSON chunk out of the file. Two bytes of the little-endian length are enough while
    // the JSON stays below 65536 bytes.
    std::string js(bytes.begin() + 20, bytes.begin() + 20 + long(bytes[12] | bytes[13] << 8));
    size_t at = js.find("\"count\":6");
    ASSERT_NE(at, std::string::npos);
    // The replacement has the same 9 characters, so the chunk lengths and offsets in the file stay
    // right. Nine two-byte indices need 18 bytes where the view holds 12.
    js.replace(at, 9, "\"count\":9");
    std::copy(js.begin(), js.end(), bytes.begin() + 20);
    std::string path = writeTemp(bytes);
    std::string why;
    auto m = Model::load(path, &why);
    // The loader may refuse the file at once or when the mesh is decoded; both are accepted as
    // long as a reason is given.
    if (m) {
        EXPECT_TRUE(m->primitiveMesh(0, 0, &why).empty());
        EXPECT_NE(why.find("past the end"), std::string::npos) << why;
    } else {
        EXPECT_FALSE(why.empty());
    }
    std::remove(path.c_str());
}

// ---------------------------------------------------------------- the node tree as objects

class ModelObjects : public ::testing::Test {
protected:
    // Some tests here provoke errors on purpose, so log output is kept off the console. The
    // history is cleared so that a search of it finds lines from the current test.
    void SetUp() override {
        engine::log::setStderr(false);
        engine::log::clearHistory();
        eng = std::make_unique<engine::Engine>(engine::EngineConfig{kAssets, 7});
    }
    void TearDown() override {
        // The engine goes first, while the console is still muted, so anything logged during its
        // shutdown stays quiet too.
        eng.reset();
        engine::log::setStderr(true);
    }
    // Puts a model into the scene under an object named "Bus", whatever the file holds. The engine
    // keeps ownership of the returned object.
    GameObject* show(const std::string& model) {
        GameObject* g = eng->createObject("Bus");
        // The object is inactive while the component is set up, so the component comes to life
        // with its path and placeholder size already filled in. Callers check loaded() straight
        // after this returns, without running a frame.
        g->setActive(false);
        auto* mi = g->addComponent<engine::ModelInstance>();
        mi->model = model;
        mi->placeholderSize = {2.5f, 3.0f, 12.0f};
        g->setActive(true);
        return g;
    }
    std::unique_ptr<engine::Engine> eng;
};

TEST_F(ModelObjects, NodesBecomeNamedChildObjectsWithRenderers) {
    GameObject* bus = show("models/citybus.glb");
    ASSERT_TRUE(bus->getComponent<engine::ModelInstance>()->loaded());
    for (const char* name : {"Body", "Door0", "WheelFL", "BrakeLightR", "DestinationSign"}) {
        GameObject* part = bus->findChild(name);
        ASSERT_TRUE(part) << name;
        auto* mf = part->getComponent<engine::MeshFilter>();
        ASSERT_TRUE(mf) << name;
        EXPECT_EQ(mf->shape(), engine::MeshShape::Model);
        EXPECT_TRUE(part->getComponent<engine::MeshRenderer>()) << name;
    }
    // Door glass is a child of its door, so it moves with the door.
    EXPECT_TRUE(bus->findPath("Door0/Door0Glass"));
    // Turning a wheel's object turns the wheel about its own axle.
    GameObject* wheel = bus->findChild("WheelFL");
    Vec3 before = wheel->transform().position();
    wheel->transform().setLocalEulerAngles({40, 180, 0});
    EXPECT_NEAR((wheel->transform().position() - before).length(), 0.0f, 1e-5f);
    // The display carries its texture from the file.
    auto* sign = bus->findChild("DestinationSign")->getComponent<engine::MeshRenderer>();
    // The prefix up to and including '#' is 19 characters long. What follows it picks the image
    // inside the file and is left open here.
    EXPECT_EQ(sign->material().texture.substr(0, 19), "models/citybus.glb#");
}

TEST_F(ModelObjects, ABrokenFileIsLoggedAndShowsAPlaceholder) {
    std::vector<unsigned char> bus = readBytes(modelPath("citybus"));
    // 300 bytes keep the header and the start of the JSON, so the file looks like a glTF until it
    // is parsed.
    std::string path = writeTemp({bus.begin(), bus.begin() + 300});
    GameObject* obj = show(path);
    auto* mi = obj->getComponent<engine::ModelInstance>();
    EXPECT_FALSE(mi->loaded());
    EXPECT_FALSE(mi->error().empty());
    GameObject* box = obj->findChild("Placeholder");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->getComponent<engine::MeshFilter>()->mesh, "box");
    EXPECT_FLOAT_EQ(box->getComponent<engine::MeshFilter>()->size.z, 12.0f);
    bool named = false;
    // The path must appear in some log line, since a message without it would not say which of
    // many models failed.
    for (const auto& line : engine::log::history()) named = named || line.find(path) != std::string::npos;
    EXPECT_TRUE(named) << "no log line names " << path;
    for (int i = 0; i < 5; ++i) eng->frame(1.0f / 60.0f);  // the scene goes on
    std::remove(path.c_str());
}

TEST_F(ModelObjects, DeclaredChildrenAreFilledInSoThatMaterialLoaderPaintsTheModel) {
    // A prefab names the body and door objects (so its references resolve at load) and the model fills
    // them in; painting then reaches the model's own body and door meshes.
    std::string dir = testing_support::uniqueTempPath("model_assets", "");
    std::filesystem::create_directories(dir + "/prefabs");
    // The engine below gets a temporary asset root, so the model is given by its path in the real
    // assets. The prefab declares renderers without meshes, and those must come from the model.
    json prefab = {
        {"objects",
         json::array(
             {{{"name", "Bus"},
               {"components",
                json::array({{{"type", "ModelInstance"}, {"model", modelPath("citybus")}},
                             {{"type", "MaterialLoader"},
                              {"busBody", "Bus/Body"},
                              {"busDoors", {"Bus/Door0", "Bus/Door1"}},
                              {"colors", json::array({{{"name", "red"}, {"color", {1, 0, 0, 1}}}})}}})},
               {"children",
                json::array(
                    {{{"name", "Body"}, {"components", json::array({{{"type", "MeshRenderer"}}})}},
                     {{"name", "Door0"}, {"components", json::array({{{"type", "MeshRenderer"}}})}},
                     {{"name", "Door1"}, {"components", json::array({{{"type", "MeshRenderer"}}})}}})}}})}};
    std::ofstream(dir + "/prefabs/Bus.json") << prefab.dump();
    // The new engine is built before the one from SetUp is destroyed, so both exist for a moment.
    eng = std::make_unique<engine::Engine>(engine::EngineConfig{dir, 7});
    GameObject* bus = eng->instantiate("Bus");
    ASSERT_TRUE(bus);
    // Had the model added its own node beside the declared one, there would be two objects named
    // "Body" and the painter's reference might hold the empty one.
    int bodies = 0;
    for (const auto& c : bus->children()) bodies += c->name == "Body";
    EXPECT_EQ(bodies, 1);
    GameObject* body = bus->findChild("Body");
    EXPECT_EQ(body->getComponent<engine::MeshFilter>()->shape(), engine::MeshShape::Model);
    // Red is the single colour declared, so the outcome is known whichever entry is picked.
    bus->getComponent<game::MaterialLoader>()->LoadMaterial();
    EXPECT_EQ(body->getComponent<engine::MeshRenderer>()->material().color, engine::Color(1, 0, 0, 1));
    EXPECT_EQ(bus->findChild("Door1")->getComponent<engine::MeshRenderer>()->material().color,
              engine::Color(1, 0, 0, 1));
    EXPECT_NE(bus->findChild("Glass")->getComponent<engine::MeshRenderer>()->material().color,
              engine::Color(1, 0, 0, 1));
    // The engine is shut down before its asset folder is deleted. TearDown resets the pointer
    // again, which does nothing on null.
    eng.reset();
    std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------- drawn offscreen

class ModelRender : public ModelObjects, protected testing_support::OffscreenGl {
protected:
    void SetUp() override {
        // The base creates the engine, which startRenderer needs below.
        ModelObjects::SetUp();
        std::string why;
        // A machine without an offscreen context skips the test. TearDown still runs after a skip,
        // so it is also reached when no window was opened.
        if (!openWindow(320, 180, &why)) GTEST_SKIP() << testing_support::kNoOffscreenContext << why;
        ASSERT_TRUE(startRenderer(*eng, &why)) << why;
        GameObject* sun = eng->createObject("Sun");
        sun->transform().lookAt({-0.8f, -0.6f, 0.3f});  // lights the +X side and the -Z side
        sun->addComponent<engine::Light>();
    }
    void TearDown() override {
        // The reverse of SetUp: the drawing side is closed while the engine it was started on
        // still exists.
        closeOffscreen();
        ModelObjects::TearDown();
    }
    // The clear colour is black, so background pixels pass none of the colour thresholds used
    // below.
    void cameraAt(Vec3 pos, Vec3 target) {
        GameObject* g = eng->createObject("Camera");
        g->transform().setPosition(pos);
        g->transform().lookAt(target);
        g->addComponent<engine::Camera>()->clearColor = {0, 0, 0, 1};
    }
    engine::ImageData frame() { return drawFrame(*eng); }
    // Pixels whose colour is near (r, g, b) in 0..255.
    static int count(const engine::ImageData& img, int r, int g, int b, int tolerance = 60) {
        // The three channel differences are added up: (40, 40, 50) against (20, 28, 38) gives 20 +
        // 12 + 12 = 44, which is within the default tolerance of 60.
        return countPixels(img, [&](int pr, int pg, int pb) {
            return std::abs(pr - r) + std::abs(pg - g) + std::abs(pb - b) < tolerance;
        });
    }
};

TEST_F(ModelRender, AQuadShowsItsMaterialColourAndItsTexture) {
    // The camera stands at -Z because the quad faces that way; from the other side it would be
    // seen from the back.
    cameraAt({0, 0, -4}, {0, 0, 0});
    QuadOptions red;
    red.color = {1, 0, 0, 1};
    std::string redPath = writeTemp(quadModel(red));
    GameObject* a = show(redPath);
    engine::ImageData img = frame();
    // Lit head-on by ambient and sun, the quad fills the middle of the view in red.
    const uint8_t* mid = &img.rgba[(size_t(90) * 320 + 160) * 4];
    EXPECT_GT(mid[0], 150);
    EXPECT_LT(mid[1], 40);
    // Matches against the red measured in the middle, so the test does not depend on the exact
    // brightness the lights give.
    EXPECT_GT(count(img, mid[0], 0, 0, 30), 3000);

    // Both quads sit at the origin, so the red one has to go before the textured one can be
    // judged.
    eng->destroy(a);
    QuadOptions textured;
    textured.png = solidPng(0, 0, 255);
    std::string texPath = writeTemp(quadModel(textured));
    show(texPath);
    img = frame();
    // The pointer is taken anew because assigning the new image may have replaced the pixel buffer
    // it pointed into.
    mid = &img.rgba[(size_t(90) * 320 + 160) * 4];
    EXPECT_LT(mid[0], 40);
    EXPECT_GT(mid[2], 150) << "the texture from the file is not drawn";
    std::remove(redPath.c_str());
    std::remove(texPath.c_str());
}

TEST_F(ModelRender, PaintOnTheBodyNodeColoursTheBus) {
    // From the bus's right, a body painted green fills much of the view; painted red, the green is gone.
    cameraAt({9, 2.0f, 0}, {0, 1.5f, 0});
    GameObject* bus = show("models/citybus.glb");
    auto* body = bus->findChild("Body")->getComponent<engine::MeshRenderer>();
    body->setMaterial({"green", {0, 1, 0, 1}, ""});
    engine::ImageData img = frame();
    int green = 0, red = 0;
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
        green += img.rgba[i + 1] > 120 && img.rgba[i] < 60 && img.rgba[i + 2] < 60;
        red += img.rgba[i] > 120 && img.rgba[i + 1] < 60 && img.rgba[i + 2] < 60;
    }
    // One twentieth of the 57600 pixels, that is 2880.
    EXPECT_GT(green, 320 * 180 / 20);
    body->setMaterial({"red", {1, 0, 0, 1}, ""});
    img = frame();
    int green2 = 0, red2 = 0;
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
        green2 += img.rgba[i + 1] > 120 && img.rgba[i] < 60 && img.rgba[i + 2] < 60;
        red2 += img.rgba[i] > 120 && img.rgba[i + 1] < 60 && img.rgba[i + 2] < 60;
    }
    EXPECT_LT(green2, 20);
    // Compared with the first frame rather than a fixed number: if 6000 pixels were green, more
    // than 3000 must now be red, so the new paint covers about the same surface.
    EXPECT_GT(red2, green / 2);
    // The windows stay dark whatever the paint: a good share of the bus is not paint.
    EXPECT_GT(count(img, 20, 28, 38, 40), 300);
    (void)red;
}

TEST_F(ModelRender, ABrokenModelIsDrawnAsTheVisiblePlaceholder) {
    cameraAt({0, 3, -14}, {0, 1.5f, 0});
    // Four bytes are shorter than the 12-byte header, so the load fails at the very start.
    std::string path = writeTemp({'n', 'o', 'p', 'e'});
    show(path);
    engine::ImageData img = frame();
    int magenta = 0;
    // Magenta is strong red and blue with hardly any green. The limits are low enough to accept
    // faces in shade.
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4)
        magenta += img.rgba[i] > 80 && img.rgba[i + 1] < 30 && img.rgba[i + 2] > 60;
    EXPECT_GT(magenta, 500);
    std::remove(path.c_str());
}

TEST_F(ModelRender, ModelsOutsideTheViewAreCulledByTheirOwnBounds) {
    cameraAt({0, 2, -20}, {0, 1.5f, 0});
    GameObject* bus = show("models/citybus.glb");
    frame();
    // The scene holds no other mesh, so this is the number of parts of the bus that were drawn.
    // More than ten shows that the parts are counted one by one.
    int drawn = renderer->stats().objects;
    EXPECT_GT(drawn, 10);
    bus->transform().setPosition({0, 0, -60});  // behind the camera
    frame();
    EXPECT_EQ(renderer->stats().objects, 0);
}

TEST_F(ModelRender, AModelWhoseOriginIsOutOfViewIsStillDrawnWhereItsMeshIs) {
    // The bus lies across the view's right edge: its origin is out of the view, its front is in it.
    cameraAt({0, 1.5f, 0}, {0, 1.5f, 10});
    GameObject* bus = show("models/citybus.glb");
    bus->transform().setPosition({14, 0, 10});  // +X is the view's right for a camera facing +Z
    bus->transform().setEulerAngles({0, -90, 0});
    // Green makes the body easy to tell from the black background, since the bus's own colour is
    // not checked here.
    bus->findChild("Body")->getComponent<engine::MeshRenderer>()->setMaterial({"green", {0, 1, 0, 1}, ""});
    engine::ImageData img = frame();
    int green = 0;
    // The limits are lower than in the paint test because the camera sees the -Z side. The sun's
    // direction gives that side a factor of about 0.29, against 0.77 for the +X side seen there.
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4)
        green += img.rgba[i + 1] > 70 && img.rgba[i] < 40 && img.rgba[i + 2] < 40;
    EXPECT_GT(green, 300);
}

}  // namespace
