// The script language: what parses into which command, what is refused and with which line number,
// and the clock a script moves by whole days.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "script/script_parser.h"
#include "script/script_services.h"

namespace {

using app::script::Op;
using app::script::parseScript;

// Thirteen lines give eleven commands, since the comment and the blank line produce none. The
// fractions used, such as 2.5 and -0.25, are exact in binary, which is why they can be compared
// with EXPECT_EQ.
TEST(ScriptLanguage, CommandsParseWithTheirArguments) {
    auto r = parseScript(
        "# comment line\n"
        "\n"
        "wait 2.5   # trailing comment\n"
        "until scene \"1-ASIL BOLUM\" 12\n"
        "until text \"99\"\n"
        "click? \"Level 3\"\n"
        "key Space 0.5\n"
        "axis \"Mouse X\" -0.25\n"
        "set pref Name string \"a # b\"\n"
        "clock -3\n"
        "expect no text Garage\n"
        "scroll \"Panel/Grid\" -2.5\n"
        "drag Level1 0 -130\n");
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.commands.size(), 11u);
    const auto& c = r.commands;
    EXPECT_EQ(c[0].op, Op::Wait);
    EXPECT_EQ(c[0].seconds, 2.5);
    EXPECT_EQ(c[0].line, 3);
    // The source text ends before the trailing comment, without the blanks that led up to it.
    EXPECT_EQ(c[0].source, "wait 2.5");
    EXPECT_EQ(c[1].op, Op::UntilScene);
    EXPECT_EQ(c[1].arg, "1-ASIL BOLUM");
    EXPECT_EQ(c[1].seconds, 12);
    EXPECT_EQ(c[2].op, Op::UntilText);
    EXPECT_EQ(c[2].arg, "99");  // a quoted number is a text, not the seconds
    // A negative value marks a time limit that was not written. It cannot be confused with a
    // written one, because the parser refuses limits that are not greater than 0.
    EXPECT_LT(c[2].seconds, 0);
    EXPECT_EQ(c[3].op, Op::ClickIfThere);
    EXPECT_EQ(c[3].arg, "Level 3");
    EXPECT_EQ(c[4].key, engine::Key::Space);
    EXPECT_EQ(c[4].seconds, 0.5);
    EXPECT_EQ(c[5].arg, "Mouse X");
    EXPECT_EQ(c[5].number, -0.25f);
    // Inside quotes a # is plain text and does not begin a comment.
    EXPECT_EQ(c[6].value, "a # b");
    EXPECT_EQ(c[7].days, -3);
    EXPECT_EQ(c[8].op, Op::ExpectNoText);
    EXPECT_EQ(c[8].arg, "Garage");
    EXPECT_EQ(c[9].op, Op::Scroll);
    EXPECT_EQ(c[9].arg, "Panel/Grid");
    EXPECT_EQ(c[9].number, -2.5f);
    EXPECT_EQ(c[10].op, Op::Drag);
    EXPECT_EQ(c[10].arg, "Level1");
    EXPECT_EQ(c[10].dx, 0.0f);
    EXPECT_EQ(c[10].dy, -130.0f);
}

// Checks acceptance only; the parsed fields are covered by the other tests. The lines include
// forms that are easy to break, such as the signed "clock +1" and the float "1e3". The second
// parse in the message supplies the reason when a line is refused.
TEST(ScriptLanguage, EveryModeWordOfTheAdvertCommandsParses) {
    for (const char* line : {"ads fill", "ads nofill", "ads fail", "ads manual", "ads auto", "video finished",
                             "video skipped", "video failed", "video nofill", "autopilot on", "autopilot off",
                             "print prefs", "print texts", "print pref Gold", "expect pref Gold 20.0",
                             "expect scene 0-MENU", "clock +1", "set pref X float 1e3", "set pref X int -7"})
        EXPECT_TRUE(parseScript(line).ok()) << line << ": " << parseScript(line).error;
}

