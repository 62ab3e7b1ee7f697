// The languages of the options played through the game binary: each language button switches the
// main menu, the options, the level menu and the garage away from English, and the choice comes
// back at the next start. What counts as "left in English" comes from the shipped language table.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "game_binary.h"

namespace {

using Row = std::vector<std::string>;

std::string sourceAssets() {
    std::string f = __FILE__;
    f = f.substr(0, f.find_last_of('/'));
    return f.substr(0, f.find_last_of('/')) + "/assets";
}

// The table as the game reads it: a row a line (CR and LF both end one, empty lines skipped), cells
// cut at "@".
std::vector<Row> readTable() {
    std::ifstream in(sourceAssets() + "/lang/languages.txt", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    std::vector<Row> rows;
    size_t from = 0;
    while (from < all.size()) {
        size_t end = all.find_first_of("\r\n", from);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(from, end - from);
        from = end + 1;
        if (line.empty()) continue;
        Row cells;
        size_t c = 0;
        while (true) {
            size_t at = line.find('@', c);
            cells.push_back(line.substr(c, at == std::string::npos ? std::string::npos : at - c));
            if (at == std::string::npos) break;
            c = at + 1;
        }
        rows.push_back(cells);
    }
    return rows;
}

// The English keys that language k translates into other words, less any word that language k also
// uses as a translation (so "Garage", German for "Garage", is not taken for English).
std::set<std::string> englishOnly(const std::vector<Row>& table, size_t k) {
    std::set<std::string> english, own;
    for (const Row& r : table) {
        if (r.size() <= k) continue;
        own.insert(r[k]);
        if (r[k] != r[0]) english.insert(r[0]);
    }
    for (const std::string& w : own) english.erase(w);
    return english;
}

// The words of language k that differ from their English keys.
std::set<std::string> translated(const std::vector<Row>& table, size_t k) {
    std::set<std::string> out;
    for (const Row& r : table)
        if (r.size() > k && r[k] != r[0]) out.insert(r[k]);
    return out;
}

struct ScriptRun : testing_support::GameRun {
    std::string failure() const { return out.empty() ? "no output" : GameRun::failure(); }
    // Each printed text with the screen it was printed on: screen n is the n-th `print texts`, named
    // by the last click before it.
    struct Shown {
        int screen;
        std::string where, text;
    };
    std::vector<Shown> texts() const {
        std::vector<Shown> s;
        std::vector<std::string> pending;
        std::string click = "start";
        int n = 0;
        for (const auto& l : out) {
            if (l.rfind("ok click ", 0) == 0) {
                click = l.substr(9);
            } else if (l == "ok print texts") {
                ++n;
                for (auto& t : pending)
                    s.push_back({n, "screen " + std::to_string(n) + ", after click " + click, t});
                pending.clear();
            } else if (l.rfind("ok ", 0) != 0 && l.rfind("FAIL", 0) != 0) {
                pending.push_back(l);
            }
        }
        return s;
    }
};

class LanguageScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        table = readTable();
        ASSERT_GT(table.size(), 50u);
        ASSERT_EQ(table[0].size(), 7u);
    }

    ScriptRun play(const std::string& script, const std::string& save) {
        ScriptRun r;
        static_cast<testing_support::GameRun&>(r) = testing_support::runScript(
            dir_, script, {"--headless", "--assets", sourceAssets(), "--data-dir", dir_.file(save)});
        return r;
    }

    // From a first start: the consent, the welcome screen and day 1's reward, then language k chosen
    // in the options, and every screen of the menu printed: the options' four tabs, the main menu and
    // its overlays, each tab of the level menu with the not-enough-gold popup, and the garage with its
    // colour and livery panels and the next buses.
    static std::string everyScreenIn(int k) {
        return "until scene 0-MENU\nclick Accept\nclick FirstScreenClose\nwait 0.5\nclick Day1\n"
               "click Options\nwait 5.5\nclick TabLanguages\nclick Lang" +
               std::to_string(k) +
               "\nprint texts\n"
               "click TabGraphics\nprint texts\nclick TabDriving\nprint texts\nclick TabGeneral\nprint "
               "texts\n"
               "click Back\nprint texts\n"
               "click AboutButton\nprint texts\nclick Back\n"
               "click FreeGoldButton\nprint texts\nclick Back\n"
               "click Exit\nwait 5.5\nprint texts\nclick ExitNo\n"
               "click Play\nwait 1.2\nprint texts\n"
               "click TabTimed\nprint texts\nclick TabHard\nprint texts\nclick TabHardcore\nprint texts\n"
               "click TabFreeRoam\nprint texts\nclick BuyFunMaps\nprint texts\nclick NoMoneyOk\n"
               "click Back\nwait 1.2\n"
               "click Garage\nwait 1.2\nprint texts\nclick ChangeColor\nprint texts\nclick "
               "ChangeTexture\nprint texts\n"
               "click NextBus\nwait 0.3\nprint texts\nclick NextBus\nwait 0.3\nprint texts\n"
               "click? Buy\nprint texts\n";
    }

