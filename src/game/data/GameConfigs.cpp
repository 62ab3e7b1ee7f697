/*
 * Holds the catalogue as tables matched by position, where the index of a name is its ID, and
 * finds IDs by an exact search from the front. Order is therefore part of the data: an entry
 * inserted in the middle shifts later IDs away from their prices, rewards and saved material keys.
 * The tables are filled during static initialisation, so static initialisers elsewhere must not
 * depend on them.
 */
#include "game/data/GameConfigs.h"

namespace game {

namespace {
// Missions take IDs 0 to 69 and free maps 70 to 89, so mission "1" has ID 0 and "FunMap1" has ID
// 70.
std::vector<std::string> makeLevels() {
    std::vector<std::string> v;
    for (int i = 1; i <= 70; ++i) v.push_back(std::to_string(i));
    for (int i = 1; i <= 20; ++i) v.push_back("FunMap" + std::to_string(i));
    return v;
}

// Callers must test for -1 before using the result as an index, since a cast to size_t turns it
// into a huge number.
int indexOf(const std::vector<std::string>& table, const std::string& name) {
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] == name) return int(i);
    return -1;
}
}  // namespace

const std::vector<std::string> GameConfigs::Busses = {
    "golf",        "subaru", "audi sedan",        "bmw",    "bmw_2", "camaro",
    "range rover", "dodge",  "camaro_modifiyeli", "mustang"};

// Entry 3 belongs to "bmw": 29000 here and 30 in BusPearlPrices.
const std::vector<int> GameConfigs::BusPrices = {20000,  20000,  25000,  29000,  34000,  39000,  75000,
                                                 75000,  88000,  160000, 190000, 220000, 280000, 370000,
                                                 300000, 420000, 430000, 500000, 500000, 440000};

const std::vector<int> GameConfigs::BusPearlPrices = {0,   0, 0,   30, 0, 250, 0, 240, 0,   0, 0,
                                                      460, 0, 520, 0,  0, 0,   0, 650, 650, 0};

const std::vector<std::string> GameConfigs::Levels = makeLevels();

// Indexed by level ID, so mission n is at n - 1 and mission 11 gives 6000. Free-map IDs start at
// 70, past the end of this table.
const std::vector<int> GameConfigs::LevelReward = {
    1000,  1500,  2000,  2500,  3000,  3500,  4000,  4500,  5000,  5500,    // 1-10
    6000,  6500,  7000,  7500,  8000,  8500,  9000,  9200,  9400,  9600,    // 11-20
    10000, 11000, 11500, 12000, 12500, 13000, 13500, 14000, 14500, 15000,   // 21-30
    15500, 16000, 16200, 16400, 16500, 16800, 17000, 17200, 17400, 17500,   // 31-40
    18200, 18500, 18600, 18800, 19000, 19200, 19100, 19500, 19600, 20000,   // 41-50
    20500, 20600, 20800, 20900, 21000, 22000, 23000, 24500, 24600, 25000,   // 51-60
    25500, 25600, 26500, 27000, 27500, 28000, 28500, 29000, 29500, 30000};  // 61-70

const std::vector<std::string> GameConfigs::DontOpenWithNext = {"1", "FunMap1", "FunMap4"};

const std::string GameConfigs::MainMenuScene = "0-MENU";
// The free-roam maps are the "FunMap" levels, played in the level scene like missions; these tables
// of separate free-map scenes are empty.
const std::vector<std::string> GameConfigs::Scenes = {};
// One position describes one map across these tables, so they must be filled in the same order.
std::vector<std::string> GameConfigs::FreeMaps = {};
std::vector<std::string> GameConfigs::FreeMapScenes = {};
std::vector<std::string> GameConfigs::FreeMapOpenLevel = {};
std::vector<int> GameConfigs::FreeMapPrices = {};

int GameConfigs::SetMode = 0;

int GameConfigs::GetBusID(const std::string& name) { return indexOf(Busses, name); }
int GameConfigs::GetLevelID(const std::string& name) { return indexOf(Levels, name); }
int GameConfigs::GetFreeMapID(const std::string& name) { return indexOf(FreeMaps, name); }

}  // namespace game
