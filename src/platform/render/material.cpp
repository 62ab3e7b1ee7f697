/*
 * Converts a Material to and from scene JSON, handing the value of a known key to the codec of its
 * type. Reading returns an empty string on success and a message otherwise.
 */
#include "platform/render/material.h"

namespace engine {

std::string FieldCodec<Material>::read(Material& v, const JsonValue& j, LoadContext& ctx) {
    if (!j.isObject()) return "expected a material {\"name\": ..., \"color\": [...], \"texture\": ...}";
    // Into a copy: a refused value leaves the field as it was.
    Material m = v;
    for (JsonValue item : j) {
        std::string_view key = item.key();
        std::string e;
        if (key == "name")
            e = FieldCodec<std::string>::read(m.name, item, ctx);
        else if (key == "color")
            e = FieldCodec<Color>::read(m.color, item, ctx);
        else if (key == "texture")
            e = FieldCodec<std::string>::read(m.texture, item, ctx);
        else
            return "unknown material key '" + std::string(key) + "' (known: name, color, texture)";
        // Stops at the first refused value and puts the key before the nested message, as in
        // "material color: ...".
        if (!e.empty()) return "material " + std::string(key) + ": " + e;
    }
    v = std::move(m);
    return "";
}

// Writes all three keys, even those that hold defaults.
Json FieldCodec<Material>::write(const Material& v) {
    return Json{{"name", v.name}, {"color", FieldCodec<Color>::write(v.color)}, {"texture", v.texture}};
}

}  // namespace engine
