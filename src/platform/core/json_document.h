#pragma once
// Scene data as parsed JSON: a read-only tree built in one pass by a fast parser. A document owns
// every value and string; a JsonValue is a small view into it, valid while its document lives.
//
// The children of an array or object lie next to each other in the document, so indexing is
// constant time and walking a value never recurses: a hostile file costs memory in proportion to
// its size, never stack.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class JsonKind : uint8_t { Missing, Null, Bool, Int, BigUnsigned, Double, String, Array, Object };

namespace detail {
// 24 bytes: a level scene is about 150,000 values, and every byte of a node is fresh memory the
// process pays a page fault for on its first open.
struct JsonNode {
    const char* key = nullptr;  // the member's name when the parent is an object
    union {
        int64_t i;
        uint64_t u;
        double d;
        bool b;
        const char* text;
        uint32_t firstChild;  // of an array or object: distance from this node to its first child
    } value{};
    uint32_t length = 0;          // the string's length, or the number of children
    uint32_t keyLength : 24 = 0;  // see JsonDocument::kMaxKeyLength
    JsonKind kind : 8 = JsonKind::Null;
};
}  // namespace detail

class JsonValue {
public:
    JsonValue() = default;  // a missing value

    JsonKind kind() const { return node_ ? node_->kind : JsonKind::Missing; }
    bool exists() const { return node_ != nullptr; }
    bool isNull() const { return kind() == JsonKind::Null; }
    bool isBool() const { return kind() == JsonKind::Bool; }
    bool isString() const { return kind() == JsonKind::String; }
    bool isArray() const { return kind() == JsonKind::Array; }
    bool isObject() const { return kind() == JsonKind::Object; }
    bool isInteger() const { return kind() == JsonKind::Int || kind() == JsonKind::BigUnsigned; }
    bool isNumber() const { return isInteger() || kind() == JsonKind::Double; }

    bool asBool() const { return isBool() && node_->value.b; }
    // Any number as a double (0 for a value that is no number).
    double asDouble() const;
    float asFloat() const { return static_cast<float>(asDouble()); }
    // A signed 64-bit integer (kind Int); 0 otherwise.
    int64_t asInt64() const { return kind() == JsonKind::Int ? node_->value.i : 0; }
    std::string_view asString() const {
        return isString() ? std::string_view(node_->value.text, node_->length) : std::string_view();
    }

    // Elements of an array or members of an object.
    size_t size() const { return isArray() || isObject() ? node_->length : 0; }
    JsonValue operator[](size_t i) const { return i < size() ? JsonValue(child(i)) : JsonValue(); }
    // The member of an object with this name (the first, if the name repeats), or a missing value.
    JsonValue find(std::string_view name) const;
    bool has(std::string_view name) const { return find(name).exists(); }
    // The name of this value in its object ("" for an element of an array or the root).
    std::string_view key() const {
        return node_ && node_->key ? std::string_view(node_->key, node_->keyLength) : std::string_view();
    }

    class Iterator {
    public:
        explicit Iterator(const detail::JsonNode* n) : n_(n) {}
        JsonValue operator*() const { return JsonValue(n_); }
        Iterator& operator++() {
            ++n_;
            return *this;
        }
        bool operator==(const Iterator& o) const { return n_ == o.n_; }

    private:
        const detail::JsonNode* n_;
    };
    // Range over the elements of an array or the members of an object (each with its key()).
    Iterator begin() const { return Iterator(size() ? child(0) : nullptr); }
    Iterator end() const { return Iterator(size() ? child(0) + size() : nullptr); }

private:
    friend class JsonDocument;
    explicit JsonValue(const detail::JsonNode* n) : node_(n) {}
    const detail::JsonNode* child(size_t i) const { return node_ + node_->value.firstChild + i; }
    const detail::JsonNode* node_ = nullptr;
};

class JsonDocument {
public:
    JsonDocument() = default;
    JsonDocument(JsonDocument&&) noexcept = default;
    JsonDocument& operator=(JsonDocument&&) noexcept = default;

    // Parses text. On failure ok() is false, root() is missing and error() says why and, for a syntax
    // error, where (line and column).
    static JsonDocument parse(std::string_view text);
    // Reads and parses a file; a file that cannot be read is reported like a syntax error.
    static JsonDocument load(const std::string& path);

    bool ok() const { return error_.empty() && !nodes_.empty(); }
    const std::string& error() const { return error_; }
    // The file could not be read at all (as opposed to read and found malformed).
    bool unreadable() const { return unreadable_; }
    JsonValue root() const { return nodes_.empty() ? JsonValue() : JsonValue(nodes_.data()); }
    // Nesting deeper than this (arrays and objects within each other) is refused by the parser.
    static constexpr size_t kMaxDepth = 1024;
    // A member's name longer than this is refused.
    static constexpr size_t kMaxKeyLength = (size_t(1) << 24) - 1;
    // Texts up to this size leave the parser's buffers allocated for the next file on the thread;
    // a larger one frees them once it is parsed.
    static constexpr size_t kKeptParserCapacity = size_t(1) << 20;
    // The bytes of text the calling thread's parser can take without allocating.
    static size_t parserCapacity();

private:
    friend struct JsonDocumentBuilder;
    std::vector<detail::JsonNode> nodes_;
    std::unique_ptr<char[]> strings_;  // every key and string, unescaped
    std::string error_;
    bool unreadable_ = false;
};

}  // namespace engine
