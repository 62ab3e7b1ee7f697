#include "platform/net/scripted_web_client.h"

#include <algorithm>

namespace engine {

void ScriptedWebClient::answer(const std::string& url, WebResponse response) {
    table_[url] = std::move(response);
}

void ScriptedWebClient::answer(const std::string& url, const std::string& body) {
    WebResponse r;
    r.ok = true;
    r.status = 200;
    r.body = body;
    table_[url] = std::move(r);
}

WebClient::RequestId ScriptedWebClient::get(const WebRequest& request, Done done) {
    requested_.push_back(request.url);
    WebResponse r;
    if (auto it = table_.find(request.url); it != table_.end()) {
        r = it->second;
        if (r.body.size() > request.maxBodyBytes) {
            r = {};
            r.error = "the answer is longer than " + std::to_string(request.maxBodyBytes) + " bytes";
        }
    } else {
        r.error = "no answer for " + request.url;
    }
    RequestId id = next_++;
    queue_.push_back({id, std::move(r), std::move(done)});
    return id;
}

void ScriptedWebClient::cancel(RequestId id) {
    std::erase_if(queue_, [id](const Queued& q) { return q.id == id; });
    std::erase_if(delivering_, [id](const Queued& q) { return q.id == id; });
}

void ScriptedWebClient::onFrameStart() {
    // Those queued by a callback wait for the next frame; those a callback cancels are dropped.
    delivering_ = std::move(queue_);
    queue_.clear();
    while (!delivering_.empty()) {
        Queued q = std::move(delivering_.front());
        delivering_.erase(delivering_.begin());
        if (q.done) q.done(q.response);
    }
}

}  // namespace engine
