// The promotion feed: the house feed shows in the slots and opens its links through the link opener;
// failed downloads show nothing; slots share what the manager downloaded, and fetch it themselves
// when it has not got it yet.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/promotion/CrossPromotion.h"
#include "game/promotion/LoadCp.h"
#include "game/promotion/cpManager.h"
#include "game_fixture.h"
#include "http_test_server.h"
#include "platform/analytics/analytics.h"
#include "platform/net/curl_web_client.h"
#include "platform/net/scripted_web_client.h"
#include "platform/os/links.h"
#include "platform/render/png_writer.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/raw_image.h"
#include "temp_path.h"

namespace {

using game::cpManager;
using game::LoadCp;
using testing_support::HttpTestServer;

// The build passes this directory in. It is given to the engine as its assets and is also read
// directly by tests that serve the promo pictures themselves.
const std::string kAssets = STOPLINE_DEFAULT_ASSETS;

// A file that cannot be opened yields an empty string and no error, so a wrong path only surfaces
// later, as a picture that never shows.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets only the two addresses. Link and CpTexture stay unset until a download fills them, which is
// what the failure tests check. Both parameters are strings, so swapping text and image would
// still compile.
game::Links entry(const std::string& text, const std::string& image) {
    game::Links l;
    l.TextUrl = text;
    l.ImageUrl = image;
    return l;
}

// Plain pointers into one slot's object tree, which the engine owns. Once the object has been
// destroyed they must not be used.
struct Slot {
    engine::GameObject* object = nullptr;
    LoadCp* slot = nullptr;
    engine::RawImage* picture = nullptr;
    engine::Button* button = nullptr;
    engine::GameObject* decoration = nullptr;
    // What a player sees: the picture with its decoration, and a button that answers.
    bool shown() const {
        return picture->enabled() && picture->textureData && button->interactable && decoration->activeSelf();
    }
    // Not the negation of shown(): a slot with its picture on but its button still dead is
    // neither. Tests that must rule out such half states check both functions.
    bool hidden() const { return !picture->enabled() && !button->interactable && !decoration->activeSelf(); }
};

class PromotionTest : public testing_support::GameTest {
protected:
    // start() has to come first, because the lines after it work on eng. A failed ASSERT in here
    // also keeps the test body from running, so tests use opener without checking it.
    void SetUp() override {
        start(kAssets);
        engine::prepareImageDecoding();
        // The engine takes ownership of the recorder; the fixture keeps a plain pointer so that
        // tests can read the recorded events.
        analytics = &eng->provide<engine::Analytics>(std::make_unique<engine::RecordingAnalytics>());
        opener = eng->findService<engine::RecordingLinkOpener>();
        ASSERT_NE(opener, nullptr);
    }

    template <class Client>
    Client& useClient(std::unique_ptr<Client> client) {
        // Set before the client is handed over, so that no download can complete without a decoder
        // for its picture.
        client->setImageDecoder(
            [](const void* d, size_t n, std::string* e) { return engine::decodeImageBytes(d, n, e); });
        // Taken before the move, because client is empty afterwards. Moving a unique_ptr does not
        // move the object, so the pointer stays good.
        web = client.get();
        // Registered under the WebClient interface but returned as its own type, so tests can
        // still reach calls such as answer(), requested() or transfers().
        return eng->provide<engine::WebClient, Client>(std::move(client));
    }

