#pragma once
// Text assets: a file under the assets folder, read whole as it is stored (no newline translation).
#include <string>

namespace engine {

// Reads assetsDir/name into *out; false with the reason in *error when the file cannot be read.
bool readTextAsset(const std::string& assetsDir, const std::string& name, std::string* out,
                   std::string* error);

}  // namespace engine
