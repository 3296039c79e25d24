// Makes the XMLTV benchmark document, always the same bytes for the same
// number of days (fixed seed):
//   make_xmltv OUTPUT DAYS
// 300 channels (Cyrillic and Latin names, a display-name in Russian and one
// in English each), then every channel's programmes back to back from
// 06:00 +0300 on Monday 14 December 2026 for DAYS days: about 9,300
// programmes a day in all (46 minutes on average), so 14 days give about
// 130,000 programmes and 140 days ten times that, with the same channels.
// Each channel draws its titles from a pool of its own of a few hundred
// (series with "Серия N" sub-titles, films with credits and a year, shows,
// news every few hours, some titles over 100 bytes); every programme has a
// description of a few hundred bytes of Cyrillic UTF-8 and a category.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Words of the descriptions and the generated titles: two bytes a letter in UTF-8.
const char* const kWords[] = {
    "жизнь",     "город",      "история", "семья",    "тайна",      "дорога",   "любовь",  "война",
    "детектив",  "следователь", "майор",  "капитан",  "Москва",     "Петербург", "деревня", "море",
    "остров",    "прошлое",    "будущее", "друзья",   "соседи",     "наследство", "письмо", "ночь",
    "утро",      "зима",       "лето",    "поиски",   "расследование", "преступление", "свидетель", "врач",
    "больница",  "школа",      "учитель", "ученики",  "журналист",  "редакция", "завод",   "экспедиция",
    "граница",   "поезд",      "самолёт", "корабль",  "доктор",     "адвокат",  "суд",     "дело",
    "правда",    "ошибка",     "судьба",  "встреча",  "праздник",   "свадьба",  "развод",  "ребёнок",
    "отец",      "мать",       "брат",    "сестра",   "бабушка",    "сыщик",    "банда",   "погоня"};

const char* const kVerbs[] = {"узнаёт",    "находит",   "скрывает",  "расследует", "встречает",  "теряет",
                              "спасает",   "покидает",  "вспоминает", "получает",  "возвращается в", "ищет",
                              "защищает",  "открывает", "раскрывает", "приезжает в"};

const char* const kAdjectives[] = {"старый",  "новый",   "тёмный",  "последний", "тихий",    "чужой",
                                   "далёкий", "опасный", "верный",  "странный",  "большой",  "маленький",
                                   "золотой", "забытый", "ночной",  "северный",  "весенний", "секретный"};

// The categories of shows; series, films and news have one each.
const char* const kCategories[] = {"Познавательные", "Развлекательные", "Детям", "Спорт",
                                   "Музыка",         "Документальный",  "Ток-шоу", "Юмор"};

const char* const kFirstNames[] = {"Иван", "Сергей", "Анна", "Мария", "Алексей", "Елена", "Дмитрий", "Ольга",
                                   "Павел", "Наталья", "Андрей", "Татьяна", "John", "Emma", "Michael", "Laura"};
const char* const kLastNames[] = {"Петров", "Смирнов", "Иванова", "Кузнецова", "Соколов", "Волкова",
                                  "Морозов", "Лебедева", "Новиков", "Фёдорова", "Smith", "Brown", "Miller"};

// Channel names: well-known shapes, each made unique by a suffix. The English
// display-name is the name transliterated (or kept, when it is Latin).
const char* const kCyrillicStems[] = {"Первый",   "Россия",   "Дом кино", "Мир",       "Звезда",  "Пятница!",
                                      "Карусель", "Культура", "Спас",     "Ностальгия", "Родное кино", "Охота и рыбалка",
                                      "Индийское кино", "Киносерия", "Мужское кино", "Комедия", "Время", "Телекафе",
                                      "Усадьба",  "Здоровое ТВ", "Моя планета", "Наука", "Кухня ТВ", "Победа"};
const char* const kLatinStems[] = {"Discovery Channel", "Eurosport", "BBC World News", "Fox Life", "TV1000 Action",
                                   "National Geographic", "Animal Planet", "Cartoon Network", "MTV Hits", "Viasat History",
                                   "CNN International", "Nickelodeon", "History", "Travel Channel", "Da Vinci",
                                   "Euronews", "Bloomberg", "Mezzo", "Fashion TV", "Jim Jam"};
const char* const kCyrillicSuffixes[] = {"", " HD", " +2", " +4", " +7", " International", " Премиум", " 2", " Мир"};
const char* const kLatinSuffixes[] = {"", " HD", " Europe", " +2", " 2", " Россия", " East", " Kids"};

template <typename T, std::size_t N>
const T& pick(std::mt19937& random, const T (&pool)[N]) {
    return pool[random() % N];
}

