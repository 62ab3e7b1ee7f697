// The garage on the shipped menu scene, in one process: buying and selecting buses, colours and
// liveries, refusals for too little money, the paint controls of a bus not owned, paging, the upgrade
// on a new version, purchases cut short by a failing save, and the stat bars against the bus as it
// drives.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/ads/AdCalls.h"
#include "game/data/Database.h"
#include "game/data/GameConfigs.h"
#include "game/data/NumberFormat.h"
#include "game/data/PreferenceArray.h"
#include "game/garage/Marketing.h"
#include "game/menus/MenuController.h"
#include "game_fixture.h"
#include "platform/ads/stand_in_display_ads.h"
#include "platform/analytics/analytics.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/vehicle_controller.h"
#include "store_faults.h"
#include "temp_path.h"

namespace {

using game::Database;
using game::GameConfigs;
using game::Marketing;

class GarageTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        std::string tests = testing_support::testDataDir();
        start(tests.substr(0, tests.rfind("/tests/")) + "/assets");
        returningPlayer();
        physics = std::make_unique<engine::PhysicsWorld>(*eng);
        ui = std::make_unique<engine::UiSystem>(*eng, engine::Vec2{1280, 720});
        eng->addSystem(ui.get());
    }
    void TearDown() override {
        GameConfigs::SetMode = 0;
        ui.reset();
        physics.reset();
        eng->provideExternal<engine::PreferenceStore>(*store);
        stop();
        disk.reset();
    }
    // The consent given, the first-run screen seen and today's reward taken: the menu opens plainly.
    void returningPlayer() {
        Database& db = Database::Instance();
        prefs().setInt("PolicyAgreed", 1);
        db.first(false);
        db.DailyRewardGiven(Database::Today());
    }
    engine::PreferenceStore& prefs() { return eng->service<engine::PreferenceStore>(); }
    // By name, or by a path below the garage panel.
    engine::GameObject* obj(const std::string& name) {
        if (name.find('/') == std::string::npos) return eng->find(name);
        return eng->find("GarajMenu")->findPath(name);
    }
    bool shown(const std::string& name) {
        auto* o = obj(name);
        return o && o->activeInHierarchy();
    }
    // The menu scene with the garage open; the showroom has started.
    Marketing& openGarage() {
        eng->loadScene("0-MENU");
        eng->frame(0);
        frames(5);
        auto* menu = obj("Menu")->getComponent<game::MenuController>();
        menu->OpenGarajMenu();
        frames(int(menu->garajOpenTime * 60) + 3);
        EXPECT_TRUE(shown("GarajMenu"));
        marketing = obj("GarajMenu")->getComponent<Marketing>();
        return *marketing;
    }
    void showBus(int id) {
        while (marketing->selectedBusIndex < id) marketing->NextBus();
        while (marketing->selectedBusIndex > id) marketing->BackBus();
        frames(1);
    }
    std::string priceText() { return obj("PriceText")->getComponent<engine::Text>()->text; }
    std::vector<engine::PreferenceStore::Entry> entries() { return prefs().entries(); }
    static bool same(const std::vector<engine::PreferenceStore::Entry>& a,
                     const std::vector<engine::PreferenceStore::Entry>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].key != b[i].key || a[i].type != b[i].type || a[i].i != b[i].i || a[i].s != b[i].s)
                return false;
        return true;
    }

    std::unique_ptr<engine::PhysicsWorld> physics;
    std::unique_ptr<engine::UiSystem> ui;
    std::unique_ptr<engine::PreferenceStore> disk;
    Marketing* marketing = nullptr;
};

