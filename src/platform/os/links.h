#pragma once
// Opening web links (store page, privacy policy, credits) in the player's browser.
// Links may come from remote config, so only plain web links are ever handed on.
#include <string>
#include <vector>

namespace engine {

// http:// or https:// (scheme in any case), a non-empty host, and no spaces or control characters.
bool isOpenableLink(const std::string& url);

class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    // True when the link was handed to the launcher; a refused link logs one line and returns false.
    virtual bool open(const std::string& url) = 0;
};

// Starts the desktop's launcher (xdg-open) on the link, without a shell and without waiting for it.
class SystemLinkOpener : public LinkOpener {
public:
    SystemLinkOpener() = default;
    // Another launcher program, looked up on PATH like xdg-open; tests point this at a stand-in.
    explicit SystemLinkOpener(std::string launcher) : launcher_(std::move(launcher)) {}
    bool open(const std::string& url) override;

private:
    std::string launcher_ = "xdg-open";
};

// For tests and headless runs: refuses what the system opener refuses, records the rest.
class RecordingLinkOpener : public LinkOpener {
public:
    bool open(const std::string& url) override;
    std::vector<std::string> opened;
};

}  // namespace engine
