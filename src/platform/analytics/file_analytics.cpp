#include "platform/analytics/file_analytics.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/core/log.h"
#include "platform/core/type_registry.h"  // Json

namespace engine {

FileAnalytics::FileAnalytics(std::string path, std::function<std::string()> now)
    : path_(std::move(path)), now_(std::move(now)) {}

void FileAnalytics::logEvent(std::string_view name, const Params& params) {
    Json j = Json::object();
    j["time"] = now_ ? now_() : std::string();
    j["name"] = std::string(name);
    for (const auto& [k, v] : params)
        if (k != "time" && k != "name") j[k] = v;
    // Names come from the game and from advert networks' failure messages: dump() escapes whatever
    // they hold, and bytes that are not UTF-8 are replaced rather than refused.
    std::string line = j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    // One write of the whole line to a file opened for appending: lines never interleave.
    int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    if (ok) {
        ssize_t n = ::write(fd, line.data(), line.size());
        ok = n == ssize_t(line.size());
        if (::close(fd) != 0) ok = false;
    }
    if (!ok && !failing_) log::warn("analytics: cannot append to ", path_, ": ", std::strerror(errno));
    failing_ = !ok;
}

std::vector<StoredEvent> readEventsFile(const std::string& path, int* skipped) {
    std::vector<StoredEvent> out;
    if (skipped) *skipped = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        Json j = Json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object() || !j.contains("name") || !j["name"].is_string() ||
            !j.contains("time") || !j["time"].is_string()) {
            if (skipped) ++*skipped;
            continue;
        }
        StoredEvent e;
        e.time = j["time"].get<std::string>();
        e.name = j["name"].get<std::string>();
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "time" && it.key() != "name" && it.value().is_string())
                e.params[it.key()] = it.value().get<std::string>();
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace engine
