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
    // Transfers under way (not yet finished by libcurl).
    size_t transfers() const { return transfers_.size(); }

protected:
    void startTransfer(RequestId id, const WebRequest& request) override;
    void cancelTransfer(RequestId id) override;
    void pollTransfers() override;

private:
    struct Transfer;
    void* multi_ = nullptr;  // CURLM*
    std::map<RequestId, std::unique_ptr<Transfer>> transfers_;
};

}  // namespace engine
