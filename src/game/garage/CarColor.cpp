/*
 * Paints the referenced vehicle in a colour drawn at random on each enable. A ModelBatch takes
 * precedence and receives the colour as its paint; otherwise the chosen material slot of the
 * MeshRenderer is coloured.
 */
#include "game/garage/CarColor.h"

#include "platform/core/register.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model_batch.h"

namespace game {

ENGINE_REGISTER(CarColor, "CarColor", "") {
    t.field("carColor", &CarColor::carColor);
    t.field("car", &CarColor::car);
    t.field("material", &CarColor::material);
}

void CarColor::onEnable() {
    auto* vehicle = car.get();
    // An empty list has to return here, because the number drawn below is used as an index into
    // it.
    if (!vehicle || carColor.empty()) return;
    int k = engine().random().range(0, int(carColor.size()));
    if (auto* batch = vehicle->getComponent<engine::ModelBatch>()) {
        batch->paintColor = carColor[size_t(k)];
        return;
    }
    auto* r = vehicle->getComponent<engine::MeshRenderer>();
    if (!r || material < 0 || size_t(material) >= r->materials.size()) return;
    // The renderer's own copy of the slot: other renderers sharing the material keep their colour.
    r->materials[size_t(material)].color = carColor[size_t(k)];
}

}  // namespace game