// Each script's bad line is reported with its number and a reason that points at the fault.
TEST(ScriptLanguage, TheOnScreenControlsArePressedAndReleasedByName) {
    auto r = parseScript(
        "autopilot touch\n"
        "press PedalGas\n"
        "press SteeringWheel -90.5\n"
        "release SteeringWheel\n"
        "autopilot on\n");
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.commands.size(), 5u);
    const auto& c = r.commands;
    EXPECT_EQ(c[0].op, Op::Autopilot);
    EXPECT_TRUE(c[0].on);
    // The word touch sets two flags, on and touch. The plain "autopilot on" at the end of the
    // script has to leave touch false, so code that reads only one of the flags cannot tell the
    // two modes apart.
    EXPECT_TRUE(c[0].touch);
    EXPECT_EQ(c[1].op, Op::Press);
    EXPECT_EQ(c[1].arg, "PedalGas");
    // A press without an angle leaves the number at 0; an angle is accepted for the SteeringWheel
    // alone.
    EXPECT_EQ(c[1].number, 0);
    EXPECT_EQ(c[2].arg, "SteeringWheel");
    EXPECT_EQ(c[2].number, -90.5f);
    EXPECT_EQ(c[3].op, Op::Release);
    EXPECT_EQ(c[3].arg, "SteeringWheel");
    EXPECT_TRUE(c[4].on);
    EXPECT_FALSE(c[4].touch);
}

TEST(ScriptLanguage, BadLinesNameTheirLineAndWhy) {
    struct Case {
        const char* script;
        int line;
        // Only a part of the message is given, enough to tell the reasons apart while leaving the
        // rest of the wording free to change.
        const char* reasonPart;
    };
    // Some of these depend on how arguments are split. In "until text 99" the bare number is read
    // as the time limit, which leaves no name, so the message asks for quotes. "screenshot
    // shot.png" is well formed and refused only because the default options describe a run without
    // a picture.
    const Case cases[] = {
        {"wait 1\nclik Accept\n", 2, "unknown command 'clik'"},
        {"wait\n", 1, "expected wait S"},
        {"wait -1\n", 1, "greater than 0"},
        {"wait soon\n", 1, "not a number of seconds"},
        {"until scene\n", 1, "missing the name"},
        {"until text 99\n", 1, "quote a name that is a number"},
        {"until scene 1-ASIL BOLUM\n", 1, "quote a name that contains blanks"},
        {"until scene 0-MENU 0\n", 1, "greater than 0"},
        {"until frame 3\n", 1, "until scene NAME"},
        {"click\n", 1, "missing arguments"},
        {"click Level 3\n", 1, "quote an argument"},
        {"click \"Accept\n", 1, "quote is not closed"},
        {"click \"Acc\"ept\n", 1, "blank must follow"},
        {"click Ac\"cept\"\n", 1, "quote may only begin"},
        {"\n\nkey Jump\n", 3, "unknown key 'Jump'"},
        {"key Up 0\n", 1, "greater than 0"},
        {"axis Throttle 1\n", 1, "unknown axis 'Throttle'"},
        {"axis Vertical full\n", 1, "'full' is not a number"},
        {"autopilot yes\n", 1, "autopilot on|off"},
        {"set pref Gold int 12.5\n", 1, "not an int"},
        {"set pref Gold double 1\n", 1, "expected int, float or string"},
        {"set pref Gold int\n", 1, "missing arguments"},
        {"set Gold int 1\n", 1, "expected set pref"},
        {"clock 3\n", 1, "with a sign"},
        {"clock +1.5\n", 1, "with a sign"},
        {"ads maybe\n", 1, "ads fill|nofill"},
        {"video watched\n", 1, "video finished|skipped"},
        {"expect pref Gold\n", 1, "missing arguments"},
        {"expect texts Garage\n", 1, "expected expect scene"},
        {"print gold\n", 1, "expected print pref"},
        {"screenshot shot.jpg\n", 1, "as a .png file"},
        {"screenshot shot.png\n", 1, "--offscreen"},
        {"\"wait\" 1\n", 1, "never quoted"},
        {"wait 1e9\n", 1, "more seconds than a run"},
        {"scroll Level1\n", 1, "missing arguments (scroll TARGET NOTCHES)"},
        {"scroll Level1 down\n", 1, "'down' is not a number of notches"},
        {"scroll Level1 0\n", 1, "not 0"},
        {"drag Level1 10\n", 1, "missing arguments (drag TARGET DX DY)"},
        {"drag Level1 10 up\n", 1, "'up' is not a number of pixels"},
        {"drag Level1 1e7 0\n", 1, "more pixels than any screen"},
        {"press Throttle\n", 1, "unknown on-screen control 'Throttle'"},
        {"press PedalGas 30\n", 1, "only the SteeringWheel is pressed at an angle"},
        {"press SteeringWheel 200\n", 1, "at most 135 degrees"},
        {"press SteeringWheel left\n", 1, "'left' is not a number of degrees"},
        {"press\n", 1, "expected press CONTROL"},
        {"release\n", 1, "missing arguments (release CONTROL)"},
        {"release Horn\n", 1, "unknown on-screen control 'Horn'"},
    };
    for (const auto& c : cases) {
        auto r = parseScript(c.script);
        EXPECT_FALSE(r.ok()) << c.script;
        EXPECT_EQ(r.errorLine, c.line) << c.script;
        EXPECT_NE(r.error.find(c.reasonPart), std::string::npos) << c.script << " -> " << r.error;
        // A refused script hands back no commands, not even the valid "wait 1" ahead of the bad
        // line in the first case, so a caller cannot run half of it by mistake.
        EXPECT_TRUE(r.commands.empty()) << c.script;
    }
}

