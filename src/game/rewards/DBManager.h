#pragma once
// A scene component over the player database: one-time social gifts, level unlocking, gold grants
// and a reset, for buttons.
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace game {

class Database;

class DBManager : public engine::Behaviour {
    ENGINE_COMPONENT(DBManager)
public:
    // The most recently started one.
    static engine::Ref<DBManager> instance;

    Database* db = nullptr;
    int fg_facebook = 0;  // gold, paid once with the flag of the same name
    int fg_twitter = 0;
    int fg_anotherGame = 0;
    bool nextcall = false;  // cleared by the level menu's mode check

    void onStart() override;

    void AddLevel(const std::string& name);
    void GiftFacebook();
    void GiftTwitter();
    void GiftAnotherGame();
    void GiveGold(int amount);
    void Reset();
    void OpenAllLevels();
    void OpenAllCars();

private:
    Database& database();
    void gift(bool (Database::*paid)() const, void (Database::*setPaid)(bool), int amount, const char* what);
};

}  // namespace game
