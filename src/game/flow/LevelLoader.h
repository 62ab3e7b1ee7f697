#pragma once
// Carries the player into a level: the level buttons of the menu call OpenLevel, which records the
// level and goes through the loading scene to the level scene.
#include <string>

#include "platform/core/behaviour.h"

namespace game {

class LevelLoader : public engine::Behaviour {
    ENGINE_COMPONENT(LevelLoader)
public:
    // Records `level` under "LoadingLevel" and loads "LoadingScene", which then loads the level scene.
    void OpenLevel(const std::string& level);
};

}  // namespace game
