// The parsed form of scene data: values, lookups and the faults a file can have.
#include "platform/core/json_document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using engine::JsonDocument;
using engine::JsonKind;
using ::testing::HasSubstr;

TEST(JsonDocument, ReadsEveryKindOfValueInFileOrder) {
    auto doc = JsonDocument::parse(
        R"({"i": -9223372036854775808, "u": 18446744073709551615, "d": 2.5e-3, "s": "a\"\u00e9\u0000b",
            "t": true, "f": false, "n": null, "a": [1, [2, 3], {}], "o": {"z": 1, "y": 2}})");
    ASSERT_TRUE(doc.ok()) << doc.error();
    auto root = doc.root();
    ASSERT_TRUE(root.isObject());
    std::string keys;
    for (auto m : root) keys += std::string(m.key()) + ",";
    EXPECT_EQ(keys, "i,u,d,s,t,f,n,a,o,");

    EXPECT_EQ(root.find("i").kind(), JsonKind::Int);
    EXPECT_EQ(root.find("i").asInt64(), INT64_MIN);
    EXPECT_EQ(root.find("u").kind(), JsonKind::BigUnsigned);
    EXPECT_TRUE(root.find("u").isInteger());
    EXPECT_EQ(root.find("u").asDouble(), 18446744073709551615.0);
    EXPECT_EQ(root.find("d").kind(), JsonKind::Double);
    EXPECT_FALSE(root.find("d").isInteger());
    EXPECT_DOUBLE_EQ(root.find("d").asDouble(), 0.0025);
    EXPECT_EQ(root.find("s").asString(), std::string("a\"\xc3\xa9\0b", 6));
    EXPECT_TRUE(root.find("t").asBool());
    EXPECT_TRUE(root.find("f").isBool());
    EXPECT_FALSE(root.find("f").asBool());
    EXPECT_TRUE(root.find("n").isNull());

    auto a = root.find("a");
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].asInt64(), 1);
    EXPECT_EQ(a[1][1].asInt64(), 3);
    EXPECT_TRUE(a[2].isObject());
    EXPECT_EQ(a[2].size(), 0u);
    EXPECT_FALSE(a[3].exists());
    EXPECT_EQ(a[0].key(), "");
    EXPECT_EQ(root.find("o").find("y").asInt64(), 2);
    EXPECT_EQ(root.find("o").find("y").key(), "y");

    // Lookups on the wrong kind or a missing value give a missing value, never a fault.
    EXPECT_FALSE(root.find("nothing").exists());
    EXPECT_FALSE(root.find("s").find("x").exists());
    EXPECT_FALSE(root.find("nothing")[0].find("x").exists());
    EXPECT_EQ(root.find("nothing").size(), 0u);
    EXPECT_EQ(root.find("s").asDouble(), 0.0);
}

TEST(JsonDocument, RefusesMalformedTextsWithWhereAndWhy) {
    struct Case {
        std::string text;
        const char* says;
    };
    std::string deep =
        std::string(JsonDocument::kMaxDepth + 1, '[') + std::string(JsonDocument::kMaxDepth + 1, ']');
    for (const Case& c : {
             Case{"{\"a\": 1,\n \"b\": }", "parse error at line 2, column 7"},
             Case{"[1e309]", "number overflow parsing '1e309'"},
             Case{"[-1e400]", "number overflow parsing '-1e400'"},
             Case{"", "parse error at line 1, column 1"},
             Case{"[1] [2]", "parse error at line 1, column 5"},
             Case{"[\"\xff\"]", "invalid string"},
             Case{R"({"a": 1, "b": {"c": 2, "c": 3}})", "the name 'c' appears twice in b"},
             Case{R"([{"k": [{"x\n": 1, "x\n": 2}]}])", "the name 'x\\x0a' appears twice in [0].k[0]"},
             Case{deep, "nested deeper than 1024 levels"},
         }) {
        SCOPED_TRACE(c.text.substr(0, 40));
        auto doc = JsonDocument::parse(c.text);
        EXPECT_FALSE(doc.ok());
        EXPECT_FALSE(doc.root().exists());
        EXPECT_THAT(doc.error(), HasSubstr(c.says));
        EXPECT_EQ(doc.error().find('\n'), std::string::npos);
    }
    // The deepest nesting allowed still parses.
    std::string deepest =
        std::string(JsonDocument::kMaxDepth, '[') + std::string(JsonDocument::kMaxDepth, ']');
    EXPECT_TRUE(JsonDocument::parse(deepest).ok());
    // Many members: the check for repeated names is not quadratic, and still finds one.
    std::string wide = "{";
    for (int i = 0; i < 50000; ++i) wide += "\"k" + std::to_string(i) + "\": 0,";
    EXPECT_TRUE(JsonDocument::parse(wide + "\"last\": 0}").ok());
    EXPECT_THAT(JsonDocument::parse(wide + "\"k77\": 0}").error(), HasSubstr("the name 'k77' appears twice"));
}

TEST(JsonDocument, AFileThatCannotBeReadIsSaidToBeSo) {
    auto doc = JsonDocument::load("/nonexistent/stopline/scene.json");
    EXPECT_FALSE(doc.ok());
    EXPECT_TRUE(doc.unreadable());
    EXPECT_EQ(doc.error(), "cannot open the file");
}

