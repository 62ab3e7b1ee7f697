/*
 * Holds one process-wide mode number that starts at 2 and accepts any int.
 */
#include "platform/input/mobile_input.h"

namespace engine {

namespace {
int gMobileInputMode = 2;
}

int MobileInput::mode() { return gMobileInputMode; }
void MobileInput::setMode(int mode) { gMobileInputMode = mode; }

}  // namespace engine
