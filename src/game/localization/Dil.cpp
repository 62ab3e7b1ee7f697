#include "game/localization/Dil.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "game/data/Database.h"
#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/core/text_asset.h"

namespace game {

std::map<std::string, std::string> Dil::dictionary;

ENGINE_REGISTER(Dil, "Dil", "") {
    t.field("csvFile", &Dil::csvFile);
    t.method("SetLang", &Dil::SetLang);
}

namespace {

// Lengths compare as the table's authors counted them: in UTF-16 code units, so a character outside
// the basic plane counts twice.
size_t utf16Length(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        n += c >= 0xF0 ? 2 : 1;
    }
    return n;
}

std::vector<std::string> splitCells(std::string_view line) {
    std::vector<std::string> cells;
    size_t from = 0;
    while (true) {
        size_t at = line.find('@', from);
        cells.emplace_back(
            line.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return cells;
        from = at + 1;
    }
}

// A float size brought back to whole units, truncated toward zero; sizes past the int range (a
// table with an absurd scale) stop at its ends instead of overflowing.
int truncToInt(float v) {
    if (!(v == v)) return 0;
    if (v >= float(INT_MAX)) return INT_MAX;
    if (v <= float(INT_MIN)) return INT_MIN;
    return int(v);
}

std::string replaceAll(std::string_view t, std::string_view key, std::string_view with) {
    std::string out;
    size_t from = 0;
    while (true) {
        size_t at = t.find(key, from);
        if (at == std::string_view::npos) break;
        out.append(t.substr(from, at - from));
        out.append(with);
        from = at + key.size();
    }
    out.append(t.substr(from));
    return out;
}

}  // namespace

void Dil::onStart() {
    langId = Database::Instance().Lang();
    if (!ProcessCSV()) return;
    UpdateTexts();
}

bool Dil::ProcessCSV() {
    std::string content, why;
    if (!engine::readTextAsset(engine().config().assetsDir, csvFile, &content, &why)) {
        diction.clear();
        wholeKeys_.clear();
        tableOk_ = false;
        engine::log::info("HATA: ", why);
        return false;
    }
    return ProcessCSV(content);
}

bool Dil::ProcessCSV(std::string_view table) {
    diction.clear();
    wholeKeys_.clear();
    tableOk_ = false;
    size_t standard = 0;
    size_t counted = 0;
    size_t from = 0;
    while (from <= table.size()) {
        // A plain scan: find_first_of looks each byte up in the set, several times slower here.
        size_t end = from;
        while (end < table.size() && table[end] != '\r' && table[end] != '\n') ++end;
        std::string_view line = table.substr(from, end - from);
        from = end + 1;
        if (line.empty()) continue;
        std::vector<std::string> cells = splitCells(line);
        if (counted == 0) {
            standard = cells.size();
        } else if (cells.size() != standard) {
            engine::log::info("HATA: şu satırın sutun sayısı farklı :", counted + 1, " standart:", standard,
                              " osatır:", cells.size());
            return false;
        }
        diction.push_back(std::move(cells));
        ++counted;
    }
    if (diction.empty()) {
        engine::log::info("HATA: the language table ", csvFile, " holds no rows");
        return false;
    }
    // Stable, so that of two rows with the same key the one written first is the one applied. Each
    // key's length is counted once, not at every comparison; the rows then move once into place.
    std::vector<std::pair<size_t, size_t>> order(diction.size());  // (key length, row)
    for (size_t i = 0; i < diction.size(); ++i) order[i] = {utf16Length(diction[i][0]), i};
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Row> sorted;
    sorted.reserve(diction.size());
    for (const auto& o : order) sorted.push_back(std::move(diction[o.second]));
    diction = std::move(sorted);
    for (size_t i = 0; i < diction.size(); ++i)
        if (!diction[i][0].empty()) wholeKeys_.emplace(diction[i][0], i);
    columns_ = int(standard);
    tableOk_ = true;
    return true;
}

void Dil::UpdateDictionary() {
    if (!langInTable(langId)) return;
    for (const Row& row : diction) dictionary[row[0]] = row[size_t(langId)];
}

void Dil::updateScale() {
    auto it = dictionary.find("font_size");
    if (it == dictionary.end()) {
        engine::log::info("HATA:the language table has no \"font_size\" row");
        return;
    }
    std::string_view s = it->second;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int percent = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), percent);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
        engine::log::info("HATA:the \"font_size\" cell of language ", langId, " is not a whole number: \"",
                          it->second, "\"");
        return;
    }
    // Putting the authored sizes back divides by the scale, so a scale of zero or less is refused.
    if (percent <= 0) {
        engine::log::info("HATA:the \"font_size\" cell of language ", langId, " is not above 0: ", percent);
        return;
    }
    fontsize = float(percent) / 100.0f;
}

