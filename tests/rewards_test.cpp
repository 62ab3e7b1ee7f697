// Rewards: the double reward of the win panel, the rewarded-advert handlers, the one-time gifts, the
// chance elements and the database buttons; balances that change together are saved together.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/ads/AdCalls.h"
#include "game/data/GameConfigs.h"
#include "game/menus/LevelSkipper.h"
#include "game/rewards/DBManager.h"
#include "game/rewards/RewardCallback.h"
#include "game/rewards/RewardedForRealParking.h"
#include "game/rewards/RewardedForSkipLevel.h"
#include "game/rewards/ShowChance.h"
#include "game/rewards/WarningGift.h"
#include "level_fixture.h"
#include "platform/core/random.h"
#include "store_faults.h"
#include "temp_path.h"

namespace {

using engine::GameObject;
using game::GameConfigs;
using level_support::Panels;

// Fixture for the tests below: level() builds the win panel with its callback and starts a
// controller, and the tests then drive that controller or the callback directly.
class RewardsTest : public level_support::LevelTest {
protected:
    // A running level of mission `level` whose win panel carries the double-reward callback and its
    // button.
    game::StartPointScript* level(const std::string& name) {
        // Into the store the engine has now (a test may have handed it one on disk).
        eng->service<engine::PreferenceStore>().setString("LoadingLevel", name);
        // Everything is wired before the controller is activated: the callback gets its label and
        // button, the listener counts events, and SpawnBus is cleared. The single frame at the end
        // lets the level start on that finished setup.
        panels = makePanels();
        callback = panels.win->addComponent<game::RewardCallback>();
        callback->Reward = panels.winGain;
        doubleButton = child(panels.win, "DoubleReward");
        callback->DoubleRewardButton = doubleButton;
        callback->OnCallback.addListener([this] { ++callbacks; });
        auto* sp = makeController(panels, {});
        sp->SpawnBus = false;
        activate(&sp->gameObject());
        frames(1);
        return sp;
    }
    // The id is used as an index without a check, so the name must be a level that GetLevelID
    // finds and LevelReward covers.
    int reward(const std::string& name) const {
        return GameConfigs::LevelReward[size_t(GameConfigs::GetLevelID(name))];
    }

