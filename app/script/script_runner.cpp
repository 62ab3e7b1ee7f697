/*
 * Plays parsed commands against a running game and prints an ok or FAIL line for each, stopping at
 * the first failure. run hands each command to execute, which either reads or changes state at
 * once or advances the game through the host's frame call. An empty string means success and any
 * other is the reason for the failure. Clicks, scrolls and drags are only queued, so frames have
 * to be played after them before their result can be judged. Scene starts are collected in a
 * shared list that until searches, and note_ carries a remark from a command to its ok line.
 */
#include "script/script_runner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "platform/core/ref.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/ui_system.h"
#include "script/ui_queries.h"

namespace app::script {

namespace {
// Used when an until command gives no limit. It is turned into a number of frames, so it measures
// game time and not the time the run really takes.
constexpr double kDefaultUntilSeconds = 30;

std::string formatFloat(float f) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}

std::string formatSeconds(double s) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g s", s);
    return buf;
}

// The result points into the vector passed in, so callers must keep that vector in a variable for
// as long as they use the entry.
const engine::PreferenceStore::Entry* findEntry(const std::vector<engine::PreferenceStore::Entry>& all,
                                                const std::string& key) {
    for (auto& e : all)
        if (e.key == key) return &e;
    return nullptr;
}

std::optional<double> parseNumber(const std::string& s) {
    if (s.empty()) return std::nullopt;
    const char* b = s.data();
    const char* e = b + s.size();
    if (*b == '+') ++b;
    double v = 0;
    auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return std::nullopt;
    return v;
}
}  // namespace

// Key, type and value are separated by tabs. expectPref cuts the key and the first tab off this
// line, so the layout must not change without it.
std::string prefLine(const engine::PreferenceStore::Entry& e) {
    switch (e.type) {
        case engine::PreferenceStore::Type::Int:
            return e.key + "\tint\t" + std::to_string(e.i);
        case engine::PreferenceStore::Type::Float:
            return e.key + "\tfloat\t" + formatFloat(e.f);
        case engine::PreferenceStore::Type::String:
            break;
    }
    return e.key + "\tstring\t" + e.s;
}

ScriptRunner::ScriptRunner(Session& session, ScriptServices& services, ScriptHost& host, float frameTime,
                           std::FILE* out)
    : session_(session), services_(services), host_(host), frameTime_(frameTime), out_(out) {
    // The engine keeps its listeners as long as it lives, which may be longer than the runner: the
    // list is shared.
    session_.engine().onSceneActivated(
        [scenes = startedScenes_](engine::Scene& scene) { scenes->push_back(scene.name()); });
}

engine::Vec2 ScriptRunner::screenSize() const { return session_.ui().screenSize(); }

// Rounds to the nearest frame: at 0.02 s a frame, 0.5 s is 25 frames and 0.005 s is none. Callers
// that need at least one frame raise the result themselves.
long ScriptRunner::framesFor(double seconds) const { return std::lround(seconds / double(frameTime_)); }

int ScriptRunner::run(const std::vector<Command>& commands) {
    for (const Command& c : commands) {
        std::vector<std::string> printed;
        // Cleared for each command, or a remark such as "(not there)" would be repeated on later
        // ok lines.
        note_.clear();
        std::string why = execute(c, printed);
        for (auto& line : printed) std::fprintf(out_, "%s\n", line.c_str());
        if (!why.empty()) {
            std::fprintf(out_, "FAIL %s (line %d): %s\n", c.source.c_str(), c.line, why.c_str());
            std::fflush(out_);
            return 1;
        }
        std::fprintf(out_, "ok %s%s\n", c.source.c_str(), note_.c_str());
        // Flushed after each command so that the output shows how far the script came even if the
        // game crashes in the next one.
        std::fflush(out_);
    }
    return 0;
}