// Russian letters to Latin ones, for the English display-names.
std::string transliterate(const std::string& text) {
    static const char* const kUpper[] = {"A", "B", "V", "G", "D", "E", "Zh", "Z", "I", "Y", "K", "L", "M", "N", "O", "P",
                                         "R", "S", "T", "U", "F", "Kh", "Ts", "Ch", "Sh", "Shch", "", "Y", "", "E", "Yu", "Ya"};
    static const char* const kLower[] = {"a", "b", "v", "g", "d", "e", "zh", "z", "i", "y", "k", "l", "m", "n", "o", "p",
                                         "r", "s", "t", "u", "f", "kh", "ts", "ch", "sh", "shch", "", "y", "", "e", "yu", "ya"};
    std::string latin;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80 || i + 1 == text.size()) {
            latin += text[i];
            continue;
        }
        // U+0410..U+044F are D0 90..D0 BF and D1 80..D1 8F; U+0451 (ё) is D1 91.
        const unsigned code = ((byte & 0x1Fu) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3Fu);
        if (code >= 0x410 && code < 0x430) latin += kUpper[code - 0x410];
        else if (code >= 0x430 && code < 0x450) latin += kLower[code - 0x430];
        else if (code == 0x451) latin += "yo";
    }
    return latin;
}

struct Channel {
    std::string id;
    std::string name_ru;
    std::string name_en;
};

std::vector<Channel> make_channels(std::mt19937& random) {
    std::vector<Channel> channels;
    std::vector<std::string> taken;
    while (channels.size() < 300) {
        Channel channel;
        if (random() % 3 != 0) {
            channel.name_ru = std::string(pick(random, kCyrillicStems)) + pick(random, kCyrillicSuffixes);
            channel.name_en = transliterate(channel.name_ru);
        } else {
            channel.name_en = std::string(pick(random, kLatinStems)) + pick(random, kLatinSuffixes);
            channel.name_ru = channel.name_en;
        }
        bool clash = false;
        for (const std::string& name : taken) clash = clash || name == channel.name_ru;
        if (clash) continue;
        taken.push_back(channel.name_ru);
        channel.id = std::to_string(100 + 7 * channels.size());
        channels.push_back(channel);
    }
    return channels;
}

enum class Kind : std::uint8_t { series, film, show, news };

struct Title {
    std::string text;
    Kind kind;
    int episode = 1;  // the next episode of a series
    int year = 0;     // a film's
};

// The first letter of Cyrillic text as a capital: а..п (D0 B0..D0 BF) are
// А..П (D0 90..D0 9F), р..я (D1 80..D1 8F) are Р..Я (D0 A0..D0 AF).
void capitalise(std::string& text) {
    if (text[0] == '\xD0') {
        text[1] = static_cast<char>(text[1] - 0x20);
    } else if (text[0] == '\xD1') {
        text[0] = '\xD0';
        text[1] = static_cast<char>(text[1] + 0x20);
    }
}

std::string words(std::mt19937& random, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ' ';
        text += pick(random, kWords);
    }
    return text;
}

// A few hundred titles of one channel; about one in twenty over 100 bytes.
std::vector<Title> make_titles(std::mt19937& random) {
    std::vector<Title> titles;
    const int count = 150 + static_cast<int>(random() % 250);
    for (int i = 0; i < count; ++i) {
        Title title;
        const unsigned roll = random() % 10;
        title.kind = roll < 5 ? Kind::series : roll < 7 ? Kind::film : Kind::show;
        std::string text = std::string(pick(random, kAdjectives)) + " " + words(random, 1 + random() % 2);
        capitalise(text);
        if (random() % 20 == 0) text += ". " + words(random, 8 + random() % 6) + " & " + words(random, 2);
        if (random() % 8 == 0) text = std::string(pick(random, kLatinStems)) + ": " + text;
        if (title.kind == Kind::film) {
            text = "Х/ф \"" + text + "\"";
            title.year = 1960 + static_cast<int>(random() % 66);
        }
        title.text = text;
        titles.push_back(title);
    }
    return titles;
}

// A time as the document writes it, on the +0300 wall clock: `minutes`
// after 06:00 on 14 December 2026.
std::string xmltv_time(int minutes) {
    using namespace std::chrono;
    const local_days first_day = local_days{year{2026} / December / 14};
    const local_time<std::chrono::minutes> time = first_day + hours{6} + std::chrono::minutes{minutes};
    const local_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss<std::chrono::minutes> clock{time - day};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d%02u%02u%02d%02d00 +0300", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()));
    return buffer;
}

// Minutes of one programme of each kind: 46 minutes on average over the mix.
int duration(std::mt19937& random, Kind kind) {
    switch (kind) {
        case Kind::news: return 10 + 5 * static_cast<int>(random() % 4);
        case Kind::film: return 85 + 5 * static_cast<int>(random() % 8);
        case Kind::series: return random() % 3 == 0 ? 25 : 45 + 5 * static_cast<int>(random() % 2);
        case Kind::show: break;
    }
    return 15 + 5 * static_cast<int>(random() % 8);
}

