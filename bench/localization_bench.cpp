// Switching the language on a menu full of texts: SetLang over the shipped menu with about 300 text
// widgets, each a whole table key (found by hash) or holding a key inside it (found by the scan).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "game/data/Database.h"
#include "game/localization/Dil.h"
#include "platform/core/log.h"
#include "platform/os/os.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/text.h"

namespace {

// Fills the shipped menu with text widgets up to a wanted number and times Dil::SetLang over all
// of them. The arguments choose that number and whether a widget's text is a table key or merely
// contains one, which decides how SetLang has to find it. Engine and scene live in an inner block,
// so they are gone before the database is destroyed, and the store goes last.
void BM_SetLangFullMenu(benchmark::State& state) {
    engine::log::setStderr(false);
    const bool keyInside = state.range(1) != 0;
    auto store = engine::PreferenceStore::openInMemory();
    {
        engine::Engine eng(engine::EngineConfig{STOPLINE_DEFAULT_ASSETS, 1});
        eng.provideExternal<engine::PreferenceStore>(*store);
        eng.provide<engine::LocalClock>(
            std::make_unique<engine::FixedLocalClock>(engine::LocalDateTime{2026, 12, 22, 10, 30, 0}));
        eng.provide<engine::SystemInfoSource>(
            std::make_unique<engine::FixedSystemInfo>(engine::SystemInfo{}));
        game::Database::Instance();
        eng.loadScene("0-MENU");
        eng.frame(0);
        eng.frame(1.0f / 60);
        auto* dil = eng.findObjectOfType<game::Dil>(true);
        std::vector<std::string> keys;
        // The font_size row holds a setting and no text, so it is not used as a widget's key.
        for (auto& row : dil->diction)
            if (row[0] != "font_size") keys.push_back(row[0]);
        engine::GameObject* canvas = eng.find("Canvas");
        const int widgets = int(state.range(0));
        // Counting starts at the texts the menu already has: with 120 present and 300 wanted,
        // Text120 to Text299 are added. A menu with more than enough gets none.
        for (int i = int(eng.findObjectsOfType<engine::Text>(true).size()); i < widgets; ++i) {
            engine::GameObject* o = eng.createObject("Text" + std::to_string(i), canvas);
            auto* t = o->addComponent<engine::Text>();
            const std::string& key = keys[size_t(i) % keys.size()];
            // A number in front, as in "120. " and the key, keeps the whole text from matching a
            // table key.
            t->text = keyInside ? std::to_string(i) + ". " + key : key;
            t->fontSize = 28;
        }
        int lang = 0;
        for (auto _ : state) {
            // Moves on before each call and wraps around, so with two or more languages no call
            // repeats the one before it.
            lang = (lang + 1) % dil->languageCount();
            dil->SetLang(lang);
        }
        state.counters["widgets"] = double(eng.findObjectsOfType<engine::Text>(true).size());
    }
    game::Database::DestroyInstance();
}
BENCHMARK(BM_SetLangFullMenu)
    ->ArgNames({"widgets", "key_inside"})
    ->Args({300, 0})
    ->Args({300, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
