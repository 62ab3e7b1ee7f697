#pragma once
// Opening web links (store page, privacy policy, credits) in the player's browser.
// Links may come from remote config, so only plain web links are ever handed on.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Links longer than this are refused: launchers and browsers fail on them after we have let go.
inline constexpr size_t kMaxLinkBytes = 8192;

// The link as it is handed to the launcher, or nullopt when it is refused. Accepted: http:// or
// https:// (scheme in any case), a non-empty ASCII host, well-formed UTF-8 without spaces, C0 or C1
// controls or bidirectional overrides and isolates (U+202A-U+202E, U+2066-U+2069), at most
// kMaxLinkBytes once encoded. Bytes of 0x80 and above after the host are percent-encoded, so that the
// launcher only ever sees ASCII.
std::optional<std::string> openableLink(const std::string& url);
bool isOpenableLink(const std::string& url);

class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    // True when the link was handed to the launcher; a refused link, or a launcher that could not be
    // started, logs one line and returns false.
    virtual bool open(const std::string& url) = 0;
};

// Starts the desktop's launcher (xdg-open) on the link, without a shell and without waiting for it;
// waits only until the launcher has been started (or has failed to start).
class SystemLinkOpener : public LinkOpener {
public:
    SystemLinkOpener() = default;
    // Another launcher program, looked up on PATH like xdg-open; tests point this at a stand-in.
    explicit SystemLinkOpener(std::string launcher) : launcher_(std::move(launcher)) {}
    bool open(const std::string& url) override;

private:
    std::string launcher_ = "xdg-open";
};

// For tests and headless runs: refuses what the system opener refuses, records the rest as they would
// be handed to the launcher.
class RecordingLinkOpener : public LinkOpener {
public:
    bool open(const std::string& url) override;
    std::vector<std::string> opened;
};

}  // namespace engine
