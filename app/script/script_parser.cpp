/*
 * Turns script text into a list of Command values without playing any of them. parseScript walks
 * the source line by line, tokenize cuts each line into arguments, and a LineParser made for that
 * one line picks the command by its first word and fills in the Command. Errors travel as strings:
 * an empty one means success, and the first non-empty one ends the parse with no commands at all.
 * Each argument remembers whether it was quoted, because a quoted word is never read as a number
 * or as a command name. Key, axis and control names are checked here too, so a misspelt one is
 * reported with its line.
 */
#include "script/script_parser.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <utility>

#include "platform/input/axes.h"
#include "script/control_fingers.h"

namespace app::script {

namespace {

// The size comes from Key::Count. A row too many fails to compile, but a row too few compiles and
// leaves an entry with an empty name at the end, so a new key needs its row here.
constexpr std::array<std::pair<std::string_view, engine::Key>, size_t(engine::Key::Count)> kKeys{{
    {"Up", engine::Key::Up},
    {"Down", engine::Key::Down},
    {"Left", engine::Key::Left},
    {"Right", engine::Key::Right},
    {"W", engine::Key::W},
    {"A", engine::Key::A},
    {"S", engine::Key::S},
    {"D", engine::Key::D},
    {"Space", engine::Key::Space},
    {"H", engine::Key::H},
    {"Escape", engine::Key::Escape},
    {"Return", engine::Key::Return},
    {"F11", engine::Key::F11},
    {"C", engine::Key::C},
    {"R", engine::Key::R},
    {"P", engine::Key::P},
    {"M", engine::Key::M},
}};

// Both isKnownAxis and the list in parseAxis's error message read this table, so an axis added
// here is accepted and advertised together.
constexpr std::array<std::string_view, 10> kAxes{engine::axes::kHorizontal,    engine::axes::kVertical,
                                                 engine::axes::kMouseX,        engine::axes::kMouseY,
                                                 engine::axes::kPedalGas,      engine::axes::kPedalBrake,
                                                 engine::axes::kSteerLeft,     engine::axes::kSteerRight,
                                                 engine::axes::kSteeringWheel, engine::axes::kTilt};

// Longer than any run a script could want; it also keeps frame counts far from overflow.
constexpr double kMaxSeconds = 1e6;

// The quotes are stripped from text, so the flag is the only trace of them. It is what tells the
// name "3" from the number 3.
struct Token {
    std::string text;
    bool quoted = false;
};

struct Tokens {
    std::vector<Token> list;
    size_t end = 0;  // where the command ends (a comment or the line's end), for the echoed source
};

// The carriage return counts as a blank so that lines ending in CR LF, which parseScript cuts at
// the line feed, parse like any other.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits a line into arguments; empty error when it could.
std::string tokenize(std::string_view line, Tokens& out) {
    size_t i = 0;
    // Set before the loop so that an early error return leaves the whole line to be echoed, a
    // trailing comment included.
    out.end = line.size();
    while (true) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i >= line.size()) break;
        // A comment needs no blank before it, since the unquoted branch below also stops at '#':
        // "wait 2#pause" gives the arguments wait and 2. Within quotes a '#' is plain text.
        if (line[i] == '#') {
            out.end = i;
            break;
        }
        Token t;
        if (line[i] == '"') {
            // There is no escape for a quote, so an argument can never contain one. Two quotes in
            // a row give an empty argument that still counts; the commands decide whether they
            // accept it.
            size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) return "a quote is not closed";
            t.text = std::string(line.substr(i + 1, close - i - 1));
            t.quoted = true;
            i = close + 1;
            // Without this check, "Main"Menu would silently become two arguments.
            if (i < line.size() && !isBlank(line[i]) && line[i] != '#')
                return "a blank must follow the closing quote";
        } else {
            size_t start = i;
            while (i < line.size() && !isBlank(line[i]) && line[i] != '#') {
                if (line[i] == '"') return "a quote may only begin an argument";
                ++i;
            }
            t.text = std::string(line.substr(start, i - start));
        }
        out.list.push_back(std::move(t));
    }
    while (out.end > 0 && isBlank(line[out.end - 1])) --out.end;
    return "";
}

// Reads the whole token as a finite number, or nothing. The end pointer check refuses "5s", where
// from_chars stops at the s, and isfinite refuses "inf" and "nan", which from_chars accepts. A
// lone plus leaves nothing to read and fails as well.
std::optional<double> number(const Token& t) {
    if (t.quoted || t.text.empty()) return std::nullopt;
    const char* b = t.text.data();
    const char* e = b + t.text.size();
    if (*b == '+') ++b;  // from_chars refuses a leading plus
    double v = 0;
    auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return std::nullopt;
    return v;
}

