#pragma once
// The web client of tests and headless runs: answers from a table of links, and fails a link it has no
// answer for, as an unreachable server would. Nothing leaves the machine; asset:// links are read like
// in every run. Answers come at the next frame start, and background work (decoding pictures) is
// waited for at the frame start after it was asked for, so a run is the same every time.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/web_client.h"

namespace engine {

class ScriptedWebClient : public WebClient {
public:
    ScriptedWebClient() { waitForBackgroundWork_ = true; }
    // The answer to every later GET of `url`: a body with a status (an error status is an answer too).
    void answer(const std::string& url, const std::string& body, int status = 200);
    // A network error for `url` (the same as no answer at all, with this reason in the log).
    void fail(const std::string& url, const std::string& why);
    void forget(const std::string& url) { table_.erase(url); }

    // Every web link asked for, in order (asset links are read from the assets folder, not asked for).
    const std::vector<std::string>& requested() const { return requested_; }

protected:
    void startTransfer(RequestId id, const WebRequest& request) override;
    void cancelTransfer(RequestId id) override;
    void pollTransfers() override;

private:
    std::map<std::string, WebResponse> table_;
    std::vector<std::string> requested_;
    std::vector<std::pair<RequestId, WebResponse>> queue_;
};

}  // namespace engine
