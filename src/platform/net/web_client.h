#pragma once
// Web requests for text, as the engine's service. A request's result always arrives on the main thread
// at the start of a later frame, never inside the call that made it, so a behaviour may start a request
// and set up its own state afterwards. The libcurl client serves real runs; ScriptedWebClient answers
// from a table for tests and headless runs.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/engine.h"

namespace engine {

struct WebRequest {
    std::string url;                    // http:// or https:// only
    float timeoutSeconds = 10.0f;       // the whole request, connection included
    size_t maxBodyBytes = 1024 * 1024;  // a longer answer fails instead of filling memory
};

struct WebResponse {
    bool ok = false;  // transferred and answered with a 2xx status
    int status = 0;   // HTTP status; 0 when no answer came
    std::string body;
    std::string error;  // why it failed, for the log
};

class WebClient : public EngineSystem {
public:
    using Done = std::function<void(const WebResponse&)>;
    using RequestId = uint64_t;

    // Starts a GET. `done` runs once, at a later frame's start, unless the request is cancelled first.
    virtual RequestId get(const WebRequest& request, Done done) = 0;
    // Forgets the request: its `done` never runs. Unknown ids are ignored.
    virtual void cancel(RequestId id) = 0;
    // Requests started and not yet delivered or cancelled.
    virtual size_t pending() const = 0;
};

}  // namespace engine
