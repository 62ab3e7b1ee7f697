/*
 * Registers the four handlers under the names that data refers to and forwards each call to the
 * engine, a service or the ad controller, keeping no state in between. Without a link service
 * OpenURL does nothing, while a missing ad controller is logged.
 */
#include "game/ads/ApplicationKit.h"

#include "game/ads/AdCalls.h"
#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/os/links.h"

namespace game {

ENGINE_REGISTER(ApplicationKit, "ApplicationKit", "") {
    t.method("ExitApplication", &ApplicationKit::ExitApplication);
    t.method("OpenURL", &ApplicationKit::OpenURL);
    t.method("LoadScene", &ApplicationKit::LoadScene);
    t.method("ResumeVideo", &ApplicationKit::ResumeVideo);
}

void ApplicationKit::ExitApplication() { engine().quit(); }

void ApplicationKit::OpenURL(const std::string& str) {
    if (auto* links = engine().findService<engine::LinkOpener>()) links->open(str);
}

void ApplicationKit::LoadScene(const std::string& scene) { engine().loadScene(scene); }

void ApplicationKit::ResumeVideo(const std::string& reward) {
    // The controller is fetched on each call, so no pointer to it is held between presses.
    if (AdCalls* ads = AdCalls::instance.get())
        ads->RewardVideo(reward);
    else
        engine::log::warn("ApplicationKit: no ad controller for a '", reward, "' advert");
}

}  // namespace game
