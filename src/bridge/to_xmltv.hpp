// Channel guides to XMLTV text, in memory: each channel's name and records
// (as a guide pair holds them) in, the document's text out. Pure: no file,
// no system call.
//
// The document is written in two phases, so that memory holds one channel's
// guide at a time: the header and every channel (the names are known from the
// start), then each channel's programmes in turn, then the end.
//
// Titles. A title that is well-formed UTF-8 with at least one multi-byte
// sequence is taken as UTF-8; any other is read in `charset` (a title of
// ASCII only is the same either way). The characters XML cannot carry are
// dropped (xmltv/xmltv_writer.hpp), and a byte the page has no character for
// (in utf_8, a byte of no well-formed sequence) becomes U+FFFD; both are
// counted (dropped_characters).
//
// Times. A record's start is the guide's wall clock in `zone`, written with
// its offset in force; a time the clock reads twice is taken the first time,
// one the clock skips is moved forward by the gap (wall_clock_to_instant).
// Sub-second ticks are dropped. An offset that is not a whole number of
// minutes within +-14:00 (the local mean time some zones give before 1900)
// cannot be written: such a start is written in UTC, "+0000".
//
// Programmes. Per channel the records are put in time order of their
// instants (stable). Of several at the same instant (a time in the spring gap
// lands on the hour after it) one is kept: the first in the index that is a
// programme, else the first. Entries titled `gap_title`, and entries whose
// title is empty or only white space once written (XMLTV has no programme
// without a title), are not written: they only end the programme before them. A
// programme's stop is the start of the entry after it, of whatever kind; the
// channel's last entry has none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/target_zone.hpp"
#include "codepages/code_pages.hpp"
#include "formats/start_time.hpp"
#include "xmltv/xmltv_writer.hpp"

namespace skedmill {

struct ToXmltvOptions {
    CodePage charset = CodePage::cp1251;  // titles that are not UTF-8
    TargetZone zone;                      // the guide's wall clock
    std::optional<std::string> gap_title;  // UTF-8, compared with the title read
    std::string id_prefix;                 // <channel id> = prefix + name + suffix
    std::string id_suffix;
    std::string generator_version;  // after "skedmill-xmltv " in generator-info-name
};

// One index record with its title record's bytes (up to the first NUL, as stored).
struct GuideRecord {
    FILETIME start;
    std::string_view title;
    // A record whose title could not be read (skipped and counted by the
    // caller): never written, but its start ends the programme before it,
    // which the guide says is over by then.
    bool title_unread = false;
};

// What the conversion did, over all channels.
struct ToXmltvSummary {
    std::uint64_t channels = 0;
    std::uint64_t programmes = 0;    // <programme> elements written
    std::uint64_t gap_entries = 0;   // entries with the gap title, used as a stop
    std::uint64_t untitled = 0;      // entries with no title left, used as a stop
    std::uint64_t same_start = 0;    // dropped: the same instant as an entry before them
    std::uint64_t bad_start = 0;     // dropped: no instant, or a year past 9999
    std::uint64_t repeated_times = 0;  // starts the clock read twice (autumn): first taken
    std::uint64_t skipped_times = 0;   // starts the clock skipped (spring): moved on by the gap
    std::uint64_t utf8_titles = 0;     // titles taken as UTF-8
    // Characters XML cannot carry, in titles, names and ids (dropped), and
    // bytes of a title its code page has no character for (U+FFFD written).
    std::uint64_t dropped_characters = 0;
};

// Appends the <channel id> of the channel named `name` as the document
// writes it: prefix, name and suffix, less what XML cannot carry, escaped.
// Channels whose ids come out the same are one channel to every reader.
void append_written_channel_id(const ToXmltvOptions& options, std::string_view name, std::string& out);

// Appends the declaration, the DOCTYPE and <tv>.
void append_xmltv_start(const ToXmltvOptions& options, std::string& out, ToXmltvSummary& summary);

// Appends the <channel> of the channel named `name` (UTF-8). Call for every
// channel, in the order their programmes will follow, before any programme.
void append_channel_of(const ToXmltvOptions& options, std::string_view name, std::string& out,
                       ToXmltvSummary& summary);

// Appends the programmes of the channel named `name` from its records in
// index order (any starts, any title bytes). False, appending nothing and
// counting nothing, when its text cannot be held in memory (records that
// share a long title can ask for far more than their files hold).
[[nodiscard]] bool append_programmes_of(const ToXmltvOptions& options, std::string_view name,
                                        const std::vector<GuideRecord>& records, XmltvText& out,
                                        ToXmltvSummary& summary);
[[nodiscard]] bool append_programmes_of(const ToXmltvOptions& options, std::string_view name,
                                        const std::vector<GuideRecord>& records, std::string& out,
                                        ToXmltvSummary& summary);

// Appends </tv>.
void append_xmltv_end(std::string& out);

}  // namespace skedmill