// As number(), but for int: "1.5" fails because reading stops at the point, and a value outside
// the range of int fails through the error code.
std::optional<int> wholeNumber(const Token& t) {
    if (t.quoted || t.text.empty()) return std::nullopt;
    const char* b = t.text.data();
    const char* e = b + t.text.size();
    if (*b == '+') ++b;
    int v = 0;
    auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e) return std::nullopt;
    return v;
}

// Parses one line and is then thrown away. It needs at least one token, since parse reads t_[0]
// unasked; parseScript skips empty lines before it gets here.
class LineParser {
public:
    LineParser(std::vector<Token> tokens, const ParseOptions& options)
        : t_(std::move(tokens)), options_(options) {}

    // Fills c; the reason when the line is not a command.
    std::string parse(Command& c) {
        const std::string& verb = t_[0].text;
        if (t_[0].quoted) return "a command name is never quoted";
        if (verb == "wait") return parseWait(c);
        if (verb == "until") return parseUntil(c);
        if (verb == "click" || verb == "click?") {
            c.op = verb == "click" ? Op::Click : Op::ClickIfThere;
            // Here and below the lambda runs only once the count has been checked, which is what
            // makes t_[1] valid inside it.
            return exactly(2, "click TARGET", [&] { c.arg = t_[1].text; });
        }
        if (verb == "scroll") return parseScroll(c);
        if (verb == "drag") return parseDrag(c);
        if (verb == "key") return parseKey(c);
        if (verb == "axis") return parseAxis(c);
        if (verb == "autopilot") {
            c.op = Op::Autopilot;
            return oneOf({"on", "off", "touch"}, "autopilot on|off|touch", [&] {
                // Touch is a way of being on: "touch" sets both flags, "on" only the first and
                // "off" neither.
                c.on = t_[1].text != "off";
                c.touch = t_[1].text == "touch";
            });
        }
        if (verb == "press") return parsePress(c);
        if (verb == "release") {
            c.op = Op::Release;
            std::string why = exactly(2, "release CONTROL", [&] { c.arg = t_[1].text; });
            // Asked only when the count was right, because c.arg is not filled in otherwise and
            // the message would name an empty control.
            if (why.empty() && !ControlFingers::isControl(c.arg)) return unknownControl(c.arg);
            return why;
        }
        if (verb == "set") return parseSet(c);
        if (verb == "clock") return parseClock(c);
        if (verb == "ads") {
            c.op = Op::Ads;
            return oneOf({"fill", "nofill", "fail", "manual", "auto"}, "ads fill|nofill|fail|manual|auto",
                         [&] { c.arg = t_[1].text; });
        }
        if (verb == "video") {
            c.op = Op::Video;
            return oneOf({"finished", "skipped", "failed", "nofill"}, "video finished|skipped|failed|nofill",
                         [&] { c.arg = t_[1].text; });
        }
        if (verb == "expect") return parseExpect(c);
        if (verb == "print") return parsePrint(c);
        if (verb == "screenshot") return parseScreenshot(c);
        return "unknown command '" + verb + "'";
    }

private:
    // The count n includes the command words, so exactly(2, ...) wants one argument. Empty
    // arguments are refused as well, and fill is called last, so a failed check leaves the
    // command's arguments untouched.
    template <class F>
    std::string exactly(size_t n, const char* usage, F&& fill) {
        if (t_.size() != n)
            return std::string(t_.size() < n ? "missing" : "too many") + " arguments (" + usage +
                   (t_.size() > n ? "; quote an argument that contains blanks)" : ")");
        for (size_t i = 1; i < n; ++i)
            if (t_[i].text.empty()) return std::string("an empty argument (") + usage + ")";
        fill();
        return "";
    }

    // Accepts one bare word from the list. A quoted word never matches, so autopilot "on" is an
    // error.
    template <class F>
    std::string oneOf(std::initializer_list<std::string_view> words, const char* usage, F&& fill) {
        if (t_.size() != 2) return std::string("expected ") + usage;
        for (auto w : words)
            if (!t_[1].quoted && t_[1].text == w) {
                fill();
                return "";
            }
        return "'" + t_[1].text + "': expected " + usage;
    }