std::string ScriptRunner::runFrames(long frames) {
    engine::Engine& e = session_.engine();
    for (long i = 0; i < frames; ++i) {
        // Asked before each frame, so none is played after a quit. A quit during the last frame is
        // therefore noticed only by the next command that plays frames.
        if (e.quitRequested()) return "the game has quit";
        host_.frame();
    }
    return "";
}

std::string ScriptRunner::execute(const Command& c, std::vector<std::string>& printed) {
    engine::Engine& e = session_.engine();
    engine::PreferenceStore& prefs = session_.prefs();
    switch (c.op) {
        case Op::Wait:
            return runFrames(framesFor(c.seconds));
        case Op::UntilScene:
        case Op::UntilText:
            return until(c);
        case Op::Click:
        case Op::ClickIfThere:
            return click(c, c.op == Op::Click);
        case Op::Scroll:
        case Op::Drag:
            return pointerGesture(c);
        case Op::Key: {
            // No time given means a single frame, and a time that rounds to zero is raised to one,
            // since a key released before any frame would never be seen.
            long frames = c.seconds < 0 ? 1 : std::max(1L, framesFor(c.seconds));
            services_.holdKey(c.key, true);
            std::string why = runFrames(frames);
            // Released before the result is returned, so the key does not stay down when the
            // frames fail.
            services_.holdKey(c.key, false);
            return why;
        }
        case Op::Axis:
            services_.setAxis(c.arg, c.number);
            return "";
        case Op::Autopilot:
            services_.setAutopilot(c.on, c.touch);
            return "";
        case Op::Press:
        case Op::Release:
            return finger(c);
        case Op::SetPref:
            switch (c.type) {
                case PrefType::Int:
                    prefs.setInt(c.arg, std::atoi(c.value.c_str()));
                    break;
                case PrefType::Float:
                    prefs.setFloat(c.arg, std::strtof(c.value.c_str(), nullptr));
                    break;
                case PrefType::String:
                    prefs.setString(c.arg, c.value);
                    break;
            }
            return "";
        case Op::Clock:
            services_.moveClock(c.days);
            return "";
        case Op::Ads: {
            engine::AdStandInState& ads = services_.ads();
            // The first three words set how loading ends and the last two whether an ad closes by
            // itself. The settings are independent: "ads manual" keeps the load result chosen
            // earlier.
            if (c.arg == "fill") ads.load = engine::AdStandInState::Load::Fill;
            if (c.arg == "nofill") ads.load = engine::AdStandInState::Load::NoFill;
            if (c.arg == "fail") ads.load = engine::AdStandInState::Load::Fail;
            if (c.arg == "manual") ads.autoClose = false;
            if (c.arg == "auto") ads.autoClose = true;
            return "";
        }
        case Op::Video: {
            engine::AdStandInState& ads = services_.ads();
            if (c.arg == "finished") ads.video = engine::AdStandInState::Video::Finished;
            if (c.arg == "skipped") ads.video = engine::AdStandInState::Video::Skipped;
            if (c.arg == "failed") ads.video = engine::AdStandInState::Video::Failed;
            if (c.arg == "nofill") ads.video = engine::AdStandInState::Video::NoFill;
            return "";
        }
        case Op::ExpectScene:
            // Looks at the scene active now, whereas "until scene" wants one that starts after the
            // command.
            if (e.activeScene().name() == c.arg) return "";
            return "the active scene is " + e.activeScene().name();
        case Op::ExpectText:
            if (!textVisible(e, c.arg)) return "no visible text contains \"" + c.arg + "\"";
            return "";
        case Op::ExpectNoText:
            // Searches the list itself instead of asking textVisible, so the message can quote the
            // whole text. Part of a text is enough: forbidding "Play" fails on "Play again".
            for (const VisibleText& t : visibleTexts(e, screenSize()))
                if (t.text.find(c.arg) != std::string::npos) return "a visible text reads \"" + t.text + "\"";
            return "";
        case Op::ExpectPref:
            return expectPref(c);
        case Op::PrintPref: {
            auto all = prefs.entries();
            const auto* entry = findEntry(all, c.arg);
            if (!entry) return "the save holds no key " + c.arg;
            printed.push_back(prefLine(*entry));
            return "";
        }
        case Op::PrintPrefs:
            for (const auto& entry : prefs.entries()) printed.push_back(prefLine(entry));
            return "";
        case Op::PrintTexts:
            for (const VisibleText& t : visibleTexts(e, screenSize())) printed.push_back(t.text);
            return "";
        case Op::Screenshot: {
            std::string why;
            if (!host_.screenshot(c.arg, &why)) return why;
            return "";
        }
    }
    // The cases above cover every Op and all return, so this is reached only when an Op is added
    // without one.
    return "a command this driver cannot run";
}