// The same command is refused under the default options, so offscreen has to be set before
// parsing. The name also shows that the .png ending is matched without regard to case.
TEST(ScriptLanguage, ScreenshotParsesWhereThereIsAPicture) {
    app::script::ParseOptions offscreen;
    offscreen.offscreen = true;
    auto r = parseScript("screenshot \"menu 1.PNG\"\n", offscreen);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.commands[0].arg, "menu 1.PNG");
}

TEST(ScriptClock, DaysCarryAcrossMonthsYearsAndLeapDays) {
    struct Case {
        engine::LocalDateTime from;
        int days;
        engine::LocalDateTime to;
    };
    // The year 2100 is divisible by 100 but not by 400 and has no 29 February, so the day after
    // the 28th is 1 March. From 22 December 2026, 365 days lead to the same date in 2027 because
    // no leap day lies between.
    const Case cases[] = {
        {{2024, 2, 28, 23, 59, 30}, 1, {2024, 2, 29, 23, 59, 30}},
        {{2023, 2, 28, 8, 0, 0}, 1, {2023, 3, 1, 8, 0, 0}},
        {{2026, 12, 31, 10, 0, 0}, 1, {2027, 1, 1, 10, 0, 0}},
        {{2027, 1, 1, 10, 0, 0}, -1, {2026, 12, 31, 10, 0, 0}},
        {{2024, 3, 1, 0, 0, 0}, -1, {2024, 2, 29, 0, 0, 0}},
        {{2026, 12, 22, 10, 30, 0}, 365, {2027, 12, 22, 10, 30, 0}},
        {{2100, 2, 28, 12, 0, 0}, 1, {2100, 3, 1, 12, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::script::addDays(c.from, c.days), c.to)
            << c.from.year << "-" << c.from.month << "-" << c.from.day << " + " << c.days;
        // Checks the result a second way, through the running day number: the two dates have to
        // lie exactly the requested number of days apart, also for negative shifts.
        EXPECT_EQ(engine::dayNumber(app::script::addDays(c.from, c.days)) - engine::dayNumber(c.from),
                  c.days);
    }
}

TEST(ScriptClock, AScriptRunMovesTheEnginesLocalClockFromThenOn) {
    engine::Engine e({});
    app::script::ScriptServices services(e, {1280, 720});
    // Building ScriptServices is enough to put the shifted clock in place as the engine's
    // LocalClock service. The cast proves it, and gives access to days(), which is read below.
    auto* clock = dynamic_cast<const app::script::ShiftedLocalClock*>(&e.service<engine::LocalClock>());
    ASSERT_NE(clock, nullptr);
    services.moveClock(2);
    services.moveClock(-1);
    // Shifts add up instead of replacing one another: 2 and then -1 leave 1. The pointer was taken
    // before the moves, so the installed clock itself is changed and not swapped for another.
    EXPECT_EQ(clock->days(), 1);

    // The shifted clock owns the clock it wraps and adds its days to that one's time. A fixed
    // inner clock makes the result exact: 31 December 23:00 plus one day is 1 January at the same
    // hour.
    app::script::ShiftedLocalClock fixed(
        std::make_unique<engine::FixedLocalClock>(engine::LocalDateTime{2026, 12, 31, 23, 0, 0}));
    fixed.shiftDays(1);
    EXPECT_EQ(fixed.now(), (engine::LocalDateTime{2027, 1, 1, 23, 0, 0}));
}

TEST(ScriptServicesInput, AQueuedClickIsOnePressAndReleaseInTheNextFrameAndScriptKeysWin) {
    engine::Engine e({});
    app::script::ScriptServices services(e, {1280, 720});
    // Click, key and axis are all set before the frame begins; beginFrame is what makes them
    // visible to the game's queries.
    services.queueClick({100, 200});
    services.holdKey(engine::Key::Space, true);
    services.setAxis("Vertical", 0.5f);
    engine::Input& in = engine::Input::of(e);
    in.beginFrame(0);
    EXPECT_TRUE(in.pointerPressed());
    EXPECT_TRUE(in.pointerReleased());
    // Press and release fall into the same frame, so the pointer never counts as held. Code that
    // waits for a held pointer would not notice such a click.
    EXPECT_FALSE(in.pointerHeld());
    EXPECT_EQ(in.pointerPosition().x, 100);
    EXPECT_EQ(in.pointerPosition().y, 200);
    EXPECT_TRUE(in.getKeyDown(engine::Key::Space));
    EXPECT_EQ(in.getAxis("Vertical"), 0.5f);
    in.endFrame();
    // The key is let go between two frames, so the next beginFrame reports it as a key-up. Unlike
    // the click, a held key lasts until the script releases it.
    services.holdKey(engine::Key::Space, false);
    in.beginFrame(0);
    EXPECT_FALSE(in.pointerPressed());  // one click, not one per frame
    EXPECT_TRUE(in.getKeyUp(engine::Key::Space));
}

// Fixed values keep headless runs alike on every machine, since nothing here is compared with the
// real system or its memory. Arguments replace the defaults, as the phone with 800 MB shows.
TEST(ScriptDevice, TheFixedDesktopUnlessToldOtherwise) {
    engine::SystemInfo d = app::script::headlessDevice();
    EXPECT_EQ(d.operatingSystem, app::script::kHeadlessOperatingSystem);
    EXPECT_EQ(d.memoryMB, app::script::kHeadlessMemoryMB);
    // Every advert rule passes: not the excluded phone system, memory above both limits.
    EXPECT_NE(d.operatingSystem.rfind("Android OS 8.1.0", 0), 0u);
    EXPECT_GE(d.memoryMB, 2048);
    engine::SystemInfo phone = app::script::headlessDevice("Android OS 8.1.0 / API-27", 800);
    EXPECT_EQ(phone.operatingSystem, "Android OS 8.1.0 / API-27");
    EXPECT_EQ(phone.memoryMB, 800);
}

}  // namespace