    testing_support::ScratchDir dir_{"lang"};
    std::vector<Row> table;
};

TEST_F(LanguageScriptTest, EveryLanguageLeavesNoEnglishOnTheMenusScreens) {
    // The same walk in English proves the check bites: the authored texts are all English.
    ScriptRun english = play(everyScreenIn(0), "en");
    ASSERT_EQ(english.exitCode, 0) << english.failure();
    const std::set<int> screensInEnglish = [&] {
        std::set<int> s;
        for (const auto& t : english.texts()) s.insert(t.screen);
        return s;
    }();
    EXPECT_GE(screensInEnglish.size(), 20u);

    for (size_t k = 1; k < 7; ++k) {
        SCOPED_TRACE("language " + std::to_string(k));
        const std::set<std::string> leftInEnglish = englishOnly(table, k), own = translated(table, k);
        int caught = 0;
        for (const auto& t : english.texts()) caught += leftInEnglish.count(t.text) ? 1 : 0;
        EXPECT_GT(caught, 40) << "the English walk shows too few texts the check would catch";

        ScriptRun r = play(everyScreenIn(int(k)), "lang" + std::to_string(k));
        ASSERT_EQ(r.exitCode, 0) << r.failure();
        std::set<int> screens, screensTranslated;
        for (const auto& t : r.texts()) {
            screens.insert(t.screen);
            EXPECT_EQ(leftInEnglish.count(t.text), 0u) << t.where << ": \"" << t.text << "\" is English";
            if (own.count(t.text)) screensTranslated.insert(t.screen);
        }
        EXPECT_EQ(screens, screensInEnglish);
        // Every screen shows at least one text of this language.
        EXPECT_EQ(screensTranslated, screens);
    }
}

// The choice is stored at once and the next start shows the menu in it: the consent panel before
// anything else, then the main menu.
TEST_F(LanguageScriptTest, TheChosenLanguageIsStoredAndAppliesAtTheNextStart) {
    auto word = [&](const std::string& key, size_t k) {
        for (const Row& r : table)
            if (r[0] == key) return r[k];
        ADD_FAILURE() << "no row " << key;
        return key;
    };
    ScriptRun first = play(
        "until scene 0-MENU\nclick Accept\nclick FirstScreenClose\nwait 0.5\nclick Day1\n"
        "click Options\nwait 5.5\nclick TabLanguages\nclick Lang2\nclick Lang6\nexpect pref Lang 6\nclick "
        "Back\n"
        "expect text \"" +
            word("Play", 6) + "\"\n",
        "save");
    ASSERT_EQ(first.exitCode, 0) << first.failure();

    ScriptRun again =
        play("until scene 0-MENU\nwait 0.5\nexpect pref Lang 6\nexpect text \"" + word("Play", 6) +
                 "\"\nexpect no text Play\nexpect no text \"" + word("Play", 2) +
                 "\"\n"
                 // Back to the authored texts, and that too holds at the start after.
                 "click Options\nwait 5.5\nclick TabLanguages\nclick Lang0\nexpect pref Lang 0\nclick Back\n"
                 "expect text Play\n",
             "save");
    EXPECT_EQ(again.exitCode, 0) << again.failure();

    ScriptRun third =
        play("until scene 0-MENU\nwait 0.5\nexpect text Play\nexpect no text \"" + word("Play", 6) + "\"\n",
             "save");
    EXPECT_EQ(third.exitCode, 0) << third.failure();

    // A first start in a stored language shows the consent panel in it.
    ScriptRun consent = play("set pref Lang int 3\nuntil scene 0-MENU\nwait 0.2\nexpect text \"" +
                                 word("Accept", 3) + "\"\nexpect no text Accept\nclick ContinueButton\n",
                             "fresh");
    EXPECT_EQ(consent.exitCode, 0) << consent.failure();
}

}  // namespace
