#pragma once
// The libcurl client: one multi handle, driven without blocking once per frame at the frame start;
// finished transfers are delivered right there, on the main thread. Only http and https are spoken,
// also across redirects, and certificates are checked as libcurl does by default.
#include <map>
#include <memory>

#include "platform/net/web_client.h"

namespace engine {

class CurlWebClient : public WebClient {
public:
    CurlWebClient();
    ~CurlWebClient() override;
    CurlWebClient(const CurlWebClient&) = delete;
    CurlWebClient& operator=(const CurlWebClient&) = delete;

    RequestId get(const WebRequest& request, Done done) override;
    void cancel(RequestId id) override;
    size_t pending() const override { return transfers_.size() + failed_.size() + delivering_.size(); }
    void onFrameStart() override;

private:
    struct Transfer;
    void* multi_ = nullptr;  // CURLM*
    RequestId next_ = 1;
    std::map<RequestId, std::unique_ptr<Transfer>> transfers_;
    // Refused before a transfer began (a bad link); delivered at the next frame start like the others.
    std::map<RequestId, std::pair<WebResponse, Done>> failed_;
    std::map<RequestId, std::pair<WebResponse, Done>> delivering_;  // finished, in this frame's delivery
};

}  // namespace engine
