/*
 * Runs the showroom: puts a bus model on the platform, shows its stats and price, sells buses and
 * paints, and saves the player's choice. The arrows go through ShowBus, paint previews through
 * ShowMaterial, and the saved or newly selected bus through ShowMaterial2; these three use LoadBus
 * to replace the model. They leave the selection, price, currency and ownership flags that Buy and
 * Select act on afterwards, so those flags must match what is on display. Purchases and selections
 * are written to the preferences in transactions.
 */
#include "game/garage/Marketing.h"

#include <cmath>
#include <string>
#include <vector>

#include "game/ads/AdCalls.h"
#include "game/data/Database.h"
#include "game/data/GameConfigs.h"
#include "game/data/NumberFormat.h"
#include "game/data/PreferenceArray.h"
#include "game/garage/CarIsSpecial.h"
#include "game/garage/MaterialLoader.h"
#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/os/os.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/vehicle/vehicle_controller.h"

namespace game {

ENGINE_REGISTER(Marketing, "Marketing", "") {
    t.field("selectedBusIndex", &Marketing::selectedBusIndex);
    t.field("previous", &Marketing::previous);
    t.field("next", &Marketing::next);
    t.field("selectedMaterialIndex", &Marketing::selectedMaterialIndex);
    t.field("selectedIsTexture", &Marketing::selectedIsTexture);
    t.field("Platform", &Marketing::Platform);
    t.field("SelectButton", &Marketing::SelectButton);
    t.field("BuyButton", &Marketing::BuyButton);
    t.field("SpecialCarText", &Marketing::SpecialCarText);
    t.field("ChangeColor", &Marketing::ChangeColor);
    t.field("ChangeTexture", &Marketing::ChangeTexture);
    t.field("GoldIcon", &Marketing::GoldIcon);
    t.field("PearlIcon", &Marketing::PearlIcon);
    t.field("nomoney", &Marketing::nomoney);
    t.field("speedBars", &Marketing::speedBars);
    t.field("accBars", &Marketing::accBars);
    t.field("controlBars", &Marketing::controlBars);
    t.field("GoldText", &Marketing::GoldText);
    t.field("PriceText", &Marketing::PriceText);
    t.field("MaterialPanel", &Marketing::MaterialPanel);
    t.field("resetDB", &Marketing::resetDB);
    t.field("offset", &Marketing::offset);
    t.field("PearlText", &Marketing::PearlText);
    t.field("speedBarKmh", &Marketing::speedBarKmh);
    t.method("NextBus", &Marketing::NextBus);
    t.method("BackBus", &Marketing::BackBus);
    t.method("Buy", &Marketing::Buy);
    t.method("Select", &Marketing::Select);
    t.method("Back", &Marketing::Back);
    t.method("ShowAd", &Marketing::ShowAd);
    t.method("SetMode", &Marketing::SetMode);
    t.method("ShowColors", &Marketing::ShowColors);
    t.method("ShowTextures", &Marketing::ShowTextures);
    t.method("SelectColor", &Marketing::SelectColor);
    t.method("SelectTexture", &Marketing::SelectTexture);
    t.method("UpdateGoldText", &Marketing::UpdateGoldText);
    t.method("LoadCurrentBus", &Marketing::LoadCurrentBus);
    t.method("ShowMaterialPanel", &Marketing::ShowMaterialPanel);
    t.method("UpdateUI", &Marketing::UpdateUI);
    t.method("HideMaterialPanel", &Marketing::HideMaterialPanel);
}

namespace {

// The scene references may be unset; this helper and setText skip a missing object, so callers
// need no checks of their own.
void setActive(const engine::Ref<engine::GameObject>& obj, bool on) {
    if (auto* o = obj.get()) o->setActive(on);
}

void setText(const engine::Ref<engine::Text>& t, const std::string& s) {
    if (auto* text = t.get()) text->setText(s);
}

bool knownBus(int index) { return index >= 0 && size_t(index) < GameConfigs::Busses.size(); }

// The cast comes before the subtraction, so an empty catalogue gives -1 rather than a wrapped
// unsigned number, and NextBus then does not move.
int lastBus() { return int(GameConfigs::Busses.size()) - 1; }

}  // namespace

// Fetches the database on first use, so a method that runs before onStart still gets one.
Database& Marketing::database() {
    if (!db) db = &Database::Instance();
    return *db;
}

// Sets the currency of the price on show and swaps the icons with it. Buy reads the flag back to
// choose the balance to charge, so it is more than a display setting.
void Marketing::isPearl(bool v) {
    engine::log::info("Marketing: isPearl ", v ? "True" : "False");
    setActive(GoldIcon, !v);
    setActive(PearlIcon, v);
    _isPearl = v;
}

void Marketing::onEnable() {
    if (selectedBusIndex == 0) setActive(previous, false);
}

void Marketing::onStart() {
    db = &Database::Instance();
    if (resetDB) db->Reset();
    // The upgrade must come before LoadCurrentBus, which reads the state that the upgrade
    // rewrites.
    if (db->Version() != engine().service<engine::SystemInfoSource>().info().appVersion) UpgradeDatabase();
    LoadCurrentBus();
    // Balances changed outside this class appear on the next tick, at most about three seconds
    // later.
    invokeRepeating("UpdateGoldText", 0.0f, 3.0f, [this] { UpdateGoldText(); });
}

// Rebuilds the player state around Reset: balances, buses and levels are read out first and merged
// back afterwards. Whatever else Reset changes is not restored here, so a new kind of saved state
// that must survive an upgrade needs its own copy and merge.
void Marketing::UpgradeDatabase() {
    Database& d = database();
    engine::log::info("Marketing: stored version \"", d.Version(), "\" differs from \"",
                      engine().service<engine::SystemInfoSource>().info().appVersion,
                      "\"; the player state is rebuilt");
    // One transaction: a process killed half-way would otherwise leave the defaults written over the
    // player's balances and lists, with nothing to rebuild them from.
    engine::PreferenceStore::Transaction upgrade(Prefs());
    const int g = d.Gold();
    const int p = d.Pearl();
    // Held by value, so Reset cannot empty the lists before they are added back.
    const std::vector<std::string> busses = d.Busses();
    const std::vector<std::string> levels = d.Levels();
    d.Reset();
    // The Gold() on the right is read after Reset, so the starting amount is added to the saved
    // one: 500 saved and 100 after Reset make 600. Pearls work the same way.
    d.Gold(g + d.Gold());
    d.Pearl(p + d.Pearl());
    for (const std::string& b : busses) d.addBus(b);
    for (const std::string& l : levels) d.addLevel(l);
    if (!upgrade.commit()) engine::log::error("Marketing: the upgrade of the player state was not stored");
}

void Marketing::onLateUpdate() {
    engine::GameObject* b = bus.get();
    engine::GameObject* p = Platform.get();
    if (!b || !p) return;
    // Repeated each frame so that the bus follows a moving or turning platform. The offset is
    // added in world axes: a turning platform spins the bus but does not swing the offset around.
    b->transform().setPosition(p->transform().position() + offset);
    b->transform().setRotation(p->transform().rotation());
}

void Marketing::UpdateGoldText() {
    setText(GoldText, FormatGrouped(database().Gold()));
    setText(PearlText, FormatGrouped(database().Pearl()));
}

void Marketing::LoadCurrentBus() {
    Database& d = database();
    selectedBusIndex = d.CurrentBus();
    selectedMaterialIndex = d.CurrentBusMaterialIndex();
    selectedIsTexture = d.CurrentBusMaterialIsTexture();
    if (!knownBus(selectedBusIndex)) {
        // A save edited by hand or from another build: show the first bus rather than index past the
        // catalogue. The save keeps its value.
        engine::log::error("Marketing: no bus with id ", selectedBusIndex, "; showing bus 0");
        selectedBusIndex = 0;
        selectedMaterialIndex = 0;
        selectedIsTexture = false;
    }
    ShowMaterial2(selectedBusIndex, selectedMaterialIndex, selectedIsTexture);
}

// Replaces the model on the platform and prepares it for display. It changes neither the selection
// nor the ownership flags; those belong to the callers. An unknown index leaves the old model
// standing.
void Marketing::LoadBus(int index, int matIndex, bool isTexture) {
    if (!knownBus(index)) return;
    if (auto* old = bus.get()) engine().destroy(old);
    const std::string& name = GameConfigs::Busses[size_t(index)];
    engine::GameObject* model = engine().instantiate(name);
    // A failed instantiation is stored as well, so later code sees no model instead of the one
    // just destroyed.
    bus = model;
    if (!model) return;  // the loader has logged why
    if (auto* loader = model->getComponent<MaterialLoader>()) {
        // LoadMaterial takes no arguments and works from the loader's fields, so both are set
        // before the call.
        loader->isTexture = isTexture;
        loader->currentMaterialIndex = matIndex;
        loader->LoadMaterial();
    }
    if (auto* body = model->getComponent<engine::Rigidbody>()) {
        // Without gravity and with its position frozen, the body does not fall away from the place
        // that onLateUpdate gives it.
        body->useGravity = false;
        body->freezePositionX = body->freezePositionY = body->freezePositionZ = true;
    }
    // A model on show is not driven: no controller steps, no parking beeps, no contacts with the garage.
    auto* vc = model->getComponent<engine::VehicleController>();
    if (vc) vc->setEnabled(false);
    for (const char* part : {"Sensors", "Colliders"})
        if (auto* c = model->findChild(part)) c->setActive(false);
    if (auto* p = Platform.get()) {
        // Placed here already, so the new model does not have to wait for the next late update to
        // stand on the platform.
        model->transform().setPosition(p->transform().position() + offset);
        model->transform().setRotation(p->transform().rotation());
    }
    UpdateUI(name);
    if (vc) FillStatBars(*vc, name);
}

// Each of the three bar groups is expected to hold one row per bus, named after its catalogue
// identifier. The matching row is shown and its siblings are hidden; a bus without a row leaves
// the group blank.
void Marketing::UpdateUI(const std::string& vehicleName) {
    for (auto* parent : {speedBars.get(), accBars.get(), controlBars.get()}) {
        if (!parent) continue;
        for (auto& child : parent->children()) child->setActive(child->name == vehicleName);
    }
}

void Marketing::FillStatBars(const engine::VehicleController& vc, const std::string& vehicleName) {
    const engine::VehicleStats stats = engine::statsOf(vc);
    // The speed bar is a share of speedBarKmh: 90 km/h against 120 fills 0.75. A scale of zero or
    // less gives an empty bar instead of a division by zero. Acceleration and handling go to their
    // bars unscaled.
    const float speedShare = speedBarKmh > 0 ? stats.topSpeedKmh / speedBarKmh : 0.0f;
    struct Bar {
        engine::GameObject* parent;
        float fill;
    };
    for (const Bar& bar : {Bar{speedBars.get(), speedShare}, Bar{accBars.get(), stats.acceleration},
                           Bar{controlBars.get(), stats.handling}}) {
        // A row, a "Track/Fill" path or an image that is missing skips that bar alone.
        engine::GameObject* row = bar.parent ? bar.parent->findChild(vehicleName) : nullptr;
        engine::GameObject* fill = row ? row->findPath("Track/Fill") : nullptr;
        if (auto* image = fill ? fill->getComponent<engine::Image>() : nullptr)
            image->setFillAmount(bar.fill);
    }
    // The speed row may carry the figure itself; its unit beside it is a scene text, translated.
    if (engine::GameObject* row = speedBars.get() ? speedBars.get()->findChild(vehicleName) : nullptr)
        if (engine::GameObject* value = row->findChild("Value"))
            if (auto* text = value->getComponent<engine::Text>())
                text->setText(std::to_string(int(std::lround(stats.topSpeedKmh))));
}

// The frame is the parent object of the price text, so hiding it also hides whatever else sits in
// that parent.
void Marketing::ShowPriceFrame(bool on) {
    if (engine::Text* t = PriceText.get())
        if (engine::GameObject* frame = t->gameObject().parent()) frame->setActive(on);
}

// Returns the price and, as a side effect, sets the currency through isPearl. A non-zero pearl
// price wins over the gold price: 30 pearls beside 5000 gold gives 30 in pearls. An index past the
// end of a price table counts as 0 there.
float Marketing::PriceOfBus(int index) {
    const size_t i = size_t(index);
    const int pearls = i < GameConfigs::BusPearlPrices.size() ? GameConfigs::BusPearlPrices[i] : 0;
    isPearl(pearls != 0);
    if (pearls != 0) return float(pearls);
    return i < GameConfigs::BusPrices.size() ? float(GameConfigs::BusPrices[i]) : 0.0f;
}

// Stores and shows the bus's price and takes the select button away. The buy button is left to the
// caller, because ShowBus withholds it for special buses.
void Marketing::ShowBusPrice(int index) {
    price = PriceOfBus(index);
    setText(PriceText, FormatGrouped(price));
    ShowPriceFrame(true);
    setActive(SelectButton, false);
}

// Depends on buyed and on the loaded model, so callers run it after LoadBus and after the
// ownership check. A bus without a MaterialLoader gets no paint buttons even when it is owned.
void Marketing::ShowPaintControls() {
    engine::GameObject* model = bus.get();
    const bool paintable = buyed && model && model->getComponent<MaterialLoader>();
    setActive(ChangeColor, paintable);
    setActive(ChangeTexture, paintable);
}

// Shows a bus in colour 0, for the arrows and after a purchase. That default counts as owned
// without asking the inventory, so on an owned bus Select works immediately and Buy finds nothing
// to sell.
void Marketing::ShowBus(int index) {
    if (!knownBus(index)) return;
    LoadBus(index, 0, false);
    selectedIsTexture = false;
    selectedMaterialIndex = 0;
    buyed = database().CheckBus(GameConfigs::Busses[size_t(index)]);
    materialBuyed = true;
    setActive(SpecialCarText, false);
    ShowPaintControls();
    if (buyed) {
        setText(PriceText, "");
        // Brings the gold icon back after a bus that was priced in pearls or had both icons
        // hidden.
        isPearl(false);
        ShowPriceFrame(false);
        setActive(SelectButton, true);
        setActive(BuyButton, false);
        return;
    }
    ShowBusPrice(index);
    engine::GameObject* model = bus.get();
    if (!model || !model->getComponent<CarIsSpecial>()) {
        setActive(BuyButton, true);
    } else {
        // This has to follow ShowBusPrice, which has just filled in the price and switched on a
        // currency icon; here both give way to the special text.
        setActive(BuyButton, false);
        setText(PriceText, "");
        setActive(SpecialCarText, true);
        setActive(GoldIcon, false);
        setActive(PearlIcon, false);
    }
}

// Shows a bus in a given paint for the saved choice or the one just selected. Unlike ShowMaterial,
// it looks up the bus's ownership afresh, does not ask whether the paint is owned and leaves
// materialBuyed as it was.
void Marketing::ShowMaterial2(int index, int matIndex, bool isTexture) {
    if (!knownBus(index)) return;
    selectedMaterialIndex = matIndex;
    selectedBusIndex = index;
    selectedIsTexture = isTexture;
    LoadBus(index, matIndex, isTexture);
    buyed = database().CheckBus(GameConfigs::Busses[size_t(index)]);
    ShowPaintControls();
    if (buyed) {
        setText(PriceText, "");
        ShowPriceFrame(false);
        setActive(SelectButton, true);
        setActive(BuyButton, false);
        return;
    }
    ShowBusPrice(index);
    setActive(BuyButton, true);
}

void Marketing::NextBus() {
    if (selectedBusIndex < lastBus()) {
        ++selectedBusIndex;
        ShowBus(selectedBusIndex);
        // The open paint panel lists the paints of the bus just left, so it is closed on a change
        // of bus.
        HideMaterialPanel();
    }
    // Runs even when the index did not move, which keeps the arrows right at the end of the list:
    // with five buses, arriving at index 4 hides next.
    if (selectedBusIndex >= lastBus()) {
        setActive(previous, true);
        setActive(next, false);
    }
    if (selectedBusIndex != 0) setActive(previous, true);
}

// The mirror of NextBus. A step back leaves a later bus to return to, so next is shown in both
// branches and only previous depends on having reached index 0.
void Marketing::BackBus() {
    if (selectedBusIndex > 0) {
        --selectedBusIndex;
        ShowBus(selectedBusIndex);
        HideMaterialPanel();
    }
    if (selectedBusIndex == 0) {
        setActive(previous, false);
        setActive(next, true);
    } else {
        setActive(previous, true);
        setActive(next, true);
    }
}

// Sells one thing per press: the bus if it is not owned, otherwise the paint being previewed.
// After a stored purchase the display is refreshed first, because Select refuses to act until the
// ownership flags say the item is owned.
void Marketing::Buy() {
    if (!knownBus(selectedBusIndex)) return;
    Database& d = database();
    if (!buyed) {
        // The bus's own price, whatever a paint preview on it last priced: a bus is never sold for the
        // price of one of its colours.
        price = PriceOfBus(selectedBusIndex);
        // Read after PriceOfBus, which has just set the currency; read earlier, it could still be
        // that of a previous display.
        const bool pearls = isPearl();
        const int balance = pearls ? d.Pearl() : d.Gold();
        // Having exactly the price is enough. The negated form also refuses a price that is not a
        // number, since such a comparison is false.
        if (!(price <= float(balance))) {
            setActive(nomoney, true);
            return;
        }
        bool stored;
        {
            // The payment and the bus together: a purchase cut short neither takes the money nor gives
            // the bus.
            engine::PreferenceStore::Transaction purchase(Prefs());
            const int left = balance - int(price);
            if (pearls)
                d.Pearl(left);
            else
                d.Gold(left);
            d.addBus(GameConfigs::Busses[size_t(selectedBusIndex)]);
            stored = purchase.commit();
        }
        if (!stored) {
            engine::log::error("Marketing: the purchase of ", GameConfigs::Busses[size_t(selectedBusIndex)],
                               " was not stored; nothing was paid");
            return;
        }
        UpdateGoldText();
        // Refreshes buyed from the database and resets the paint to colour 0, so the Select below
        // saves the new bus in its default colour.
        ShowBus(selectedBusIndex);
        Select();
        return;
    }
    if (materialBuyed) return;  // nothing on show to buy
    // Paint is charged in gold, even on a bus that was itself bought with pearls.
    if (!(price <= float(d.Gold()))) {
        setActive(nomoney, true);
        return;
    }
    bool stored;
    {
        engine::PreferenceStore::Transaction purchase(Prefs());
        // The cast drops a fraction that the check above still counted: a price of 1249.5 needs a
        // balance of 1250 and takes 1249.
        d.Gold(d.Gold() - int(price));
        d.BuyBusMaterial(selectedBusIndex, selectedIsTexture, selectedMaterialIndex);
        stored = purchase.commit();
    }
    if (!stored) {
        engine::log::error("Marketing: the purchase of ", selectedIsTexture ? "texture " : "colour ",
                           selectedMaterialIndex, " of ", GameConfigs::Busses[size_t(selectedBusIndex)],
                           " was not stored; nothing was paid");
        return;
    }
    UpdateGoldText();
    // Looks the paint up in the inventory again, which sets materialBuyed for the Select that
    // follows.
    ShowMaterial(selectedBusIndex, selectedMaterialIndex, selectedIsTexture);
    Select();
}

// Makes the bus and paint on show the player's current ones. It does nothing while either is
// unowned, so a preview cannot be saved as the choice.
void Marketing::Select() {
    if (!buyed || !materialBuyed) return;
    Database& d = database();
    {
        // The three values describe one choice; written separately, an interruption could pair the
        // new bus with the old bus's paint.
        engine::PreferenceStore::Transaction choice(Prefs());
        d.CurrentBus(selectedBusIndex);
        d.CurrentBusMaterialIndex(selectedMaterialIndex);
        d.CurrentBusMaterialIsTexture(selectedIsTexture);
        choice.commit();
    }
    ShowMaterial2(selectedBusIndex, selectedMaterialIndex, selectedIsTexture);
    HideMaterialPanel();
}

// Drops an unsaved preview by showing the stored choice again.
void Marketing::Back() {
    LoadCurrentBus();
    HideMaterialPanel();
}

void Marketing::ShowAd() {
    if (AdCalls* ads = AdCalls::instance.get()) ads->Display_Video();
}

void Marketing::SetMode(int modenum) { GameConfigs::SetMode = modenum; }

void Marketing::HideMaterialPanel() {
    setActive(speedBars, true);
    setActive(accBars, true);
    setActive(controlBars, true);
    setActive(MaterialPanel, false);
}

// The pressed button is hidden while its list is open. HideMaterialPanel does not bring it back;
// ShowPaintControls does, when a paintable bus is next shown through it. ShowTextures works the
// same way.
void Marketing::ShowColors() {
    setActive(ChangeColor, false);
    ShowMaterialPanel("colors");
}

void Marketing::ShowTextures() {
    setActive(ChangeTexture, false);
    ShowMaterialPanel("textures");
}

// Swaps the stat bars for the paint panel and filters it on two levels: first the child named
// after the selected bus, then within it the group whose name equals the argument, "colors" or
// "textures". The scene objects must carry exactly these names.
void Marketing::ShowMaterialPanel(const std::string& name) {
    setActive(speedBars, false);
    setActive(accBars, false);
    setActive(controlBars, false);
    setActive(MaterialPanel, true);
    engine::GameObject* panel = MaterialPanel.get();
    if (!panel || !knownBus(selectedBusIndex)) return;
    const std::string& shown = GameConfigs::Busses[size_t(selectedBusIndex)];
    for (auto& c : panel->children()) {
        if (c->name != shown) {
            c->setActive(false);
            continue;
        }
        engine::log::info("Marketing: ", name, "- showing for ", c->name);
        c->setActive(true);
        for (auto& g : c->children()) g->setActive(g->name == name);
    }
}

void Marketing::SelectColor(int index) {
    engine::log::info("Marketing: Selected ", index);
    ShowMaterial(selectedBusIndex, index, false);
}

void Marketing::SelectTexture(int index) {
    engine::log::info("Marketing: Selected ", index);
    ShowMaterial(selectedBusIndex, index, true);
}

// Previews a paint on a bus and offers it for sale or selection. It refreshes materialBuyed but
// relies on buyed from the last ShowBus or ShowMaterial2, so it suits the bus already on display.
void Marketing::ShowMaterial(int index, int matIndex, bool isTexture) {
    if (!knownBus(index)) return;
    selectedMaterialIndex = matIndex;
    selectedBusIndex = index;
    selectedIsTexture = isTexture;
    LoadBus(index, matIndex, isTexture);
    materialBuyed = database().IsBusMaterialInInventory(index, isTexture, matIndex);
    if (!buyed) {
        // Paint is sold only for a bus the player owns: the preview stays a preview, and what is on
        // sale is still the bus at its own price.
        ShowPaintControls();
        ShowBusPrice(index);
        setActive(BuyButton, true);
        return;
    }
    if (materialBuyed) {
        setActive(SelectButton, true);
        setActive(BuyButton, false);
        setText(PriceText, "");
        ShowPriceFrame(false);
        return;
    }
    engine::log::info("Marketing: rates ", GameConfigs::texturePriceRate, " ", GameConfigs::colorPriceRate);
    // Set before the price is shown because paint costs gold; a pearl icon left from the bus's own
    // price would name the wrong currency.
    isPearl(false);
    const size_t i = size_t(index);
    const float busPrice = i < GameConfigs::BusPrices.size() ? float(GameConfigs::BusPrices[i]) : 0.0f;
    // Paint costs a share of the bus's gold price, whatever currency the bus sells in: a rate of
    // 0.1 on 20000 gives 2000.
    price = (isTexture ? GameConfigs::texturePriceRate : GameConfigs::colorPriceRate) * busPrice;
    setText(PriceText, FormatGrouped(price) + "$");
    ShowPriceFrame(true);
    setActive(SelectButton, false);
    setActive(BuyButton, true);
    // While an unowned paint is on show the paint buttons stay hidden; buying it leads through
    // Select to ShowMaterial2, which shows them again.
    setActive(ChangeColor, false);
    setActive(ChangeTexture, false);
}

}  // namespace game
