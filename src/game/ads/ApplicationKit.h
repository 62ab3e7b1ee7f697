#pragma once
// Button handlers: quit, open a link, load a scene at once, and ask for a rewarded advert of the kind
// set on the button.
#include <string>

#include "platform/core/behaviour.h"

namespace game {

class ApplicationKit : public engine::Behaviour {
    ENGINE_COMPONENT(ApplicationKit)
public:
    void ExitApplication();
    void OpenURL(const std::string& str);
    void LoadScene(const std::string& scene);
    void ResumeVideo(const std::string& reward);
};

}  // namespace game
