#pragma once
// What both advert networks share: banner sizes and places, the (empty) request, a load error, and
// the failure a network call raises, as a real SDK throws.
#include <stdexcept>
#include <string>

namespace engine {

enum class AdSize : int { Banner = 0, SmartBanner = 1 };  // standard 320x50, full-width smart banner
enum class AdPosition : int {
    Top = 0,
    Bottom = 1,
    TopLeft = 2,
    TopRight = 3,
    BottomLeft = 4,
    BottomRight = 5,
    Center = 6
};

// Request options (targeting, keywords) a real network takes; the game sends empty requests.
struct AdRequest {};

struct AdError {
    int code = 0;
    std::string message;
};

// Raised by a network call that cannot be made (a show before anything was loaded, a network in a
// bad state); callers catch it.
class AdCallFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace engine
