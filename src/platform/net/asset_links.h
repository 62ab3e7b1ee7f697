#pragma once
// asset://PATH addresses: a file under the assets folder, read like a download, so that documents
// the game normally fetches (the promotion feed) ship with it and work offline.
#include <cstddef>
#include <string>

#include "platform/net/web_client.h"

namespace engine {

bool isAssetLink(const std::string& url);
// The file of an asset link as a response: status 200 with the bytes as they are stored, or a network
// error when the link leaves the assets folder (an absolute path, "." or ".." segments, backslashes,
// control characters), names no regular file, or the file is longer than maxBytes.
WebResponse readAssetLink(const std::string& assetsDir, const std::string& url, size_t maxBytes);

}  // namespace engine
