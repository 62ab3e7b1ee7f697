// The web client over a local server and the assets folder: answers and failures, the body cap,
// pictures decoded off the main thread, awaiting from a task and cancelling with the behaviour.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "http_test_server.h"
#include "platform/core/behaviour.h"
#include "platform/core/engine.h"
#include "platform/core/register.h"
#include "platform/net/curl_web_client.h"
#include "platform/net/scripted_web_client.h"
#include "platform/render/png_writer.h"
#include "temp_path.h"

namespace {

using engine::Engine;
using engine::WebBody;
using engine::WebRequest;
using engine::WebResponse;
using testing_support::HttpTestServer;
using Route = HttpTestServer::Route;

const std::string kAssets = STOPLINE_DEFAULT_ASSETS;

// A file that cannot be opened gives an empty string rather than an error, so a caller that
// depends on the bytes has to check their size, as SetUp does.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The preparation runs on the calling thread before the decoder is installed, because the client
// calls the decoder from a background thread.
void useSdlDecoder(engine::WebClient& web) {
    engine::prepareImageDecoding();
    web.setImageDecoder(
        [](const void* d, size_t n, std::string* e) { return engine::decodeImageBytes(d, n, e); });
}

// One slot per request. done tells a delivered answer from one that never came, since r alone
// would then just hold its default values.
struct Got {
    bool done = false;
    WebResponse r;
};

// The callback keeps a reference to the slot, so the Got must outlive the request and must not
// move. Tests that keep slots in a vector give it its full size before the first get.
engine::WebClient::Done into(Got& g) {
    return [&g](const WebResponse& r) {
        g.done = true;
        g.r = r;
    };
}

// Runs frames until nothing is pending (at most 20 s of wall time).
void settle(Engine& e, engine::WebClient& web) {
    // When the limit runs out the function simply returns, so callers still have to check done or
    // the fields they expect.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (web.pending() > 0 && std::chrono::steady_clock::now() < until) {
        e.frame(1.0f / 60.0f);
        // The pause gives the server and background threads time to work. Each frame still
        // advances engine time by 1/60 s, however long it really took.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

WebRequest image(const std::string& url) {
    WebRequest r{url};
    r.body = WebBody::Image;
    return r;
}

// Members are destroyed in reverse order, so the engine goes before the server it talks to. web is
// only a reference: the engine owns the client, and the reference is valid as long as e lives.
class CurlFeedServer : public ::testing::Test {
protected:
    void SetUp() override {
        png = fileBytes(kAssets + "/promo/1.png");
        // A failed check here ends SetUp, and the test body is then not run. It catches an
        // unreadable picture, which would otherwise be served as an empty body.
        ASSERT_GT(png.size(), 100u);
        ASSERT_GT(server.port(), 0);
        server.route("/link.txt", {200, "https://example.test/game\n"});
        server.route("/missing.txt", {404, "Not here\n"});
        server.route("/error.txt", {500, "oops"});
        server.route("/slow.txt", Route::held());
        // 50u << 20 is 52,428,800 bytes, far above the 8,388,608 byte cap that the error texts
        // below name.
        server.route("/huge.txt", Route::stream(50u << 20));
        // The same stream without an announced length, so the cap has to hold on the bytes that
        // actually arrive.
        server.route("/huge-unannounced.txt", Route::stream(50u << 20, false));
        server.route("/pic.png", {200, png});
        server.route("/pic404.png", {404, png});
        // The first third of a real picture, sent with status 200, so the failure can only come
        // from decoding and not from the transfer.
        server.route("/broken.png", {200, png.substr(0, png.size() / 3)});
        server.route("/text.png", {200, "<html>no picture</html>"});
        server.route("/huge.png", Route::stream(50u << 20));
        useSdlDecoder(web);
    }
    HttpTestServer server;
    Engine e{{kAssets, 1}};
    engine::CurlWebClient& web = e.provide<engine::WebClient>(std::make_unique<engine::CurlWebClient>());
    std::string png;
};

TEST_F(CurlFeedServer, ErrorStatusesAreAnswersAndOnlyNetworkFailuresAreErrors) {
    struct Case {
        const char* name;
        WebRequest request;
        bool networkError;
        // 0 stands for no answer at all. Where a network error is paired with 200, as in the two
        // 50 MB cases, the number is not compared.
        int status;
        std::string body;
    };
    std::string closed = "http://127.0.0.1:" + std::to_string(HttpTestServer::closedPort()) + "/link.txt";
    // Built one by one: GCC 12 in Release wrongly sees a nested braced request list as uninitialised.
    auto request = [](std::string url, float timeoutSeconds = WebRequest{}.timeoutSeconds) {
        WebRequest r;
        r.url = std::move(url);
        // The default is taken from a fresh WebRequest, so cases that name no timeout follow
        // whatever the struct itself uses.
        r.timeoutSeconds = timeoutSeconds;
        return r;
    };
    std::vector<Case> cases;
    cases.push_back({"text with a trailing line break, kept", request(server.url("/link.txt")), false, 200,
                     "https://example.test/game\n"});
    cases.push_back({"404 is an answer", request(server.url("/missing.txt")), false, 404, "Not here\n"});
    cases.push_back({"500 is an answer", request(server.url("/error.txt")), false, 500, "oops"});
    cases.push_back({"refused connection", request(closed), true, 0, ""});
    // The held route does not answer in time, and 0.3 s keeps the wait short.
    cases.push_back({"timeout", request(server.url("/slow.txt"), 0.3f), true, 0, ""});
    cases.push_back({"50 MB announced", request(server.url("/huge.txt")), true, 200, ""});
    cases.push_back({"50 MB not announced", request(server.url("/huge-unannounced.txt")), true, 200, ""});
    cases.push_back({"no web link", request("file:///etc/passwd"), true, 0, ""});
    std::vector<Got> got(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) web.get(cases[i].request, into(got[i]));
    e.frame(1.0f / 60.0f);  // nothing is answered inside the call; a frame may pass before anything is
    settle(e, web);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(got[i].done);
        const WebResponse& r = got[i].r;
        EXPECT_EQ(r.networkError, cases[i].networkError) << r.error;
        // ok needs both a completed exchange and status 200. The 404 case therefore has
        // networkError false and ok false, yet its body is delivered.
        EXPECT_EQ(r.ok, !cases[i].networkError && cases[i].status == 200);
        if (!cases[i].networkError || cases[i].status == 0) {
            EXPECT_EQ(r.status, cases[i].status);
        }
        // An answer over the cap arrives with an empty body, not with the part read so far.
        EXPECT_EQ(r.body, cases[i].body);
        EXPECT_EQ(r.image, nullptr);
    }
    // Slots 5 and 6 are the two 50 MB cases by position, so adding or moving a case above them
    // means changing these indices.
    EXPECT_NE(got[5].r.error.find("longer than 8388608"), std::string::npos) << got[5].r.error;
    EXPECT_NE(got[6].r.error.find("longer than 8388608"), std::string::npos) << got[6].r.error;
    // Transfers are counted apart from pending requests. This checks that refused and timed-out
    // requests leave none running after their answers are delivered.
    EXPECT_EQ(web.transfers(), 0u);
}

TEST_F(CurlFeedServer, PicturesAreDecodedOffTheMainThreadWhateverTheStatus) {
    const std::thread::id mainThread = std::this_thread::get_id();
    int decodedOnMain = 0, decoded = 0;
    // Replaces the decoder from SetUp with one that does the same work but counts its calls and
    // notes the thread they run on.
    web.setImageDecoder([&](const void* d, size_t n, std::string* err) {
        ++decoded;
        if (std::this_thread::get_id() == mainThread) ++decodedOnMain;
        return engine::decodeImageBytes(d, n, err);
    });
    Got pic, pic404, broken, text, huge;
    web.get(image(server.url("/pic.png")), into(pic));
    web.get(image(server.url("/pic404.png")), into(pic404));
    web.get(image(server.url("/broken.png")), into(broken));
    web.get(image(server.url("/text.png")), into(text));
    web.get(image(server.url("/huge.png")), into(huge));
    settle(e, web);
    // Five pictures are requested, but only four bodies reach the decoder: the good one, the 404
    // one, the cut one and the HTML text. The last two fail there.
    EXPECT_EQ(decoded, 4) << "the 50 MB answer is refused before it is decoded";
    EXPECT_EQ(decodedOnMain, 0);
    ASSERT_TRUE(pic.done && pic.r.image);
    EXPECT_TRUE(pic.r.ok);
    EXPECT_EQ(pic.r.image->width, 480);
    EXPECT_EQ(pic.r.image->height, 240);
    EXPECT_TRUE(pic.r.body.empty());
    ASSERT_TRUE(pic404.r.image) << "a picture that comes with a 404 is still the answer";
    EXPECT_FALSE(pic404.r.networkError);
    EXPECT_FALSE(pic404.r.ok);
    for (Got* g : {&broken, &text, &huge}) {
        EXPECT_TRUE(g->done);
        EXPECT_TRUE(g->r.networkError);
        EXPECT_EQ(g->r.image, nullptr);
    }
    EXPECT_NE(broken.r.error.find("no picture"), std::string::npos) << broken.r.error;
}

TEST_F(CurlFeedServer, WithoutADecoderAPictureFails) {
    // Removes the decoder SetUp installed. The server still answers 200 with a good picture, so
    // the error comes from having nothing to decode it with.
    web.setImageDecoder(nullptr);
    Got pic;
    web.get(image(server.url("/pic.png")), into(pic));
    settle(e, web);
    EXPECT_TRUE(pic.r.networkError);
    EXPECT_EQ(pic.r.image, nullptr);
}

// A behaviour that waits for one download in a task.
class WebTestFetcher : public engine::Behaviour {
    ENGINE_COMPONENT(WebTestFetcher)
public:
    // Set by the test after addComponent and read when the task starts, so it has to be filled in
    // before the first frame.
    WebRequest request;
    bool finished = false;
    WebResponse got;
    void onStart() override { startTask(fetch()); }
    engine::Task fetch() {
        // The operation stays in a local of the coroutine. When the behaviour dies and its task is
        // dropped, this handle goes too, and that cancels the request.
        auto download = engine().service<engine::WebClient>().request(request);
        got = co_await download;
        // Set after got, so a loop that sees finished can read the answer.
        finished = true;
    }
};
ENGINE_REGISTER(WebTestFetcher, "WebTestFetcher", "") {}

TEST_F(CurlFeedServer, ATaskAwaitsItsRequestAndCancelsItWhenItsBehaviourDies) {
    auto* a = e.createObject("a")->addComponent<WebTestFetcher>();
    a->request = {server.url("/link.txt")};
    auto* held = e.createObject("held")->addComponent<WebTestFetcher>();
    // 30 s is longer than the 10 s wait below, so the request is still open when its object is
    // destroyed and its end cannot be put down to a timeout.
    held->request = {server.url("/slow.txt"), 30.0f};
    e.frame(1.0f / 60.0f);
    EXPECT_EQ(web.pending(), 2u);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!a->finished && std::chrono::steady_clock::now() < until) e.frame(1.0f / 60.0f);
    ASSERT_TRUE(a->finished);
    EXPECT_EQ(a->got.body, "https://example.test/game\n");
    EXPECT_EQ(web.pending(), 1u);
    EXPECT_EQ(web.transfers(), 1u);
    e.destroy(&held->gameObject());
    e.frame(1.0f / 60.0f);
    EXPECT_EQ(web.pending(), 0u) << "the held request dies with its behaviour";
    EXPECT_EQ(web.transfers(), 0u);
}

