#pragma once
// What a mesh looks like: a colour and an optional texture name. Scene data writes it as
// {"name": ..., "color": [r, g, b(, a)], "texture": ...}; every key is optional and keeps the value
// already there (so a prefab override may change only the colour), and an unknown key is an error.
#include <string>

#include "platform/core/math.h"
#include "platform/core/register.h"

namespace engine {

struct Material {
    std::string name;
    Color color = Color::white();
    std::string texture;  // empty: the plain colour
    bool operator==(const Material&) const = default;
};

template <>
struct FieldCodec<Material> {
    static constexpr const char* name = "material";
    static std::string read(Material& v, const JsonValue& j, LoadContext& ctx);
    static Json write(const Material& v);
};

}  // namespace engine
