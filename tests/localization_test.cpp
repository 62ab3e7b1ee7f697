// The language table and the translation of texts: table reading, which row a text takes, font
// scaling and putting the authored texts back, the HATA lines, and the shipped table over the
// shipped scenes (every text has a row; every translation fits its rect).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/localization/Dil.h"
#include "game/menus/Selection_Btn.h"
#include "game_fixture.h"
#include "platform/physics/physics_world.h"
#include "platform/render/gl/text_measure.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "temp_path.h"

namespace {

using game::Dil;
using testing_support::GameTest;

// Cuts the test data path at its last "/tests/" and puts "/assets" in its place: "/x/tests/data"
// becomes "/x/assets". If that marker is absent, rfind gives npos, substr keeps the whole path and
// "/assets" is just appended.
std::string shippedAssets() {
    std::string tests = testing_support::testDataDir();
    return tests.substr(0, tests.rfind("/tests/")) + "/assets";
}

// Counts log entries, not occurrences: an entry holding the needle twice adds one. It covers
// everything since the history was last cleared, so tests that need an exact count for one step
// clear the history just before that step.
int countLogged(const std::string& needle) {
    int n = 0;
    for (auto& l : engine::log::history())
        if (l.find(needle) != std::string::npos) ++n;
    return n;
}

// ------------------------------------------------------------------------------------ table reading

class TableTest : public ::testing::Test {
protected:
    void SetUp() override { engine::log::clearHistory(); }
    // Used with no engine and no game object behind it: the string overload of ProcessCSV, rowFor
    // and scanFor have to work on the table alone.
    Dil dil;
};

TEST_F(TableTest, LineBreaksOfEveryKindReadTheSameAndEmptyLinesAreSkipped) {
    const std::vector<std::string> tables = {
        "a@1@2\nbb@3@4\nccc@5@6\n",
        "a@1@2\r\nbb@3@4\r\nccc@5@6",
        "a@1@2\rbb@3@4\rccc@5@6\r",
        "\n\r\na@1@2\n\n\nbb@3@4\r\r\nccc@5@6\n\n",
    };
    // The same Dil reads each table in turn, so the size staying at 3 also shows that a new read
    // replaces the earlier rows instead of adding to them.
    for (const std::string& t : tables) {
        SCOPED_TRACE(t);
        ASSERT_TRUE(dil.ProcessCSV(t));
        ASSERT_EQ(dil.diction.size(), 3u);
        // Longest key first.
        EXPECT_EQ(dil.diction[0], (Dil::Row{"ccc", "5", "6"}));
        EXPECT_EQ(dil.diction[1], (Dil::Row{"bb", "3", "4"}));
        EXPECT_EQ(dil.diction[2], (Dil::Row{"a", "1", "2"}));
        // The key column counts as language 0, so two translated columns make three languages.
        EXPECT_EQ(dil.languageCount(), 3);
    }
}

TEST_F(TableTest, EmptyCellsCountAndTheKeyLengthIsInUtf16Units) {
    // "ğğ" is two UTF-16 units but four bytes; "𝄞" (outside the basic plane) is two units, four bytes.
    ASSERT_TRUE(dil.ProcessCSV("ğğ@x@\nabc@@y\n𝄞@z@w\n"));
    // "abc" has length 3 and leads; the other two keys have length 2. Counted in bytes they would
    // have 4 each and push "abc" to the end. Between equal lengths the order of the table stays,
    // so "ğğ" comes before "𝄞".
    ASSERT_EQ(dil.diction.size(), 3u);
    EXPECT_EQ(dil.diction[0][0], "abc");
    EXPECT_EQ(dil.diction[1], (Dil::Row{"ğğ", "x", ""}));
    EXPECT_EQ(dil.diction[2], (Dil::Row{"𝄞", "z", "w"}));
}

// The message carries three numbers: the position of the bad row, counted from 1 with empty lines
// left out, then the cell count of the first row, then that of the bad row. In the second case
// "c@5" is the third non-empty line and has 2 cells against 3, hence 3, 3, 2.
TEST_F(TableTest, ARowWithAnotherCellCountStopsReadingWithItsPositionAmongNonEmptyLines) {
    struct Case {
        std::string table;
        std::string message;
        size_t rowsKept;
    };
    const std::vector<Case> cases = {
        {"a@1@2\nb@3@4\nc@5@6@7\nd@8@9\n", "HATA: şu satırın sutun sayısı farklı :3 standart:3 osatır:4", 2},
        {"a@1@2\n\n\r\nb@3@4\n\nc@5\n", "HATA: şu satırın sutun sayısı farklı :3 standart:3 osatır:2", 2},
        // A line of spaces is a row of one cell.
        {"a@1@2\n   \n", "HATA: şu satırın sutun sayısı farklı :2 standart:3 osatır:1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        engine::log::clearHistory();
        EXPECT_FALSE(dil.ProcessCSV(c.table));
        EXPECT_EQ(countLogged(c.message), 1);
        // Rows read before the bad one stay in diction, so its size alone does not tell whether
        // the table was read whole.
        EXPECT_EQ(dil.diction.size(), c.rowsKept);
        // A language count of 0 is what marks the failed read, even though some rows were kept.
        EXPECT_EQ(dil.languageCount(), 0);
    }
    // With a single column a line of spaces is an ordinary row.
    EXPECT_TRUE(dil.ProcessCSV("a\n  \n"));
    EXPECT_EQ(dil.diction.size(), 2u);
}

// The whole-text hash must pick the row the longest-first substring scan picks, for every text.
TEST_F(TableTest, WholeTextLookupAgreesWithTheSubstringScan) {
    ASSERT_TRUE(
        dil.ProcessCSV("Play@Oyna\n"
                       "Play again@Tekrar oyna\n"
                       "Privacy policy@Gizlilik politikası\n"
                       "Quit@Çık\n"
                       "Quit@Çıkış\n"  // the same key twice: the first row read is applied
                       "Level@Bölüm\n"
                       "font_size@85\n"
                       "@boş\n"));
    const std::vector<std::string> texts = {
        "Play",         "Play again", "Play again?",    "Press Play to start",
        "Quit",         "Quit now",   "Privacy policy", "Privacy",
        "Level 12",     "Level Play", "font_size",      "size: font_size",
        "nothing here", "",           "PlayPlay",       "play",
    };
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        // Pointers are compared, not contents, so both lookups must land on the very same row.
        // That is what tells the two "Quit" rows apart, and it also covers the texts for which
        // both give null.
        EXPECT_EQ(dil.rowFor(t), dil.scanFor(t));
    }
    // And the rows are the ones the rule names.
    EXPECT_EQ((*dil.rowFor("Play again?"))[1], "Tekrar oyna");
    EXPECT_EQ((*dil.rowFor("Quit"))[1], "Çık");
    // "Level" (5) beats "Play" (4) by length; where a key stands in the text or in the table plays
    // no part unless lengths are equal.
    EXPECT_EQ((*dil.rowFor("Level Play"))[0], "Level");
    EXPECT_EQ(dil.rowFor("nothing here"), nullptr);
    EXPECT_EQ(dil.rowFor(""), nullptr);  // an empty key matches nothing
}

// ------------------------------------------------------------------------------- texts in an engine

// A headless engine whose assets folder holds only the language table the test writes.
class DilTest : public GameTest {
protected:
    // The folder exists before the engine starts on it, but the table does not: each test writes
    // it before startDil, because the Dil reads it when it starts.
    void SetUp() override {
        dir = testing_support::uniqueTempPath("lang-assets", "");
        std::filesystem::create_directories(dir + "/lang");
        start(dir);
        game::Database::Instance();
    }
    // The engine is stopped before its assets folder is deleted, so nothing is still running on
    // the files when they go.
    void TearDown() override {
        stop();
        std::filesystem::remove_all(dir);
    }
    // Binary mode keeps the \r and \n of a test table as they are on every platform. The stream is
    // a temporary, closed at the end of the statement, so the content is on disk before a Dil
    // reads it. A second call replaces the earlier table.
    void writeTable(const std::string& content) {
        std::ofstream(dir + "/lang/t.txt", std::ios::binary) << content;
    }
    // The counter gives each object its own name. Text and size are set before any frame runs, so
    // a Dil started later finds them as authored content.
    engine::Text* addText(const std::string& s, int size = 40, bool active = true) {
        engine::GameObject* o = eng->createObject("T" + std::to_string(++made));
        auto* t = o->addComponent<engine::Text>();
        t->text = s;
        t->fontSize = size;
        o->setActive(active);
        return t;
    }
    // A Dil that starts in the next frame, as one placed in a scene does.
    Dil* startDil(const std::string& file = "lang/t.txt") {
        // csvFile has to be set before the frame, since the component reads its table when it
        // starts in that frame. For the same reason the texts and the stored "Lang" must be in
        // place before startDil is called.
        auto* d = eng->createObject("Dil")->addComponent<Dil>();
        d->csvFile = file;
        frames(1);
        return d;
    }
    std::string dir;
    int made = 0;
};

const char* kTable =
    "font_size@85@100@110\n"
    "Start@Başla@Starten@Iniciar\n"
    "Start game@Oyuna başla@Spiel starten@Iniciar juego\n"
    "Go@Git@Los@Vamos\n"
    "Name@Ad@Name@Nombre\n";

// Language 0 is the authored one. The odd size 41 would show a needless trip through the scale, as
// 41 at 85 % and back gives 40, and the text without a row must not be reported while nothing is
// being translated.
TEST_F(DilTest, TheAuthoredLanguageChangesNothingAndLogsNothing) {
    writeTable(kTable);
    auto* a = addText("Start", 41);
    auto* b = addText("no row for this");
    Dil* d = startDil();
    EXPECT_EQ(a->text, "Start");
    EXPECT_EQ(a->fontSize, 41);
    EXPECT_EQ(b->text, "no row for this");
    EXPECT_FALSE(d->translated);
    EXPECT_EQ(countLogged("HATA"), 0);
}

TEST_F(DilTest, TheStoredLanguageIsAppliedAtSceneStartToActiveAndInactiveTexts) {
    writeTable(kTable);
    // Stored before the Dil starts, so the translation comes from its start and not from a call to
    // SetLang.
    store->setInt("Lang", 2);
    auto* a = addText("Start game");
    auto* b = addText("Go", 20, false);
    Dil* d = startDil();
    EXPECT_EQ(d->langId, 2);
    EXPECT_EQ(a->text, "Spiel starten");
    EXPECT_EQ(b->text, "Los");
    EXPECT_TRUE(d->translated);
    // The dictionary is static and maps each key to its cell in the language in use, here column
    // 2.
    EXPECT_EQ(Dil::dictionary["Go"], "Los");
}

TEST_F(DilTest, OneRowPerTextLongestKeyFirstEveryOccurrenceReplaced) {
    writeTable(kTable);
    struct Case {
        std::string authored, translated;
    };
    const std::vector<Case> cases = {
        {"Start game", "Oyuna başla"},              // the longer key, not "Start"
        {"Start game now", "Oyuna başla now"},      // a key inside a text
        {"Go Go", "Git Git"},                       // twice, both replaced
        {"Start or Go", "Başla or Go"},             // two keys: only the longer one is applied
        {"font_size", "85"},                        // the scale row is a row like any other
        {"Name: Start game", "Name: Oyuna başla"},  // "Start game" is longer than "Name"
    };
    // The widgets are kept in the order of the cases, so index i names the same text when it is
    // translated and when it is put back.
    std::vector<engine::Text*> w;
    for (auto& c : cases) w.push_back(addText(c.authored));
    Dil* d = startDil();
    d->SetLang(1);
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(w[i]->text, cases[i].translated) << cases[i].authored;
    // The way back has to return the authored string itself. Swapping words in reverse could not
    // be relied on: a translated word may also have stood in the authored text.
    d->SetLang(0);
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(w[i]->text, cases[i].authored);
    EXPECT_EQ(store->getInt("Lang"), 0);
}

// Sizes are put back by dividing by the scale in use, not from a stored original, so every switch
// may lose a unit. 41 * 0.85 = 34.85 gives 34, and 34 / 0.85 gives 40, not 41. Texts come back
// exactly; sizes need not.
TEST_F(DilTest, FontSizesAreScaledAndPutBackWithTruncationBothWays) {
    writeTable(kTable);
    auto* a = addText("Start", 41);
    auto* b = addText("Go", 30);
    Dil* d = startDil();
    d->SetLang(1);  // 85 %
    EXPECT_FLOAT_EQ(d->fontsize, 0.85f);
    EXPECT_EQ(a->fontSize, 34);
    EXPECT_EQ(b->fontSize, 25);
    d->SetLang(3);  // back to 40 and 29 (25 / 0.85 = 29.4), then 110 %
    EXPECT_EQ(a->fontSize, 44);
    EXPECT_EQ(b->fontSize, 31);
    d->SetLang(0);
    EXPECT_EQ(a->fontSize, 40);  // 44 / 1.1
    EXPECT_EQ(b->fontSize, 28);  // 31 / 1.1 = 28.2: each way truncates
    EXPECT_EQ(a->text, "Start");
    EXPECT_EQ(store->getInt("Lang"), 0);
}

TEST_F(DilTest, ChoosingTheLanguageInUseAgainEndsAsOneTranslationAndRewritesNothing) {
    writeTable(kTable);
    auto* a = addText("Start", 41);
    auto* b = addText("Name", 20);
    Dil* d = startDil();
    d->SetLang(1);
    ASSERT_EQ(a->text, "Başla");
    ASSERT_EQ(a->fontSize, 34);
    // The revision moves when a widget is written to, so equal revisions show that SetLang worked
    // out the final text and size first and left an unchanged widget alone, even though the values
    // pass through the restored ones.
    uint64_t ra = a->revision(), rb = b->revision();
    d->SetLang(1);
    EXPECT_EQ(a->text, "Başla");
    EXPECT_EQ(a->fontSize, 34);  // restored to 40 on the way, 40 * 0.85 = 34 again
    EXPECT_EQ(a->revision(), ra);
    EXPECT_EQ(b->revision(), rb);
    // "Name" is "Name" in German at 100 %: switching to German again leaves it unwritten.
    d->SetLang(2);
    uint64_t rName = b->revision();
    EXPECT_EQ(b->text, "Name");
    EXPECT_EQ(b->fontSize, 20);
    d->SetLang(2);
    EXPECT_EQ(b->revision(), rName);
}

// SetLang restores and translates in one pass; it must end where restoring and then translating ends.
TEST_F(DilTest, SetLangEndsWhereRestoringThenTranslatingEnds) {
    writeTable(kTable);
    // The steps repeat a language at once (1 1, 3 3, 0 0), go between translated languages and
    // pass through 0. Because sizes lose units on the way, a difference in one step would carry on
    // into the later ones.
    const std::vector<int> steps = {1, 1, 3, 2, 0, 3, 3, 1, 0, 0, 2};
    using Snapshot = std::vector<std::pair<std::string, int>>;
    // Plays the steps on fresh widgets and records text and size after each one. The widgets cover
    // a whole key, a key inside a text, a repeated key, a text with no row and an inactive widget
    // whose text is the scale key.
    auto run = [&](bool literal) {
        std::vector<engine::Text*> w = {addText("Start", 41), addText("Start game now", 37),
                                        addText("Go Go", 13), addText("no key", 22),
                                        addText("font_size", 50, false)};
        Dil* d = startDil();
        std::vector<Snapshot> out;
        for (int id : steps) {
            if (literal) {
                // Putting back comes first, while langId still names the language the texts are
                // in; only then is the new one set and applied.
                d->UpdateTextsBack();
                d->langId = id;
                d->UpdateTexts();
            } else {
                d->SetLang(id);
            }
            Snapshot s;
            for (auto* t : w) s.emplace_back(t->text, t->fontSize);
            out.push_back(s);
        }
        return out;
    };
    std::vector<Snapshot> onePass = run(false);
    // The second run needs an engine without the widgets and the Dil of the first, so that both
    // runs begin from the same authored texts and sizes. The table written above serves both.
    restart();
    game::Database::Instance();
    std::vector<Snapshot> literal = run(true);
    ASSERT_EQ(onePass.size(), literal.size());
    for (size_t i = 0; i < onePass.size(); ++i) EXPECT_EQ(onePass[i], literal[i]) << "after step " << i;
}

TEST_F(DilTest, TextsWrittenByCodeAreLeftAloneAndNotReported) {
    writeTable(kTable);
    auto* counter = addText("Go");
    // "Go" has a row, so only this flag keeps the widget out. It is exempt from the font scale
    // too, which is why the size is checked as well as the text.
    counter->dynamic = true;
    Dil* d = startDil();
    d->SetLang(2);
    EXPECT_EQ(counter->text, "Go");
    EXPECT_EQ(counter->fontSize, 40);
    EXPECT_EQ(countLogged("HATA"), 0);
}

TEST_F(DilTest, ATextWithNoRowIsReportedAndKept) {
    writeTable(kTable);
    auto* a = addText("Quit", 30);
    auto* b = addText("Go");
    Dil* d = startDil();
    d->SetLang(3);
    EXPECT_EQ(a->text, "Quit");
    EXPECT_EQ(a->fontSize, 30);
    EXPECT_EQ(countLogged("[HATA] Dil verisi bulunamadı [Quit] Dil no:3"), 1);
    EXPECT_EQ(b->text, "Vamos");
    // Being left out of this list is what protects the untranslated widget on the way back. Were
    // it included, its size 30 would be divided by 1.1 and come out as 27.
    ASSERT_EQ(d->texts.size(), 1u);  // only the translated widget is recorded
    d->SetLang(0);
    EXPECT_EQ(a->text, "Quit");
    EXPECT_EQ(a->fontSize, 30);
}

TEST_F(DilTest, AMissingOrBadScaleIsReportedAndThePreviousScaleKept) {
    struct Case {
        std::string scaleRow;  // empty: no row
        std::string logged;
    };
    const std::vector<Case> cases = {
        {"", "HATA:the language table has no \"font_size\" row"},
        {"font_size@abc@90\n", "HATA:the \"font_size\" cell of language 1 is not a whole number: \"abc\""},
        {"font_size@8.5@90\n", "HATA:the \"font_size\" cell of language 1 is not a whole number"},
        {"font_size@@90\n", "HATA:the \"font_size\" cell of language 1 is not a whole number"},
        {"font_size@0@90\n", "HATA:the \"font_size\" cell of language 1 is not above 0: 0"},
        {"font_size@-50@90\n", "HATA:the \"font_size\" cell of language 1 is not above 0: -50"},
    };
    // Each case goes through two failures: the first when no scale has been read yet, so 1.0
    // applies, and the second after language 2 has set 90 %, so that 0.9 must survive.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleRow);
        restart();
        engine::log::clearHistory();
        store->setInt("Lang", 0);
        // The dictionary is static and outlives the restart. Without this, a "font_size" entry
        // left by an earlier case could stand in for the row that the first case leaves out.
        Dil::dictionary.erase("font_size");
        writeTable(c.scaleRow + "Go@Git@Los\n");
        auto* a = addText("Go", 40);
        Dil* d = startDil();
        d->SetLang(1);
        EXPECT_EQ(countLogged(c.logged), 1);
        EXPECT_EQ(a->text, "Git");   // translation goes on
        EXPECT_EQ(a->fontSize, 40);  // at the first scale, 1.0
        if (!c.scaleRow.empty()) {
            d->SetLang(2);  // 90 %
            EXPECT_EQ(a->fontSize, 36);
            engine::log::clearHistory();
            // The way back divides by 0.9 and gives 36 / 0.9 = 40. The new cell cannot be read, so
            // 0.9 is applied again and the size ends at 36, while the text still changes language.
            d->SetLang(1);  // bad again: 90 % stays
            EXPECT_EQ(countLogged("HATA:"), 1);
            EXPECT_EQ(a->fontSize, 36);
            EXPECT_EQ(a->text, "Git");
        }
    }
}