TEST(NumberFormat, GroupsThousandsAndShowsAtLeastTwoDigits) {
    const struct {
        double v;
        const char* text;
    } cases[] = {{0, "00"},
                 {7, "07"},
                 {42, "42"},
                 {999, "999"},
                 {1000, "1,000"},
                 {25000, "25,000"},
                 {1234567, "1,234,567"},
                 {-5, "-05"},
                 {-25000, "-25,000"},
                 {1249.5, "1,250"},
                 {1450.00002, "1,450"}};
    for (const auto& c : cases) EXPECT_EQ(game::FormatGrouped(c.v), c.text) << c.v;
}

// Gold and pearls: each bus is paid in its own currency, becomes owned and current with colour 0 at
// once, and an exact balance is enough.
TEST_F(GarageTest, BuyingABusPaysItsPriceInItsCurrencyOwnsItAndSelectsIt) {
    const struct {
        int bus, gold, pearl, goldAfter, pearlAfter;
        const char* price;
        bool pearlIcon;
    } cases[] = {
        {2, 100000, 10, 75000, 10, "25,000", false},  // audi sedan, gold
        {2, 25000, 10, 0, 10, "25,000", false},       // the exact balance
        {3, 100000, 30, 100000, 0, "30", true},       // bmw: sold for 30 pearls although it has a gold price
        {5, 1000, 400, 1000, 150, "250", true},       // camaro: 250 pearls
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(GameConfigs::Busses[size_t(c.bus)]);
        Database& db = Database::Instance();
        db.Reset();
        db.Gold(c.gold);
        db.Pearl(c.pearl);
        db.CurrentBusMaterialIndex(3);
        Marketing& m = openGarage();
        showBus(c.bus);
        EXPECT_EQ(priceText(), c.price);
        EXPECT_EQ(shown("PearlIcon"), c.pearlIcon);
        EXPECT_EQ(shown("GoldIcon"), !c.pearlIcon);
        EXPECT_TRUE(shown("Buy"));
        EXPECT_FALSE(shown("Select"));
        m.Buy();
        frames(1);
        EXPECT_EQ(db.Gold(), c.goldAfter);
        EXPECT_EQ(db.Pearl(), c.pearlAfter);
        EXPECT_TRUE(db.CheckBus(GameConfigs::Busses[size_t(c.bus)]));
        EXPECT_EQ(db.CurrentBus(), c.bus);
        EXPECT_EQ(db.CurrentBusMaterialIndex(), 0);
        EXPECT_FALSE(db.CurrentBusMaterialIsTexture());
        EXPECT_FALSE(shown("NoMoney"));
        EXPECT_FALSE(shown("Buy"));
        EXPECT_TRUE(shown("Select"));
        EXPECT_FALSE(shown("PriceFrame"));
        EXPECT_EQ(m.GoldText.get()->text, game::FormatGrouped(c.goldAfter));
    }
}

// One gold or pearl short: the popup shows and not a single key of the save changes.
TEST_F(GarageTest, TooLittleMoneyShowsThePopupAndChangesNothing) {
    const struct {
        const char* what;
        int bus, gold, pearl;
        int colour;  // -1: buy the bus itself
    } cases[] = {
        {"a gold bus", 2, 24999, 10, -1},
        {"a pearl bus", 3, 100000, 29, -1},
        {"a colour", 0, 999, 10, 1},                    // colour of a 20,000-gold bus: 1,000
        {"a colour of a pearl bus", 3, 1449, 1000, 1},  // paint is paid in gold: 1,450
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Database& db = Database::Instance();
        db.Reset();
        db.Gold(c.gold);
        db.Pearl(c.pearl);
        if (c.colour >= 0) db.addBus(GameConfigs::Busses[size_t(c.bus)]);
        Marketing& m = openGarage();
        showBus(c.bus);
        if (c.colour >= 0) {
            m.ShowColors();
            m.SelectColor(c.colour);
        }
        auto before = entries();
        EXPECT_FALSE(shown("NoMoney"));
        m.Buy();
        frames(1);
        EXPECT_TRUE(shown("NoMoney"));
        EXPECT_TRUE(same(entries(), before));
    }
}

