/*
 * Downloads web addresses through libcurl's multi interface. startTransfer sets up one easy handle
 * per request and stores it under the request id; pollTransfers lets libcurl move the data, which
 * arrives in Transfer::write, then hands finished transfers to transferDone. A refused request
 * goes to transferDone at once. An easy handle that was added is taken out of the multi handle
 * before it is freed, whether it finished, was cancelled or goes with the client.
 */
#include "platform/net/curl_web_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace engine {

namespace {

bool isWebLink(const std::string& url) {
    auto starts = [&](const char* scheme) {
        size_t n = std::char_traits<char>::length(scheme);
        if (url.size() <= n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        return true;
    };
    return starts("http://") || starts("https://");
}

}  // namespace

struct CurlWebClient::Transfer {
    CURL* easy = nullptr;
    size_t maxBytes = 0;
    bool tooLong = false;
    WebResponse response;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    static size_t write(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        size_t n = size * count;
        // Checked before appending: with a cap of 10 and 8 bytes held, a chunk of 3 is refused
        // whole.
        if (t->response.body.size() + n > t->maxBytes) {
            t->tooLong = true;
            return 0;  // libcurl stops the transfer with a write error
        }
        t->response.body.append(data, n);
        return n;
    }
};

CurlWebClient::CurlWebClient() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
}

CurlWebClient::~CurlWebClient() {
    for (auto& [id, t] : transfers_) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
        curl_easy_cleanup(t->easy);
    }
    transfers_.clear();
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
    curl_global_cleanup();
}

void CurlWebClient::startTransfer(RequestId id, const WebRequest& request) {
    auto refuse = [&](const std::string& why) {
        WebResponse r;
        r.error = why;
        transferDone(id, std::move(r));
    };
    if (!isWebLink(request.url)) return refuse("not a web link: " + request.url);
    if (!multi_) return refuse("the web client could not start");
    auto t = std::make_unique<Transfer>();
    t->easy = curl_easy_init();
    if (!t->easy) return refuse("cannot start a transfer");
    t->maxBytes = request.maxBodyBytes;
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Kept at 1 ms or more, because libcurl reads 0 as no timeout at all; 1.5 seconds becomes
    // 1500.
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(std::max(request.timeoutSeconds, 0.001f) * 1000.0f));
    // A server that announces a body over the cap is refused before any of it is read.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBodyBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::write);
    // libcurl keeps this pointer and that of the error buffer. Both stay good after t moves into
    // transfers_, since only the unique_ptr moves, not the Transfer.
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<uintptr_t>(id)));
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK) {
        curl_easy_cleanup(e);
        return refuse("cannot start a transfer");
    }
    transfers_.emplace(id, std::move(t));
}

void CurlWebClient::cancelTransfer(RequestId id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), it->second->easy);
    curl_easy_cleanup(it->second->easy);
    transfers_.erase(it);
}

void CurlWebClient::pollTransfers() {
    // Also keeps a null multi_ away from libcurl: without a multi handle startTransfer adds no
    // entry.
    if (transfers_.empty()) return;
    CURLM* m = static_cast<CURLM*>(multi_);
    int running = 0;
    curl_multi_perform(m, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        void* priv = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
        auto it = transfers_.find(RequestId(reinterpret_cast<uintptr_t>(priv)));
        if (it == transfers_.end()) continue;
        Transfer& t = *it->second;
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        t.response.status = int(status);
        // Read now, because removing the easy handle below invalidates msg.
        CURLcode code = msg->data.result;
        // When write stopped the transfer, code is only a general write error, so tooLong is
        // tested first to give the real reason.
        if (t.tooLong || code == CURLE_FILESIZE_EXCEEDED) {
            t.response.error = "the answer is longer than " + std::to_string(t.maxBytes) + " bytes";
            t.response.body.clear();
        } else if (code != CURLE_OK) {
            t.response.error = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code);
            t.response.body.clear();
        } else {
            // A 404 ends here as well: libcurl reports CURLE_OK for it, and status carries the
            // error.
            t.response.networkError = false;
        }
        curl_multi_remove_handle(m, t.easy);
        curl_easy_cleanup(t.easy);
        // Id and response are taken out before erase, which destroys the Transfer that t refers
        // to.
        RequestId id = it->first;
        WebResponse response = std::move(t.response);
        transfers_.erase(it);
        transferDone(id, std::move(response));
    }
}

}  // namespace engine