std::string description(std::mt19937& random) {
    std::string text;
    const int sentences = 2 + static_cast<int>(random() % 4);
    for (int i = 0; i < sentences; ++i) {
        std::string sentence = std::string(pick(random, kFirstNames)) + " " + pick(random, kVerbs) + " " +
                               words(random, 2 + random() % 4) + ", " + pick(random, kAdjectives) + " " +
                               words(random, 1 + random() % 3) + ".";
        text += (i > 0 ? " " : "") + sentence;
    }
    return text;
}

class Writer {
public:
    explicit Writer(std::FILE* file) : file_(file) {}
    ~Writer() { flush(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    Writer& operator<<(const std::string& text) {
        bytes_ += text;
        if (bytes_.size() > (1u << 20)) flush();
        return *this;
    }

    void flush() {
        std::fwrite(bytes_.data(), 1, bytes_.size(), file_);
        bytes_.clear();
    }

private:
    std::FILE* file_;
    std::string bytes_;
};

// XMLTV character data and attribute values: the document's titles hold '&' and '"'.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

std::uint64_t write_channel_programmes(Writer& out, std::mt19937& random, const Channel& channel, int days) {
    std::vector<Title> titles = make_titles(random);
    // News on some channels, every few hours.
    const int news_every = random() % 3 == 0 ? 0 : 120 + 60 * static_cast<int>(random() % 3);
    Title news{"Новости", Kind::news};
    std::uint64_t programmes = 0;
    int since_news = 0;
    for (int elapsed = 0; elapsed < days * 24 * 60; ++programmes) {
        Title* title = &titles[random() % titles.size()];
        if (news_every > 0 && since_news >= news_every) {
            title = &news;
            since_news = 0;
        }
        const int minutes = duration(random, title->kind);
        out << "  <programme start=\"" + xmltv_time(elapsed) + "\" stop=\"" + xmltv_time(elapsed + minutes) +
                   "\" channel=\"" + channel.id +
                   "\">\n    <title lang=\"ru\">" + escaped(title->text) + "</title>\n";
        if (title->kind == Kind::series) {
            out << "    <sub-title lang=\"ru\">Серия " + std::to_string(title->episode) + "</sub-title>\n";
        }
        out << "    <desc lang=\"ru\">" + escaped(description(random)) + "</desc>\n";
        if (title->kind == Kind::film) {
            out << "    <credits>\n      <director>" + std::string(pick(random, kFirstNames)) + " " +
                       pick(random, kLastNames) + "</director>\n";
            for (int i = 0; i < 3; ++i) {
                out << "      <actor>" + std::string(pick(random, kFirstNames)) + " " + pick(random, kLastNames) +
                           "</actor>\n";
            }
            out << "    </credits>\n    <date>" + std::to_string(title->year) + "</date>\n";
        }
        const char* category = title->kind == Kind::news     ? "Новости"
                               : title->kind == Kind::film   ? "Фильм"
                               : title->kind == Kind::series ? "Сериал"
                                                             : pick(random, kCategories);
        out << "    <category lang=\"ru\">" + std::string(category) + "</category>\n";
        if (title->kind == Kind::series) {
            out << "    <episode-num system=\"xmltv_ns\">0." + std::to_string(title->episode - 1) +
                       ".</episode-num>\n";
            ++title->episode;
        }
        out << std::string("  </programme>\n");
        elapsed += minutes;
        since_news += minutes;
    }
    return programmes;
}

}  // namespace

int main(int argc, char** argv) {
    const int days = argc == 3 ? std::atoi(argv[2]) : 0;
    if (days < 1) {
        std::fprintf(stderr, "usage: make_xmltv OUTPUT DAYS\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::fprintf(stderr, "make_xmltv: cannot create %s\n", argv[1]);
        return 1;
    }
    std::mt19937 random(20261212);
    const std::vector<Channel> channels = make_channels(random);
    std::uint64_t programmes = 0;
    {
        Writer out(file);
        out << std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n") +
                   "<tv generator-info-name=\"skedmill bench\">\n";
        for (const Channel& channel : channels) {
            out << "  <channel id=\"" + channel.id + "\">\n    <display-name lang=\"ru\">" + escaped(channel.name_ru) +
                       "</display-name>\n    <display-name lang=\"en\">" + escaped(channel.name_en) +
                       "</display-name>\n  </channel>\n";
        }
        // Each channel's programmes from a generator of its own, so a longer
        // document holds the shorter one's programmes as its first days.
        for (std::size_t i = 0; i < channels.size(); ++i) {
            std::mt19937 channel_random(20261212 + static_cast<std::uint32_t>(i));
            programmes += write_channel_programmes(out, channel_random, channels[i], days);
        }
        out << std::string("</tv>\n");
    }
    if (std::ferror(file) || std::fclose(file) != 0) {
        std::fprintf(stderr, "make_xmltv: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(programmes));
    return 0;
}
