#pragma once
// One run of the game: the data directory, the log file, the preference store and the engine, set up
// the same way for the window, headless runs and the tools.
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/os/dir_lock.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/ui_system.h"

namespace app {

struct SessionOptions {
    std::string dataDir;     // empty: the default data directory
    std::string assetsDir;   // empty: the built-in assets
    bool openLinks = false;  // hand links to the system browser (windowed play) or only log them
    uint64_t seed = 12345;
    bool startGame = true;  // false: only open the save (inspection tools), write nothing
};

class Session {
public:
    // Null and a message on standard error when the data directory or the store cannot be used, or
    // when another copy of the game holds the data directory.
    static std::unique_ptr<Session> open(const SessionOptions& options);
    ~Session();

    engine::Engine& engine() { return *engine_; }
    engine::PreferenceStore& prefs() { return *prefs_; }
    engine::UiSystem& ui() { return *ui_; }
    const std::string& dataDir() const { return dataDir_; }

    // Prints "scene NAME" on standard output each time a scene becomes active.
    void announceScenes();
    // Loads the scene at list position 0 and runs frames of fixed length until the game clock has
    // advanced by the given seconds (negative: until the game quits).
    void runHeadless(double seconds, float frameTime);

private:
    Session() = default;
    std::string dataDir_;
    engine::DirectoryLock lock_;  // released last, after the store is closed
    std::unique_ptr<engine::PreferenceStore> prefs_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::PhysicsWorld> physics_;
    std::unique_ptr<engine::UiSystem> ui_;
};

std::string defaultAssetsDir();

}  // namespace app