    // The shipped manager, with its feed replaced when a test gives one.
    cpManager* makeManager(const std::vector<game::Links>* feed = nullptr) {
        engine::GameObject* obj = eng->instantiate("CpManager");
        EXPECT_NE(obj, nullptr);
        auto* m = obj ? obj->getComponent<cpManager>() : nullptr;
        // Replaces the feed before any frame has run. Downloads start with the frames, so the
        // shipped entries are never requested, and tests can count requests for their own feed
        // alone.
        if (m && feed) m->_links = *feed;
        return m;
    }
    // The shipped slots under a canvas; their first frame has not run yet.
    std::vector<Slot> makeSlots() {
        engine::GameObject* canvas = eng->createObject("Canvas");
        canvas->addComponent<engine::Canvas>();
        engine::GameObject* row = eng->instantiate("PromoSlots", canvas);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one. The null check below does the early exit.
        EXPECT_NE(row, nullptr);
        std::vector<Slot> out;
        if (!row) return out;
        // Child order becomes the index in the result, and the house feed test relies on it to
        // match slot i with entry i.
        for (auto& child : row->children()) out.push_back(slotOf(child.get()));
        return out;
    }
    // The object needs at least one child: the first one is taken as the decoration, and front()
    // on an empty list is undefined.
    static Slot slotOf(engine::GameObject* obj) {
        Slot s;
        s.object = obj;
        s.slot = obj->getComponent<LoadCp>();
        s.picture = obj->getComponent<engine::RawImage>();
        s.button = obj->getComponent<engine::Button>();
        s.decoration = obj->children().front().get();
        return s;
    }
    // One more slot of entry `id`, as a scene that comes later brings it.
    Slot addSlot(int id) {
        engine::GameObject* obj = eng->createObject("Extra" + std::to_string(id));
        auto* picture = obj->addComponent<engine::RawImage>();
        auto* button = obj->addComponent<engine::Button>();
        // Button and decoration start switched off, so hidden() already holds before the slot's
        // first frame.
        button->interactable = false;
        eng->createObject("Decoration", obj)->setActive(false);
        auto* slot = obj->addComponent<LoadCp>();
        // A zero-based index into the manager's _links: addSlot(0) shows the first entry.
        slot->CpID = id;
        slot->YourRawImage = picture;
        // The listener holds a plain pointer. That works because button and slot sit on the same
        // object and go away together.
        button->onClick.addListener([slot] { slot->OpenLink(); });
        return slotOf(obj);
    }
    // Frames until the web client has nothing pending (real transfers take wall time).
    void settle() {
        // The deadline only ends the loop and reports nothing; a transfer that hangs shows up in
        // the expectations that follow.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do {
            // A frame runs before the first look at pending(). Downloads start in frames, so
            // testing first would find zero pending and stop before anything was asked for.
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (web->pending() > 0 && std::chrono::steady_clock::now() < until);
        // One more frame, so that code waiting on the last finished transfer gets a turn to use
        // it.
        frames(1);
    }

