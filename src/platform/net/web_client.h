#pragma once
// Web requests for text and for images, as the engine's service. A request's result always arrives on
// the main thread at the start of a later frame, never inside the call that made it, so a behaviour may
// start a request and set up its own state afterwards. No frame waits on the network: transfers are
// driven without blocking, and files and image decoding are worked on a background thread.
//
// Addresses are http:// and https://, or asset://PATH for a file under the assets folder (the game's
// built-in documents, so that what is normally downloaded also works offline).
//
// The transport is a backend: CurlWebClient for real runs, ScriptedWebClient (answers from a table)
// for tests and headless runs. What every backend shares (asset links, image decoding, the body cap,
// delivery, cancellation, awaitable operations) lives here.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/image_data.h"

namespace engine {

class BackgroundJobs;
class WebOperation;

// A longer answer is a failed request: a feed gone wrong must not fill memory.
inline constexpr size_t kMaxWebBodyBytes = 8 * 1024 * 1024;

enum class WebBody { Text, Image };

struct WebRequest {
    std::string url;               // http://, https:// or asset://
    float timeoutSeconds = 10.0f;  // the whole request, connection included
    size_t maxBodyBytes = kMaxWebBodyBytes;
    WebBody body = WebBody::Text;  // Image: the answer is decoded into `image`
};

struct WebResponse {
    bool ok = false;  // answered with a 2xx status, and for an image request the picture decoded
    // No usable answer came: no connection, a timeout, a cut-off or too long body, a refused link, or,
    // for an image request, an answer that is no picture. An answer with an error status is no network
    // error: it is an answer like any other.
    bool networkError = true;
    int status = 0;    // HTTP status; 0 when no answer came (an asset that was read reads as 200)
    std::string body;  // text requests: the body as it came, byte for byte
    std::shared_ptr<ImageData> image;  // image requests that decoded
    std::string error;                 // why it failed, for the log
};

class WebClient : public EngineSystem {
public:
    using Done = std::function<void(const WebResponse&)>;
    using RequestId = uint64_t;
    // Turns encoded bytes (PNG, JPEG, ...) into pixels, or an empty image with the reason. Called on a
    // background thread, one picture at a time.
    using ImageDecoder = std::function<ImageData(const void* data, size_t size, std::string* error)>;

    WebClient();
    ~WebClient() override;
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // Starts a GET. `done` runs once, at a later frame's start, unless the request is cancelled first.
    RequestId get(const WebRequest& request, Done done);
    // Forgets the request: its `done` never runs. Unknown ids are ignored.
    void cancel(RequestId id);
    // Requests started and not yet delivered or cancelled.
    size_t pending() const { return requests_.size(); }

    // The same as an operation a task can wait for:
    //     auto download = web.request(request);
    //     WebResponse r = co_await download;
    // (held in a local: GCC 12 destroys some temporaries of a co_await expression twice). Dropping the
    // operation before it is done cancels the request, so a task that dies with its behaviour leaves
    // nothing behind.
    std::shared_ptr<WebOperation> request(const WebRequest& request);

    // Without a decoder every image request fails.
    void setImageDecoder(ImageDecoder decoder) {
        decoder_ = std::make_shared<ImageDecoder>(std::move(decoder));
    }
    // Where asset:// links are read from; by default the assets folder of the engine the request is
    // made in.
    void setAssetsDir(std::string dir) { assetsDir_ = std::move(dir); }

    void onFrameStart() final;

protected:
    // Backends: start a transfer of request.url (http or https), forget one, and, once per frame,
    // report the finished ones through transferDone, on the main thread. A backend may report a
    // transfer it refuses from startTransfer itself; it is delivered at the next frame start.
    virtual void startTransfer(RequestId id, const WebRequest& request) = 0;
    virtual void cancelTransfer(RequestId id) = 0;
    virtual void pollTransfers() = 0;
    // `response.networkError` and `status` set as the transfer ended; ok is worked out here.
    void transferDone(RequestId id, WebResponse response);
    // True: results worked on the background thread are delivered at the first frame start after
    // they were asked for, and that frame start waits for them (same inputs, same frames: headless
    // runs stay deterministic). False: delivered at the first frame start after they are ready.
    bool waitForBackgroundWork_ = false;

private:
    struct Pending {
        WebBody body;
        Done done;
    };
    void deliverLater(RequestId id, WebResponse response);
    void decodeLater(RequestId id, WebResponse response);
    std::string assetsDir() const;

    RequestId next_ = 1;
    std::map<RequestId, Pending> requests_;
    std::vector<std::pair<RequestId, WebResponse>> ready_;
    std::unique_ptr<BackgroundJobs> jobs_;
    std::shared_ptr<ImageDecoder> decoder_;
    std::string assetsDir_;
    // Operations hold this weakly, so that one outliving the client does not call into it.
    std::shared_ptr<WebClient*> self_;
};

// A request a task can wait for. Done once its answer (or failure) has been delivered.
class WebOperation {
public:
    ~WebOperation();
    WebOperation(const WebOperation&) = delete;
    WebOperation& operator=(const WebOperation&) = delete;
    bool isDone() const { return done_; }
    const WebResponse& response() const { return response_; }
    WebClient::RequestId id() const { return id_; }

private:
    friend class WebClient;
    WebOperation() = default;
    std::weak_ptr<WebClient*> client_;
    WebClient::RequestId id_ = 0;
    bool done_ = false;
    WebResponse response_;
};

// `co_await` of an operation inside a task: resumes in the frame its answer arrived in and yields it.
struct WebAwait {
    std::shared_ptr<WebOperation> op;
    bool await_ready() const { return op->isDone(); }
    void await_suspend(std::coroutine_handle<Task::promise_type> h) {
        h.promise().ready = [op = op] { return op->isDone(); };
    }
    WebResponse await_resume() const { return op->response(); }
};
inline WebAwait operator co_await(std::shared_ptr<WebOperation> op) { return WebAwait{std::move(op)}; }

}  // namespace engine
