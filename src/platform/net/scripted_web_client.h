#pragma once
// The web client of tests and headless runs: answers from a table of links, and fails a link it has no
// answer for, as an unreachable server would. Nothing leaves the machine.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/web_client.h"

namespace engine {

class ScriptedWebClient : public WebClient {
public:
    // The answer to every later GET of `url` (a body with status 200 unless `response` says otherwise).
    void answer(const std::string& url, WebResponse response);
    void answer(const std::string& url, const std::string& body);
    void forget(const std::string& url) { table_.erase(url); }

    // Every link asked for, in order.
    const std::vector<std::string>& requested() const { return requested_; }

    RequestId get(const WebRequest& request, Done done) override;
    void cancel(RequestId id) override;
    size_t pending() const override { return queue_.size() + delivering_.size(); }
    void onFrameStart() override;

private:
    struct Queued {
        RequestId id;
        WebResponse response;
        Done done;
    };
    std::map<std::string, WebResponse> table_;
    std::vector<std::string> requested_;
    std::vector<Queued> queue_;
    std::vector<Queued> delivering_;
    RequestId next_ = 1;
};

}  // namespace engine