    engine::RecordingAnalytics* analytics = nullptr;
    engine::RecordingLinkOpener* opener = nullptr;
    engine::WebClient* web = nullptr;
};

TEST_F(PromotionTest, TheHouseFeedShowsEveryPictureAndAClickOpensItsLinkThroughTheOpener) {
    useClient(std::make_unique<engine::ScriptedWebClient>());
    cpManager* manager = makeManager();
    std::vector<Slot> slots = makeSlots();
    ASSERT_EQ(slots.size(), 3u);
    // One frame starts the downloads, but their results are not in the slots yet.
    frames(1);
    for (const Slot& s : slots) EXPECT_TRUE(s.hidden()) << "nothing shows before its picture is there";
    frames(3);
    const char* links[] = {"https://stopline.game/more/night-route", "https://stopline.game/more/school-run",
                           "https://stopline.game/more/depot-days"};
    for (size_t i = 0; i < slots.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(slots[i].shown());
        EXPECT_EQ(slots[i].picture->textureData->width, 480);
        // The manager and the slot both fetched the entry; the last download to complete is the entry's.
        EXPECT_EQ(manager->_links[i].CpTexture->width, 480);
        EXPECT_EQ(manager->_links[i].Link, links[i]);
    }
    slots[1].button->click();
    EXPECT_EQ(opener->opened, std::vector<std::string>{links[1]});
    ASSERT_EQ(analytics->events().size(), 1u);
    // The event is named by the link itself, so each link is counted under its own name.
    EXPECT_EQ(analytics->events()[0].name, links[1]);
    EXPECT_TRUE(logged(std::string("link is ") + links[1]));
}

TEST_F(PromotionTest, AFeedOnAClosedPortShowsNoSlotAndOpensNothing) {
    useClient(std::make_unique<engine::CurlWebClient>());
    std::string base = "http://127.0.0.1:" + std::to_string(HttpTestServer::closedPort());
    std::vector<game::Links> feed;
    for (int i = 1; i <= 3; ++i)
        feed.push_back(
            entry(base + "/" + std::to_string(i) + ".txt", base + "/" + std::to_string(i) + ".png"));
    cpManager* manager = makeManager(&feed);
    std::vector<Slot> slots = makeSlots();
    settle();
    for (const Slot& s : slots) {
        EXPECT_TRUE(s.hidden());
        // Called directly, because a hidden slot's button does not answer. This way OpenLink
        // itself has to cope with a link that never arrived.
        s.slot->OpenLink();
    }
    for (const game::Links& l : manager->_links) {
        EXPECT_FALSE(l.Link);
        EXPECT_FALSE(l.CpTexture);
    }
    EXPECT_TRUE(opener->opened.empty());
    EXPECT_TRUE(analytics->events().empty());
}

TEST_F(PromotionTest, ServerAnswersAreUsedAsTheyCameAndOnlyPicturesThatDecodeAreShown) {
    HttpTestServer server;
    std::string png = fileBytes(kAssets + "/promo/1.png");
    server.route("/pic.png", {200, png});
    server.route("/link-newline.txt", {200, "https://example.test/game\n"});
    // Serves a good picture with an error status. The second entry is expected to show, so the
    // status alone does not reject a download.
    server.route("/pic404.png", {404, png});
    server.route("/missing.txt", {404, "Not here"});
    // The first 200 bytes keep the PNG signature but cut off the rest, so the download succeeds
    // and the decoding fails.
    server.route("/broken.png", {200, png.substr(0, 200)});
    server.route("/error.txt", {500, "https://example.test/from-500"});
    server.route("/huge.png", HttpTestServer::Route::stream(50u << 20));
    server.route("/huge.txt", HttpTestServer::Route::stream(50u << 20, false));
    useClient(std::make_unique<engine::CurlWebClient>());
    std::vector<game::Links> feed = {
        entry(server.url("/link-newline.txt"), server.url("/pic.png")),
        entry(server.url("/missing.txt"), server.url("/pic404.png")),
        entry(server.url("/error.txt"), server.url("/broken.png")),
        entry(server.url("/huge.txt"), server.url("/huge.png")),
    };
    cpManager* manager = makeManager(&feed);
    std::vector<Slot> slots;
    // Built by hand, because the shipped row has three slots and this feed has four entries.
    for (int i = 0; i < 4; ++i) slots.push_back(addSlot(i));
    settle();

    struct Expect {
        bool shown;
        std::optional<std::string> link;
    };
    // One row per feed entry, in the same order. The third row shows that the two halves are
    // independent: its link is kept although its picture does not decode, and the slot stays
    // hidden.
    const Expect expected[] = {
        {true, "https://example.test/game\n"},  // the line break is part of the link, as downloaded
        {true, "Not here"},                     // a 404 is an answer like any other
        {false, "https://example.test/from-500"},
        {false, std::nullopt},  // 50 MB: over the cap, nothing kept
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(slots[i].shown(), expected[i].shown);
        EXPECT_EQ(slots[i].hidden(), !expected[i].shown);
        EXPECT_EQ(manager->_links[i].Link, expected[i].link);
        EXPECT_EQ(bool(manager->_links[i].CpTexture), expected[i].shown);
    }
    // The opener takes plain web links only: a trailing line break is refused, not trimmed.
    slots[0].button->click();
    slots[1].button->click();
    EXPECT_TRUE(opener->opened.empty());
    // The two log lines spell the line break differently, \x0a from the opener and \n from the
    // slot's report, so each expectation has to match its own form.
    EXPECT_TRUE(logged("refusing to open link \"https://example.test/game\\x0a\""));
    EXPECT_TRUE(logged("link is https://example.test/game\\n"));
    EXPECT_EQ(analytics->events().size(), 2u) << "each click is reported, opened or not";
}

TEST_F(PromotionTest, ASlotAfterTheManagerFinishedShowsAtOnceAndAsksForNothing) {
    auto& scripted = useClient(std::make_unique<engine::ScriptedWebClient>());
    scripted.answer("http://feed.test/1.png", fileBytes(kAssets + "/promo/1.png"));
    scripted.answer("http://feed.test/1.txt", "https://example.test/one");
    std::vector<game::Links> feed = {entry("http://feed.test/1.txt", "http://feed.test/1.png")};
    makeManager(&feed);
    frames(4);
    size_t asked = scripted.requested().size();
    // One request for the text and one for the picture.
    EXPECT_EQ(asked, 2u);
    Slot late = addSlot(0);
    frames(1);
    // One frame is enough here, while slots that start along with the manager are still hidden
    // after theirs: the entry is already filled, so there is no download to wait for.
    EXPECT_TRUE(late.shown()) << "in its first frame";
    frames(3);
    EXPECT_EQ(scripted.requested().size(), asked);
    EXPECT_EQ(web->pending(), 0u);
}

TEST_F(PromotionTest, WithoutNetworkAtStartALaterSlotTriesItsEntryOnceMore) {
    auto& scripted = useClient(std::make_unique<engine::ScriptedWebClient>());
    std::vector<game::Links> feed = {entry("http://feed.test/1.txt", "http://feed.test/1.png")};
    cpManager* manager = makeManager(&feed);
    Slot early = addSlot(0);
    frames(5);
    EXPECT_TRUE(early.hidden());
    // Two addresses, each asked for by the manager and by the slot: 2 x 2 = 4.
    EXPECT_EQ(scripted.requested().size(), 4u) << "the manager and the slot each tried once";
    scripted.answer("http://feed.test/1.png", fileBytes(kAssets + "/promo/2.png"));
    scripted.answer("http://feed.test/1.txt", "https://example.test/one");
    frames(5);
    EXPECT_TRUE(early.hidden()) << "nothing is retried";
    Slot late = addSlot(0);
    frames(4);
    EXPECT_TRUE(late.shown());
    // The manager has stopped trying, so this link was fetched by the late slot and stored in the
    // shared entry.
    EXPECT_EQ(manager->_links[0].Link, "https://example.test/one");
    EXPECT_TRUE(early.hidden()) << "a slot shows only what its own start found or fetched";
}

TEST_F(PromotionTest, TwoEarlySlotsOfOneEntryEachDownloadIt) {
    auto& scripted = useClient(std::make_unique<engine::ScriptedWebClient>());
    scripted.answer("http://feed.test/1.png", fileBytes(kAssets + "/promo/3.png"));
    scripted.answer("http://feed.test/1.txt", "https://example.test/one");
    std::vector<game::Links> feed = {entry("http://feed.test/1.txt", "http://feed.test/1.png")};
    makeManager(&feed);
    Slot a = addSlot(0), b = addSlot(0);
    frames(4);
    EXPECT_TRUE(a.shown());
    EXPECT_TRUE(b.shown());
    // Three requests for each address: one by the manager and one by each slot. Downloads under
    // way are not shared; only finished ones are.
    EXPECT_EQ(std::count(scripted.requested().begin(), scripted.requested().end(), "http://feed.test/1.png"),
              3);
    EXPECT_EQ(std::count(scripted.requested().begin(), scripted.requested().end(), "http://feed.test/1.txt"),
              3);
}

TEST_F(PromotionTest, ASlotThatGoesTakesItsDownloadsWithIt) {
    HttpTestServer server;
    server.route("/held", HttpTestServer::Route::held());
    auto& curl = useClient(std::make_unique<engine::CurlWebClient>());
    std::vector<game::Links> feed = {entry(server.url("/held"), server.url("/held"))};
    makeManager(&feed);
    Slot s = addSlot(0);
    frames(2);
    // Text and picture for the manager and for the slot make four. All use the same held address,
    // so equal requests are not merged either.
    EXPECT_EQ(web->pending(), 4u);
    eng->destroy(s.object);
    // The count is taken a frame after destroy(), when the slot's two downloads are gone: 4 - 2 =
    // 2.
    frames(1);
    EXPECT_EQ(web->pending(), 2u) << "the manager's downloads go on";
    EXPECT_EQ(curl.transfers(), 2u);
}

TEST_F(PromotionTest, OneManagerSurvivesSceneLoadsAndLaterCopiesRemoveThemselves) {
    auto& scripted = useClient(std::make_unique<engine::ScriptedWebClient>());
    cpManager* first = makeManager();
    frames(3);
    size_t asked = scripted.requested().size();
    eng->activateScene(std::make_unique<engine::Scene>("Other"));
    makeManager();
    frames(3);
    EXPECT_EQ(cpManager::instance.get(), first);
    // ASSERT, because front() on the next line needs a non-empty list.
    ASSERT_EQ(eng->findObjectsOfType<cpManager>().size(), 1u);
    EXPECT_EQ(eng->findObjectsOfType<cpManager>().front(), first);
    EXPECT_TRUE(first->_links[0].CpTexture) << "kept for the rest of the run";
    EXPECT_EQ(scripted.requested().size(), asked) << "the copy downloads nothing";
}

TEST_F(PromotionTest, OpenLinkBeforeTheLinkArrivedOpensNothing) {
    useClient(std::make_unique<engine::ScriptedWebClient>());
    makeManager();
    Slot s = addSlot(0);
    s.slot->OpenLink();  // before any frame: nothing downloaded
    EXPECT_TRUE(opener->opened.empty());
    EXPECT_TRUE(analytics->events().empty());
}

TEST_F(PromotionTest, CallCrossPromoAdShowsTheFirstPromotionObject) {
    auto* ads = eng->createObject("Ads")->addComponent<game::CrossPromotion>();
    engine::GameObject* one = eng->createObject("One");
    engine::GameObject* two = eng->createObject("Two");
    one->setActive(false);
    two->setActive(false);
    ads->AdsArray = {one, two};
    ads->CallCrossPromoAd();
    // The second call must not move on to the next object: One stays active and Two stays off.
    ads->CallCrossPromoAd();
    EXPECT_TRUE(one->activeSelf());
    EXPECT_FALSE(two->activeSelf());
}

}  // namespace