void Dil::UpdateTexts() {
    if (langId == 0) return;
    if (!langInTable(langId)) {
        engine::log::info("[HATA] Dil no:", langId, " dil tablosunda yok; metinler çevrilmedi");
        return;
    }
    UpdateDictionary();
    texts.clear();
    updateScale();
    for (engine::Text* w : engine().findObjectsOfType<engine::Text>(true))
        if (!w->dynamic) Process(*w);
    translated = true;
}

const Dil::Row* Dil::scanFor(std::string_view t) const {
    for (const Row& row : diction)
        if (!row[0].empty() && t.find(row[0]) != std::string_view::npos) return &row;
    return nullptr;
}

const Dil::Row* Dil::rowFor(std::string_view t) const {
    // A key as long as the text that occurs in it is the text itself, and no longer key can occur in
    // it: so the whole-text row is the one the longest-first scan would reach first.
    auto it = wholeKeys_.find(t);
    if (it != wholeKeys_.end() && it->second < diction.size() && diction[it->second][0] == t)
        return &diction[it->second];
    return scanFor(t);
}

bool Dil::translate(std::string_view t, int size, std::string* out, int* outSize) const {
    const Row* row = rowFor(t);
    if (!row || langId < 0 || size_t(langId) >= row->size()) return false;
    *out = replaceAll(t, (*row)[0], (*row)[size_t(langId)]);
    *outSize = truncToInt(fontsize * float(size));
    return true;
}

void Dil::logMissing(std::string_view t) const {
    engine::log::info("[HATA] Dil verisi bulunamadı [", t, "] Dil no:", langId);
}

void Dil::Process(engine::Text& txt) {
    std::string out;
    int size = 0;
    if (!translate(txt.text, txt.fontSize, &out, &size)) {
        logMissing(txt.text);
        return;
    }
    texts.push_back({&txt, txt.text});
    txt.setText(out);
    txt.setFontSize(size);
}

void Dil::UpdateTextsBack() {
    if (!translated) return;
    for (const SafeText& st : texts)
        if (engine::Text* w = st.text.get()) {
            w->setText(st.first);
            w->setFontSize(truncToInt(float(w->fontSize) / fontsize));
        }
    translated = false;
}

void Dil::SetLang(int id) {
    if (id < 0 || (tableOk_ && id >= columns_)) {
        engine::log::info("[HATA] Dil no:", id, " dil tablosunda yok; dil değiştirilmedi");
        return;
    }
    if (!tableOk_) {
        // The choice is kept for the next start; without a table there is nothing to translate with.
        langId = id;
        Database::Instance().Lang(id);
        engine::log::info("HATA: dil tablosu okunamadı; metinler çevrilmedi");
        return;
    }
    if (id == 0) {
        UpdateTextsBack();
        langId = id;
        Database::Instance().Lang(id);
        return;
    }
    // Restoring and translating afresh, done in one pass: each widget is written once, with its final
    // wording and size, so a widget whose text comes out as before is not touched and not redrawn.
    struct Restore {
        const SafeText* record;
        bool visited = false;
    };
    std::unordered_map<engine::Text*, Restore> restore;
    if (translated)
        for (const SafeText& st : texts)
            if (engine::Text* w = st.text.get()) restore.insert_or_assign(w, Restore{&st});
    const float oldScale = fontsize;
    auto restoredSize = [oldScale](const engine::Text& w) {
        return truncToInt(float(w.fontSize) / oldScale);
    };

    langId = id;
    Database::Instance().Lang(id);
    UpdateDictionary();
    updateScale();
    std::vector<SafeText> fresh;
    std::string out;
    for (engine::Text* w : engine().findObjectsOfType<engine::Text>(true)) {
        std::string_view in = w->text;
        int inSize = w->fontSize;
        auto r = restore.find(w);
        if (r != restore.end()) {
            r->second.visited = true;
            in = r->second.record->first;
            inSize = restoredSize(*w);
        }
        int outSize = 0;
        if (!w->dynamic && translate(in, inSize, &out, &outSize)) {
            fresh.push_back({w, std::string(in)});
            w->setText(out);
            w->setFontSize(outSize);
            continue;
        }
        if (!w->dynamic) logMissing(in);
        if (r != restore.end()) {
            std::string authored(in);
            w->setText(authored);
            w->setFontSize(inSize);
        }
    }
    // A widget on its way out this frame is not visited, but a restore would still have reached it.
    for (auto& [w, r] : restore)
        if (!r.visited) {
            w->setText(r.record->first);
            w->setFontSize(restoredSize(*w));
        }
    texts = std::move(fresh);
    translated = true;
}

}  // namespace game
