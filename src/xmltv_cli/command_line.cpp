/*
 * Turns the program's arguments into a ParsedCommand: the subcommand (to-jtv, to-xmltv or check)
 * with a ToJtvRequest filled from its options and operands, or a usage error with its message and,
 * where there is one, the text it is about. parse_command_line walks the arguments once. For each
 * option, option_named finds it, option_applies checks it against the subcommand already seen,
 * takes_value decides whether a value follows, and apply checks that value and stores it in the
 * request. Operands are only gathered during the walk; they are checked against the subcommand
 * after the last argument.
 */
#include "xmltv_cli/command_line.hpp"

#include <algorithm>
#include <string_view>

#include "bridge/to_jtv.hpp"

namespace skedmill {
namespace {

// takes_value compares against id_suffix, so any option that takes a value must stay in the first
// group, before with_subtitle.
enum class Option : std::uint8_t {
    output, lang, name_by, tz, from, days, gap_title, charset, zip_names, id_prefix, id_suffix,  // take a value
    with_subtitle, strict, quiet, gzip, json, help, version,                                       // take none
};

struct OptionName {
    std::string_view name;
    Option option;
};

// Names are matched exactly, so "--out" or "-O" is unknown. -o, -q and -h are the only two-byte
// names.
constexpr OptionName kOptionNames[] = {
    {"-o", Option::output},           {"--output", Option::output},     {"--lang", Option::lang},
    {"--name-by", Option::name_by},   {"--tz", Option::tz},             {"--from", Option::from},
    {"--days", Option::days},         {"--gap-title", Option::gap_title}, {"--charset", Option::charset},
    {"--zip-names", Option::zip_names}, {"--with-subtitle", Option::with_subtitle},
    {"--strict", Option::strict},     {"-q", Option::quiet},            {"--quiet", Option::quiet},
    {"-h", Option::help},             {"--help", Option::help},         {"--version", Option::version},
    {"--id-prefix", Option::id_prefix}, {"--id-suffix", Option::id_suffix}, {"--gzip", Option::gzip},
    {"--json", Option::json},
};

// Which subcommands take an option (help and version go with every one).
bool option_applies(Option option, CommandKind kind) {
    switch (option) {
        case Option::lang:
        case Option::name_by:
        case Option::from:
        case Option::days:
        case Option::with_subtitle: return kind == CommandKind::to_jtv;
        case Option::output:
        case Option::tz:
        case Option::gap_title:
        case Option::charset:
        case Option::strict:
        case Option::quiet: return kind != CommandKind::check;
        case Option::id_prefix:
        case Option::id_suffix:
        case Option::gzip: return kind == CommandKind::to_xmltv;
        case Option::json: return kind == CommandKind::check;
        case Option::zip_names:
        case Option::help:
        case Option::version: return true;
    }
    // Reached only for a value outside the enumerators; such an option applies to no subcommand.
    return false;
}

struct SubcommandName {
    std::string_view name;
    CommandKind kind;
};

constexpr SubcommandName kSubcommands[] = {
    {"to-jtv", CommandKind::to_jtv}, {"to-xmltv", CommandKind::to_xmltv}, {"check", CommandKind::check}};

// Relies on the enumerator order: true for output through id_suffix, false for with_subtitle
// through version.
bool takes_value(Option option) { return option <= Option::id_suffix; }

const OptionName* option_named(std::string_view name) {
    for (const OptionName& entry : kOptionNames) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits only, at most nine of them (no overflow).
bool read_number(std::string_view text, std::uint32_t& value) {
    // Nine digits reach at most 999,999,999, below 2^32, so value * 10 cannot wrap. An empty text,
    // a sign or a blank fails, e.g. "+7" or " 7".
    if (text.empty() || text.size() > 9) return false;
    value = 0;
    for (char c : text) {
        if (!is_digit(c)) return false;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return true;
}

// YYYY-MM-DD, a real day.
bool read_date(std::string_view text, FILETIME& out) {
    std::uint32_t year = 0, month = 0, day = 0;
    // Only the shape is checked here. "2024-02-30" passes, and refusing it rests on
    // system_time_to_file_time, the same call parse_xmltv_time relies on to refuse a 30 February
    // or a year before 1601.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    if (!read_number(text.substr(0, 4), year) || !read_number(text.substr(5, 2), month) ||
        !read_number(text.substr(8, 2), day)) {
        return false;
    }
    SYSTEMTIME date{};
    date.year = static_cast<std::uint16_t>(year);
    date.month = static_cast<std::uint16_t>(month);
    date.day = static_cast<std::uint16_t>(day);
    return system_time_to_file_time(date, out);
}

// What --lang's languages may have around them.
constexpr std::string_view kBlanks = " \t";

bool read_languages(std::string_view text, std::vector<std::string>& out) {
    // Cleared first, so a repeated --lang replaces the earlier list instead of adding to it.
    out.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        std::string_view item = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        // "ru, en" as "ru,en": a blank would make a language that no lang attribute matches.
        item.remove_prefix(std::min(item.find_first_not_of(kBlanks), item.size()));
        // For an empty item find_last_not_of is npos, and npos + 1 wraps to 0, so nothing is kept.
        item = item.substr(0, item.find_last_not_of(kBlanks) + 1);
        // One empty item fails the whole list: "", "ru,,en", "ru," and " ,en" all return false.
        if (item.empty()) return false;
        out.emplace_back(item);
        if (comma == std::string_view::npos) return true;
        start = comma + 1;
    }
}

ParsedCommand usage_error(XmltvMessage error, std::string_view subject = {}) {
    ParsedCommand parsed;
    parsed.kind = CommandKind::usage_error;
    parsed.error = error;
    parsed.subject = subject;
    return parsed;
}

ParsedCommand just(CommandKind kind) {
    ParsedCommand parsed;
    parsed.kind = kind;
    return parsed;
}

// Puts one option's value in place; a usage error's message, or nothing.
std::optional<XmltvMessage> apply(Option option, const std::string& value, CommandKind kind, ToJtvRequest& request) {
    // Each case overwrites what an earlier use of the same option stored, so the last one given
    // wins. Values are checked as each option is met, so the first bad value ends parsing.
    switch (option) {
        case Option::output: request.output = value; break;
        case Option::lang:
            if (!read_languages(value, request.languages)) return XmltvMessage::bad_language_list;
            break;
        case Option::name_by:
            // Only "name" and "id" are accepted, in exactly that case; "id" sets name_by_id and
            // "name" clears it.
            if (value != "name" && value != "id") return XmltvMessage::bad_name_by;
            request.name_by_id = value == "id";
            break;
        case Option::tz: request.zone = value; break;
        case Option::from: {
            FILETIME day = 0;
            if (!read_date(value, day)) return XmltvMessage::bad_from;
            request.from = day;
            break;
        }
        case Option::days:
            // Accepts 1 through 3660. "0" and "4000" fail the range check, and ten or more digits
            // fail inside read_number.
            if (!read_number(value, request.days) || request.days < 1 || request.days > 3660) {
                return XmltvMessage::bad_days;
            }
            break;
        case Option::gap_title:
            // to-jtv folds a title's white space away: nothing would be left to
            // write (to-xmltv may well look for gap entries with empty titles).
            if (kind == CommandKind::to_jtv && is_blank_title(value)) {
                return XmltvMessage::bad_gap_title;
            }
            request.gap_title = value;
            break;
        case Option::charset: request.charset = value; break;
        case Option::zip_names:
            // to-xmltv and check also accept cp1251 and keep the name itself; to-jtv accepts only
            // cp866 or utf-8 and keeps just whether it was utf-8.
            if (kind != CommandKind::to_jtv) {
                if (value != "cp866" && value != "utf-8" && value != "cp1251") return XmltvMessage::bad_zip_names_read;
                request.zip_names = value;
                break;
            }
            if (value != "cp866" && value != "utf-8") return XmltvMessage::bad_zip_names;
            request.zip_names_utf8 = value == "utf-8";
            break;
        case Option::id_prefix: request.id_prefix = value; break;
        case Option::id_suffix: request.id_suffix = value; break;
        case Option::gzip: request.gzip = true; break;
        case Option::json: request.json = true; break;
        case Option::with_subtitle: request.with_subtitle = true; break;
        case Option::strict: request.strict = true; break;
        case Option::quiet: request.quiet = true; break;
        case Option::help:
        case Option::version: break;
    }
    return std::nullopt;
}

}  // namespace

ParsedCommand parse_command_line(const std::vector<std::string>& arguments) {
    ParsedCommand parsed;
    parsed.kind = CommandKind::to_jtv;
    ToJtvRequest& request = parsed.request;
    bool have_subcommand = false;
    bool options_ended = false;
    std::vector<std::string> operands;
    // Starts at 1: arguments[0] is never read.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" is not an option, and after "--" nothing is. So "-x" following "--" becomes
        // an operand, or the subcommand if none has been seen yet.
        const bool is_option = !options_ended && argument.size() > 1 && argument[0] == '-';
        if (!is_option) {
            // The first non-option must name a subcommand exactly; every later one is an operand.
            // Options may fall between operands, so "to-jtv in.xml -o out" and "to-jtv -o out
            // in.xml" read the same.
            if (!have_subcommand) {
                const SubcommandName* named = nullptr;
                for (const SubcommandName& entry : kSubcommands) {
                    if (entry.name == argument) named = &entry;
                }
                if (!named) return usage_error(XmltvMessage::unknown_subcommand, argument);
                parsed.kind = named->kind;
                have_subcommand = true;
            } else {
                operands.push_back(argument);
            }
            continue;
        }
        // Caught before the lookup, so "--" is never reported as an unknown option.
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        // --name=value, -ovalue, or the name alone.
        std::string_view name = argument;
        std::optional<std::string> attached;
        // Only long names split, at the first '=': "--lang=ru,en" gives "--lang" and "ru,en". Any
        // other argument of three or more bytes is a two-byte name with the rest attached, e.g.
        // "-oout" gives "-o" and "out".
        if (argument.compare(0, 2, "--") == 0) {
            const std::size_t equals = argument.find('=');
            if (equals != std::string::npos) {
                name = std::string_view(argument).substr(0, equals);
                attached = argument.substr(equals + 1);
            }
        } else if (argument.size() > 2) {
            name = std::string_view(argument).substr(0, 2);
            attached = argument.substr(2);
        }
        const OptionName* known = option_named(name);
        // Before the subcommand only help and version pass. Any other known option there is
        // reported as no_subcommand; an unknown one is reported as unknown_option with the whole
        // argument.
        if (!known || (!have_subcommand && known->option != Option::help && known->option != Option::version)) {
            return usage_error(known ? XmltvMessage::no_subcommand : XmltvMessage::unknown_option,
                               known ? std::string_view{} : std::string_view(argument));
        }
        if (have_subcommand && !option_applies(known->option, parsed.kind)) {
            return usage_error(XmltvMessage::option_not_for, name);
        }
        // Help or version returns at once, leaving later arguments unread, but only if no error
        // came first. In "to-xmltv --lang ru -h", the --lang error is reported instead.
        if (known->option == Option::help && !attached) return just(CommandKind::help);
        if (known->option == Option::version && !attached) return just(CommandKind::version);
        std::string value;
        // With no attached value, the next argument is taken whatever it looks like: "-o --quiet"
        // sets the output to "--quiet". At the end of the arguments the value is missing_value.
        if (takes_value(known->option)) {
            if (attached) {
                value = *attached;
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                return usage_error(XmltvMessage::missing_value, name);
            }
        } else if (attached) {
            return usage_error(name.size() == 2 ? XmltvMessage::unknown_option : XmltvMessage::unexpected_value,
                               name.size() == 2 ? std::string_view(argument) : name);
        }
        if (const auto error = apply(known->option, value, parsed.kind, request)) return usage_error(*error, value);
    }
    // Reached without a subcommand only when there were no arguments or every one was "--"; help
    // and version have already returned.
    if (!have_subcommand) return usage_error(XmltvMessage::no_subcommand);
    // to-xmltv and check take one or more inputs, kept in the order given. Only to-xmltv needs an
    // output, and check does not accept -o at all.
    if (parsed.kind != CommandKind::to_jtv) {
        if (operands.empty()) return usage_error(XmltvMessage::missing_guide_input);
        request.inputs = operands;
        if (parsed.kind == CommandKind::to_xmltv && request.output.empty()) {
            return usage_error(XmltvMessage::missing_xmltv_output);
        }
        return parsed;
    }
    if (operands.empty()) return usage_error(XmltvMessage::missing_input);
    // to-jtv takes exactly one input; the second operand is named in the error.
    if (operands.size() > 1) return usage_error(XmltvMessage::extra_operand, operands[1]);
    request.input = operands[0];
    if (request.output.empty()) return usage_error(XmltvMessage::missing_output);
    // A --days given without --from is refused.
    if (request.days != 0 && !request.from) return usage_error(XmltvMessage::days_without_from);
    return parsed;
}

}  // namespace skedmill
