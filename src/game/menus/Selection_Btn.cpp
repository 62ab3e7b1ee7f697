#include "game/menus/Selection_Btn.h"

#include "game/data/PreferenceArray.h"
#include "platform/core/register.h"
#include "platform/input/mobile_input.h"
#include "platform/prefs/preference_store.h"

namespace game {

ENGINE_REGISTER(Selection_Btn, "Selection_Btn", "") {
    t.field("Graphics", &Selection_Btn::Graphics);
    t.field("Cnt_select", &Selection_Btn::Cnt_select);
    t.field("Prv_tn", &Selection_Btn::Prv_tn);
    t.field("Languages", &Selection_Btn::Languages);
}

namespace {
// Lights marker `shown` of three; -1 (a value without a marker) leaves them as they are.
void mark(std::vector<engine::Ref<engine::GameObject>>& markers, int shown) {
    if (shown < 0) return;
    for (size_t i = 0; i < markers.size() && i < 3; ++i)
        if (auto* m = markers[i].get()) m->setActive(int(i) == shown);
}
}  // namespace

void Selection_Btn::onStart() {
    if (auto* p = Prv_tn.get()) p->setActive(true);
}

void Selection_Btn::onUpdate() {
    switch (Prefs().getInt("QualityLevel")) {
        case 0:
            mark(Graphics, 0);
            break;
        case 2:
            mark(Graphics, 1);
            break;
        case 4:
            mark(Graphics, 2);
            break;
        default:
            break;
    }
    switch (engine::MobileInput::mode()) {
        case 1:
            mark(Cnt_select, 0);
            break;
        case 2:
            mark(Cnt_select, 1);
            break;
        case 0:
            mark(Cnt_select, 2);
            break;
        default:
            break;
    }
    // A stored language without a button (none of the table's columns) leaves the highlights alone.
    int lang = Prefs().getInt("Lang");
    if (lang >= 0 && size_t(lang) < Languages.size())
        for (size_t i = 0; i < Languages.size(); ++i)
            if (auto* m = Languages[i].get()) m->setActive(int(i) == lang);
}

}  // namespace game
