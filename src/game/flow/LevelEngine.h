#pragma once
// Opens a mission level or a free map through the in-scene loading panel, once the player may play it.
#include "game/flow/LoadingScript.h"
#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace game {

class LevelEngine : public engine::Behaviour {
    ENGINE_COMPONENT(LevelEngine)
public:
    engine::Ref<engine::GameObject> LoadingPanel;
    engine::Ref<LoadingScript> loadingScript;

    // Index is 1-based: Index 1 is the first entry of the table.
    void OpenLevel(int Index);
    void OpenFreeMap(int Index);

private:
    void open(int Index, bool freeMap);
};

}  // namespace game
