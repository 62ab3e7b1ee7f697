#pragma once
// The global mobile input mode: 0 on-screen buttons, 1 tilt, 2 steering wheel (the default). Another
// value leaves the keyboard and the shared axes "Vertical" and "Horizontal" only. The on-screen controls
// lay themselves out by it and the vehicle reads its steering by it.

namespace engine {

class MobileInput {
public:
    static int mode();
    static void setMode(int mode);
};

}  // namespace engine