    // The optional trailing seconds at position i: absent leaves the default (negative).
    std::string optionalSeconds(size_t i, Command& c, bool zeroAllowed) {
        // The negative value is the signal for "not given", which the runner tests for and
        // replaces with its own default. A written time can never be negative, so the two cannot
        // be confused.
        c.seconds = -1;
        if (t_.size() <= i) return "";
        auto s = number(t_[i]);
        if (!s) return "'" + t_[i].text + "' is not a number of seconds";
        if (*s < 0 || (!zeroAllowed && *s == 0)) return "the seconds must be greater than 0";
        if (*s > kMaxSeconds) return "more seconds than a run can take";
        c.seconds = *s;
        return "";
    }

    std::string parseWait(Command& c) {
        c.op = Op::Wait;
        // The count is checked first so that the "not given" value never reaches a wait. Zero is
        // allowed and plays no frame.
        if (t_.size() != 2) return "expected wait S";
        return optionalSeconds(1, c, true);
    }

    std::string parseUntil(Command& c) {
        if (t_.size() < 2 || t_[1].quoted || (t_[1].text != "scene" && t_[1].text != "text"))
            return "expected until scene NAME [S] or until text TEXT [S]";
        c.op = t_[1].text == "scene" ? Op::UntilScene : Op::UntilText;
        const char* usage = c.op == Op::UntilScene ? "until scene NAME [S]" : "until text TEXT [S]";
        // A bare number after the name is the limit; a name that is a number is quoted.
        size_t n = t_.size();
        // Needs four tokens, so that a limit is only looked for when something stands before it.
        // "until scene Menu 10" has n = 4 and leaves one name; "until scene Main Menu" also has n
        // = 4, but Menu is no number, so two names remain and the line is refused.
        bool hasSeconds = n >= 4 && number(t_[n - 1]).has_value();
        size_t nameCount = n - 2 - (hasSeconds ? 1 : 0);
        if (nameCount == 0) return std::string("missing the name (") + usage + ")";
        if (nameCount > 1)
            return std::string("too many arguments (") + usage + "; quote a name that contains blanks)";
        // "until text 20" could be a forgotten text with a limit or a text that reads 20, so it is
        // refused. With quotes number() returns nothing and the 20 is taken as the text.
        if (n == 3 && number(t_[2]))
            return std::string("missing the name (") + usage + "; quote a name that is a number)";
        c.arg = t_[2].text;
        if (c.arg.empty()) return std::string("an empty name (") + usage + ")";
        if (hasSeconds) return optionalSeconds(3, c, false);
        c.seconds = -1;
        return "";
    }

    std::string parseKey(Command& c) {
        c.op = Op::Key;
        if (t_.size() < 2 || t_.size() > 3) return "expected key NAME [S]";
        auto k = keyByName(t_[1].text);
        if (!k) {
            // The names come from kKeys, so the message cannot fall behind what is accepted.
            std::string names;
            for (auto& [n, _] : kKeys) {
                // Two appends rather than a literal + a temporary string, on which GCC 12 warns
                // wrongly (-Wrestrict) in a Release build.
                if (!names.empty()) names += ' ';
                names += n;
            }
            return "unknown key '" + t_[1].text + "' (keys: " + names + ")";
        }
        c.key = *k;
        c.arg = t_[1].text;
        return optionalSeconds(2, c, false);
    }

    std::string parseScroll(Command& c) {
        c.op = Op::Scroll;
        const char* usage = "scroll TARGET NOTCHES";
        // The fill is empty because the notches must be checked before anything is stored; only
        // the count and emptiness checks are wanted here.
        std::string why = exactly(3, usage, [] {});
        if (!why.empty()) return why;
        auto n = number(t_[2]);
        if (!n) return "'" + t_[2].text + "' is not a number of notches";
        if (*n == 0 || std::fabs(*n) > 1000) return "the notches must be a number from -1000 to 1000, not 0";
        c.arg = t_[1].text;
        c.number = float(*n);
        return "";
    }

    std::string parseDrag(Command& c) {
        c.op = Op::Drag;
        std::string why = exactly(4, "drag TARGET DX DY", [] {});
        if (!why.empty()) return why;
        auto x = number(t_[2]);
        auto y = number(t_[3]);
        if (!x) return "'" + t_[2].text + "' is not a number of pixels";
        if (!y) return "'" + t_[3].text + "' is not a number of pixels";
        // The limit holds for each direction by itself, and negative distances are allowed.
        if (std::fabs(*x) > 1e5 || std::fabs(*y) > 1e5) return "a drag of more pixels than any screen has";
        c.arg = t_[1].text;
        c.dx = float(*x);
        c.dy = float(*y);
        return "";
    }

