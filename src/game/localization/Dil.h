#pragma once
// Translates the scene's texts in place from the language table: each text, as authored, is looked up
// in the table and replaced by the chosen language's wording, its font scaled by that language's
// "font_size" percentage. What it changed is remembered, so the authored texts can be put back.
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/localization/SafeText.h"
#include "platform/core/behaviour.h"

namespace game {

class Dil : public engine::Behaviour {
    ENGINE_COMPONENT(Dil)
public:
    using Row = std::vector<std::string>;

    // The language table, a text asset under the assets folder.
    std::string csvFile = "lang/languages.txt";
    int langId = 0;
    // The rows of the table, longest key first once the whole table has been read.
    std::vector<Row> diction;
    // Key to the current language's wording, shared by every Dil and kept across scenes.
    static std::map<std::string, std::string> dictionary;
    float fontsize = 1.0f;
    bool translated = false;
    std::vector<SafeText> texts;

    void onStart() override;

    // Handler of the options' language buttons: switches to column id and stores the choice.
    void SetLang(int id);
    // Reads the table from csvFile, or from the given text; false (and a HATA line) when it is missing
    // or a row's cell count differs from the first row's.
    bool ProcessCSV();
    bool ProcessCSV(std::string_view table);
    void UpdateDictionary();
    void UpdateTexts();
    void Process(engine::Text& txt);
    void UpdateTextsBack();

    // The row Process applies to a text: a text that is a whole key is found by hash, any other by the
    // substring scan. Null when no key occurs in the text.
    const Row* rowFor(std::string_view t) const;
    // The substring scan alone: the first row, longest key first, whose key occurs in t.
    const Row* scanFor(std::string_view t) const;
    // The wording and size of a text in the current language at the current scale, as Process would
    // make them; false when no key occurs in the text.
    bool translate(std::string_view t, int size, std::string* out, int* outSize) const;

    // Languages the table has (its cell count per row); 0 until a whole table has been read.
    int languageCount() const { return tableOk_ ? columns_ : 0; }

private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    struct KeyEq {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return a == b; }
    };
    bool langInTable(int id) const { return id >= 0 && id < languageCount(); }
    void updateScale();
    void logMissing(std::string_view t) const;

    bool tableOk_ = false;
    int columns_ = 0;
    // Whole key -> index of its row in diction (the first such row, as the scan would find it).
    std::unordered_map<std::string, size_t, KeyHash, KeyEq> wholeKeys_;
};

}  // namespace game