TEST(WebOperation, DroppedBeforeItIsDoneItCancelsAndOutlivingTheClientIsHarmless) {
    Engine e({kAssets, 1});
    auto& web = e.provide<engine::WebClient>(std::make_unique<engine::ScriptedWebClient>());
    web.answer("http://a.test/", "a");
    auto kept = web.request({"http://a.test/"});
    // The returned handle is a temporary that dies at the end of this statement, which cancels the
    // request. That leaves only kept pending.
    web.request({"http://a.test/"});  // dropped at once
    EXPECT_EQ(web.pending(), 1u);
    e.frame(0.02f);
    EXPECT_TRUE(kept->isDone());
    EXPECT_EQ(kept->response().body, "a");
    auto orphan = web.request({"http://a.test/"});
    {
        Engine other({kAssets, 1});
        auto& gone = other.provide<engine::WebClient>(std::make_unique<engine::ScriptedWebClient>());
        // The assignment releases the earlier operation on web and so cancels it, which is why web
        // ends with nothing pending. The new operation then outlives its client when the scope
        // closes.
        orphan = gone.request({"http://a.test/"});
    }
    orphan.reset();  // its client has gone: nothing to cancel, nothing touched
    EXPECT_EQ(web.pending(), 0u);
}

TEST(AssetLinks, ReadFilesUnderTheAssetsFolderOnlyAndWithinTheCap) {
    std::string root = testing_support::uniqueTempPath("asset-links", "");
    std::string dir = root + "/assets";
    std::filesystem::create_directories(dir + "/promo");
    std::ofstream(dir + "/promo/a.txt", std::ios::binary) << "https://example.test/a\n";
    std::ofstream(dir + "/big.txt", std::ios::binary) << std::string(2000, 'x');
    // Lands beside the assets folder, in root. The cases that climb out with .. thus point at a
    // file that exists, and their failure shows the path was refused, not that the file was
    // missing.
    std::ofstream(dir + "/../outside.txt", std::ios::binary) << "secret";
    Engine e({dir, 1});
    auto& web = e.provide<engine::WebClient>(std::make_unique<engine::ScriptedWebClient>());
    struct Case {
        std::string url;
        bool networkError;
        std::string body;
    };
    // Some refused links, such as promo/./a.txt and promo//a.txt, would reach a real file on disk.
    // They fail on their spelling alone.
    std::vector<Case> cases = {
        {"asset://promo/a.txt", false, "https://example.test/a\n"},
        {"asset://promo/missing.txt", true, ""},
        {"asset://promo", true, ""},  // a folder
        {"asset://../outside.txt", true, ""},
        {"asset://promo/../../outside.txt", true, ""},
        {"asset://promo/./a.txt", true, ""},
        {"asset://promo//a.txt", true, ""},
        {"asset://" + dir + "/promo/a.txt", true, ""},  // absolute
        {"asset://promo\\a.txt", true, ""},
        {"asset://promo/a.txt\n", true, ""},
        {"asset://", true, ""},
    };
    // The extra last slot is for the big.txt request, which has its own cap and is checked apart
    // from the table.
    std::vector<Got> got(cases.size() + 1);
    for (size_t i = 0; i < cases.size(); ++i) web.get({cases[i].url}, into(got[i]));
    // The third value is the cap in bytes: the file holds 2000, so the read is refused at 1000.
    web.get({"asset://big.txt", 10.0f, 1000}, into(got.back()));
    e.frame(0.02f);  // the stand-in delivers what it read at the next frame start, every time
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].url);
        ASSERT_TRUE(got[i].done);
        EXPECT_EQ(got[i].r.networkError, cases[i].networkError) << got[i].r.error;
        EXPECT_EQ(got[i].r.body, cases[i].body);
    }
    EXPECT_TRUE(got.back().r.networkError);
    EXPECT_NE(got.back().r.error.find("longer than 1000"), std::string::npos);
    EXPECT_TRUE(got[0].r.ok);
    EXPECT_EQ(got[0].r.status, 200);
    std::filesystem::remove_all(root);
}

