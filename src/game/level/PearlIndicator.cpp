/*
 * Writes the pearl count from the database into the text on its own object, at start and then
 * every second, so a change can show about a second late.
 */
#include "game/level/PearlIndicator.h"

#include "game/data/Database.h"
#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(PearlIndicator, "PearlIndicator", "") { t.method("Tick", &PearlIndicator::Tick); }

void PearlIndicator::onStart() {
    text = gameObject().getComponent<engine::Text>();
    Tick();
    invokeRepeating("Tick", 1.0f, 1.0f, [this] { Tick(); });
}

void PearlIndicator::Tick() {
    if (auto* t = text.get()) t->text = Grouped(Database::Instance().Pearl());
}

std::string PearlIndicator::Grouped(int value) {
    // Through a 64-bit magnitude so that the most negative int has one too.
    long long v = value;
    bool negative = v < 0;
    std::string digits = std::to_string(negative ? -v : v);
    // Pads to two digits: 0 becomes 00 and 7 becomes 07.
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: 1234567 gets commas with 6 and 3 left, giving
        // 1,234,567. The sign is added afterwards, so it cannot shift the groups.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

}  // namespace game
