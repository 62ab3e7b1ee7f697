#include "platform/net/asset_links.h"

#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace engine {

namespace {

constexpr std::string_view kScheme = "asset://";

// The path inside the assets folder, or an empty string when it could reach outside it.
std::string insidePath(std::string_view path) {
    if (path.empty() || path.front() == '/') return {};
    for (char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\') return {};
    size_t start = 0;
    // Runs once more when start equals the size, so a trailing slash yields an empty segment: "a/"
    // gives "a", then "", and is refused.
    while (start <= path.size()) {
        size_t end = std::min(path.find('/', start), path.size());
        std::string_view segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") return {};
        start = end + 1;
    }
    return std::string(path);
}

WebResponse failure(std::string why) {
    WebResponse r;
    r.error = std::move(why);
    return r;
}

}  // namespace

bool isAssetLink(const std::string& url) { return url.rfind(kScheme, 0) == 0; }

WebResponse readAssetLink(const std::string& assetsDir, const std::string& url, size_t maxBytes) {
    // The scheme is cut off by length without a check, so the url must have passed isAssetLink
    // first; substr throws on a shorter one.
    std::string inside = insidePath(std::string_view(url).substr(kScheme.size()));
    if (inside.empty()) return failure("not a path inside the assets folder: " + url);
    if (assetsDir.empty()) return failure("no assets folder for " + url);
    std::filesystem::path file = std::filesystem::path(assetsDir) / inside;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return failure("no such asset: " + url);
    uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return failure("cannot read " + url + ": " + ec.message());
    // Checked before the body is allocated, so the cap bounds memory too.
    if (size > maxBytes) return failure("the answer is longer than " + std::to_string(maxBytes) + " bytes");
    std::ifstream in(file, std::ios::binary);
    std::string body(size_t(size), '\0');
    if (!in.read(body.data(), std::streamsize(size)) || in.gcount() != std::streamsize(size))
        return failure("cannot read " + url);
    WebResponse r;
    r.networkError = false;
    r.status = 200;
    r.body = std::move(body);
    return r;
}

}  // namespace engine
