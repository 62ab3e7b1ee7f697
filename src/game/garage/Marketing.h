#pragma once
// The garage showroom: one bus of the catalogue on its platform, paged with next and previous, with
// its stat bars and its price or owned state; buying a bus (gold or pearls) or a paint colour or
// texture livery of an owned bus (gold), and selecting what the next level's bus wears. Also the
// garage's gold display and the upgrade of the stored state when the application's version changes.
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/core/type_registry.h"

namespace engine {
class Text;
class VehicleController;
}  // namespace engine

namespace game {

class Database;

class Marketing : public engine::Behaviour {
    ENGINE_COMPONENT(Marketing)
public:
    int selectedBusIndex = 0;
    engine::Ref<engine::GameObject> previous;
    engine::Ref<engine::GameObject> next;
    int selectedMaterialIndex = 0;
    bool selectedIsTexture = false;
    engine::Ref<engine::GameObject> Platform;
    engine::Ref<engine::GameObject> SelectButton;
    engine::Ref<engine::GameObject> BuyButton;
    engine::Ref<engine::GameObject> SpecialCarText;
    engine::Ref<engine::GameObject> ChangeColor;
    engine::Ref<engine::GameObject> ChangeTexture;
    engine::Ref<engine::GameObject> GoldIcon;
    engine::Ref<engine::GameObject> PearlIcon;
    engine::Ref<engine::GameObject> nomoney;
    // Parents of one bar per bus, each named like its bus; the shown bar's "Fill" image is filled
    // from the vehicle controller's tuning of the bus on the platform.
    engine::Ref<engine::GameObject> speedBars;
    engine::Ref<engine::GameObject> accBars;
    engine::Ref<engine::GameObject> controlBars;
    engine::Ref<engine::Text> GoldText;
    engine::Ref<engine::Text> PriceText;  // its parent object is the price frame
    engine::Ref<engine::GameObject> MaterialPanel;
    bool resetDB = false;
    engine::Vec3 offset{0, 2, 0};  // the model's position relative to Platform
    // Optional: the pearl balance, refreshed with the gold.
    engine::Ref<engine::Text> PearlText;
    // The top speed a full speed bar stands for.
    float speedBarKmh = 100;

    bool isPearl() const { return _isPearl; }
    void isPearl(bool v);

    void onEnable() override;
    void onStart() override;
    void onLateUpdate() override;

    // Button handlers.
    void NextBus();
    void BackBus();
    void Buy();
    void Select();
    void Back();
    void ShowAd();
    void SetMode(int modenum);
    void ShowColors();
    void ShowTextures();
    void SelectColor(int index);
    void SelectTexture(int index);

    void UpdateGoldText();
    void LoadCurrentBus();
    void LoadBus(int index, int matIndex, bool isTexture);
    void ShowBus(int index);
    void ShowMaterial2(int index, int matIndex, bool isTexture);
    void ShowMaterial(int index, int matIndex, bool isTexture);
    void ShowMaterialPanel(const std::string& name);
    void UpdateUI(const std::string& vehicleName);
    void HideMaterialPanel();

    // The model now on the platform (null before the first showing).
    engine::GameObject* shownBus() const { return bus.get(); }
    float shownPrice() const { return price; }
    bool shownBusOwned() const { return buyed; }
    bool shownMaterialOwned() const { return materialBuyed; }

private:
    // Rebuilds the stored state for a new application version, keeping what the player earned.
    void UpgradeDatabase();
    // The bus's own price, in pearls when the catalogue sells it for pearls; sets isPearl.
    float PriceOfBus(int index);
    // The price frame, price text and buy/select controls for a bus not owned.
    void ShowBusPrice(int index);
    // The paint controls: only on an owned bus whose model can be repainted.
    void ShowPaintControls();
    void FillStatBars(const engine::VehicleController& vc, const std::string& vehicleName);
    void ShowPriceFrame(bool on);
    Database& database();

    float price = 0;
    bool _isPearl = false;
    bool buyed = true;
    bool materialBuyed = true;
    engine::Ref<engine::GameObject> bus;
    Database* db = nullptr;
};

}  // namespace game
