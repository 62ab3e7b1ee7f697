/*
 * Downloads the picture and link of each feed entry into _links, where the promotion slots read
 * them. onCreate settles which manager survives, and onStart starts the downloads for that one
 * only. Pictures and links are fetched by two separate tasks, each awaiting one request before
 * making the next, so an entry may have one without the other for a while.
 */
#include "game/promotion/cpManager.h"

#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/net/web_client.h"

namespace game {

ENGINE_REGISTER(cpManager, "cpManager", "") { t.field("_links", &cpManager::_links); }

engine::Ref<cpManager> cpManager::instance;

void cpManager::onCreate() {
    if (!instance) {
        instance = this;
    } else {
        // The menu brings a manager each time it loads; the first one stays.
        engine().destroy(&gameObject());
        return;
    }
    gameObject().dontDestroyOnLoad();
}

void cpManager::onStart() {
    // A duplicate turned away in onCreate must not download the feed a second time.
    if (instance.get() != this) return;
    if (!engine().findService<engine::WebClient>()) {
        engine::log::warn("cpManager: no web client, the promotion feed stays empty");
        return;
    }
    startTask(ImageTask());
    startTask(TextTask());
}

engine::Task cpManager::ImageTask() {
    engine::WebClient& web = engine().service<engine::WebClient>();
    for (size_t i = 0; i < _links.size(); ++i) {
        engine::WebRequest request{_links[i].ImageUrl};
        request.body = engine::WebBody::Image;
        auto download = web.request(request);
        engine::WebResponse r = co_await download;
        // A failed entry is skipped for the rest of the run.
        if (!r.networkError && r.image) _links[i].CpTexture = r.image;
    }
}

engine::Task cpManager::TextTask() {
    engine::WebClient& web = engine().service<engine::WebClient>();
    for (size_t i = 0; i < _links.size(); ++i) {
        engine::WebRequest request{_links[i].TextUrl};
        auto download = web.request(request);
        engine::WebResponse r = co_await download;
        // Link keeps its old state and the loop moves on, so one unreachable document does not
        // hold up the rest.
        if (r.networkError) continue;
        engine::log::info(printableFeedText(r.body));
        _links[i].Link = r.body;
    }
}

std::string printableFeedText(const std::string& text) {
    constexpr size_t kMaxShown = 300;
    static const char* kHex = "0123456789abcdef";
    std::string out;
    size_t i = 0;
    // The limit is tested before a character is added, and an escape adds up to four. From 299
    // characters a control byte can therefore bring the text to 303, before the closing dots.
    for (; i < text.size() && out.size() < kMaxShown; ++i) {
        // Where char is signed, a byte such as 0xc3 would be negative and be taken for a control
        // character. As unsigned it is copied through unchanged.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += char(c);
        }
    }
    if (i < text.size()) out += "...";
    return out;
}

}  // namespace game
