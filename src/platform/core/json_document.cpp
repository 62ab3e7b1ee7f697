#include "platform/core/json_document.h"

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>

namespace engine {

static_assert(JsonDocument::kMaxDepth == simdjson::DEFAULT_MAX_DEPTH);

double JsonValue::asDouble() const {
    switch (kind()) {
        case JsonKind::Int:
            return static_cast<double>(node_->value.i);
        case JsonKind::BigUnsigned:
            return static_cast<double>(node_->value.u);
        case JsonKind::Double:
            return node_->value.d;
        default:
            return 0;
    }
}

JsonValue JsonValue::find(std::string_view name) const {
    if (!isObject()) return {};
    for (JsonValue m : *this)
        if (m.key() == name) return m;
    return {};
}

namespace {

// The fast parser says only that a text is malformed; on that (rare) path a second parser, run
// without building anything, says where, in words a content author can act on.
class SyntaxErrorLocator : public nlohmann::json_sax<nlohmann::json> {
public:
    std::string message;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        // "[json.exception.parse_error.101] parse error at line 3, column 1: ..." without the tag.
        std::string what = e.what();
        size_t close = what.find("] ");
        message = close == std::string::npos ? what : what.substr(close + 2);
        return false;
    }
};

std::string syntaxError(std::string_view text, simdjson::error_code code) {
    if (code == simdjson::DEPTH_ERROR)
        return "nested deeper than " + std::to_string(JsonDocument::kMaxDepth) + " levels";
    if (code == simdjson::MEMALLOC || code == simdjson::CAPACITY) return "the file is too large";
    SyntaxErrorLocator locator;
    nlohmann::json::sax_parse(text.begin(), text.end(), &locator);
    return locator.message.empty() ? simdjson::error_message(code) : locator.message;
}

// Control characters in a quoted name would split a one-line message.
std::string printable(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

struct JsonDocumentBuilder {
    // A container whose children are being filled in.
    struct Frame {
        simdjson::dom::array::iterator element, elementsEnd;
        simdjson::dom::object::iterator member, membersEnd;
        size_t next;  // the node of the next child
        bool object;
    };

    JsonDocument doc;
    size_t stringsUsed = 0;

    const char* keep(std::string_view s) {
        char* p = doc.strings_.get() + stringsUsed;
        if (!s.empty()) std::memcpy(p, s.data(), s.size());
        stringsUsed += s.size();
        return p;
    }

    // Where a node sits, as "objects[2].components[0]", for messages; walks the tree, so only on failure.
    std::string pathOf(size_t target) const {
        std::vector<std::string> parts;
        while (target != 0) {
            size_t parent = 0;
            for (size_t i = 0; i < target; ++i) {
                const auto& n = doc.nodes_[i];
                size_t first = i + n.value.firstChild;
                if ((n.kind == JsonKind::Array || n.kind == JsonKind::Object) && n.length &&
                    first <= target && target < first + n.length) {
                    parent = i;
                    break;
                }
            }
            const auto& t = doc.nodes_[target];
            // Appended rather than "." + name: GCC 12 warns wrongly (-Wrestrict) on a literal
            // prefixed to a temporary string.
            std::string part(doc.nodes_[parent].kind == JsonKind::Object ? "." : "[");
            if (doc.nodes_[parent].kind == JsonKind::Object)
                part += printable(std::string_view(t.key, t.keyLength));
            else
                part.append(std::to_string(target - parent - doc.nodes_[parent].value.firstChild))
                    .append("]");
            parts.push_back(std::move(part));
            target = parent;
        }
        std::string out;
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) out += *it;
        if (!out.empty() && out[0] == '.') out.erase(0, 1);
        return out.empty() ? "the top level" : out;
    }

    // A name given twice in one object would set one field twice; refused, as a file error.
    bool checkUniqueKeys(size_t objectIndex) {
        const auto& o = doc.nodes_[objectIndex];
        size_t first = objectIndex + o.value.firstChild, n = o.length;
        auto keyAt = [&](size_t i) { return std::string_view(doc.nodes_[i].key, doc.nodes_[i].keyLength); };
        std::string_view repeated;
        bool found = false;
        if (n <= 16) {
            for (size_t a = first; a < first + n && !found; ++a)
                for (size_t b = a + 1; b < first + n; ++b)
                    if (keyAt(a) == keyAt(b)) {
                        repeated = keyAt(a);
                        found = true;
                        break;
                    }
        } else {
            std::vector<std::string_view> keys;
            keys.reserve(n);
            for (size_t i = first; i < first + n; ++i) keys.push_back(keyAt(i));
            std::sort(keys.begin(), keys.end());
            auto dup = std::adjacent_find(keys.begin(), keys.end());
            if (dup != keys.end()) {
                repeated = *dup;
                found = true;
            }
        }
        if (!found) return true;
        doc.error_ = "the name '" + printable(repeated) + "' appears twice in " + pathOf(objectIndex);
        return false;
    }

    template <class Input>
    static JsonDocument parse(const Input& input, std::string_view text) {
        JsonDocumentBuilder b;
        simdjson::dom::parser& p = parser();
        auto result = p.parse(input);
        if (result.error()) {
            b.doc.error_ = syntaxError(text, result.error());
        } else if (!b.build(result.value_unsafe(), text.size(), tapeLength(p))) {
            b.doc.nodes_.clear();
        }
        // The parser's buffers are about fourteen times the text: kept after a level scene, they
        // would stay resident for the whole game.
        if (p.capacity() > JsonDocument::kKeptParserCapacity) p = simdjson::dom::parser();
        return std::move(b.doc);
    }

    // Every value takes at least one entry of the parser's tape, so its length bounds the nodes: reserved
    // (not touched) up front, the list never moves while it is built. The root entry holds the length.
    static size_t tapeLength(const simdjson::dom::parser& p) {
        return p.doc.tape ? size_t(p.doc.tape[0] & ((uint64_t(1) << 56) - 1)) : 0;
    }

    static simdjson::dom::parser& parser() {
        // Reused for files up to the kept capacity (prefabs, small scenes), so a level's hundreds of
        // prefab reads allocate nothing.
        thread_local simdjson::dom::parser p;
        return p;
    }

    // Gives node `index` the value of e. A container gets a block of nodes for its children at the
    // end of the list, filled later by the walk; an object's names are set and checked at once.
    bool fill(size_t index, simdjson::dom::element e, std::vector<Frame>& stack) {
        using simdjson::dom::element_type;
        auto& n = doc.nodes_[index];
        switch (e.type()) {
            case element_type::ARRAY: {
                simdjson::dom::array elements = e.get_array().value_unsafe();
                size_t count = countOf(elements);
                n.kind = JsonKind::Array;
                openBlock(index, count);
                stack.push_back({elements.begin(), elements.end(), {}, {}, doc.nodes_.size() - count, false});
                break;
            }
            case element_type::OBJECT: {
                simdjson::dom::object members = e.get_object().value_unsafe();
                size_t count = countOf(members);
                n.kind = JsonKind::Object;
                openBlock(index, count);
                size_t first = doc.nodes_.size() - count, slot = first;
                for (simdjson::dom::key_value_pair kv : members) {
                    if (kv.key.size() > JsonDocument::kMaxKeyLength) {
                        doc.error_ = "a name longer than " + std::to_string(JsonDocument::kMaxKeyLength) +
                                     " bytes in " + pathOf(index);
                        return false;
                    }
                    auto& m = doc.nodes_[slot++];
                    m.key = keep(kv.key);
                    m.keyLength = uint32_t(kv.key.size());
                }
                if (!checkUniqueKeys(index)) return false;
                stack.push_back({{}, {}, members.begin(), members.end(), first, true});
                break;
            }
            case element_type::INT64:
                n.kind = JsonKind::Int;
                n.value.i = e.get_int64().value_unsafe();
                break;
            case element_type::UINT64:
                n.kind = JsonKind::BigUnsigned;
                n.value.u = e.get_uint64().value_unsafe();
                break;
            case element_type::DOUBLE:
                n.kind = JsonKind::Double;
                n.value.d = e.get_double().value_unsafe();
                break;
            case element_type::STRING: {
                std::string_view s = e.get_string().value_unsafe();
                n.kind = JsonKind::String;
                n.value.text = keep(s);
                n.length = uint32_t(s.size());
                break;
            }
            case element_type::BOOL:
                n.kind = JsonKind::Bool;
                n.value.b = e.get_bool().value_unsafe();
                break;
            case element_type::NULL_VALUE:
                n.kind = JsonKind::Null;
                break;
        }
        return true;
    }

    // The parser stores a container's size only up to 2^24 - 1; a larger one is counted.
    template <class Container>
    static size_t countOf(const Container& c) {
        size_t count = c.size();
        if (count == 0xFFFFFF) count = size_t(std::distance(c.begin(), c.end()));
        return count;
    }

    void openBlock(size_t index, size_t count) {
        size_t first = doc.nodes_.size();
        doc.nodes_.resize(first + count);
        doc.nodes_[index].value.firstChild = uint32_t(first - index);
        doc.nodes_[index].length = uint32_t(count);
    }

    // Depth first, with the walk's own stack (at most kMaxDepth frames): every node is written once,
    // straight from the parser's tape, with no list of values waiting their turn.
    bool build(simdjson::dom::element root, size_t textSize, size_t tapeLength) {
        // Unescaped text is never longer; left unwritten, only the pages used are ever touched.
        doc.strings_ = std::make_unique_for_overwrite<char[]>(textSize + 1);
        // A value is at least a byte of text: the bound holds even if the tape's word were misread.
        doc.nodes_.reserve(std::min(tapeLength, textSize) + 1);
        std::vector<Frame> stack;
        stack.reserve(64);
        doc.nodes_.emplace_back();
        if (!fill(0, root, stack)) return false;
        while (!stack.empty()) {
            Frame& f = stack.back();
            simdjson::dom::element e;
            if (f.object) {
                if (f.member == f.membersEnd) {
                    stack.pop_back();
                    continue;
                }
                e = (*f.member).value;
                ++f.member;
            } else {
                if (f.element == f.elementsEnd) {
                    stack.pop_back();
                    continue;
                }
                e = *f.element;
                ++f.element;
            }
            size_t slot = f.next++;
            if (!fill(slot, e, stack)) return false;  // may push: f is not used after this
        }
        return true;
    }
};

size_t JsonDocument::parserCapacity() { return JsonDocumentBuilder::parser().capacity(); }

JsonDocument JsonDocument::parse(std::string_view text) {
    // simdjson reads a little past the end of its input, so it gets a padded copy.
    simdjson::padded_string padded(text);
    return JsonDocumentBuilder::parse(padded, text);
}

JsonDocument JsonDocument::load(const std::string& path) {
    simdjson::padded_string padded;
    if (simdjson::padded_string::load(path).get(padded)) {
        JsonDocument d;
        d.error_ = "cannot open the file";
        d.unreadable_ = true;
        return d;
    }
    return JsonDocumentBuilder::parse(padded, std::string_view(padded.data(), padded.size()));
}

}  // namespace engine
