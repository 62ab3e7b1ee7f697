#pragma once
// The player's state: every property is a typed view of one preference key, read and written on each
// access; nothing is cached here. The single instance writes the first-run defaults once per install.
#include <string>
#include <vector>

namespace game {

class Database {
public:
    // The single database; its creation runs the first-run rule.
    static Database& Instance();
    static bool Exists();
    // Forgets the instance (the store it stood on is going away: tests, shutdown).
    static void DestroyInstance();

// The int and bool properties: name (also the store key), and whether it is a bool.
#define GAME_DATABASE_PROPERTIES(INT, BOOL) \
    INT(DailyRewardDay)                     \
    INT(DailyRewardGiven)                   \
    INT(Gold)                               \
    INT(Pearl)                              \
    INT(GoldRate)                           \
    INT(PearlRate)                          \
    INT(LifeRate)                           \
    BOOL(ADSEnabled)                        \
    INT(CurrentBus)                         \
    BOOL(CurrentBusMaterialIsTexture)       \
    BOOL(fg_facebook)                       \
    BOOL(first)                             \
    BOOL(Sensor)                            \
    BOOL(fg_twitter)                        \
    BOOL(fg_youtube)                        \
    BOOL(fg_vote)                           \
    BOOL(fg_anotherGame)                    \
    INT(CurrentBusMaterialIndex)            \
    BOOL(Mute)                              \
    INT(Lang)                               \
    INT(ControllerType)

#define GAME_DB_DECLARE_INT(Name) \
    int Name() const;             \
    void Name(int value);
#define GAME_DB_DECLARE_BOOL(Name) \
    bool Name() const;             \
    void Name(bool value);
    GAME_DATABASE_PROPERTIES(GAME_DB_DECLARE_INT, GAME_DB_DECLARE_BOOL)
    GAME_DB_DECLARE_INT(
        QualityLevel)  // the setter also applies the level (lens dirt, renderer, LOD materials)
#undef GAME_DB_DECLARE_INT
#undef GAME_DB_DECLARE_BOOL

    std::vector<std::string> Busses() const;
    void Busses(const std::vector<std::string>& v);
    std::vector<std::string> Levels() const;
    void Levels(const std::vector<std::string>& v);
    std::vector<std::string> FreeMaps() const;
    void FreeMaps(const std::vector<std::string>& v);
    std::string Version() const;
    void Version(const std::string& v);

    void Defaults();
    void Reset() { Defaults(); }
    void Save();

    bool CheckBus(const std::string& name) const;
    bool addBus(const std::string& name);
    bool CheckLevel(const std::string& name) const;
    bool addLevel(const std::string& name);
    bool CheckHadFreeMap(const std::string& name) const;
    bool CheckFreeMap(const std::string& name) const;
    bool addFreeMap(const std::string& name);

    void BuyBusMaterial(int busID, bool texture, int index);
    bool IsBusMaterialInInventory(int busID, bool texture, int index) const;
    static std::string BusMaterialKey(int busID, bool texture, int index);

    // Whole days since 0001-01-01 by the local clock.
    static int Today();

private:
    Database();
};

}  // namespace game
