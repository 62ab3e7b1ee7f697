/*
 * Takes requests, has them worked by a backend or the background thread, and calls their callbacks
 * at a frame start. requests_ holds the open requests, and a result whose id is no longer there is
 * dropped. Text results from a backend wait in ready_, while images and asset files go through
 * jobs_; onFrameStart merges both and delivers them.
 */
#include "platform/net/web_client.h"

#include "platform/core/log.h"
#include "platform/net/asset_links.h"
#include "platform/net/background_jobs.h"

namespace engine {

namespace {

bool isSuccess(int status) { return status >= 200 && status < 300; }

// Runs on the background thread. An answer with an error status is decoded too: if the server sent a
// picture with its 404, that is the picture.
WebResponse decodeImage(WebResponse r, const std::shared_ptr<WebClient::ImageDecoder>& decoder) {
    std::string body = std::move(r.body);
    r.body.clear();
    if (r.networkError) return r;
    std::string why = "no image decoder";
    ImageData pixels = decoder && *decoder ? (*decoder)(body.data(), body.size(), &why) : ImageData{};
    if (pixels.empty()) {
        r.networkError = true;
        r.error = "the answer is no picture: " + why;
        return r;
    }
    r.image = std::make_shared<ImageData>(std::move(pixels));
    r.ok = isSuccess(r.status);
    return r;
}

}  // namespace

WebClient::WebClient()
    : jobs_(std::make_unique<BackgroundJobs>()), self_(std::make_shared<WebClient*>(this)) {}

WebClient::~WebClient() {
    // Operations that outlive the client now fail to lock client_ and skip their cancel.
    self_.reset();
    jobs_.reset();  // joins the background thread before the decoder goes
}

std::string WebClient::assetsDir() const {
    if (!assetsDir_.empty()) return assetsDir_;
    return Engine::hasCurrent() ? Engine::current().config().assetsDir : std::string();
}

WebClient::RequestId WebClient::get(const WebRequest& request, Done done) {
    RequestId id = next_++;
    // Entered before the start, since a backend may refuse at once and transferDone drops ids it
    // cannot find.
    requests_.emplace(id, Pending{request.body, std::move(done)});
    if (isAssetLink(request.url)) {
        // The job works on copies, so the worker reads no members; a decoder set later leaves this
        // job with the old one.
        jobs_->submit(id, [dir = assetsDir(), url = request.url, cap = request.maxBodyBytes,
                           image = request.body == WebBody::Image, decoder = decoder_] {
            WebResponse r = readAssetLink(dir, url, cap);
            if (image) return decodeImage(std::move(r), decoder);
            r.ok = !r.networkError && isSuccess(r.status);
            return r;
        });
    } else {
        startTransfer(id, request);
    }
    return id;
}

void WebClient::cancel(RequestId id) {
    if (requests_.erase(id) == 0) return;
    // The request may be with the backend, on the worker or in ready_, so all three are cleared.
    cancelTransfer(id);
    jobs_->cancel(id);
    std::erase_if(ready_, [id](const auto& r) { return r.first == id; });
}

std::shared_ptr<WebOperation> WebClient::request(const WebRequest& request) {
    std::shared_ptr<WebOperation> op(new WebOperation());
    op->client_ = self_;
    // A strong pointer in the callback would keep the operation alive in requests_, and dropping
    // it would no longer cancel.
    std::weak_ptr<WebOperation> weak = op;
    op->id_ = get(request, [weak](const WebResponse& r) {
        if (auto o = weak.lock()) {
            o->response_ = r;
            o->done_ = true;
        }
    });
    return op;
}

void WebClient::transferDone(RequestId id, WebResponse response) {
    auto it = requests_.find(id);
    if (it == requests_.end()) return;
    if (it->second.body == WebBody::Image) {
        // A failed transfer goes this way too; decodeImage returns it without decoding.
        jobs_->submit(id, [r = std::move(response), decoder = decoder_]() mutable {
            return decodeImage(std::move(r), decoder);
        });
        return;
    }
    response.ok = !response.networkError && isSuccess(response.status);
    ready_.emplace_back(id, std::move(response));
}

void WebClient::onFrameStart() {
    // Background results first: they were asked for before anything this frame's transfers bring.
    std::vector<std::pair<RequestId, WebResponse>> batch = jobs_->collect(waitForBackgroundWork_);
    // A picture that arrives here is decoded after collect has run, so it is delivered next frame
    // at the earliest.
    pollTransfers();
    for (auto& r : ready_) batch.push_back(std::move(r));
    ready_.clear();
    // A callback may start requests (delivered in a later frame) or cancel ones still in this batch.
    for (auto& [id, response] : batch) {
        auto it = requests_.find(id);
        if (it == requests_.end()) continue;
        // Taken out and erased before the call, so the callback may change requests_ freely, and
        // cancelling its own id does nothing.
        Done done = std::move(it->second.done);
        requests_.erase(it);
        if (response.networkError) log::warn("web request failed: ", response.error);
        if (done) done(response);
    }
}

WebOperation::~WebOperation() {
    if (done_) return;
    if (auto client = client_.lock()) (*client)->cancel(id_);
}

}  // namespace engine