    Panels panels;
    // Both pointers stay null until level() has run, so a test has to call it before touching
    // them. The counter is not reset by level().
    game::RewardCallback* callback = nullptr;
    GameObject* doubleButton = nullptr;
    int callbacks = 0;
};

TEST_F(RewardsTest, TwoTimesPaysTheLevelRewardOncePerWinHoweverOftenItIsAnnounced) {
    auto* sp = level("12");
    const int gold = db().Gold();
    sp->Win();
    // Win() itself pays the single reward. The three announcements that follow add one more
    // between them, which makes twice the reward and not four times.
    EXPECT_EQ(db().Gold(), gold + reward("12"));
    ASSERT_TRUE(callback->isActiveAndEnabled());
    EXPECT_TRUE(doubleButton->activeSelf());
    // A later advert announces the pending "2x" again: it pays nothing more.
    for (int i = 0; i < 3; ++i) callback->ApplyReward("2x");
    EXPECT_EQ(db().Gold(), gold + 2 * reward("12"));
    // The label shows the total for the win, the base reward plus the doubled part, not just the
    // amount added last.
    EXPECT_EQ(panels.winGain->text, std::to_string(2 * reward("12")));
    EXPECT_FALSE(doubleButton->activeSelf()) << "the paid button goes away";
    EXPECT_EQ(callbacks, 3) << "the scene event fires for every reward";
}

TEST_F(RewardsTest, TheCallbackHearsTheAdControllerOnlyWhileTheWinPanelIsUp) {
    auto* sp = level("4");
    const int gold = db().Gold();
    game::AdCalls::OnRewardCompleted.emit("2x");  // the win panel is hidden: nobody listens
    EXPECT_EQ(db().Gold(), gold);
    EXPECT_EQ(callbacks, 0);
    sp->Win();
    game::AdCalls::OnRewardCompleted.emit("2x");
    // One share comes from Win() and one from the announced "2x". The emit made before the win
    // left nothing behind that could pay now.
    EXPECT_EQ(db().Gold(), gold + 2 * reward("4"));
    EXPECT_EQ(callbacks, 1);
    // Hiding the panel ends the listening. The event fires for every kind of reward, so an
    // unchanged count proves that the callback did not hear this one.
    panels.win->setActive(false);
    game::AdCalls::OnRewardCompleted.emit("Gold");
    EXPECT_EQ(callbacks, 1);
}

// The ad controller's pending kind is announced again by later adverts: a running level is neither
// won nor refilled by it.
TEST_F(RewardsTest, AStaleSkipOrResumeRewardLeavesARunningLevelAlone) {
    auto* sp = level("14");
    // Life starts at its maximum of 3 and the collision takes it to 2, so a wrongly applied
    // "resumelevel" would show up as a refill to 3.
    sp->life = 3;
    sp->lifemax = 3;
    run(3);  // past the grace after the start
    sp->collide();
    ASSERT_EQ(sp->life, 2);
    for (const char* kind : {"skiplevel", "resumelevel"}) {
        GameObject* g = root(std::string("Ads") + kind);
        auto* ads = g->addComponent<game::AdCalls>();
        activate(g);
        // The pending kind is set by hand and announced through RewardUser(). The object is then
        // destroyed and a frame run, so the next kind starts with its own controller.
        ads->reward = kind;
        ads->RewardUser();
        eng->destroy(g);
        frames(1);
    }
    EXPECT_TRUE(sp->running());
    EXPECT_FALSE(panels.win->activeSelf());
    EXPECT_EQ(sp->life, 2);
    // Winning 14 would open 15, so a closed 15 shows that "skiplevel" did not count as a win.
    EXPECT_FALSE(db().CheckLevel("15"));
}

TEST_F(RewardsTest, OtherRewardKindsOnlyFireTheSceneEvent) {
    auto* sp = level("3");
    sp->Win();
    // Read after Win(), so the level's own reward is already in the balance and any difference
    // must come from the kinds below. "2X" is among them because the match is case-sensitive.
    const int gold = db().Gold();
    const std::string shown = panels.winGain->text;
    for (const char* kind : {"Gold", "100", "resumelevel", "skiplevel", "", "2X"})
        callback->ApplyReward(kind);
    EXPECT_EQ(db().Gold(), gold);
    EXPECT_EQ(panels.winGain->text, shown);
    // The double reward is still unclaimed, so its button has to stay.
    EXPECT_TRUE(doubleButton->activeSelf());
    EXPECT_EQ(callbacks, 6);
}

TEST_F(RewardsTest, AWinBySkipOffersAndPaysNoDoubleReward) {
    auto* sp = level("8");
    sp->collide();
    sp->Lose();
    // Taken before the skip, so the later comparison covers both steps: neither the skip nor the
    // "2x" after it may add gold.
    const int gold = db().Gold();
    sp->SkipLevel();
    EXPECT_TRUE(panels.win->activeSelf());
    EXPECT_FALSE(doubleButton->activeSelf());
    callback->ApplyReward("2x");
    EXPECT_EQ(db().Gold(), gold);
    // The label still names the single reward of the level, although the balance did not move.
    EXPECT_EQ(panels.winGain->text, std::to_string(reward("8")));
    EXPECT_EQ(callbacks, 1);
}

TEST_F(RewardsTest, AFreeMapHasNoRewardToDouble) {
    auto* sp = level("FunMap4");
    sp->Lose();
    sp->SkipLevel();
    const int gold = db().Gold();
    callback->ApplyReward("2x");
    EXPECT_EQ(db().Gold(), gold);
    EXPECT_EQ(panels.winGain->text, "0");
}

TEST_F(RewardsTest, RealParkingHandlerFivePaysGoldAndPearlsAtTheirRates) {
    GameObject* g = root("Rewarded");
    auto* r = g->addComponent<game::RewardedForRealParking>();
    r->reward = 150;
    r->rewardPearl = 4;
    activate(g);
    // The rates multiply the amounts set on the component: 150 gold at rate 2 gives 300, and 4
    // pearls at rate 3 give 12.
    db().GoldRate(2);
    db().PearlRate(3);
    const int gold = db().Gold(), pearls = db().Pearl();
    // The other six handlers run first and must leave both balances alone, so the later change can
    // be put down to e5() alone.
    r->e1();
    r->e2();
    r->e3();
    r->e4();
    r->e6();
    r->e7();
    EXPECT_EQ(db().Gold(), gold);
    EXPECT_EQ(db().Pearl(), pearls);
    r->e5();
    EXPECT_EQ(db().Gold(), gold + 300);
    EXPECT_EQ(db().Pearl(), pearls + 12);
}

TEST_F(RewardsTest, SkipLevelHandlerFiveResumesTheLostLevel) {
    GameObject* g = root("Rewarded");
    auto* r = g->addComponent<game::RewardedForSkipLevel>();
    activate(g);
    r->e5();  // no level yet: nothing happens
    auto* sp = level("30");
    sp->life = 2;
    sp->lifemax = 2;
    sp->Lose();
    ASSERT_TRUE(panels.lose->activeSelf());
    // Walks the remaining handlers through member pointers; none of them may close the lose panel.
    for (auto h :
         {&game::RewardedForSkipLevel::e1, &game::RewardedForSkipLevel::e2, &game::RewardedForSkipLevel::e3,
          &game::RewardedForSkipLevel::e4, &game::RewardedForSkipLevel::e6, &game::RewardedForSkipLevel::e7})
        (r->*h)();
    EXPECT_TRUE(panels.lose->activeSelf());
    // Emptied by hand so that the 2 expected below must come from e5() refilling life up to
    // lifemax.
    sp->life = 0;
    r->e5();
    EXPECT_FALSE(panels.lose->activeSelf());
    EXPECT_EQ(sp->life, 2);
    EXPECT_TRUE(sp->running());
}

TEST_F(RewardsTest, OneTimeGiftsPayOnceAndShareTheirFlagsWithTheMenuGifts) {
    GameObject* g = root("Gifts");
    auto* warning = g->addComponent<game::WarningGift>();
    warning->GiftPrice = 250;
    auto* m = g->addComponent<game::DBManager>();
    // On the component these fields hold the amount to pay, while the database members of the same
    // name are the flags that mark a gift as paid.
    m->fg_facebook = 100;
    m->fg_twitter = 200;
    m->fg_anotherGame = 300;
    activate(g);
    frames(1);
    EXPECT_EQ(game::DBManager::instance.get(), m);
    const int gold = db().Gold();
    for (int round = 0; round < 2; ++round) {
        warning->Gift();
        m->GiftFacebook();
        m->GiftTwitter();
        m->GiftAnotherGame();
    }
    // The first round pays 250 + 100 + 200 + 300 = 850. The second finds the flags set and adds
    // nothing.
    EXPECT_EQ(db().Gold(), gold + 850);
    EXPECT_TRUE(db().fg_vote());
    EXPECT_TRUE(db().fg_facebook());
    EXPECT_TRUE(db().fg_twitter());
    EXPECT_TRUE(db().fg_anotherGame());

    // A gift the menu paid already pays nothing here.
    freshRun();
    db().fg_vote(true);
    db().fg_facebook(true);
    GameObject* h = root("Gifts");
    auto* w2 = h->addComponent<game::WarningGift>();
    w2->GiftPrice = 250;
    auto* m2 = h->addComponent<game::DBManager>();
    m2->fg_facebook = 100;
    activate(h);
    w2->Gift();
    m2->GiftFacebook();
    // 2000 is the gold of a new save, so neither the 250 nor the 100 was paid.
    EXPECT_EQ(db().Gold(), 2000);
}

TEST_F(RewardsTest, DatabaseButtonsOpenGrantAndReset) {
    GameObject* g = root("DB");
    auto* m = g->addComponent<game::DBManager>();
    activate(g);
    m->AddLevel("33");
    EXPECT_TRUE(db().CheckLevel("33"));
    // A negative amount is taken off the balance: 2000 - 500 = 1500.
    m->GiveGold(-500);
    EXPECT_EQ(db().Gold(), 1500);
    m->OpenAllLevels();
    for (const auto& name : GameConfigs::Levels) EXPECT_TRUE(db().CheckLevel(name)) << name;
    // Level 33 was already added above, so equal sizes also show that opening all levels does not
    // enter it twice.
    EXPECT_EQ(db().Levels().size(), GameConfigs::Levels.size()) << "each level once";
    m->OpenAllCars();
    for (const auto& name : GameConfigs::Busses) EXPECT_TRUE(db().CheckBus(name)) << name;
    m->Reset();
    EXPECT_EQ(db().Gold(), 2000);
    EXPECT_FALSE(db().CheckLevel("33"));
}

TEST_F(RewardsTest, ShowChanceShowsTheChildrenWhenTheChanceBeatsTheRoll) {
    // The edges matter here: 0 never shows the children because even a roll of 0 does not lie
    // below it, 0.5 shows them on a roll of 0 alone, and 250 beats every roll.
    for (float chance : {0.0f, 0.5f, 37.0f, 50.0f, 99.5f, 100.0f, 250.0f}) {
        SCOPED_TRACE(chance);
        GameObject* g = root("Chance");
        auto* c = g->addComponent<game::ShowChance>();
        c->chancePercent = chance;
        GameObject* a = child(g, "A");
        GameObject* b = child(g, "B");
        GameObject* grandchild = child(a, "Deep");
        // Switched off so that a component which turned on the whole subtree would be caught.
        grandchild->setActive(false);
        for (int i = 0; i < 300; ++i) {
            // This is a copy of the generator, so drawing from it leaves the engine's own sequence
            // where it was. The prediction holds as long as the component's draw is the first one
            // made during activation.
            engine::Random expected = eng->random();  // the roll the component is about to draw
            int roll = expected.range(0, 100);
            activate(g);
            // The comparison is strict: with a chance of 37, a roll of 36 shows the children and a
            // roll of 37 hides them.
            bool shown = chance > float(roll);
            ASSERT_EQ(a->activeSelf(), shown) << "roll " << roll;
            ASSERT_EQ(b->activeSelf(), shown) << "roll " << roll;
            ASSERT_FALSE(grandchild->activeSelf()) << "only direct children";
            // Switching the object off lets the next activate() enable it again and cause a new
            // roll.
            g->setActive(false);
        }
        eng->destroy(g);
        frames(1);
    }
}

// A skip paid with pearls whose unlock cannot be saved keeps the pearls: the price and what it
// bought are one change of the save.
TEST_F(RewardsTest, APearlSkipThatCannotBeSavedKeepsThePearls) {
    const std::string path = testing_support::uniqueTempPath("stopline-skip", ".db");
    // Puts the file's store into the engine and drops the database instance, so that the next db()
    // works on that store. The caller must hold the returned handle until another store has been
    // provided.
    auto open = [&] {
        auto disk = engine::PreferenceStore::open(path).store;
        if (disk) {
            eng->provideExternal<engine::PreferenceStore>(*disk);
            game::Database::DestroyInstance();
        }
        return disk;
    };
    {
        auto disk = open();
        ASSERT_TRUE(disk);
        // Creates the save in the file while writes still work; the refusal is set up after this
        // block has closed the store.
        db();
    }
    // The refused key belongs to the level list, not to the pearls. A price saved separately from
    // the unlock would therefore go through and be lost.
    ASSERT_TRUE(testing_support::refuseWritesOf(path, "Levels_1"));
    {
        auto disk = open();
        ASSERT_TRUE(disk);
        auto* sp = level("5");
        sp->Lose();
        GameObject* b = root("SkipPearl");
        auto* skip = b->addComponent<game::LevelSkipper>();
        activate(b);
        skip->Click();
        // The win panel still opens; what fails is the payment together with the unlock of level
        // 6.
        EXPECT_TRUE(panels.win->activeSelf());
        EXPECT_EQ(db().Pearl(), 10);
        EXPECT_FALSE(db().CheckLevel("6"));
        // The order matters: the level objects go first, then the fixture's store returns to the
        // engine and the database is dropped, all before the disk store ends with this block.
        world.reset();
        eng->provideExternal<engine::PreferenceStore>(*store);
        game::Database::DestroyInstance();
    }
    {
        auto disk = open();
        ASSERT_TRUE(disk);
        // Read from the reopened file, which shows that the pearls were kept on disk and not just
        // in memory.
        EXPECT_EQ(disk->getInt("Pearl"), 10);
        eng->provideExternal<engine::PreferenceStore>(*store);
        game::Database::DestroyInstance();
    }
    // The store may leave SQLite's side files next to the database; remove() simply returns false
    // for one that does not exist.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

TEST_F(RewardsTest, AGiftWhoseGoldCannotBeSavedStaysUnpaid) {
    const std::string path = testing_support::uniqueTempPath("stopline-gift", ".db");
    {
        auto disk = engine::PreferenceStore::open(path).store;
        ASSERT_TRUE(disk);
        eng->provideExternal<engine::PreferenceStore>(*disk);
        game::Database::DestroyInstance();
        db();
        eng->provideExternal<engine::PreferenceStore>(*store);
        game::Database::DestroyInstance();
    }
    // Here the gold itself cannot be written, while the flags could be. A flag saved apart from
    // its gold would use up the gift without paying it.
    ASSERT_TRUE(testing_support::refuseWritesOf(path, "Gold"));
    {
        auto disk = engine::PreferenceStore::open(path).store;
        ASSERT_TRUE(disk);
        eng->provideExternal<engine::PreferenceStore>(*disk);
        game::Database::DestroyInstance();
        GameObject* g = root("Gifts");
        auto* warning = g->addComponent<game::WarningGift>();
        warning->GiftPrice = 250;
        auto* m = g->addComponent<game::DBManager>();
        m->fg_twitter = 100;
        activate(g);
        warning->Gift();
        m->GiftTwitter();
        // Not marked as paid: the player can still have the gift once the save works again.
        EXPECT_FALSE(db().fg_vote());
        EXPECT_FALSE(db().fg_twitter());
        // The balance in memory must not run ahead of the save either: it stays at 2000 instead of
        // rising by 250 or 100.
        EXPECT_EQ(db().Gold(), 2000);
        // The fixture's store goes back before the disk store is released at the end of the block,
        // so the engine is not left with a dead one.
        eng->provideExternal<engine::PreferenceStore>(*store);
        game::Database::DestroyInstance();
    }
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

}  // namespace
