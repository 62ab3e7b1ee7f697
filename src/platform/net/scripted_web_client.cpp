/*
 * Plays the part of a network from a table of prepared responses. startTransfer picks the response
 * when the request is made and queues it, and pollTransfers hands the queue to transferDone, so
 * changing the table does not alter a request already queued.
 */
#include "platform/net/scripted_web_client.h"

#include <algorithm>

namespace engine {

void ScriptedWebClient::answer(const std::string& url, const std::string& body, int status) {
    WebResponse r;
    r.networkError = false;
    r.status = status;
    r.body = body;
    table_[url] = std::move(r);
}

void ScriptedWebClient::fail(const std::string& url, const std::string& why) {
    WebResponse r;
    r.error = why;
    table_[url] = std::move(r);
}

void ScriptedWebClient::startTransfer(RequestId id, const WebRequest& request) {
    requested_.push_back(request.url);
    WebResponse r;
    if (auto it = table_.find(request.url); it != table_.end()) {
        // Copied, so the entry can answer the same link again.
        r = it->second;
        if (!r.networkError && r.body.size() > request.maxBodyBytes) {
            // Resetting brings networkError back to true and drops the status and body.
            r = {};
            r.error = "the answer is longer than " + std::to_string(request.maxBodyBytes) + " bytes";
        }
    } else {
        r.error = "no answer for " + request.url;
    }
    queue_.emplace_back(id, std::move(r));
}

void ScriptedWebClient::cancelTransfer(RequestId id) {
    std::erase_if(queue_, [id](const auto& q) { return q.first == id; });
}

void ScriptedWebClient::pollTransfers() {
    auto due = std::exchange(queue_, {});
    for (auto& [id, response] : due) transferDone(id, std::move(response));
}

}  // namespace engine