// A bus not owned shows no paint controls, even coming from an owned bus that showed them; and a
// paint preview on it (through the handlers, as an old button binding could) does not change what it
// costs: the bus is sold at its own price, never at a colour's.
TEST_F(GarageTest, ABusNotOwnedShowsNoPaintControlsAndAlwaysCostsItsOwnPrice) {
    Database& db = Database::Instance();
    db.Gold(100000);
    Marketing& m = openGarage();
    EXPECT_TRUE(shown("ChangeColor"));  // golf, owned from the start
    EXPECT_TRUE(shown("ChangeTexture"));
    m.NextBus();  // subaru, owned
    EXPECT_TRUE(shown("ChangeColor"));
    m.NextBus();  // audi sedan, 25,000 gold
    EXPECT_FALSE(shown("ChangeColor"));
    EXPECT_FALSE(shown("ChangeTexture"));

    m.SelectColor(1);
    EXPECT_EQ(priceText(), "25,000");
    EXPECT_FALSE(shown("ChangeColor"));
    m.Buy();
    EXPECT_EQ(db.Gold(), 75000);
    EXPECT_TRUE(db.CheckBus("audi sedan"));
    EXPECT_FALSE(db.IsBusMaterialInInventory(2, false, 1));
    EXPECT_EQ(db.CurrentBusMaterialIndex(), 0);
    EXPECT_TRUE(shown("ChangeColor"));  // now it is the player's
    EXPECT_TRUE(shown("ChangeTexture"));

    // With only a colour's worth of gold the bus is not sold at all.
    m.NextBus();  // bmw, 30 pearls
    m.NextBus();  // bmw_2, 34,000 gold
    db.Gold(1700);
    m.SelectTexture(0);
    m.Buy();
    EXPECT_TRUE(shown("NoMoney"));
    EXPECT_EQ(db.Gold(), 1700);
    EXPECT_FALSE(db.CheckBus("bmw_2"));
}

// Every colour costs 0.05 and every livery 0.1 of the bus's gold price, a whole number for each bus,
// paid in gold also on a pearl bus; a bought colour becomes the bus's current material at once.
TEST_F(GarageTest, PaintIsPricedFromTheBusPriceAndBoughtWithGold) {
    Database& db = Database::Instance();
    for (const std::string& b : GameConfigs::Busses) db.addBus(b);
    db.Gold(1000000);
    db.Pearl(5);
    Marketing& m = openGarage();
    for (int id = 0; id < int(GameConfigs::Busses.size()); ++id) {
        SCOPED_TRACE(GameConfigs::Busses[size_t(id)]);
        showBus(id);
        const int busGold = GameConfigs::BusPrices[size_t(id)];
        m.ShowColors();
        EXPECT_TRUE(shown("MaterialPanel"));
        EXPECT_FALSE(shown("SpeedBars"));
        m.SelectColor(0);  // owned from the start
        EXPECT_TRUE(shown("Select"));
        EXPECT_FALSE(shown("PriceFrame"));
        m.SelectColor(2);
        EXPECT_EQ(m.shownPrice(), std::floor(m.shownPrice()));
        EXPECT_EQ(priceText(), game::FormatGrouped(busGold / 20) + "$");
        m.SelectTexture(1);
        EXPECT_EQ(m.shownPrice(), std::floor(m.shownPrice()));
        EXPECT_EQ(priceText(), game::FormatGrouped(busGold / 10) + "$");
        EXPECT_TRUE(shown("GoldIcon"));
        EXPECT_FALSE(shown("PearlIcon"));
    }
    showBus(3);  // bmw, a pearl bus of 29,000 gold
    m.ShowColors();
    m.SelectColor(1);
    EXPECT_EQ(priceText(), "1,450$");
    m.Buy();
    EXPECT_EQ(db.Gold(), 1000000 - 1450);
    EXPECT_EQ(db.Pearl(), 5);
    EXPECT_TRUE(db.IsBusMaterialInInventory(3, false, 1));
    EXPECT_FALSE(db.IsBusMaterialInInventory(4, false, 1)) << "the flag is per bus";
    EXPECT_EQ(db.CurrentBus(), 3);
    EXPECT_EQ(db.CurrentBusMaterialIndex(), 1);
    EXPECT_FALSE(db.CurrentBusMaterialIsTexture());
    EXPECT_FALSE(shown("MaterialPanel"));
    EXPECT_TRUE(shown("SpeedBars"));

    // An owned livery is selected without payment; the model on the platform wears it.
    m.ShowTextures();
    m.SelectTexture(2);
    m.Buy();
    EXPECT_EQ(db.Gold(), 1000000 - 1450 - 2900);
    m.ShowTextures();
    m.SelectColor(1);
    m.SelectTexture(2);
    EXPECT_TRUE(shown("Select"));
    m.Select();
    EXPECT_EQ(db.Gold(), 1000000 - 1450 - 2900);
    EXPECT_TRUE(db.CurrentBusMaterialIsTexture());
    EXPECT_EQ(db.CurrentBusMaterialIndex(), 2);
    frames(1);
    auto* body = m.shownBus()->findChild("Body")->getComponent<engine::MeshRenderer>();
    EXPECT_EQ(body->material().name, "bmw_livery_waves");
}

