#include "sim/SimJournal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>

#include "platform/CodePage.h"
#include "platform/Files.h"

namespace {

constexpr const char* WireCodePage = "CP1251";

// A few receipts of a small shop, in UTF-8 as the source is written.
constexpr std::string_view SampleJournal = R"(МАГАЗИН "РОМАШКА"
ККМ 1  ЧЕК № 0001
12.03.2024 09:15
Хлеб ржаной
    1 x 45.00 = 45.00
Молоко 3,2% 1 л
    2 x 89.90 = 179.80
ИТОГО = 224.80
НАЛИЧНЫМИ = 300.00
СДАЧА = 75.20
СПАСИБО ЗА ПОКУПКУ!
--------------------------------
МАГАЗИН "РОМАШКА"
ККМ 1  ЧЕК № 0002
12.03.2024 09:42
Сыр российский 0,350 кг
    0.350 x 640.00 = 224.00
Яблоки Гренни
    1.200 x 149.00 = 178.80
Чай чёрный 100 пак.
    1 x 219.00 = 219.00
ИТОГО = 621.80
БЕЗНАЛИЧНЫМИ = 621.80
СПАСИБО ЗА ПОКУПКУ!
--------------------------------
МАГАЗИН "РОМАШКА"
ККМ 1  ЧЕК № 0003
12.03.2024 10:07
Вода минеральная 1,5 л
    3 x 52.00 = 156.00
ИТОГО = 156.00
НАЛИЧНЫМИ = 200.00
СДАЧА = 44.00
СПАСИБО ЗА ПОКУПКУ!
--------------------------------
ОТЧЁТ О ЗАКРЫТИИ СМЕНЫ № 12
ЧЕКОВ: 3
ВЫРУЧКА = 1002.60
)";

// Goods for generated receipts: name and price in kopecks.
struct Goods {
    std::string_view Name;
    long Price;
};
constexpr Goods GoodsList[] = {
    {"Хлеб ржаной", 4500},          {"Батон нарезной", 5200},   {"Молоко 3,2% 1 л", 8990},
    {"Кефир 1% 0,9 л", 7650},       {"Сыр российский", 64000},  {"Масло сливочное 180 г", 18900},
    {"Яйцо куриное С1 10 шт", 11900}, {"Яблоки Гренни", 14900}, {"Бананы", 12990},
    {"Чай чёрный 100 пак.", 21900}, {"Кофе молотый 250 г", 38900}, {"Сахар 1 кг", 7900},
    {"Гречка 900 г", 9400},         {"Вода минеральная 1,5 л", 5200}, {"Шоколад молочный", 8900},
    {"Пельмени 800 г", 32900},
};

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string Money(long kopecks) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld.%02ld", kopecks / 100, kopecks % 100);
    return text;
}

}  // namespace

void SimJournal::LoadFile(const std::string& path, const std::string& encoding) {
    // Read line by line, so a bad file is refused at its first bad line: a huge or
    // endless one (a sparse file, /dev/zero) costs no more than that line.
    auto fail = [&](const EFileError& error) {
        throw ESimJournal("Cannot read journal file " + path + ": " + error.SystemText());
    };
    std::optional<TInputFile> file;
    try {
        file.emplace(path);
    } catch (const EFileError& error) {
        fail(error);
    }

    TLoad load(*this, encoding, path);
    std::unique_lock lock(FLock);
    ClearLocked();
    char buffer[64 * 1024];
    for (;;) {
        std::size_t got = 0;
        try {
            got = file->Read(buffer, sizeof buffer);
        } catch (const EFileError& error) {
            fail(error);
        }
        if (got == 0) break;
        load.Feed(std::string_view(buffer, got));
    }
    load.Finish();
}

void SimJournal::LoadText(std::string_view text, const std::string& encoding, const std::string& name) {
    TLoad load(*this, encoding, name);
    std::unique_lock lock(FLock);
    ClearLocked();
    load.Feed(text);
    load.Finish();
}

SimJournal::TLoad::TLoad(SimJournal& journal, const std::string& encoding, const std::string& name)
    : FJournal(journal), FName(name), FUtf8(encoding == "utf-8"),
      // CP1251 to CP1251 still checks that every byte is a CP1251 character.
      FConverter(FUtf8 ? "UTF-8" : WireCodePage, WireCodePage),
      // A line that fits has at most MaxLineBytes characters of up to 3 bytes in
      // UTF-8 (1 in CP1251), a CR, and in UTF-8 perhaps a byte order mark; a longer
      // one is refused before its end.
      FMaxRawBytes(MaxLineBytes * (FUtf8 ? 3 : 1) + 1 + (FUtf8 ? 3 : 0)) {}

void SimJournal::TLoad::Feed(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view piece = text.substr(0, end);
        if (FPending.size() + piece.size() > FMaxRawBytes) Fail("line is longer than the " +
            std::to_string(MaxLineBytes) + " bytes in CP1251 that fit in a reply");
        FPending.append(piece);
        FOpen = true;
        if (end == std::string_view::npos) return;
        text.remove_prefix(end + 1);
        Line();
    }
}

void SimJournal::TLoad::Finish() {
    if (FOpen) Line();
}

void SimJournal::TLoad::Fail(const std::string& what) const {
    throw ESimJournal(FName + ", line " + std::to_string(FNumber + 1) + ": " + what);
}