    // The names are written out here, unlike those of keys and axes, so a change to the controls
    // must be repeated in this text.
    static std::string unknownControl(const std::string& name) {
        return "unknown on-screen control '" + name +
               "' (controls: PedalGas, PedalBrake, SteerLeft, SteerRight, SteeringWheel)";
    }

    std::string parsePress(Command& c) {
        c.op = Op::Press;
        if (t_.size() < 2 || t_.size() > 3) return "expected press CONTROL [DEGREES]";
        c.arg = t_[1].text;
        if (!ControlFingers::isControl(c.arg)) return unknownControl(c.arg);
        c.number = 0;
        if (t_.size() == 3) {
            if (c.arg != engine::axes::kSteeringWheel) return "only the SteeringWheel is pressed at an angle";
            auto d = number(t_[2]);
            if (!d) return "'" + t_[2].text + "' is not a number of degrees";
            // The 135 in the message is fixed text while the test uses kMaxWheelDegrees; the two
            // have to change together.
            if (std::fabs(*d) > ControlFingers::kMaxWheelDegrees)
                return "the wheel turns at most 135 degrees either way";
            c.number = float(*d);
        }
        return "";
    }

    std::string parseAxis(Command& c) {
        c.op = Op::Axis;
        // An unquoted Mouse X makes four tokens and fails here, which is why the message shows the
        // quoted form.
        if (t_.size() != 3)
            return "expected axis NAME VALUE (quote a name that contains blanks: \"Mouse X\")";
        if (!isKnownAxis(t_[1].text)) {
            std::string names;
            for (auto n : kAxes) names += (names.empty() ? "\"" : ", \"") + std::string(n) + "\"";
            return "unknown axis '" + t_[1].text + "' (axes: " + names + ")";
        }
        auto v = number(t_[2]);
        if (!v) return "'" + t_[2].text + "' is not a number";
        c.arg = t_[1].text;
        c.number = float(*v);
        return "";
    }

    std::string parseSet(Command& c) {
        c.op = Op::SetPref;
        const char* usage = "set pref KEY int|float|string VALUE";
        if (t_.size() < 2 || t_[1].text != "pref" || t_[1].quoted) return std::string("expected ") + usage;
        if (t_.size() != 5)
            return std::string(t_.size() < 5 ? "missing" : "too many") + " arguments (" + usage +
                   (t_.size() > 5 ? "; quote a value that contains blanks)" : ")");
        c.arg = t_[2].text;
        if (c.arg.empty()) return "an empty key";
        const std::string& type = t_[3].text;
        c.value = t_[4].text;
        if (type == "int") {
            c.type = PrefType::Int;
            // Only checked, not stored: the runner converts the text again with atoi, which
            // reports no errors, so text such as 3.5 must be stopped here.
            if (!wholeNumber(t_[4])) return "'" + c.value + "' is not an int";
        } else if (type == "float") {
            c.type = PrefType::Float;
            if (!number(t_[4])) return "'" + c.value + "' is not a float";
        } else if (type == "string") {
            // Any text is a valid string, the empty one included, so there is nothing to check.
            c.type = PrefType::String;
        } else {
            return "'" + type + "': expected int, float or string";
        }
        return "";
    }

    std::string parseClock(Command& c) {
        c.op = Op::Clock;
        if (t_.size() != 2) return "expected clock +DAYS or clock -DAYS";
        const std::string& s = t_[1].text;
        auto d = wholeNumber(t_[1]);
        // The sign is compulsory: +1 and -2 pass, 2 does not. It has to be looked for in the text,
        // because the number alone no longer shows whether a plus was written.
        if (s.empty() || (s[0] != '+' && s[0] != '-') || !d)
            return "'" + s + "': expected whole days with a sign (+1, -2)";
        c.days = *d;
        return "";
    }

    std::string parseExpect(Command& c) {
        if (t_.size() >= 2 && !t_[1].quoted) {
            const std::string& what = t_[1].text;
            if (what == "scene") {
                c.op = Op::ExpectScene;
                return exactlyFrom(2, 1, "expect scene NAME", c);
            }
            if (what == "text") {
                c.op = Op::ExpectText;
                return exactlyFrom(2, 1, "expect text TEXT", c);
            }
            // The only form with three fixed words, so the third token is tested for existence
            // first. A "no" without "text" falls through to the general usage message.
            if (what == "no" && t_.size() >= 3 && !t_[2].quoted && t_[2].text == "text") {
                c.op = Op::ExpectNoText;
                return exactlyFrom(3, 1, "expect no text TEXT", c);
            }
            if (what == "pref") {
                c.op = Op::ExpectPref;
                if (t_.size() != 4)
                    return std::string(t_.size() < 4 ? "missing" : "too many") +
                           " arguments (expect pref KEY VALUE" +
                           (t_.size() > 4 ? "; quote a value that contains blanks)" : ")");
                c.arg = t_[2].text;
                // Neither checked nor refused when empty: the type is known only from the stored
                // entry, so the runner judges the value.
                c.value = t_[3].text;
                return c.arg.empty() ? "an empty key" : "";
            }
        }
        return "expected expect scene NAME, expect text TEXT, expect no text TEXT or expect pref KEY VALUE";
    }