// Opening the colours and then the liveries leaves only the liveries of the shown bus visible.
TEST_F(GarageTest, TheMaterialPanelShowsOneListOfTheShownBus) {
    Marketing& m = openGarage();
    m.NextBus();  // subaru
    m.ShowColors();
    m.ShowTextures();
    EXPECT_TRUE(shown("MaterialPanel"));
    EXPECT_FALSE(obj("MaterialPanel")->findChild("golf")->activeSelf());
    auto* subaru = obj("MaterialPanel")->findChild("subaru");
    EXPECT_TRUE(subaru->activeInHierarchy());
    EXPECT_FALSE(subaru->findChild("colors")->activeSelf());
    EXPECT_TRUE(subaru->findChild("textures")->activeSelf());
    m.Back();
    EXPECT_FALSE(shown("MaterialPanel"));
    EXPECT_EQ(m.selectedBusIndex, 0) << "Back shows the stored bus again";
}

TEST_F(GarageTest, PagingStopsAtBothEndsAndTheNameFollowsTheBus) {
    Marketing& m = openGarage();
    EXPECT_FALSE(shown("PreviousBus"));
    EXPECT_TRUE(shown("NextBus"));
    EXPECT_TRUE(shown("Info/Name_golf/Name"));
    m.BackBus();
    EXPECT_EQ(m.selectedBusIndex, 0);
    EXPECT_FALSE(shown("PreviousBus"));
    const int last = int(GameConfigs::Busses.size()) - 1;
    for (int i = 0; i < last; ++i) m.NextBus();
    EXPECT_FALSE(shown("NextBus"));
    EXPECT_TRUE(shown("PreviousBus"));
    m.NextBus();
    EXPECT_EQ(m.selectedBusIndex, last);
    frames(1);
    EXPECT_TRUE(shown("Info/Name_mustang/Name"));
    EXPECT_FALSE(shown("Info/Name_golf/Name"));
    frames(1);
    // One model on the platform, the shown one, after all those replacements.
    int models = 0;
    for (auto* vc : eng->findObjectsOfType<engine::VehicleController>(true))
        if (vc->gameObject().name != "PlayerBus") ++models;
    EXPECT_EQ(models, 1);
    EXPECT_EQ(m.shownBus()->name, "mustang");
    m.BackBus();
    EXPECT_TRUE(shown("NextBus"));
}