// A level scene is megabytes of text and the parser's buffers are many times that: they must not stay
// allocated once it is parsed, while a small file's are kept for the next one.
TEST(JsonDocument, TheParserKeepsItsBuffersOnlyForSmallFiles) {
    auto small = JsonDocument::parse(R"({"objects": [{"name": "Stop"}]})");
    ASSERT_TRUE(small.ok());
    EXPECT_GT(JsonDocument::parserCapacity(), 0u);
    EXPECT_LE(JsonDocument::parserCapacity(), JsonDocument::kKeptParserCapacity);

    std::string big = "{\"objects\": [";
    while (big.size() <= JsonDocument::kKeptParserCapacity)
        big += R"({"name": "Tree", "position": [1.5, 0, -2]},)";
    big += R"({"name": "Last"}]})";
    auto doc = JsonDocument::parse(big);
    ASSERT_TRUE(doc.ok()) << doc.error();
    EXPECT_EQ(JsonDocument::parserCapacity(), 0u);
    // The document owns its text: it reads the same with the parser's buffers gone.
    auto objects = doc.root().find("objects");
    ASSERT_GT(objects.size(), 1000u);
    EXPECT_EQ(objects[0].find("name").asString(), "Tree");
    EXPECT_EQ(objects[objects.size() - 1].find("name").asString(), "Last");
    EXPECT_DOUBLE_EQ(objects[3].find("position")[0].asDouble(), 1.5);

    // And the next small file works on a fresh parser.
    EXPECT_TRUE(JsonDocument::parse(R"([1, 2, 3])").ok());
    EXPECT_LE(JsonDocument::parserCapacity(), JsonDocument::kKeptParserCapacity);
}

// Writes a parsed value back out as a second parser would, so two trees can be compared whole.
nlohmann::ordered_json toJson(engine::JsonValue v) {
    switch (v.kind()) {
        case JsonKind::Null:
        case JsonKind::Missing:
            return nullptr;
        case JsonKind::Bool:
            return v.asBool();
        case JsonKind::Int:
            return v.asInt64();
        case JsonKind::BigUnsigned:
            return static_cast<uint64_t>(v.asDouble());
        case JsonKind::Double:
            return v.asDouble();
        case JsonKind::String:
            return std::string(v.asString());
        case JsonKind::Array: {
            auto a = nlohmann::ordered_json::array();
            for (auto e : v) a.push_back(toJson(e));
            return a;
        }
        case JsonKind::Object: {
            auto o = nlohmann::ordered_json::object();
            for (auto m : v) o[std::string(m.key())] = toJson(m);
            return o;
        }
    }
    return nullptr;
}

// Containers within containers at every depth, siblings before and after them: each child block
// lands where its parent points, whatever the order the walk fills them in.
TEST(JsonDocument, NestedContainersReadBackAsWritten) {
    for (const char* text : {
             R"([[1, [2, 3]], {"a": [4], "b": {"c": 5, "d": []}}, 6, [[[[]]], "x"], {}])",
             R"({"objects": [{"name": "A", "children": [{"name": "B", "children": [{"name": "C"}]}, )"
             R"({"name": "D"}], "components": [{"type": "T", "v": [1.5, -2, 3e2]}]}, {"name": "E"}]})",
             R"({"k\u00e9y": "v\"\\\n", "": "", "z": [true, false, null, "", 0]})",
             "7",
             R"("only a string")",
         }) {
        SCOPED_TRACE(text);
        auto doc = JsonDocument::parse(text);
        ASSERT_TRUE(doc.ok()) << doc.error();
        EXPECT_EQ(toJson(doc.root()), nlohmann::ordered_json::parse(text));
    }
}

// The level scene as shipped, every value of it, reads the same as a second parser reads it.
TEST(JsonDocument, TheLevelSceneReadsTheSameAsASecondParserReadsIt) {
    const std::string path = std::string(STOPLINE_DEFAULT_ASSETS) + "/scenes/1-ASIL BOLUM.json";
    auto doc = JsonDocument::load(path);
    ASSERT_TRUE(doc.ok()) << doc.error();
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in);
    auto expected = nlohmann::ordered_json::parse(in);
    EXPECT_GT(expected.dump().size(), size_t(1) << 20);  // the whole scene, megabytes of it
    EXPECT_TRUE(toJson(doc.root()) == expected);
}

// A node keeps a name's length in 24 bits: a longer name is refused, not cut short.
TEST(JsonDocument, RefusesANameTooLongToKeep) {
    std::string name(JsonDocument::kMaxKeyLength + 1, 'n');
    auto doc = JsonDocument::parse("{\"a\": {\"" + name + "\": 1}}");
    EXPECT_FALSE(doc.ok());
    EXPECT_THAT(doc.error(), HasSubstr("a name longer than 16777215 bytes in a"));
    name.pop_back();
    auto longest = JsonDocument::parse("{\"" + name + "\": 1}");
    ASSERT_TRUE(longest.ok()) << longest.error();
    EXPECT_EQ(longest.root()[0].key().size(), JsonDocument::kMaxKeyLength);
    EXPECT_EQ(longest.root()[0].asInt64(), 1);
}

}  // namespace