namespace {

// The shipped menu, played by a script as a player would: the slots are there once the consent is
// given, and a click on one goes through the interface's hit test to the link. Offscreen, because the
// program without a window has no image library to decode the pictures with.
TEST(PromotionMenu, TheMenuShowsTheHouseSlotsAndAClickReachesTheLink) {
    std::string dir = testing_support::uniqueTempPath("promo-menu", "");
    std::filesystem::create_directories(dir);
    // The stream is a temporary, closed at the end of this statement, so the script is completely
    // on disk before the program starts.
    std::ofstream(dir + "/script.txt") << "until scene 0-MENU\nclick Accept\nclick FirstScreenClose\nwait "
                                          "0.5\nclick Day1\nwait 1\nclick Slot2\n";
    // Quotes keep paths with spaces whole in the shell, and 2>&1 is needed because popen reads
    // standard output only.
    std::string cmd = std::string("'") + STOPLINE_BINARY + "' --offscreen --data-dir '" + dir +
                      "/data' --script '" + dir + "/script.txt' 2>&1";
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[4096];
    // Reads until the program closes its output. Calling pclose first could leave it blocked on a
    // full pipe or lose its last lines.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    int status = ::pclose(p);
    std::filesystem::remove_all(dir);
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED is tested first; a crash
    // fails here and prints the whole output.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_NE(out.find("ok click Slot2"), std::string::npos) << out;
    // Slot2 is the second entry of the house feed, the same link that slots[1] opens in the first
    // test.
    EXPECT_NE(out.find("link is https://stopline.game/more/school-run"), std::string::npos) << out;
}

}  // namespace