    // The command's words up to `first`, then `count` arguments into c.arg.
    std::string exactlyFrom(size_t first, size_t count, const char* usage, Command& c) {
        // For "expect scene NAME" first is 2 and count is 1, so three tokens are needed and the
        // name is t_[2]. Only the argument at first is stored; a larger count would need more code
        // here.
        if (t_.size() != first + count)
            return std::string(t_.size() < first + count ? "missing" : "too many") + " arguments (" + usage +
                   (t_.size() > first + count ? "; quote an argument that contains blanks)" : ")");
        c.arg = t_[first].text;
        if (c.arg.empty()) return std::string("an empty argument (") + usage + ")";
        return "";
    }

    std::string parsePrint(Command& c) {
        if (t_.size() >= 2 && !t_[1].quoted) {
            if (t_[1].text == "pref") {
                c.op = Op::PrintPref;
                return exactlyFrom(2, 1, "print pref KEY", c);
            }
            if (t_[1].text == "prefs" && t_.size() == 2) {
                c.op = Op::PrintPrefs;
                return "";
            }
            if (t_[1].text == "texts" && t_.size() == 2) {
                c.op = Op::PrintTexts;
                return "";
            }
        }
        return "expected print pref KEY, print prefs or print texts";
    }

    std::string parseScreenshot(Command& c) {
        c.op = Op::Screenshot;
        std::string e = exactlyFrom(1, 1, "screenshot FILE.png", c);
        if (!e.empty()) return e;
        auto dot = c.arg.rfind('.');
        std::string ext = dot == std::string::npos ? "" : c.arg.substr(dot);
        // Makes "shots/Menu.PNG" pass. The cast matters because tolower is undefined for negative
        // values, which a plain char can hold for non-ASCII bytes.
        for (auto& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        if (ext != ".png") return "'" + c.arg + "': a screenshot is written as a .png file";
        // Refused while parsing, so a run without a picture does not play half a script before
        // failing.
        if (!options_.offscreen) return "screenshot needs a picture: run with --offscreen";
        return "";
    }

    std::vector<Token> t_;
    const ParseOptions& options_;
};

}  // namespace

std::optional<engine::Key> keyByName(std::string_view name) {
    for (auto& [n, k] : kKeys)
        if (n == name) return k;
    return std::nullopt;
}

bool isKnownAxis(std::string_view name) {
    for (auto n : kAxes)
        if (n == name) return true;
    return false;
}

ParseResult parseScript(std::string_view source, const ParseOptions& options) {
    ParseResult result;
    int lineNo = 0;
    size_t pos = 0;
    // The bound is inclusive so that the text after the last line feed is looked at even when it
    // is empty; the step to size() + 1 below is what ends the loop. An empty source is one blank
    // line and parses to no commands.
    while (pos <= source.size()) {
        size_t nl = source.find('\n', pos);
        std::string_view line =
            source.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? source.size() + 1 : nl + 1;
        ++lineNo;
        Tokens tokens;
        std::string error = tokenize(line, tokens);
        // Blank and comment lines produce no command but have been counted, so line numbers match
        // the file. The error is tested too, because an unclosed quote at the start also leaves
        // the list empty.
        if (error.empty() && tokens.list.empty()) continue;
        Command c;
        c.line = lineNo;
        size_t start = 0;
        while (start < tokens.end && isBlank(line[start])) ++start;
        // Cut from the line itself rather than joined from the tokens, so quotes and inner blanks
        // are echoed as written.
        c.source = std::string(line.substr(start, tokens.end - start));
        if (error.empty()) error = LineParser(std::move(tokens.list), options).parse(c);
        if (!error.empty()) {
            // Drops the lines that did parse, so a caller cannot play the first half of a broken
            // script.
            result.commands.clear();
            result.errorLine = lineNo;
            result.errorSource = c.source;
            result.error = error;
            return result;
        }
        result.commands.push_back(std::move(c));
    }
    return result;
}

}  // namespace app::script
