/*
 * Reads and writes the player's progress through the preference store, with the lists kept as
 * counted arrays and each bus material under a key of its own. Creating the instance either writes
 * the defaults, when the DatabaseCreated mark is not set, or applies the stored quality level.
 * Sizes from GameConfigs bound the reads of the bus and level lists and what may be added to them.
 * An engine with a preference store must be running before the instance is created.
 */
#include "game/data/Database.h"

#include <algorithm>
#include <memory>

#include "game/data/GameConfigs.h"
#include "game/data/LODMaterial.h"
#include "game/data/PreferenceArray.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/os/os.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/camera.h"
#include "platform/render/lens_dirt.h"
#include "platform/render/quality.h"

namespace game {

namespace {
std::unique_ptr<Database> gInstance;

// How many elements of each list are read: the catalogue's size where there is one. A stored count beyond
// it (a damaged or edited save) cannot make a read huge; the elements past it are ignored.
size_t busBound() { return GameConfigs::Busses.size(); }
size_t levelBound() { return GameConfigs::Levels.size(); }
constexpr size_t kFreeMapBound = PreferenceArray::kMaxCount;

// False means either that the name is already listed or that the list is full; true means the
// longer list was handed to the store. With a bound of 10, a list of nine names takes one more and
// a list of ten takes none. The name itself is not checked against the catalogue.
bool append(const std::string& list, const std::string& name, size_t bound) {
    if (PreferenceArray::ContainsString(list, name, bound)) return false;
    auto v = PreferenceArray::GetString(list, bound);
    if (v.size() >= bound) {
        // Only a save edited by hand gets here; an element written past the bound would never be read.
        engine::log::error("Database: the list ", list, " already holds ", bound, " entries; ", name,
                           " is not added");
        return false;
    }
    v.push_back(name);
    PreferenceArray::SetString(list, v);
    return true;
}
}  // namespace

Database& Database::Instance() {
    // The constructor is private, so std::make_unique could not reach it. gInstance stays null
    // until the constructor returns, and code called from there must not call Instance(), or it
    // would start a second construction.
    if (!gInstance) gInstance.reset(new Database());
    return *gInstance;
}

bool Database::Exists() { return gInstance != nullptr; }
void Database::DestroyInstance() { gInstance.reset(); }

Database::Database() {
    if (Prefs().getInt("DatabaseCreated") == 0) {
        // One transaction: a first run cut short leaves no half-written defaults behind, and the defaults
        // cost one commit instead of forty.
        engine::PreferenceStore::Transaction firstRun(Prefs());
        // This ends up in LODMaterial::Check through QualityLevel(2). Exists() is still false at
        // that point, so those components put their check off instead of asking for the instance.
        Defaults();
        Prefs().setInt("DatabaseCreated", 1);
        firstRun.commit();
    } else {
        // A later launch draws at the level the player chose before, from the first frame on.
        engine::QualitySettings::setLevel(QualityLevel(), true);
    }
}

// The property name becomes the getter, the setter and, through #Name, the key: INT(Gold) gives
// Gold(), which reads "Gold", and Gold(500), which writes it. Renaming a property therefore also
// changes its key, and values saved under the old one are no longer found.
#define GAME_DB_DEFINE_INT(Name)                                 \
    int Database::Name() const { return Prefs().getInt(#Name); } \
    void Database::Name(int value) { Prefs().setInt(#Name, value); }
// Bools are stored as the integers 1 and 0; a stored value other than 0 reads as true.
#define GAME_DB_DEFINE_BOOL(Name)                                      \
    bool Database::Name() const { return Prefs().getInt(#Name) != 0; } \
    void Database::Name(bool value) { Prefs().setInt(#Name, value ? 1 : 0); }
GAME_DATABASE_PROPERTIES(GAME_DB_DEFINE_INT, GAME_DB_DEFINE_BOOL)
#undef GAME_DB_DEFINE_INT
#undef GAME_DB_DEFINE_BOOL

int Database::QualityLevel() const { return Prefs().getInt("QualityLevel"); }

void Database::QualityLevel(int value) {
    engine::Engine& e = engine::Engine::current();
    // Lens dirt is on at level 5 exactly. A scene without a "Camera" object, or a camera without
    // the component, skips this step and still gets the new level.
    if (engine::GameObject* cam = e.find("Camera"))
        if (auto* dirt = cam->getComponent<engine::LensDirt>()) dirt->setEnabled(value == 5);
    // Stored before the loop below, because LODMaterial::Check reads the level back from the
    // store; in the other order the materials would follow the previous level.
    Prefs().setInt("QualityLevel", value);
    engine::QualitySettings::setLevel(value, true);
    for (LODMaterial* lod : e.findObjectsOfType<LODMaterial>()) lod->Check();
}

std::vector<std::string> Database::Busses() const { return PreferenceArray::GetString("Busses", busBound()); }
void Database::Busses(const std::vector<std::string>& v) { PreferenceArray::SetString("Busses", v); }
std::vector<std::string> Database::Levels() const {
    return PreferenceArray::GetString("Levels", levelBound());
}
void Database::Levels(const std::vector<std::string>& v) { PreferenceArray::SetString("Levels", v); }
std::vector<std::string> Database::FreeMaps() const {
    return PreferenceArray::GetString("FreeMaps", kFreeMapBound);
}
void Database::FreeMaps(const std::vector<std::string>& v) { PreferenceArray::SetString("FreeMaps", v); }
std::string Database::Version() const { return Prefs().getString("Version"); }
void Database::Version(const std::string& v) { Prefs().setString("Version", v); }

int Database::Today() {
    return engine::dayNumber(engine::Engine::current().service<engine::LocalClock>().now());
}

// Also the body of Reset(): it overwrites the keys named here and clears no others.
void Database::Defaults() {
    Gold(2000);
    Pearl(10);
    GoldRate(1);
    PearlRate(1);
    LifeRate(1);
    CurrentBus(0);
    CurrentBusMaterialIsTexture(false);
    CurrentBusMaterialIndex(0);
    Busses({"golf", "subaru"});
    Levels({"FunMap1"});
    FreeMaps({});
    fg_facebook(false);
    fg_twitter(false);
    fg_youtube(false);
    fg_vote(false);
    fg_anotherGame(false);
    ADSEnabled(true);
    QualityLevel(2);
    Mute(true);
    Lang(0);
    ControllerType(2);
    Version(engine::Engine::current().service<engine::SystemInfoSource>().info().appVersion);
    Sensor(true);
    first(true);
    DailyRewardDay(Today());
    // Each bus in the catalogue starts with its non-texture material 0, the same choice that the
    // CurrentBusMaterial properties make above. Bus 3 gets the key "BusMaterial3-0-0".
    for (size_t i = 0; i < GameConfigs::Busses.size(); ++i) BuyBusMaterial(int(i), false, 0);
}

void Database::Save() { Prefs().save(); }

// The lists are read from the store at every test; the store keeps their parsed form until they change.
bool Database::CheckBus(const std::string& name) const {
    return PreferenceArray::ContainsString("Busses", name, busBound());
}
bool Database::addBus(const std::string& name) { return append("Busses", name, busBound()); }
bool Database::CheckLevel(const std::string& name) const {
    return PreferenceArray::ContainsString("Levels", name, levelBound());
}
bool Database::addLevel(const std::string& name) { return append("Levels", name, levelBound()); }
bool Database::CheckHadFreeMap(const std::string& name) const {
    return PreferenceArray::ContainsString("FreeMaps", name, kFreeMapBound);
}

// Tells whether the map is unlocked, which means that its opening level is in the player's level
// list; CheckHadFreeMap tells whether it is owned. An unknown name gives -1 and is refused before
// the ID is used as an index.
bool Database::CheckFreeMap(const std::string& name) const {
    int id = GameConfigs::GetFreeMapID(name);
    if (id < 0 || size_t(id) >= GameConfigs::FreeMapOpenLevel.size()) return false;
    return CheckLevel(GameConfigs::FreeMapOpenLevel[size_t(id)]);
}

bool Database::addFreeMap(const std::string& name) {
    if (!CheckFreeMap(name)) return false;
    // CheckFreeMap has passed, so the ID is not negative and the cast to size_t keeps its value.
    int id = GameConfigs::GetFreeMapID(name);
    if (size_t(id) >= GameConfigs::FreeMapPrices.size())
        return false;  // a map without a price is not for sale
    int price = GameConfigs::FreeMapPrices[size_t(id)];
    // Gold equal to the price is enough. The refusals all come before the transaction opens, so a
    // refused purchase writes nothing.
    if (Gold() < price) return false;
    engine::PreferenceStore::Transaction purchase(Prefs());
    // The payment and the new list share one transaction, so gold is not taken without the map
    // being recorded. With 2000 gold and a price of 1500, 500 is left.
    Gold(Gold() - price);
    PreferenceArray::SetString("FreeMaps", [&] {
        auto v = FreeMaps();
        v.push_back(name);
        return v;
    }());
    return purchase.commit();
}

// The dashes keep the numbers apart: without them bus 1, texture, index 12 and bus 11, texture,
// index 2 would both end in 1112. Saved purchases are found by this exact text, so a change of
// format loses them.
std::string Database::BusMaterialKey(int busID, bool texture, int index) {
    return "BusMaterial" + std::to_string(busID) + "-" + (texture ? "1" : "0") + "-" + std::to_string(index);
}

void Database::BuyBusMaterial(int busID, bool texture, int index) {
    Prefs().setInt(BusMaterialKey(busID, texture, index), 1);
}

bool Database::IsBusMaterialInInventory(int busID, bool texture, int index) const {
    return Prefs().getInt(BusMaterialKey(busID, texture, index)) != 0;
}

}  // namespace game
