#include "platform/render/material.h"

namespace engine {

std::string FieldCodec<Material>::read(Material& v, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) return "expected a material {\"name\": ..., \"color\": [...], \"texture\": ...}";
    // Into a copy: a refused value leaves the field as it was.
    Material m = v;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        std::string e;
        if (key == "name")
            e = FieldCodec<std::string>::read(m.name, *it, ctx);
        else if (key == "color")
            e = FieldCodec<Color>::read(m.color, *it, ctx);
        else if (key == "texture")
            e = FieldCodec<std::string>::read(m.texture, *it, ctx);
        else
            return "unknown material key '" + key + "' (known: name, color, texture)";
        if (!e.empty()) return "material " + key + ": " + e;
    }
    v = std::move(m);
    return "";
}

Json FieldCodec<Material>::write(const Material& v) {
    return Json{{"name", v.name}, {"color", FieldCodec<Color>::write(v.color)}, {"texture", v.texture}};
}

}  // namespace engine