// In the first case the "Go" row is read before the short row stops the table, yet it must not be
// applied: a table is used whole or not at all. The 90 % scale row before it is ignored as well,
// so the size stays 40.
TEST_F(DilTest, ABadOrMissingTableLeavesTheTextsAsAuthored) {
    struct Case {
        std::string file, content, logged;
    };
    const std::vector<Case> cases = {
        {"lang/t.txt", "font_size@90@90\nGo@Git@Los\nStart@Başla\n",
         "HATA: şu satırın sutun sayısı farklı :3 standart:3 osatır:2"},
        {"lang/none.txt", "", "HATA: cannot open the text asset"},
        {"lang/t.txt", "\r\n\n", "HATA: the language table lang/t.txt holds no rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + c.content);
        restart();
        engine::log::clearHistory();
        writeTable(c.content);
        store->setInt("Lang", 1);
        auto* a = addText("Go", 40);
        Dil* d = startDil(c.file);
        EXPECT_EQ(countLogged(c.logged), 1);
        EXPECT_EQ(a->text, "Go");
        EXPECT_EQ(a->fontSize, 40);
        // The choice is still stored, but nothing is translated without a whole table.
        d->SetLang(2);
        EXPECT_EQ(a->text, "Go");
        EXPECT_EQ(store->getInt("Lang"), 2);
        // The history has not been cleared since before the start, so this is one report over the
        // start and the SetLang call together.
        EXPECT_EQ(countLogged("HATA: dil tablosu okunamadı; metinler çevrilmedi"), 1);
    }
}

// kTable has four languages, 0 to 3, so 4 is the first id past the end. A refused id changes
// neither the texts, nor langId, nor the stored choice: the German set before stays in all three.
TEST_F(DilTest, ALanguageOutsideTheTableIsRefused) {
    writeTable(kTable);
    auto* a = addText("Go", 40);
    Dil* d = startDil();
    d->SetLang(2);
    for (int id : {4, 99, -1}) {
        engine::log::clearHistory();
        d->SetLang(id);
        EXPECT_EQ(countLogged("[HATA] Dil no:" + std::to_string(id) + " dil tablosunda yok"), 1) << id;
        EXPECT_EQ(a->text, "Los");
        EXPECT_EQ(d->langId, 2);
        EXPECT_EQ(store->getInt("Lang"), 2);
    }
    // A stored language the table does not have (a shorter table shipped later) keeps the authored texts.
    restart();
    engine::log::clearHistory();
    // Here the bad id comes from the store and not through SetLang, so the check has to be made at
    // the start of the Dil as well.
    store->setInt("Lang", 6);
    auto* b = addText("Go", 40);
    startDil();
    EXPECT_EQ(b->text, "Go");
    EXPECT_EQ(countLogged("[HATA] Dil no:6 dil tablosunda yok"), 1);
}

TEST_F(DilTest, AWidgetDestroyedAfterTranslationIsSkipped) {
    writeTable(kTable);
    auto* a = addText("Go");
    auto* b = addText("Start");
    Dil* d = startDil();
    d->SetLang(1);
    // The Dil recorded this widget when it translated it. The frame lets the destruction take
    // place before the next switch, which must then pass over the lost widget and still reach the
    // other one.
    eng->destroy(&a->gameObject());
    frames(1);
    d->SetLang(2);
    EXPECT_EQ(b->text, "Starten");
    d->SetLang(0);
    EXPECT_EQ(b->text, "Start");
}

// ----------------------------------------------------------------------- the shipped table and scenes

const std::vector<std::string> kShippedScenes = {"Splash", "0-MENU", "LoadingScene", "1-ASIL BOLUM"};
// Counts English, column 0. The tests below use it as the bound for the table's columns, the
// language buttons and the lists of expected words, so a new language means extending those lists
// as well.
constexpr int kLanguages = 7;  // English (as authored), Turkish, German, Spanish, French, Portuguese, Russian

class ShippedLanguageTest : public GameTest {
protected:
    // The physics world is built on a reference to the engine, so it is made after start and, in
    // TearDown, released before stop.
    void SetUp() override {
        start(shippedAssets());
        game::Database::Instance();
        store->setString("LoadingLevel", "1");
        physics = std::make_unique<engine::PhysicsWorld>(*eng);
    }
    void TearDown() override {
        physics.reset();
        stop();
    }
    std::unique_ptr<engine::PhysicsWorld> physics;
    // The frame of zero length lets the requested scene become the active one; the full frame
    // after it lets its components, the Dil among them, start. A failed ASSERT here returns from
    // load only, and the calling test runs on, already marked as failed.
    void load(const std::string& scene) {
        eng->loadScene(scene);
        eng->frame(0);
        ASSERT_EQ(eng->activeScene().name(), scene);
        frames(1);
    }
    // Walks up through the parents and puts each name in front, giving root/.../object, so that a
    // failure message points to one widget among many of the same name.
    static std::string pathOf(const engine::GameObject& o) {
        std::string p = o.name;
        for (auto* q = o.parent(); q; q = q->parent()) p = q->name + "/" + p;
        return p;
    }
    // The true asks for inactive widgets as well; hidden panels hold texts that must be translated
    // too.
    std::vector<engine::Text*> sceneTexts() { return eng->findObjectsOfType<engine::Text>(true); }
};

TEST_F(ShippedLanguageTest, TheTableIsWholeWithAScaleForEachLanguage) {
    Dil* d = eng->createObject("Dil")->addComponent<Dil>();
    // The overload without arguments reads the file that csvFile names by default, so this covers
    // the shipped path as well as the content.
    ASSERT_TRUE(d->ProcessCSV());
    EXPECT_EQ(d->languageCount(), kLanguages);
    for (int k = 1; k < kLanguages; ++k) {
        engine::log::clearHistory();
        d->SetLang(k);
        EXPECT_EQ(countLogged("HATA"), 0) << "language " << k;
        // No shipped language may enlarge the text: a scale is above one half and at most 1.
        EXPECT_GT(d->fontsize, 0.5f);
        EXPECT_LE(d->fontsize, 1.0f);
    }
}

TEST_F(ShippedLanguageTest, EveryShownTextOfEveryShippedSceneIsAWholeKey) {
    int checked = 0;
    for (const std::string& scene : kShippedScenes) {
        load(scene);
        Dil* d = eng->findObjectOfType<Dil>(true);
        ASSERT_NE(d, nullptr) << scene << " has no Dil";
        for (engine::Text* t : sceneTexts()) {
            if (t->dynamic) continue;
            // rowFor also accepts a key that is only part of the text, which would leave a
            // half-translated label, as "Start game now" becomes "Oyuna başla now". Comparing the
            // key with the whole text rules that out.
            const Dil::Row* row = d->rowFor(t->text);
            EXPECT_TRUE(row && (*row)[0] == t->text)
                << scene << ": " << pathOf(t->gameObject()) << " \"" << t->text << "\" has no row of its own";
            ++checked;
        }
    }
    // Guards against passing on nothing, for example when scenes load with hardly any texts in
    // them.
    EXPECT_GT(checked, 90);
}

TEST_F(ShippedLanguageTest, EveryLanguageFitsItsRectAtItsScaledSize) {
    engine::gl::TextMeasure measure;
    std::string why;
    ASSERT_TRUE(measure.init(&why)) << why;
    for (const std::string& scene : kShippedScenes) {
        load(scene);
        Dil* d = eng->findObjectOfType<Dil>(true);
        ASSERT_NE(d, nullptr);
        // SetLang stores its choice, so each scene after the first starts in the last language of
        // the one before. Beginning at 0 puts the authored texts back and measures them too.
        for (int k = 0; k < kLanguages; ++k) {
            d->SetLang(k);
            // The level scene repeats one button per level: each distinct text and rect is measured once.
            std::set<std::string> seen;
            for (engine::Text* t : sceneTexts()) {
                if (t->dynamic) continue;
                engine::UiRect r = engine::RectTransform::rectOf(t->gameObject());
                std::string id = t->text + "|" + std::to_string(t->fontSize) + "|" + std::to_string(r.w) +
                                 "x" + std::to_string(r.h);
                if (!seen.insert(id).second) continue;
                // The canvases are 1280x720 and so is the screen measured: one canvas unit, one pixel.
                auto size = measure.measure(t->text, t->fontSize, std::max(int(r.w), 1), t->alignment);
                // An empty measurement would pass both upper bounds below, so the text must first
                // be shown to have a width.
                EXPECT_GT(size.width, 0) << t->text;
                EXPECT_LE(size.width, r.w) << scene << " language " << k << " " << pathOf(t->gameObject())
                                           << " \"" << t->text << "\" at " << t->fontSize;
                EXPECT_LE(size.height, r.h) << scene << " language " << k << " " << pathOf(t->gameObject())
                                            << " \"" << t->text << "\" at " << t->fontSize;
            }
        }
    }
}

// The options' language buttons: Lang<k> chooses column k, shows its language's own name in every
// language, and is the one lit while k is chosen.
TEST_F(ShippedLanguageTest, TheOptionsLanguageButtonsChooseTheirColumnAndLightTheChosenOne) {
    load("0-MENU");
    auto* sel = eng->findObjectOfType<game::Selection_Btn>(true);
    ASSERT_NE(sel, nullptr);
    ASSERT_EQ(sel->Languages.size(), size_t(kLanguages));
    // Indexed by language, whatever order the search returns the buttons in; a slot left null is a
    // missing button and is caught below.
    std::vector<engine::Button*> buttons(kLanguages, nullptr);
    for (engine::Button* b : eng->findObjectsOfType<engine::Button>(true))
        for (int k = 0; k < kLanguages; ++k)
            if (b->gameObject().name == "Lang" + std::to_string(k)) buttons[size_t(k)] = b;
    const std::vector<std::string> names = {"English",  "Türkçe",    "Deutsch", "Español",
                                            "Français", "Português", "Русский"};
    for (int k = 0; k < kLanguages; ++k) {
        ASSERT_NE(buttons[size_t(k)], nullptr) << k;
        ASSERT_NE(sel->Languages[size_t(k)].get(), nullptr) << k;
        // The object that lights up for language k must sit directly under button k; otherwise a
        // choice would light another button.
        EXPECT_EQ(sel->Languages[size_t(k)]->parent(), &buttons[size_t(k)]->gameObject()) << k;
    }
    // The options overlay and everything above it shown, as after the Options button; the menu's
    // start hides its panels first.
    auto showOptions = [&] {
        for (engine::GameObject* o = &sel->gameObject(); o; o = o->parent()) o->setActive(true);
    };
    // The first showing lets the components on the overlay start, and that frame may hide the
    // panels again. The second showing undoes this, and the check after it makes sure the clicks
    // below happen on a visible overlay.
    showOptions();
    frames(1);
    showOptions();
    frames(1);
    ASSERT_TRUE(sel->gameObject().activeInHierarchy());
    // The order jumps about and includes 0 in the middle, so the lit button has to move both up
    // and down and also return to English.
    for (int k : {3, 6, 1, 0, 5}) {
        SCOPED_TRACE(k);
        buttons[size_t(k)]->onClick.invoke();
        frames(1);
        EXPECT_EQ(store->getInt("Lang"), k);
        for (int i = 0; i < kLanguages; ++i) {
            // Checked for every button, so the new one is lit and the one chosen before has gone
            // dark.
            EXPECT_EQ(sel->Languages[size_t(i)]->activeSelf(), i == k) << i;
            EXPECT_EQ(buttons[size_t(i)]->gameObject().findChild("Label")->getComponent<engine::Text>()->text,
                      names[size_t(i)]);
        }
    }
}

TEST_F(ShippedLanguageTest, TheConsentPanelOfTheMenuSwitchesToEachLanguageAndBack) {
    load("0-MENU");
    Dil* d = eng->findObjectOfType<Dil>(true);
    ASSERT_NE(d, nullptr);
    engine::GameObject* panel = eng->find("PrivacyPanel");
    ASSERT_NE(panel, nullptr);
    std::vector<engine::Text*> texts = panel->getComponentsInChildren<engine::Text>(true);
    ASSERT_EQ(texts.size(), 4u);
    std::vector<std::pair<std::string, int>> authored;
    // Taken before the first switch, while the widgets still hold their authored values; all later
    // comparisons are made against this copy.
    for (auto* t : texts) authored.emplace_back(t->text, t->fontSize);
    auto label = [&](const char* button) {
        return eng->find(button)->findChild("Label")->getComponent<engine::Text>()->text;
    };
    // The buttons' words in each language, as a speaker of it would read them.
    const std::vector<std::pair<std::string, std::string>> acceptQuit = {
        {"Accept", "Quit"},      {"Kabul et", "Çıkış"}, {"Akzeptieren", "Beenden"}, {"Aceptar", "Salir"},
        {"Accepter", "Quitter"}, {"Aceitar", "Sair"},   {"Принять", "Выйти"},
    };
    // Starts at 1 because the authored language would fail the check that every text differs from
    // English; entry 0 of the word list only keeps the indices in step.
    for (int k = 1; k < kLanguages; ++k) {
        engine::log::clearHistory();
        d->SetLang(k);
        EXPECT_EQ(store->getInt("Lang"), k);
        EXPECT_EQ(label("ContinueButton"), acceptQuit[size_t(k)].first);
        EXPECT_EQ(label("QuitButton"), acceptQuit[size_t(k)].second);
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_NE(texts[i]->text, authored[i].first) << "language " << k << " left it in English";
            EXPECT_FALSE(texts[i]->text.empty());
            // Computed from the authored size, though the widget starts each round with what the
            // last SetLang(0) put back. A unit lost in that round trip could show up here in the
            // next language.
            EXPECT_EQ(texts[i]->fontSize, int(d->fontsize * float(authored[i].second)));
        }
        EXPECT_EQ(countLogged("HATA"), 0);
        d->SetLang(0);
        // Only the texts are compared after the way back, since dividing by the scale truncates
        // and does not promise the authored size.
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i]->text, authored[i].first);
        }
    }
    // A menu started with a stored language shows it at once.
    store->setInt("Lang", 6);
    // Loading the scene again replaces its objects, so the pointers taken above are not used from
    // here on; label looks the button up anew.
    load("0-MENU");
    EXPECT_EQ(label("ContinueButton"), "Принять");
}

}  // namespace
