#pragma once
// The lose screen's pearl-paid buttons share one rule: show the no-money popup when the balance is
// short, take the pearls only when a level is running, then act on its controller.
#include "platform/core/object.h"

namespace game {

class StartPointScript;

void PayPearlsForLevel(int price, engine::GameObject* nomoney, void (StartPointScript::*action)());

}  // namespace game
