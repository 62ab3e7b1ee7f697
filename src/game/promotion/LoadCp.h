#pragma once
// One promotion slot: shows the picture of feed entry CpID once there is one, and opens the entry's
// link when tapped. It uses what the feed manager has downloaded, and fetches its own entry when the
// manager has not got it yet (writing it into the shared entry, for the manager and the other slots).
#include "platform/core/behaviour.h"
#include "platform/ui/raw_image.h"

namespace game {

struct Links;

class LoadCp : public engine::Behaviour {
    ENGINE_COMPONENT(LoadCp)
public:
    int CpID = 0;
    // The slot's picture; its object carries the slot's button and, as first child, a decoration
    // shown together with the picture.
    engine::Ref<engine::RawImage> YourRawImage;

    void onStart() override;
    void OpenLink();

private:
    // The entry, or null when there is no manager or CpID is outside its feed.
    Links* entry() const;
    void ShowPicture();
    engine::Task ImageTask();
    engine::Task TextTask();
};

}  // namespace game