TEST(ScriptedWebClient, PicturesArriveAtTheSameFrameEveryRun) {
    // The stand-in waits for the background thread at the frame start after the work was asked for,
    // so a headless run does not depend on how fast that thread is.
    for (int run = 0; run < 3; ++run) {
        Engine e({kAssets, 1});
        auto& web = e.provide<engine::WebClient>(std::make_unique<engine::ScriptedWebClient>());
        useSdlDecoder(web);
        web.answer("http://a.test/p.png", fileBytes(kAssets + "/promo/2.png"));
        Got fromAssets, fromTable;
        // An asset picture is delivered at the first frame. A scripted one takes two: the first
        // frame takes the answer from the table and starts decoding, the second delivers the
        // picture.
        web.get(image("asset://promo/1.png"), into(fromAssets));
        web.get(image("http://a.test/p.png"), into(fromTable));
        e.frame(0.02f);
        ASSERT_TRUE(fromAssets.done) << "read and decoded in one step";
        EXPECT_FALSE(fromTable.done) << "answered, then decoded";
        e.frame(0.02f);
        ASSERT_TRUE(fromTable.done);
        ASSERT_TRUE(fromAssets.r.image && fromTable.r.image);
        EXPECT_EQ(fromTable.r.image->width, 480);
    }
}

TEST(ScriptedWebClient, ACancelledPictureIsNeverDelivered) {
    Engine e({kAssets, 1});
    auto& web = e.provide<engine::WebClient>(std::make_unique<engine::ScriptedWebClient>());
    useSdlDecoder(web);
    Got a, b;
    // This request is left alone as a control: its arrival shows that the two frames were enough
    // for a picture to be delivered.
    web.get(image("asset://promo/1.png"), into(a));
    auto id = web.get(image("asset://promo/2.png"), into(b));
    // Cancelled before any frame has run, so the callback for b must stay silent even if its
    // picture was already being read or decoded.
    web.cancel(id);
    e.frame(0.02f);
    e.frame(0.02f);
    EXPECT_TRUE(a.done);
    EXPECT_FALSE(b.done);
    EXPECT_EQ(web.pending(), 0u);
}

}  // namespace
