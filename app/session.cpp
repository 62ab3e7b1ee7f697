#include "session.h"

#include <cstdio>
#include <cstdlib>

#include "backends.h"
#include "game/data/Database.h"
#include "platform/core/log.h"
#include "platform/os/data_dir.h"

namespace app {

std::string defaultAssetsDir() {
    if (const char* env = std::getenv("STOPLINE_ASSETS"); env && *env) return env;
    return STOPLINE_DEFAULT_ASSETS;
}

std::unique_ptr<Session> Session::open(const SessionOptions& options) {
    std::unique_ptr<Session> s(new Session());
    s->dataDir_ = engine::resolveDataDir(options.dataDir);
    if (s->dataDir_.empty() || !engine::ensureDirectory(s->dataDir_)) {
        std::fprintf(stderr, "stopline: cannot use the data directory '%s'\n", s->dataDir_.c_str());
        return nullptr;
    }
    // Two games on one save would overwrite each other's progress. Taken before the log is opened, so a
    // second copy writes nothing into the directory.
    s->lock_ = engine::DirectoryLock::acquire(s->dataDir_, "stopline.lock");
    if (s->lock_.status() == engine::DirectoryLock::Status::Busy) {
        std::fprintf(stderr, "stopline: another copy of the game is using the data directory '%s'\n",
                     s->dataDir_.c_str());
        return nullptr;
    }
    if (!s->lock_.held()) {
        std::fprintf(stderr, "stopline: cannot use the data directory '%s': %s\n", s->dataDir_.c_str(),
                     s->lock_.error().c_str());
        return nullptr;
    }
    engine::log::openFile(s->dataDir_ + "/stopline.log");
    auto opened = engine::PreferenceStore::open(s->dataDir_ + "/prefs.db");
    if (!opened.store) {
        std::fprintf(stderr, "stopline: cannot open the save: %s\n", opened.error.c_str());
        return nullptr;
    }
    s->prefs_ = std::move(opened.store);

    engine::EngineConfig config;
    config.assetsDir = options.assetsDir.empty() ? defaultAssetsDir() : options.assetsDir;
    config.seed = options.seed;
    s->engine_ = std::make_unique<engine::Engine>(config);
    s->engine_->provideExternal<engine::PreferenceStore>(*s->prefs_);
    provideBaseServices(*s->engine_, options);
    // Inspection tools report nothing and must not create the events file.
    if (options.startGame) provideAnalytics(*s->engine_, s->dataDir_);
    s->physics_ = std::make_unique<engine::PhysicsWorld>(*s->engine_);
    s->ui_ = std::make_unique<engine::UiSystem>(*s->engine_, engine::Vec2{1280, 720});
    s->engine_->addSystem(s->ui_.get());
    // The player database comes into being at launch, so that a first run writes its defaults at once.
    if (options.startGame) game::Database::Instance();
    return s;
}

Session::~Session() {
    // The systems go before their engine, then the scenes end (their behaviours may still write),
    // then the store is made durable.
    ui_.reset();
    physics_.reset();
    engine_.reset();
    game::Database::DestroyInstance();
    if (prefs_) prefs_->save();
    engine::log::closeFile();
}

void Session::announceScenes() {
    engine_->onSceneActivated([](engine::Scene& scene) {
        std::printf("scene %s\n", scene.name().c_str());
        std::fflush(stdout);
    });
}

void Session::runHeadless(double seconds, float frameTime) {
    engine::Engine& e = *engine_;
    provideHeadlessBackends(e);
    e.loadScene(0);
    e.frame(0.0f);  // carries out the load; the first scene is active from the next frame on
    double start = e.time().timeExact();
    while (!e.quitRequested()) {
        if (seconds >= 0 && e.time().timeExact() - start + 1e-9 >= seconds) break;
        e.frame(frameTime);
        // A paused game (time scale 0) would never reach the end of a timed run: count real time then.
        if (seconds >= 0 && e.time().timeScale() == 0.0f && e.time().realtimeExact() >= seconds * 4 + 60)
            break;
    }
}

}  // namespace app