void SimJournal::TLoad::Line() {
    std::string_view raw = FPending;
    if (FNumber == 0 && FUtf8 && raw.starts_with("\xEF\xBB\xBF")) raw.remove_prefix(3);
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    if (FNumber >= MaxLines)
        Fail("more than the " + std::to_string(MaxLines) + " lines a journal may have");
    if (IsAscii(raw)) {
        FJournal.AddLocked(raw, FName, ++FNumber);
    } else {
        std::string line;
        try {
            line = FConverter.Convert(raw);
        } catch (const ECodePage& error) {
            Fail(error.Message());
        }
        FJournal.AddLocked(line, FName, ++FNumber);
    }
    FPending.clear();
    FOpen = false;
}

void SimJournal::LoadSample() { LoadText(SampleJournal, "utf-8", "built-in journal"); }

void SimJournal::Generate(std::uint32_t count) {
    TCodePage converter("UTF-8", WireCodePage);
    std::vector<std::string> names;
    for (const Goods& goods : GoodsList) names.push_back(converter.Convert(goods.Name));
    const std::string shop = converter.Convert("МАГАЗИН \"РОМАШКА\"");
    const std::string receipt = converter.Convert("ККМ 1  ЧЕК № ");
    const std::string total = converter.Convert("ИТОГО = ");
    const std::string cash = converter.Convert("НАЛИЧНЫМИ = ");
    const std::string card = converter.Convert("БЕЗНАЛИЧНЫМИ = ");
    const std::string change = converter.Convert("СДАЧА = ");
    const std::string thanks = converter.Convert("СПАСИБО ЗА ПОКУПКУ!");
    const std::string rule(32, '-');

    std::unique_lock lock(FLock);
    ClearLocked();
    FText.reserve(static_cast<std::size_t>(count) * 24);
    FStarts.reserve(static_cast<std::size_t>(count) + 1);
    // A fixed engine and seed: std::minstd_rand's sequence is the same everywhere.
    std::minstd_rand random(20240312);
    std::size_t number = 0;
    auto add = [&](std::string_view line) {
        if (number < count) AddLocked(line, "generated journal", ++number);
    };
    char text[64];
    for (std::uint32_t receiptNo = 1; number < count; ++receiptNo) {
        add(shop);
        std::snprintf(text, sizeof text, "%06u", receiptNo);
        add(receipt + text);
        const unsigned minutes = 9 * 60 + receiptNo % (12 * 60);
        std::snprintf(text, sizeof text, "%02u.%02u.2024 %02u:%02u", 1 + (receiptNo / 400) % 28,
                      1 + (receiptNo / 11200) % 12, minutes / 60, minutes % 60);
        add(text);
        long sum = 0;
        for (unsigned item = 0, items = 1 + random() % 5; item < items; ++item) {
            const Goods& goods = GoodsList[random() % std::size(GoodsList)];
            const long quantity = 1 + static_cast<long>(random() % 3);
            sum += quantity * goods.Price;
            add(names[static_cast<std::size_t>(&goods - GoodsList)]);
            add("    " + std::to_string(quantity) + " x " + Money(goods.Price) + " = " +
                Money(quantity * goods.Price));
        }
        add(total + Money(sum));
        if (random() % 3 == 0) {
            add(card + Money(sum));
        } else {
            const long paid = (sum / 50000 + 1) * 50000;
            add(cash + Money(paid));
            add(change + Money(paid - sum));
        }
        add(thanks);
        add(rule);
    }
}

void SimJournal::Grow(std::uint32_t count) {
    std::unique_lock lock(FLock);
    for (std::uint32_t i = 0; i < count; ++i)
        AddLocked("Added sale " + std::to_string(++FSales), "--grow", FStarts.size());
}

void SimJournal::Clear() {
    std::unique_lock lock(FLock);
    ClearLocked();
}

std::size_t SimJournal::Count() const {
    std::shared_lock lock(FLock);
    return FStarts.size() - 1;
}

std::vector<std::string> SimJournal::Lines() const {
    std::shared_lock lock(FLock);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i + 1 < FStarts.size(); ++i) lines.emplace_back(LineLocked(i));
    return lines;
}

bool SimJournal::AppendPage(std::uint32_t index, SimEndMode mode, ShortString& payload) const {
    std::shared_lock lock(FLock);
    const std::uint64_t lines = FStarts.size() - 1;
    const std::uint64_t first = (static_cast<std::uint64_t>(index) - 1) * LinesPerPage;
    // In marker mode the marker stands where line number `lines` would.
    const std::uint64_t end = mode == SimEndMode::Marker ? lines + 1 : lines;
    if (index == 0 || first >= end) return false;
    const std::uint64_t last = std::min<std::uint64_t>(first + LinesPerPage, lines);
    for (std::uint64_t i = first; i < last; ++i) {
        payload.Append(LineLocked(static_cast<std::size_t>(i)));
        payload.PushBack(';');
    }
    if (mode == SimEndMode::Marker && lines < first + LinesPerPage) payload.Append("00;");
    return true;
}

void SimJournal::AddLocked(std::string_view line, const std::string& name, std::size_t number) {
    auto fail = [&](const std::string& what) {
        throw ESimJournal(name + ", line " + std::to_string(number) + ": " + what);
    };
    if (line.size() > MaxLineBytes)
        fail("line has " + std::to_string(line.size()) + " bytes in CP1251, more than the " +
             std::to_string(MaxLineBytes) + " that fit in a reply");
    if (line.find(';') != std::string_view::npos) fail("line contains ';', which ends a field");
    if (line.starts_with("00")) fail("line begins with \"00\", which marks the end of the journal");
    FText.append(line);
    FStarts.push_back(static_cast<std::uint32_t>(FText.size()));
}

void SimJournal::ClearLocked() {
    FText.clear();
    FStarts.assign(1, 0);
}

std::string_view SimJournal::LineLocked(std::size_t i) const {
    return std::string_view(FText).substr(FStarts[i], FStarts[i + 1] - FStarts[i]);
}
