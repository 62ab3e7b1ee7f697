#pragma once
// One warning band of a parking sensor: its sound, and the gap ratio below which it applies.
#include "platform/core/ref.h"
#include "platform/core/register.h"

namespace engine {
class AudioSource;
}

namespace game {

struct SensorLevel {
    engine::Ref<engine::AudioSource> AS;
    float rate = 0;
};

}  // namespace game

namespace engine {

// Bus templates write a band as {"AS": path, "rate": number}.
template <>
struct FieldCodec<game::SensorLevel> {
    static constexpr const char* name = "sensor level";
    static std::string read(game::SensorLevel& v, const JsonValue& j, LoadContext& ctx);
    static Json write(const game::SensorLevel& v);
};

}  // namespace engine
