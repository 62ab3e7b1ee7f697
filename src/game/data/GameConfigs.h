#pragma once
// The content catalogue: buses, levels, rewards and prices, compiled into the game.
#include <string>
#include <vector>

namespace game {

class GameConfigs {
public:
    // Buses by bus ID; the name is also the bus model's prefab.
    static const std::vector<std::string> Busses;
    static const std::vector<int> BusPrices;       // gold, by bus ID (20 entries)
    static const std::vector<int> BusPearlPrices;  // non-zero: sold for pearls instead (21 entries)
    static constexpr float colorPriceRate = 0.05f;
    static constexpr float texturePriceRate = 0.1f;

    // Levels by level ID: missions "1".."70", then free maps "FunMap1".."FunMap20".
    static const std::vector<std::string> Levels;
    static const std::vector<int> LevelReward;  // gold for winning mission i (70 entries)
    static const std::vector<std::string> DontOpenWithNext;

    static const std::string MainMenuScene;
    static const std::vector<std::string> Scenes;
    // Separate free-map scenes; none ship. Not const so that tests can stand up a catalogue with some.
    static std::vector<std::string> FreeMaps;
    static std::vector<std::string> FreeMapScenes;
    static std::vector<std::string> FreeMapOpenLevel;
    static std::vector<int> FreeMapPrices;

    // The mission group whose panel the menu shows next: 1 starter, 2 timed, 3 hard; 0 none.
    static int SetMode;

    // First position whose entry equals the name exactly, or -1.
    static int GetBusID(const std::string& name);
    static int GetLevelID(const std::string& name);
    static int GetFreeMapID(const std::string& name);
};

}  // namespace game
