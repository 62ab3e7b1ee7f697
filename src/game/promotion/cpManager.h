#pragma once
// The promotion feed: the maker's other games, each a picture and a click-through link that are
// downloaded, not built in. One manager lives across scene loads; when it first runs it fetches every
// entry's picture and link once, one entry after the other, and keeps them for the rest of the run.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/image_data.h"
#include "platform/core/struct_codec.h"

namespace game {

// One feed entry. The addresses are scene settings; the rest arrives at run time.
struct Links {
    static constexpr const char* kTypeName = "promotion entry";
    std::string name;                              // a label for the scene's author
    std::string TextUrl;                           // a document whose whole body is the click-through link
    std::string ImageUrl;                          // the picture
    std::optional<std::string> Link;               // as downloaded, byte for byte
    std::shared_ptr<engine::ImageData> CpTexture;  // decoded
    static void describe(engine::StructFields<Links>& f) {
        f.field("name", &Links::name).field("TextUrl", &Links::TextUrl).field("ImageUrl", &Links::ImageUrl);
    }
};

class cpManager : public engine::Behaviour {
    ENGINE_COMPONENT(cpManager)
public:
    static engine::Ref<cpManager> instance;
    std::vector<Links> _links;

    void onCreate() override;
    void onStart() override;

private:
    engine::Task ImageTask();
    engine::Task TextTask();
};

// A downloaded text as it may go into the log: control characters escaped (a line break in a feed
// document must not start a log line of its own), and long texts cut.
std::string printableFeedText(const std::string& text);

}  // namespace game
