// skedmill-xmltv's command line: "to-jtv INPUT -o OUTPUT [options]",
// "to-xmltv INPUT... -o OUTPUT [options]" or "check [--json] INPUT...", the
// options as --name value, --name=value or a short -o value / -ovalue. Pure:
// the values are checked for their form here; what they name (a code page, a
// zone, a file) is looked up by the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/start_time.hpp"
#include "xmltv_cli/messages.hpp"

namespace skedmill {

// What a subcommand is asked to do; each reads the fields of its options.
struct ToJtvRequest {
    std::string input;   // to-jtv: a file name, or "-" for standard input
    std::vector<std::string> inputs;  // to-xmltv and check: jtv.zip files, directories, pairs
    std::string output;  // to-jtv: a .zip file or a directory; to-xmltv: a file, or - for standard output
    std::vector<std::string> languages;
    bool name_by_id = false;
    bool with_subtitle = false;
    std::string charset = "cp1251";
    bool zip_names_utf8 = false;            // to-jtv
    std::optional<std::string> zip_names;  // to-xmltv and check: cp866, utf-8 or cp1251
    std::string id_prefix;
    std::string id_suffix;
    bool gzip = false;
    bool json = false;
    std::optional<std::string> zone;
    std::optional<FILETIME> from;  // 00:00 of the --from day
    std::uint32_t days = 0;        // 0: no end to the window
    std::optional<std::string> gap_title;
    bool strict = false;
    bool quiet = false;
};

enum class CommandKind : std::uint8_t { to_jtv, to_xmltv, check, help, version, usage_error };

struct ParsedCommand {
    CommandKind kind = CommandKind::usage_error;
    ToJtvRequest request;                                // for to_jtv, to_xmltv and check
    XmltvMessage error = XmltvMessage::no_subcommand;  // for usage_error
    std::string subject;                                 // the argument the error names, if any
};

// Reads the arguments (the program name first, as in argv), left to right:
// the first of --help, --version or a fault decides. "--" ends the options;
// "-" is an operand (standard input). Takes any bytes.
ParsedCommand parse_command_line(const std::vector<std::string>& arguments);

}  // namespace skedmill
