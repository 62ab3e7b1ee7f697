#pragma once
// The script language of headless and offscreen runs: one command a line, '#' starts a comment, an
// argument with blanks is quoted ("1-ASIL BOLUM"), and a trailing bare number is the optional seconds.
// The whole file is read before the game runs, so a typo fails at once with its line number.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.h"

namespace app::script {

enum class Op {
    Wait,          // wait S
    UntilScene,    // until scene NAME [S]
    UntilText,     // until text TEXT [S]
    Click,         // click TARGET
    ClickIfThere,  // click? TARGET
    Scroll,        // scroll TARGET NOTCHES
    Drag,          // drag TARGET DX DY
    Key,           // key NAME [S]
    Axis,          // axis NAME VALUE
    Autopilot,     // autopilot on|off|touch
    Press,         // press CONTROL [DEGREES]
    Release,       // release CONTROL
    SetPref,       // set pref KEY int|float|string VALUE
    Clock,         // clock +DAYS | -DAYS
    Ads,           // ads fill|nofill|fail|manual|auto
    Video,         // video finished|skipped|failed|nofill
    ExpectScene,   // expect scene NAME
    ExpectText,    // expect text TEXT
    ExpectNoText,  // expect no text TEXT
    ExpectPref,    // expect pref KEY VALUE
    PrintPref,     // print pref KEY
    PrintPrefs,    // print prefs
    PrintTexts,    // print texts
    Screenshot,    // screenshot FILE.png
};

enum class PrefType { Int, Float, String };

struct Command {
    Op op = Op::Wait;
    int line = 0;
    std::string source;    // the line as written, without its comment: what "ok"/"FAIL" lines repeat
    std::string arg;       // the scene, text, target, key or axis name, pref key, mode or file
    std::string value;     // the pref value as written (set pref, expect pref)
    double seconds = 0;    // wait; until/key: the limit or hold time (negative: the default)
    float number = 0;      // axis value; scroll: the notches; press: the wheel's degrees
    float dx = 0, dy = 0;  // drag: screen pixels
    int days = 0;          // clock
    bool on = false;       // autopilot
    bool touch = false;    // autopilot: through the on-screen controls
    PrefType type = PrefType::Int;
    engine::Key key = engine::Key::Up;
};

struct ParseOptions {
    bool offscreen = false;  // screenshot is allowed only where there is a picture
};

struct ParseResult {
    std::vector<Command> commands;
    int errorLine = 0;        // 0: parsed
    std::string errorSource;  // the line that does not parse, without its comment
    std::string error;        // why it does not
    bool ok() const { return errorLine == 0; }
};

ParseResult parseScript(std::string_view source, const ParseOptions& options = {});

// The key names the input knows, as scripts write them ("Up", "Space", "F11", ...).
std::optional<engine::Key> keyByName(std::string_view name);
// The named axes the game reads ("Horizontal", "Vertical", "PedalGas", ...).
bool isKnownAxis(std::string_view name);

}  // namespace app::script
