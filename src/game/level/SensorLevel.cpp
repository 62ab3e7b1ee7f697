#include "game/level/SensorLevel.h"

#include "platform/audio/audio_source.h"

namespace engine {

std::string FieldCodec<game::SensorLevel>::read(game::SensorLevel& v, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) return "expected {\"AS\": path, \"rate\": number}";
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "AS" && it.key() != "rate")
            return "unknown field '" + it.key() + "' of a sensor level (known: AS, rate)";
    if (j.contains("AS"))
        if (auto e = FieldCodec<Ref<AudioSource>>::read(v.AS, j["AS"], ctx); !e.empty()) return "AS: " + e;
    if (j.contains("rate"))
        if (auto e = FieldCodec<float>::read(v.rate, j["rate"], ctx); !e.empty()) return "rate: " + e;
    return "";
}

Json FieldCodec<game::SensorLevel>::write(const game::SensorLevel& v) {
    return Json{{"AS", FieldCodec<Ref<AudioSource>>::write(v.AS)}, {"rate", v.rate}};
}

}  // namespace engine
