/*
 * On start the slot hides its picture, takes whatever the shared entry already holds, and starts a
 * download only for the part still absent. Picture and link arrive independently, so a slot can
 * show its picture while a tap still finds no link. Code that needs the entry asks entry() for it
 * afresh, and no pointer to it is stored in the component.
 */
#include "game/promotion/LoadCp.h"

#include "game/promotion/cpManager.h"
#include "platform/analytics/analytics.h"
#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/net/web_client.h"
#include "platform/os/links.h"
#include "platform/ui/button.h"

namespace game {

ENGINE_REGISTER(LoadCp, "LoadCp", "") {
    t.field("CpID", &LoadCp::CpID);
    t.field("YourRawImage", &LoadCp::YourRawImage);
    t.method("OpenLink", &LoadCp::OpenLink);
}

Links* LoadCp::entry() const {
    cpManager* manager = cpManager::instance.get();
    // The sign test comes before the cast, because a negative CpID turned into size_t would become
    // a huge index. With three entries, CpID 2 is accepted and 3 gives null.
    if (!manager || CpID < 0 || size_t(CpID) >= manager->_links.size()) return nullptr;
    return &manager->_links[size_t(CpID)];
}

void LoadCp::onStart() {
    if (auto* picture = YourRawImage.get()) picture->setEnabled(false);
    Links* e = entry();
    if (!e) {
        engine::log::warn("LoadCp: no promotion entry ", CpID);
        return;
    }
    // Both tasks need the web client, so without one neither is started; a picture already in the
    // entry can still be shown.
    if (!engine().findService<engine::WebClient>()) {
        if (e->CpTexture) ShowPicture();
        return;
    }
    if (e->CpTexture)
        ShowPicture();
    else
        startTask(ImageTask());
    if (!e->Link) startTask(TextTask());
}

void LoadCp::ShowPicture() {
    engine::RawImage* picture = YourRawImage.get();
    Links* e = entry();
    // Reached from onStart as well as after a download, so the picture object, the entry and its
    // texture are all checked here before anything is switched on.
    if (!picture || !e || !e->CpTexture) return;
    picture->textureData = e->CpTexture;
    picture->setEnabled(true);
    engine::GameObject& slot = picture->gameObject();
    if (auto* button = slot.getComponent<engine::Button>()) button->interactable = true;
    if (!slot.children().empty()) slot.children().front()->setActive(true);
}

engine::Task LoadCp::ImageTask() {
    Links* e = entry();
    engine::WebRequest request{e->ImageUrl};
    request.body = engine::WebBody::Image;
    auto download = engine().service<engine::WebClient>().request(request);
    engine::WebResponse r = co_await download;
    // The entry is looked up again: the manager may have gone while the picture came.
    if (r.networkError || !r.image || !(e = entry())) co_return;
    e->CpTexture = r.image;
    ShowPicture();
}

engine::Task LoadCp::TextTask() {
    Links* e = entry();
    engine::WebRequest request{e->TextUrl};
    auto download = engine().service<engine::WebClient>().request(request);
    engine::WebResponse r = co_await download;
    if (r.networkError || !(e = entry())) co_return;
    engine::log::info(printableFeedText(r.body));
    // Only a download without a network error gets this far. After a failed one Link stays unset,
    // and a tap does no more than write a log line.
    e->Link = r.body;
}

void LoadCp::OpenLink() {
    Links* e = entry();
    if (!e || !e->Link) {
        engine::log::info("link is not here yet");
        return;
    }
    engine::log::info("link is ", printableFeedText(*e->Link));
    // The opener hands on plain web links only; anything else the feed sent is refused there.
    engine().service<engine::LinkOpener>().open(*e->Link);
    if (auto* analytics = engine().findService<engine::Analytics>()) analytics->logEvent(*e->Link);
}

}  // namespace game