std::string ScriptRunner::until(const Command& c) {
    engine::Engine& e = session_.engine();
    double limit = c.seconds < 0 ? kDefaultUntilSeconds : c.seconds;
    long frames = std::max(1L, framesFor(limit));
    // Only names added after this point count. Waiting for a scene that is already running times
    // out unless it starts again, and the message below then says that it started earlier.
    const size_t seen = startedScenes_->size();
    auto reached = [&] {
        if (c.op == Op::UntilText) return textVisible(e, c.arg);
        for (size_t i = seen; i < startedScenes_->size(); ++i)
            if ((*startedScenes_)[i] == c.arg) return true;
        return false;
    };
    // A text already on screen passes without playing a frame. A scene is not asked for here, as
    // nothing can have been added since seen was taken.
    if (c.op == Op::UntilText && reached()) return "";
    for (long i = 0; i < frames; ++i) {
        if (e.quitRequested()) return "the game has quit";
        host_.frame();
        if (reached()) return "";
    }
    if (c.op == Op::UntilText)
        return "no visible text contained \"" + c.arg + "\" within " + formatSeconds(limit);
    std::string why = "scene " + c.arg + " did not start within " + formatSeconds(limit) +
                      " (the active scene is " + e.activeScene().name();
    if (e.activeScene().name() == c.arg) why += "; it started before this command";
    return why + ")";
}

std::string ScriptRunner::click(const Command& c, bool mustBeThere) {
    engine::Engine& e = session_.engine();
    ButtonSearch found = findButton(e, c.arg);
    if (!found.button) {
        // Only a button that is not found is forgiven. One that is found but covered fails
        // "click?" just as it fails "click".
        if (!mustBeThere) {
            note_ = " (not there)";
            return "";
        }
        return found.why;
    }
    engine::Button& button = *found.button;
    engine::Vec2 at = screenCentre(button.gameObject(), screenSize());
    engine::GameObject* top = nullptr;
    std::string onTop = describeHitAt(e, at, screenSize(), &top);
    // Checked before the click is queued, so the reason can name what lies on top and that object
    // is not clicked by mistake.
    if (top != &button.gameObject()) {
        if (!top)
            return button.gameObject().path() + " takes no pointer at its centre (nothing is hit there)";
        return button.gameObject().path() + " is covered by " + onTop;
    }
    // The click is played through the input and the interface's own hit test; the listener only
    // reports whether it reached the button.
    engine::Ref<engine::Button> target(&button);
    bool clicked = false;
    int listener = button.onClick.addListener([&clicked] { clicked = true; });
    services_.queueClick(at);
    std::string why = runFrames(1);
    // The click may have destroyed the button, so it is reached through the Ref. The listener
    // refers to a local variable and has to go before the function returns, on the failing path
    // too.
    if (auto* b = target.get()) b->onClick.removeListener(listener);
    if (!why.empty()) return why;
    if (!clicked) return "the press at " + button.gameObject().name + "'s centre did not click it";
    return "";
}