// The garage's advert button asks the ad controller for an interstitial.
TEST_F(GarageTest, ShowAdRequestsAnInterstitial) {
    eng->provide<engine::Analytics>(std::make_unique<engine::RecordingAnalytics>());
    Marketing& m = openGarage();
    m.ShowAd();  // no ad controller yet: nothing happens
    auto* ads = eng->createObject("AdCalls")->addComponent<game::AdCalls>();
    ads->Display_Interstitial_Android = "inter";
    // Loaded, and past anything the controller shows by itself at its start.
    eng->runFor(2.0f + eng->service<engine::AdStandInState>().interstitialCountdown, 1.0f / 60.0f);
    auto& display = eng->service<engine::StandInDisplayAds>();
    const int before = display.shows();
    m.ShowAd();
    frames(1);
    EXPECT_EQ(display.shows(), before + 1);
}

// A new application version rebuilds the state from the defaults and carries over what was earned.
TEST_F(GarageTest, ANewVersionKeepsBalancesBusesLevelsAndPaintAndResetsTheRest) {
    Database& db = Database::Instance();
    db.Version("0.0.1");
    db.Gold(5000);
    db.Pearl(7);
    db.Busses({"golf", "subaru", "mustang"});
    db.Levels({"FunMap1", "1", "2", "3"});
    db.FreeMaps({"FunMap3"});
    db.CurrentBus(9);
    db.CurrentBusMaterialIndex(2);
    db.BuyBusMaterial(9, true, 2);
    openGarage();
    EXPECT_EQ(db.Version(), "9.8.7");
    EXPECT_EQ(db.Gold(), 7000);
    EXPECT_EQ(db.Pearl(), 17);
    EXPECT_EQ(db.Busses(), (std::vector<std::string>{"golf", "subaru", "mustang"}));
    EXPECT_EQ(db.Levels(), (std::vector<std::string>{"FunMap1", "1", "2", "3"}));
    EXPECT_TRUE(db.FreeMaps().empty());
    EXPECT_EQ(db.CurrentBus(), 0);
    EXPECT_EQ(db.CurrentBusMaterialIndex(), 0);
    EXPECT_TRUE(db.IsBusMaterialInInventory(9, true, 2));

    // The same version next time: nothing is rebuilt.
    db.CurrentBus(9);
    openGarage();
    EXPECT_EQ(db.Gold(), 7000);
    EXPECT_EQ(db.CurrentBus(), 9);
}

