/*
 * Loads a file into a string in binary mode and touches the output only on success.
 */
#include "platform/core/text_asset.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace engine {

bool readTextAsset(const std::string& assetsDir, const std::string& name, std::string* out,
                   std::string* error) {
    // An empty folder leaves the name as the whole path.
    std::string path = assetsDir.empty() ? name : assetsDir + "/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open the text asset '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    // An empty file sets the fail bit on s, not on in, so it succeeds with empty text.
    if (in.bad()) {
        if (error) *error = "cannot read the text asset '" + path + "'";
        return false;
    }
    *out = std::move(s).str();
    return true;
}

}  // namespace engine
