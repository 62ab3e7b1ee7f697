// The player database, the preference arrays and the content catalogue.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "game/data/Database.h"
#include "game/data/GameConfigs.h"
#include "game/data/LODMaterial.h"
#include "game/data/PreferenceArray.h"
#include "game_fixture.h"
#include "platform/render/camera.h"
#include "platform/render/lens_dirt.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/quality.h"
#include "store_faults.h"
#include "temp_path.h"

using game::Database;
using game::GameConfigs;
using game::PreferenceArray;

namespace {

// Adds nothing to GameTest. Each test starts on an empty in-memory store with no Database
// instance, so the first Database::Instance() in a test body plays the part of a first launch and
// writes the defaults.
class DatabaseTest : public testing_support::GameTest {};

TEST_F(DatabaseTest, FirstLaunchWritesEveryDefaultOnce) {
    Database& db = Database::Instance();
    struct IntKey {
        const char* key;
        int value;
    };
    // The expected day comes from the same fixed date that the fixture's clock serves, so the
    // stored value does not depend on when the tests run.
    const int today = engine::dayNumber(testing_support::kToday);
    const IntKey ints[] = {{"DatabaseCreated", 1},
                           {"Gold", 2000},
                           {"Pearl", 10},
                           {"GoldRate", 1},
                           {"PearlRate", 1},
                           {"LifeRate", 1},
                           {"CurrentBus", 0},
                           {"CurrentBusMaterialIsTexture", 0},
                           {"CurrentBusMaterialIndex", 0},
                           {"fg_facebook", 0},
                           {"fg_twitter", 0},
                           {"fg_youtube", 0},
                           {"fg_vote", 0},
                           {"fg_anotherGame", 0},
                           {"ADSEnabled", 1},
                           {"QualityLevel", 2},
                           {"Mute", 1},
                           {"Lang", 0},
                           {"ControllerType", 2},
                           {"Sensor", 1},
                           {"first", 1},
                           {"DailyRewardDay", today},
                           {"Busses_count", 2},
                           {"Levels_count", 1},
                           {"FreeMaps_count", 0}};
    for (const auto& k : ints) {
        // Presence is checked apart from the value. Several defaults are 0, and the -999 fallback
        // below keeps an absent key from passing for a stored zero.
        EXPECT_TRUE(store->hasKey(k.key)) << k.key;
        EXPECT_EQ(store->getInt(k.key, -999), k.value) << k.key;
    }
    EXPECT_EQ(store->getString("Busses_0"), "golf");
    EXPECT_EQ(store->getString("Busses_1"), "subaru");
    EXPECT_EQ(store->getString("Levels_0"), "FunMap1");
    // The version is the appVersion that the fixture puts into its SystemInfo.
    EXPECT_EQ(store->getString("Version"), "9.8.7");
    // The first launch records today as the reward day but leaves the reward itself unwritten.
    EXPECT_FALSE(store->hasKey("DailyRewardGiven"));
    for (size_t bus = 0; bus < GameConfigs::Busses.size(); ++bus) {
        // The key is built from the bus number, a 0 or 1 for the texture flag and the material
        // index. Bus 3 with plain material 0 gives "BusMaterial3-0-0", and holding 1 means owned.
        EXPECT_EQ(store->getInt("BusMaterial" + std::to_string(bus) + "-0-0"), 1) << bus;
        EXPECT_TRUE(db.IsBusMaterialInInventory(int(bus), false, 0));
    }
    // The catalogue has ten busses, numbered 0 to 9, so 10 is the first number that must get no
    // key.
    EXPECT_FALSE(store->hasKey("BusMaterial10-0-0"));
    // Writing the default also has to reach the engine's quality setting, not just the store.
    EXPECT_EQ(engine::QualitySettings::level(), 2);

    // A later launch writes nothing: values changed since stay as they are.
    db.Gold(5);
    db.Levels({"FunMap1", "2"});
    // Counted after both changes, because the longer level list adds the key "Levels_1". The
    // number must be the same after the second launch.
    size_t keys = store->entries().size();
    restart();
    // The instance is fetched again because restart() destroyed the one that db refers to.
    Database& again = Database::Instance();
    EXPECT_EQ(again.Gold(), 5);
    EXPECT_EQ(again.Levels().size(), 2u);
    EXPECT_EQ(store->entries().size(), keys);
}

TEST_F(DatabaseTest, ListsAppendOnceAndReadByCount) {
    Database& db = Database::Instance();
    // The first launch left one level, "FunMap1" at index 0, so "5" goes to index 1 and the count
    // rises to 2. Adding it a second time returns false and leaves the count alone.
    EXPECT_TRUE(db.addLevel("5"));
    EXPECT_EQ(store->getInt("Levels_count"), 2);
    EXPECT_EQ(store->getString("Levels_1"), "5");
    EXPECT_FALSE(db.addLevel("5"));
    EXPECT_EQ(store->getInt("Levels_count"), 2);
    EXPECT_TRUE(db.CheckLevel("5"));
    EXPECT_FALSE(db.CheckLevel("05"));  // exact comparison

    EXPECT_TRUE(db.CheckBus("golf"));
    EXPECT_FALSE(db.CheckBus("Golf"));
    EXPECT_TRUE(db.addBus("mustang"));
    EXPECT_FALSE(db.addBus("mustang"));
    // Order is part of the result: the two starting busses come first and a new one is appended
    // behind them.
    EXPECT_EQ(db.Busses(), (std::vector<std::string>{"golf", "subaru", "mustang"}));

    // A reset shortens the list; the stale element keys stay in the store but are not read.
    db.Levels({"FunMap1", "1", "2", "3", "4", "5", "6", "7"});
    db.Reset();
    // The count is back to 1 after the reset, so index 7 lies outside the list although its key
    // still holds "7".
    EXPECT_EQ(store->getString("Levels_7"), "7");
    EXPECT_FALSE(db.CheckLevel("7"));
    EXPECT_TRUE(db.CheckLevel("FunMap1"));
}

TEST_F(DatabaseTest, ResetKeepsBoughtPaintAndOtherKeys) {
    Database& db = Database::Instance();
    // Bus 3, texture flag true and index 2 give "BusMaterial3-1-2". The same index with the flag
    // false is another key, "BusMaterial3-0-2", and stays unowned.
    db.BuyBusMaterial(3, true, 2);
    EXPECT_EQ(store->getInt("BusMaterial3-1-2"), 1);
    EXPECT_TRUE(db.IsBusMaterialInInventory(3, true, 2));
    EXPECT_FALSE(db.IsBusMaterialInInventory(3, false, 2));
    db.DailyRewardGiven(3);
    store->setInt("PolicyAgreed", 1);
    // An amount far from the default shows below that the reset really ran: the gold returns to
    // 2000 while the paint, the reward and the consent survive.
    db.Gold(123456);
    db.Reset();
    EXPECT_EQ(db.Gold(), 2000);
    EXPECT_TRUE(db.IsBusMaterialInInventory(3, true, 2));
    EXPECT_EQ(db.DailyRewardGiven(), 3);
    EXPECT_EQ(store->getInt("PolicyAgreed"), 1);
}

TEST_F(DatabaseTest, BoolsReadNonZeroAsTrue) {
    Database& db = Database::Instance();
    // Flags are stored as integers. The setter writes 1 for true, but a read accepts other
    // non-zero values such as this 5.
    store->setInt("Sensor", 5);
    EXPECT_TRUE(db.Sensor());
    store->setInt("Sensor", 0);
    EXPECT_FALSE(db.Sensor());
    // An absent flag reads as false, even though the first launch stores 1 for "Mute".
    store->deleteKey("Mute");
    EXPECT_FALSE(db.Mute());
    db.fg_vote(true);
    EXPECT_EQ(store->getInt("fg_vote"), 1);
}

TEST_F(DatabaseTest, FreeMapsNeedTheirGateLevelAndTheFullPrice) {
    // The shipped catalogue sells no separate free maps; stand one up for the test.
    struct Restore {
        // The tables are statics of GameConfigs, shared by the whole test process. Emptying them
        // when the scope ends keeps "Harbour" out of later tests.
        ~Restore() {
            GameConfigs::FreeMaps.clear();
            GameConfigs::FreeMapOpenLevel.clear();
            GameConfigs::FreeMapPrices.clear();
            GameConfigs::FreeMapScenes.clear();
        }
    } restore;
    // The tables run in parallel by index: entry 0 makes "Harbour" open with level "3" and cost
    // 500 gold.
    GameConfigs::FreeMaps = {"Harbour"};
    GameConfigs::FreeMapOpenLevel = {"3"};
    GameConfigs::FreeMapPrices = {500};
    Database& db = Database::Instance();

    // The gold covers the price twenty times over, so the refusal below can only come from the
    // locked gate level. A refused purchase must not take any gold.
    db.Gold(10000);
    EXPECT_FALSE(db.CheckFreeMap("Harbour"));  // gate level still locked
    EXPECT_FALSE(db.addFreeMap("Harbour"));
    EXPECT_EQ(db.Gold(), 10000);

    db.addLevel("3");
    EXPECT_TRUE(db.CheckFreeMap("Harbour"));
    // One short of the price. The gate is open now, so this isolates the price check, and neither
    // the gold nor the list of owned maps may change.
    db.Gold(499);
    EXPECT_FALSE(db.addFreeMap("Harbour"));
    EXPECT_EQ(db.Gold(), 499);
    EXPECT_TRUE(db.FreeMaps().empty());

    // Exactly the price is enough: 500 - 500 leaves 0, and the map counts as owned from then on.
    db.Gold(500);
    EXPECT_TRUE(db.addFreeMap("Harbour"));
    EXPECT_EQ(db.Gold(), 0);
    EXPECT_TRUE(db.CheckHadFreeMap("Harbour"));

    // A name that is not in the catalogue has no gate or price to look up and is refused by both
    // calls.
    EXPECT_FALSE(db.CheckFreeMap("Atlantis"));
    EXPECT_FALSE(db.addFreeMap("Atlantis"));
}

TEST_F(DatabaseTest, QualityLevelSwitchesLensDirtAndLodMaterials) {
    engine::GameObject* cam = eng->createObject("Camera");
    cam->addComponent<engine::Camera>();
    auto* dirt = cam->addComponent<engine::LensDirt>();
    engine::GameObject* mesh = eng->createObject("Mesh");
    auto* renderer = mesh->addComponent<engine::MeshRenderer>();
    auto* lod = mesh->addComponent<game::LODMaterial>();
    // The two names tell which of the component's materials ended up on the renderer.
    lod->low.name = "cheap";
    lod->high.name = "rich";
    Database& db = Database::Instance();  // first run: quality 2 through the setter

    struct Case {
        int level;
        bool dirt;
        const char* material;
    };
    // Of the levels tried, only 5 shows lens dirt, while 0 and 1 take the low material and 2, 4
    // and 5 the high one. Level 5 comes twice, so the dirt is seen to return after having been
    // switched off.
    for (const Case& c : {Case{5, true, "rich"}, Case{1, false, "cheap"}, Case{2, false, "rich"},
                          Case{0, false, "cheap"}, Case{5, true, "rich"}, Case{4, false, "rich"}}) {
        // No frame runs between the setter and the checks, so the store, the engine's level, the
        // lens dirt and the material must all have changed by the time the call returns.
        db.QualityLevel(c.level);
        EXPECT_EQ(store->getInt("QualityLevel"), c.level);
        EXPECT_EQ(engine::QualitySettings::level(), c.level);
        EXPECT_EQ(dirt->enabled(), c.dirt) << c.level;
        EXPECT_EQ(renderer->material().name, c.material) << c.level;
    }
}

TEST_F(DatabaseTest, ALaterLaunchDrawsAtTheStoredQuality) {
    Database::Instance().QualityLevel(4);
    restart();
    // The level is reached without an engine object, so restart() does not put it back. Without
    // this line the 4 set above would still stand, and the test would pass even if the second
    // launch never applied the stored value.
    engine::QualitySettings::setLevel(engine::QualitySettings::kDefaultLevel);  // a new process
    Database::Instance();
    EXPECT_EQ(engine::QualitySettings::level(), 4);
    EXPECT_EQ(store->getInt("QualityLevel"), 4);
}

TEST_F(DatabaseTest, LodMaterialWaitsForTheDatabase) {
    engine::GameObject* mesh = eng->createObject("Mesh");
    auto* renderer = mesh->addComponent<engine::MeshRenderer>();
    // A name of its own makes a swap to either LOD material visible.
    renderer->setMaterial(engine::Material{"untouched", engine::Color::white(), ""});
    auto* lod = mesh->addComponent<game::LODMaterial>();
    lod->low.name = "cheap";
    lod->high.name = "rich";
    lod->Check();  // no database yet: retries in five seconds
    EXPECT_EQ(renderer->material().name, "untouched");
    Database::Instance().QualityLevel(1);  // LOD objects follow the setter at once
    EXPECT_EQ(renderer->material().name, "cheap");
    // Written straight into the store, past the setter, so the renderer keeps "cheap" until
    // something reads the level again.
    store->setInt("QualityLevel", 3);
    // 305 frames of 1/60 s make about 5.08 s, just beyond the five-second retry.
    frames(5 * 60 + 5);
    EXPECT_EQ(renderer->material().name, "rich");  // the retry ran and read the stored level
}

TEST_F(DatabaseTest, PreferenceArraysLayOutCountAndElements) {
    // An array is stored as a count under "F_count" and its elements under "F_0", "F_1" and so on.
    // Both values here have an exact binary form, so they can be compared for equality.
    PreferenceArray::SetFloat("F", {1.5f, -0.25f});
    PreferenceArray::SetInt("I", {3, 1, 4});
    // The empty string in the middle is an element like the others and must not shorten the list
    // or end it.
    PreferenceArray::SetString("S", {"a", "", "c"});
    EXPECT_EQ(store->getInt("F_count"), 2);
    EXPECT_EQ(store->getFloat("F_1"), -0.25f);
    EXPECT_EQ(PreferenceArray::GetFloat("F"), (std::vector<float>{1.5f, -0.25f}));
    EXPECT_EQ(PreferenceArray::GetInt("I"), (std::vector<int>{3, 1, 4}));
    EXPECT_EQ(PreferenceArray::GetString("S"), (std::vector<std::string>{"a", "", "c"}));
    EXPECT_TRUE(PreferenceArray::GetString("Nothing").empty());
    // A count larger than the stored elements reads the missing ones as empty values.
    store->setInt("I_count", 5);
    EXPECT_EQ(PreferenceArray::GetInt("I"), (std::vector<int>{3, 1, 4, 0, 0}));
    // The count was 5 a moment ago. Writing an empty array must bring it down, or the old elements
    // would be read again.
    PreferenceArray::SetInt("I", {});
    EXPECT_TRUE(PreferenceArray::GetInt("I").empty());
}

// A save edited by hand or damaged may hold any count: reads stop at the list's bound, and the elements
// beyond it are ignored.
TEST_F(DatabaseTest, HostileListCountsAreReadOnlyUpToTheirBound) {
    Database& db = Database::Instance();
    // Member pointers let one body of checks run over lists that have differently named accessors.
    struct Case {
        const char* list;
        size_t bound;
        std::vector<std::string> (Database::*read)() const;
        bool (Database::*check)(const std::string&) const;
        bool (Database::*add)(const std::string&);  // null: no append of its own
    };
    // Levels and busses are bounded by the size of their catalogue, 90 and 10, and free maps by
    // the general limit of the preference arrays.
    const Case cases[] = {
        {"Levels", GameConfigs::Levels.size(), &Database::Levels, &Database::CheckLevel, &Database::addLevel},
        {"Busses", GameConfigs::Busses.size(), &Database::Busses, &Database::CheckBus, &Database::addBus},
        {"FreeMaps", PreferenceArray::kMaxCount, &Database::FreeMaps, &Database::CheckHadFreeMap, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        const std::string list = c.list;
        // One count is far over the bound and the other just one over it. The second would expose
        // an off-by-one that the first could hide.
        for (int count : {INT_MAX, int(c.bound) + 1}) {
            store->setInt(list + "_count", count);
            store->setString(list + "_0", "first");
            // Only the edges are planted: index 0, the last index that is read and the first one
            // that is not. For the busses these are "Busses_0", "Busses_9" and "Busses_10".
            store->setString(list + "_" + std::to_string(c.bound - 1), "last");
            store->setString(list + "_" + std::to_string(c.bound), "beyond");
            EXPECT_EQ((db.*c.read)().size(), c.bound);
            EXPECT_TRUE((db.*c.check)("first"));
            EXPECT_TRUE((db.*c.check)("last"));
            EXPECT_FALSE((db.*c.check)("beyond")) << "an element past the bound is ignored";
            if (c.add) {
                // Without clearing, the message from an earlier round would satisfy the logged()
                // check below.
                engine::log::clearHistory();
                EXPECT_FALSE((db.*c.add)("new")) << "a full list takes no more";
                EXPECT_EQ(store->getInt(list + "_count"), count) << "and is left as it is";
                EXPECT_TRUE(logged("already holds"));
            }
        }
        // A negative count reads as an empty list, although element 0 still holds "first".
        store->setInt(list + "_count", -5);
        EXPECT_TRUE((db.*c.read)().empty());
        EXPECT_FALSE((db.*c.check)("first"));
    }
    // The typed arrays are bounded as well.
    store->setInt("I_count", INT_MAX);
    store->setInt("F_count", INT_MAX);
    EXPECT_EQ(PreferenceArray::GetInt("I").size(), PreferenceArray::kMaxCount);
    // The second argument is a tighter bound for this one read. No "F" elements are stored, so the
    // three values returned stand for missing ones.
    EXPECT_EQ(PreferenceArray::GetFloat("F", 3).size(), 3u);
}

// The lists are read from the store at each test; what the store keeps of them must follow every change.
TEST_F(DatabaseTest, ListLookupsFollowEveryChangeOfTheStoredList) {
    Database& db = Database::Instance();
    EXPECT_FALSE(db.CheckLevel("5"));
    EXPECT_TRUE(db.addLevel("5"));
    EXPECT_TRUE(db.CheckLevel("5"));
    EXPECT_FALSE(db.addLevel("5"));
    store->setString("Levels_1", "6");  // written by another part straight into the store
    EXPECT_FALSE(db.CheckLevel("5"));
    EXPECT_TRUE(db.CheckLevel("6"));
    // Lowering the count alone takes "6" out of the list, though its key is still there.
    store->setInt("Levels_count", 1);
    EXPECT_FALSE(db.CheckLevel("6"));
    {
        // The transaction is never committed, so leaving the block rolls it back. The new element
        // and the raised count have to go together, and lookups must not remember them.
        engine::PreferenceStore::Transaction tx(*store);
        EXPECT_TRUE(db.addLevel("7"));
        EXPECT_TRUE(db.CheckLevel("7")) << "seen inside the transaction";
    }
    EXPECT_FALSE(db.CheckLevel("7")) << "gone with its rollback";
    EXPECT_EQ(db.Levels(), std::vector<std::string>{"FunMap1"});
    // The count stays 1 while its only element is gone, which is why the lookup of the empty
    // string below succeeds.
    store->deleteKey("Levels_0");
    EXPECT_FALSE(db.CheckLevel("FunMap1"));
    EXPECT_TRUE(db.CheckLevel("")) << "an absent element reads as the empty string";
    db.Reset();
    EXPECT_TRUE(db.CheckLevel("FunMap1"));
    // The first of equal elements counts for the bound.
    PreferenceArray::SetString("Dup", {"x", "y", "x"});
    // With a bound of 1 only index 0 is looked at. It holds "x", so "x" is found, while "y" at
    // index 1 lies outside.
    EXPECT_TRUE(PreferenceArray::ContainsString("Dup", "x", 1));
    EXPECT_FALSE(PreferenceArray::ContainsString("Dup", "y", 1));
}

// Runs on a store in a file, since the array has to be checked again after closing and reopening.
// Each store is opened in its own scope so that it is closed before the next step touches the
// file.
TEST_F(DatabaseTest, AnArrayIsWrittenWholeOrNotAtAll) {
    const std::string path = testing_support::uniqueTempPath("stopline-array", ".db");
    {
        auto s = engine::PreferenceStore::open(path).store;
        ASSERT_TRUE(s);
        // PreferenceArray takes no store argument and works on the one the engine provides, so the
        // engine must be pointed at each newly opened store.
        eng->provideExternal<engine::PreferenceStore>(*s);
        PreferenceArray::SetString("S", {"old"});
    }
    // Makes the third element of the next three-element write fail, after "S_0" and "S_1" have had
    // their chance to go through.
    ASSERT_TRUE(testing_support::refuseWritesOf(path, "S_2"));
    {
        auto s = engine::PreferenceStore::open(path).store;
        ASSERT_TRUE(s);
        eng->provideExternal<engine::PreferenceStore>(*s);
        PreferenceArray::SetString("S", {"a", "b", "c"});
        // The failed write must already be undone within the running session, with "old" back at
        // index 0.
        EXPECT_EQ(PreferenceArray::GetString("S"), std::vector<std::string>{"old"});
        EXPECT_EQ(s->getString("S_0"), "old");
    }
    // Opened once more so that the answers come from the file and not from what the previous store
    // object held.
    auto s = engine::PreferenceStore::open(path).store;
    ASSERT_TRUE(s);
    eng->provideExternal<engine::PreferenceStore>(*s);
    EXPECT_EQ(PreferenceArray::GetString("S"), std::vector<std::string>{"old"});
    EXPECT_FALSE(s->hasKey("S_1"));
    // The engine refers to the store without owning it, so it gets the fixture's store back before
    // s is released.
    eng->provideExternal<engine::PreferenceStore>(*store);
    s.reset();
    // SQLite may keep "-wal" and "-shm" files beside the database. Removing a file that does not
    // exist is not an error, so the loop need not look first.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

// Plain tests without the fixture: the tables and lookups need neither engine nor store.
TEST(GameConfigsTest, LookupsAreExactAndAnswerMinusOne) {
    struct Case {
        int (*lookup)(const std::string&);
        const char* name;
        int expected;
    };
    // Levels "1" to "70" take indices 0 to 69 and "FunMap1" to "FunMap20" follow at 70 to 89. So
    // "71" is no level, although index 71 exists.
    const Case cases[] = {
        {&GameConfigs::GetLevelID, "1", 0},        {&GameConfigs::GetLevelID, "70", 69},
        {&GameConfigs::GetLevelID, "FunMap1", 70}, {&GameConfigs::GetLevelID, "FunMap20", 89},
        {&GameConfigs::GetLevelID, "71", -1},      {&GameConfigs::GetLevelID, "", -1},
        {&GameConfigs::GetLevelID, "funmap1", -1}, {&GameConfigs::GetBusID, "mustang", 9},
        {&GameConfigs::GetBusID, "golf", 0},       {&GameConfigs::GetBusID, "Golf", -1},
        {&GameConfigs::GetBusID, "audi sedan", 2}, {&GameConfigs::GetFreeMapID, "FunMap1", -1},
        {&GameConfigs::GetFreeMapID, "", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.lookup(c.name), c.expected) << c.name;
}

TEST(GameConfigsTest, TablesHaveTheirShippedShape) {
    EXPECT_EQ(GameConfigs::Busses.size(), 10u);
    // The price tables are longer than the list of ten busses, so an index that fits them need not
    // belong to a bus.
    EXPECT_EQ(GameConfigs::BusPrices.size(), 20u);
    EXPECT_EQ(GameConfigs::BusPearlPrices.size(), 21u);
    EXPECT_EQ(GameConfigs::Levels.size(), 90u);
    // There are 90 levels but only 70 rewards: the "FunMap" levels at 70 to 89 have none, and code
    // that uses a level index here must check the range first.
    EXPECT_EQ(GameConfigs::LevelReward.size(), 70u);
    EXPECT_EQ(GameConfigs::LevelReward[0], 1000);
    // The rewards do not rise all the way: they drop from 19200 to 19100 between these two
    // entries.
    EXPECT_EQ(GameConfigs::LevelReward[45], 19200);
    EXPECT_EQ(GameConfigs::LevelReward[46], 19100);
    EXPECT_EQ(GameConfigs::LevelReward[69], 30000);
    EXPECT_EQ(GameConfigs::BusPrices[9], 160000);
    EXPECT_EQ(GameConfigs::BusPearlPrices[5], 250);
    EXPECT_EQ(GameConfigs::BusPearlPrices[19], 650);
    EXPECT_EQ(GameConfigs::MainMenuScene, "0-MENU");
    EXPECT_TRUE(GameConfigs::Scenes.empty());
}

}  // namespace