// A save that refuses the second write of a purchase: the money and the item stay as they were, in
// the running game and in the file.
TEST_F(GarageTest, APurchaseCutShortBySaveFailureTakesNoMoneyAndGivesNothing) {
    const struct {
        const char* what;
        const char* refused;
        bool ownBus;
    } cases[] = {
        {"the bus", "Busses_count", false},
        {"its colour", "BusMaterial2-0-1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = testing_support::uniqueTempPath("garage-fault", ".db");
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
        auto useDisk = [&] {
            disk = engine::PreferenceStore::open(path).store;
            ASSERT_TRUE(disk);
            eng->provideExternal<engine::PreferenceStore>(*disk);
            Database::DestroyInstance();
            Database::Instance();
        };
        useDisk();
        returningPlayer();
        Database::Instance().Gold(100000);
        if (c.ownBus) Database::Instance().addBus("audi sedan");
        eng->provideExternal<engine::PreferenceStore>(*store);
        disk.reset();
        ASSERT_TRUE(testing_support::refuseWritesOf(path, c.refused));
        useDisk();
        Database& db = Database::Instance();

        Marketing& m = openGarage();
        showBus(2);
        if (c.ownBus) m.SelectColor(1);
        m.Buy();
        EXPECT_EQ(db.Gold(), 100000);
        EXPECT_EQ(db.CheckBus("audi sedan"), c.ownBus);
        EXPECT_FALSE(db.IsBusMaterialInInventory(2, false, 1));
        EXPECT_EQ(db.CurrentBus(), 0) << "nothing bought, nothing selected";

        eng->provideExternal<engine::PreferenceStore>(*store);
        disk.reset();
        engine::PreferenceStore::Snapshot file = engine::PreferenceStore::snapshot(path);
        ASSERT_TRUE(file.error.empty()) << file.error;
        for (const auto& e : file.entries) {
            if (e.key == "Gold") {
                EXPECT_EQ(e.i, 100000);
            }
            if (e.key == "Busses_count") {
                EXPECT_EQ(e.i, c.ownBus ? 3 : 2);
            }
            EXPECT_NE(e.key, "BusMaterial2-0-1");
        }
        Database::DestroyInstance();
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    }
}

// The bars are the vehicle controller's own figures: driven flat out on open ground, a bus with a
// longer top-speed bar reaches a higher speed, and one with a longer acceleration bar gets to 80 % of
// its top speed at a higher mean acceleration.
TEST_F(GarageTest, TheStatBarsRankTheBusesAsTheyDrive) {
    Database& db = Database::Instance();
    for (const std::string& b : GameConfigs::Busses) db.addBus(b);
    openGarage();
    const size_t n = GameConfigs::Busses.size();
    std::vector<float> speedBar(n), accBar(n), topKmh(n), meanAcc(n);
    auto fillOf = [&](const char* bars, const std::string& bus) {
        auto* row = obj(bars)->findChild(bus);
        EXPECT_TRUE(row->activeInHierarchy()) << bars << " " << bus;
        return row->findPath("Track/Fill")->getComponent<engine::Image>()->fillAmount();
    };
    for (size_t id = 0; id < n; ++id) {
        showBus(int(id));
        speedBar[id] = fillOf("SpeedBars", GameConfigs::Busses[id]);
        accBar[id] = fillOf("AccBars", GameConfigs::Busses[id]);
        EXPECT_GT(fillOf("ControlBars", GameConfigs::Busses[id]), 0.0f);
    }

    engine::Input::of(*eng).setAxis("Vertical", 1);
    for (size_t id = 0; id < n; ++id) {
        SCOPED_TRACE(GameConfigs::Busses[id]);
        engine::GameObject* bus = eng->instantiate(GameConfigs::Busses[id]);
        ASSERT_NE(bus, nullptr);
        bus->transform().setPosition({600.0f + 100.0f * float(id), 0.0f, 600.0f});
        auto* vc = bus->getComponent<engine::VehicleController>();
        vc->setSemiAutomaticGearbox(true);
        vc->StartEngine();
        float reached = -1, top = 0;
        const float step = 1.0f / 50.0f;
        for (int i = 1; i <= 50 * 90; ++i) {
            eng->frame(step);
            top = std::max(top, vc->speedKmh());
            if (reached < 0 && vc->speedKmh() >= 0.8f * vc->maxSpeed) reached = float(i) * step;
        }
        ASSERT_GT(reached, 0) << "never reached 80 % of its top speed";
        topKmh[id] = top;
        meanAcc[id] = 0.8f * vc->maxSpeed / 3.6f / reached;
        eng->destroy(bus);
        frames(1);
    }
    auto sign = [](float d) { return d > 1e-4f ? 1 : (d < -1e-4f ? -1 : 0); };
    for (size_t a = 0; a < n; ++a)
        for (size_t b = a + 1; b < n; ++b) {
            SCOPED_TRACE(GameConfigs::Busses[a] + " / " + GameConfigs::Busses[b]);
            EXPECT_EQ(sign(speedBar[a] - speedBar[b]), sign(topKmh[a] - topKmh[b]));
            EXPECT_EQ(sign(accBar[a] - accBar[b]), sign(meanAcc[a] - meanAcc[b]));
        }
    // And they differ: no two buses share a bar length.
    for (size_t a = 0; a + 1 < n; ++a) {
        EXPECT_NE(speedBar[a], speedBar[a + 1]);
        EXPECT_NE(accBar[a], accBar[a + 1]);
    }
}

}  // namespace
