/*
 * Converts one sensor band between JSON and its struct; reading reports failure as a message and
 * success as an empty string.
 */
#include "game/level/SensorLevel.h"

#include "platform/audio/audio_source.h"

namespace engine {

std::string FieldCodec<game::SensorLevel>::read(game::SensorLevel& v, const JsonValue& j, LoadContext& ctx) {
    if (!j.isObject()) return "expected {\"AS\": path, \"rate\": number}";
    // Keys are checked before v is touched, so a misspelt one fails the read with v unchanged.
    for (JsonValue item : j)
        if (item.key() != "AS" && item.key() != "rate")
            return "unknown field '" + std::string(item.key()) + "' of a sensor level (known: AS, rate)";
    // Both keys are optional; an absent one leaves what v already holds.
    if (j.has("AS"))
        if (auto e = FieldCodec<Ref<AudioSource>>::read(v.AS, j.find("AS"), ctx); !e.empty())
            return "AS: " + e;
    if (j.has("rate"))
        if (auto e = FieldCodec<float>::read(v.rate, j.find("rate"), ctx); !e.empty()) return "rate: " + e;
    return "";
}

Json FieldCodec<game::SensorLevel>::write(const game::SensorLevel& v) {
    return Json{{"AS", FieldCodec<Ref<AudioSource>>::write(v.AS)}, {"rate", v.rate}};
}

}  // namespace engine
