#pragma once
// What one translated text widget showed before translation, so that it can be put back.
#include <string>

#include "platform/core/ref.h"
#include "platform/ui/text.h"

namespace game {

struct SafeText {
    engine::Ref<engine::Text> text;
    std::string first;
};

}  // namespace game
