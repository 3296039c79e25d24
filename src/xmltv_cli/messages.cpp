/*
 * Fills message texts from the table in messages.hpp and frames them as error lines. A
 * compile-time check ties each table row to its enum value, so a message can be looked up by using
 * its value as an array index.
 */
#include "xmltv_cli/messages.hpp"

#include <cstddef>

namespace skedmill {
namespace {

// Row i must carry message i, and the row count must be no_start + 1. So no_start has to stay the
// last value, and a row out of place stops the build.
constexpr bool table_is_in_message_order() {
    for (std::size_t i = 0; i < std::size(kXmltvMessages); ++i) {
        if (static_cast<std::size_t>(kXmltvMessages[i].message) != i) return false;
    }
    return std::size(kXmltvMessages) == static_cast<std::size_t>(XmltvMessage::no_start) + 1;
}
static_assert(table_is_in_message_order(), "kXmltvMessages has one row per XmltvMessage, in its order");

}  // namespace

std::string xmltv_message(XmltvMessage message, std::initializer_list<std::string_view> values) {
    const std::string_view text = kXmltvMessages[static_cast<std::size_t>(message)].text;
    std::string out;
    std::size_t at = 0;
    const std::string_view* value = values.begin();
    while (at < text.size()) {
        const std::size_t slot = text.find("{}", at);
        // With fewer values than slots, the rest of the text goes out as written, slots included.
        // Extra values are ignored. A value is never searched for "{}" itself. For example,
        // "unknown option '{}'" with "-x" gives "unknown option '-x'".
        if (slot == std::string_view::npos || value == values.end()) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, slot - at)).append(*value++);
        at = slot + 2;
    }
    return out;
}

std::string xmltv_error_line(XmltvMessage message, std::initializer_list<std::string_view> values) {
    return xmltv_error_line(xmltv_message(message, values));
}

std::string xmltv_error_line(std::string_view text) { return "skedmill-xmltv: " + std::string(text) + "\n"; }

}  // namespace skedmill
