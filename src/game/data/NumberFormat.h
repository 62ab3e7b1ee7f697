#pragma once
// The game's number format for balances and prices: thousands grouped with ",", at least two digits
// (5 shows as 05, 0 as 00, 1234567 as 1,234,567). A fraction is rounded to the nearest whole number,
// halves away from zero.
#include <string>

namespace game {

std::string FormatGrouped(double value);

}  // namespace game