std::string ScriptRunner::pointerGesture(const Command& c) {
    engine::Engine& e = session_.engine();
    std::string why;
    engine::GameObject* target = findShownObject(e, c.arg, &why);
    if (!target) return why;
    engine::Vec2 at = screenCentre(*target, screenSize());
    // Remembers where every list stood, to tell afterwards whether the gesture moved one. The Refs
    // allow for lists that are destroyed while the frames play.
    std::vector<std::pair<engine::Ref<engine::ScrollView>, float>> lists;
    for (auto* v : e.findObjectsOfType<engine::ScrollView>()) lists.push_back({v, v->scrolled()});
    long frames = 1;
    if (c.op == Op::Scroll) {
        services_.queuePointer({at, -1, c.number});
    } else {
        // Down at the centre, then on in even steps, as a finger moves, and up where it ends.
        constexpr int kSteps = 6;
        engine::Vec2 to{at.x + c.dx, at.y + c.dy};
        services_.queuePointer({at, 1, 0});
        // With DX 60 the moves land at 10, 20 and so on up to 60 pixels from the start. The press,
        // six moves and the release make eight entries, hence kSteps + 2 frames.
        for (int i = 1; i <= kSteps; ++i) {
            float f = float(i) / float(kSteps);
            services_.queuePointer({{at.x + c.dx * f, at.y + c.dy * f}, -1, 0});
        }
        services_.queuePointer({to, 0, 0});
        frames = kSteps + 2;
    }
    why = runFrames(frames);
    if (!why.empty()) return why;
    bool moved = false;
    for (auto& [view, before] : lists)
        if (auto* v = view.get(); v && v->scrolled() != before) moved = true;
    // Only a remark and not a failure, since a gesture may be meant for something other than a
    // list.
    if (!moved) note_ = " (no list moved)";
    return "";
}

std::string ScriptRunner::finger(const Command& c) {
    ControlFingers& fingers = services_.fingers();
    if (c.op == Op::Release) {
        fingers.release(c.arg);
    } else if (std::string why = fingers.press(c.arg, c.number); !why.empty()) {
        return why;
    }
    // The finger's frames (the wheel turns a step a frame), then one in which the controls see it.
    constexpr long kMostFrames = 60;
    // The bound keeps a finger that never settles from hanging the run; held or letGo then decides
    // whether the command succeeded.
    for (long i = 0; i < kMostFrames && !fingers.settled(); ++i)
        if (std::string why = runFrames(1); !why.empty()) return why;
    if (std::string why = runFrames(1); !why.empty()) return why;
    return c.op == Op::Press ? fingers.held(c.arg, c.number) : fingers.letGo(c.arg);
}

std::string ScriptRunner::expectPref(const Command& c) {
    auto all = session_.prefs().entries();
    const auto* entry = findEntry(all, c.arg);
    if (!entry) return "the save holds no key " + c.arg;
    // For a key Coins holding the int 5 the line is "Coins", tab, "int", tab, "5", and the cut
    // leaves "int", tab, "5". The message then reads "Coins is int 5".
    const std::string have = prefLine(*entry).substr(c.arg.size() + 1);
    switch (entry->type) {
        case engine::PreferenceStore::Type::Int: {
            auto v = parseNumber(c.value);
            if (!v) return c.arg + " is an int and '" + c.value + "' is not a number";
            // Compared as numbers, so an expected "5.0" matches a stored 5.
            if (*v == double(entry->i)) return "";
            break;
        }
        case engine::PreferenceStore::Type::Float: {
            auto v = parseNumber(c.value);
            if (!v) return c.arg + " is a float and '" + c.value + "' is not a number";
            // The expected value is narrowed first: 0.1 as a double differs from the stored 0.1f
            // and would never match.
            if (float(*v) == entry->f) return "";
            break;
        }
        case engine::PreferenceStore::Type::String:
            if (entry->s == c.value) return "";
            break;
    }
    std::string shown = have;
    std::replace(shown.begin(), shown.end(), '\t', ' ');
    return c.arg + " is " + shown;
}

}  // namespace app::script
