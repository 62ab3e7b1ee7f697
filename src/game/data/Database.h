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

#define GAME_DB_INT(Name) \
    int Name() const;     \
    void Name(int value);
#define GAME_DB_BOOL(Name) \
    bool Name() const;     \
    void Name(bool value);

    GAME_DB_INT(DailyRewardDay)
    GAME_DB_INT(DailyRewardGiven)
    GAME_DB_INT(Gold)
    GAME_DB_INT(Pearl)
    GAME_DB_INT(GoldRate)
    GAME_DB_INT(PearlRate)
    GAME_DB_INT(LifeRate)
    GAME_DB_BOOL(ADSEnabled)
    GAME_DB_INT(CurrentBus)
    GAME_DB_BOOL(CurrentBusMaterialIsTexture)
    GAME_DB_BOOL(fg_facebook)
    GAME_DB_BOOL(first)
    GAME_DB_BOOL(Sensor)
    GAME_DB_BOOL(fg_twitter)
    GAME_DB_BOOL(fg_youtube)
    GAME_DB_BOOL(fg_vote)
    GAME_DB_BOOL(fg_anotherGame)
    GAME_DB_INT(CurrentBusMaterialIndex)
    GAME_DB_INT(QualityLevel)  // the setter also applies the level (lens dirt, renderer, LOD materials)
    GAME_DB_BOOL(Mute)
    GAME_DB_INT(Lang)
    GAME_DB_INT(ControllerType)
#undef GAME_DB_INT
#undef GAME_DB_BOOL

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
