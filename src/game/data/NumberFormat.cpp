#include "game/data/NumberFormat.h"

#include <cmath>
#include <cstdint>

namespace game {

std::string FormatGrouped(double value) {
    if (!std::isfinite(value)) return "00";
    double whole = std::round(value);  // halves away from zero
    bool negative = whole < 0;
    // Beyond this no balance or price of the game reaches; the text stays finite instead of overflowing.
    uint64_t n = uint64_t(std::fmin(std::fabs(whole), 9.0e18));
    std::string digits = std::to_string(n);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative && n != 0 ? "-" + out : out;
}

}  // namespace game
