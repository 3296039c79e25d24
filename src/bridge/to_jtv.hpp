// XMLTV to JTV guides, in memory: channel and programme events in (from
// XmltvReader), one guide pair per channel out. Pure: no file, no system call.
//
// Channels. One pair per <channel>, and one per channel id that programmes
// name without a <channel> (named by the id). A <channel> whose id was
// declared before is ignored: the first declaration wins. The name is the
// display-name chosen by `languages` (or the id with `name_by_id`, or when
// there is no display-name), made safe as a file name on any system:
// - runs of white space fold to one blank, trimmed;
// - / \ : * ? " < > |, control characters (U+0000..U+001F, U+007F) and
//   bytes that are not UTF-8 become '_';
// - the name is encoded to `name_page`; a character the page lacks (written
//   '?' by the page) becomes '_', so the stored bytes hold no '?';
// - it is cut to 200 bytes of that page at a character boundary;
// - trailing dots and blanks are dropped (Windows drops them itself, and "."
//   and ".." name directories); a name left empty is "_";
// - a Windows device name before the first dot (CON, PRN, AUX, NUL, COM1..9,
//   LPT1..9, COM and LPT with a superscript 1..3, CONIN$, CONOUT$, in any
//   letter case, trailing blanks ignored) gets a '_' after it: "con_", "NUL_.tv".
// The name reported is the UTF-8 of exactly the bytes stored. Two names that
// are the same in that page, ignoring letter case (ASCII, Latin-1 and
// Cyrillic letters), clash: the channel first in the document (where its
// <channel>, or its first programme, was read) keeps its name and each later
// one takes " (2)", " (3)", ..., the first that no other channel holds.
//
// Programmes. start and channel are required; the title is chosen by
// `languages` like the name (texts that are only white space are passed
// over), white space folded and trimmed, with `with_subtitle` followed by
// ". " and the sub-title. Written in `charset`: a character the page lacks,
// a byte that is not UTF-8, NUL and Ctrl-Z (which a listing could not carry)
// become '?'. A title past 4,999 bytes in that page is cut at a character
// boundary (trailing blanks dropped). Start times are kept to the minute, on
// the written wall clock or, with a zone, the zone's wall clock at that
// instant. Per channel the programmes are sorted by start time; of two with
// the same start time, the first in the document is kept.
//
// The pair is written exactly as skedmill's generate writes it: one title
// record per index record, in order. Only a channel that would not fit
// (a title record past offset 65,535, or more than 65,535 records) shares
// titles: each distinct title is written once, at its first use, and later
// records point at it. If that still does not fit, the pair ends before the
// first record that does not.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/target_zone.hpp"
#include "codepages/code_pages.hpp"
#include "formats/start_time.hpp"
#include "xmltv/xmltv_reader.hpp"

namespace skedmill {

struct ToJtvOptions {
    std::vector<std::string> languages;  // --lang order; a text in none of them: the first one
    bool name_by_id = false;             // --name-by id
    bool with_subtitle = false;          // title ". " sub-title
    CodePage charset = CodePage::cp1251;  // titles in the program data file
    // The code page the file names will be stored in (cp866 for zip names by
    // default, utf_8 for --zip-names utf-8 and for a directory): names are
    // told apart after that encoding, so two channels never share a file.
    CodePage name_page = CodePage::cp866;
    TargetZone zone;
    // --from/--days: keep programmes whose target wall-clock start lies in [window_start, window_end).
    std::optional<FILETIME> window_start;
    std::optional<FILETIME> window_end;
    // UTF-8, folded like a title (one that is only white space, see
    // is_blank_title, adds nothing): an entry at a programme's stop (converted like its start;
    // a stop that is missing, no time or not after the start is ignored)
    // when the next programme starts later, and after the last one.
    std::optional<std::string> gap_title;
};

// True when folding leaves nothing of `title`: it holds only white space
// (0x20 and 0x09..0x0D), or nothing.
bool is_blank_title(std::string_view title);

// One channel's guide pair, ready to store.
struct ChannelPair {
    std::string name;               // file name without extension, UTF-8, safe on any file system, unique
    std::string index_file;         // the .ndx bytes
    std::string program_data_file;  // the .pdt bytes
};

// What became of one channel.
struct ChannelReport {
    std::string name;            // as in ChannelPair
    std::string id;              // the XMLTV channel id
    bool renamed = false;        // its name clashed with another channel's and was changed
    bool declared = true;        // false: programmes only, no <channel> element
    std::uint32_t written = 0;   // programmes in the pair (gap entries not counted)
    std::uint32_t gaps = 0;      // entries added with the gap title
    std::uint32_t same_start = 0;        // dropped: same start time as an earlier programme
    std::uint32_t no_room = 0;           // dropped: past offset 65,535 even with shared titles
    std::uint32_t gaps_no_room = 0;      // gap entries dropped for room, as programmes are
    // The first programme's start dropped for room (a gap entry's when only gap entries were).
    std::optional<FILETIME> first_dropped_start;
    std::uint32_t shared_titles = 0;     // index records pointing at an earlier title record
    // The next two count over the records written (gap entries included):
    // a title that several programmes carry counts for each of them.
    std::uint32_t titles_cut = 0;        // titles cut to 4,999 bytes
    std::uint32_t replaced_characters = 0;  // characters the code page lacks, written as '?'
};

struct ToJtvSummary {
    std::vector<ChannelReport> channels;  // in the order of the pairs
    std::uint32_t programmes = 0;         // <programme> elements read
    std::uint32_t written = 0;            // programmes written, all channels
    std::uint32_t no_title = 0;           // skipped: no title, or only white space
    std::uint32_t bad_start = 0;          // skipped: start missing or impossible
    std::uint32_t no_channel = 0;         // skipped: channel attribute missing
    std::uint32_t outside_window = 0;     // skipped: outside --from/--days
    std::uint32_t repeated_channels = 0;  // <channel> elements whose id was declared before: ignored
    std::optional<FILETIME> first_start;  // the earliest start time written (the zip's timestamp)

    // True when anything was dropped or changed (what --strict refuses): a
    // programme skipped for want of a title, a start or a channel, one
    // dropped for its start time or for room (or a gap entry dropped for
    // room), a title cut, a '?' written for a character, a channel renamed
    // for a clash. Not programmes outside the window (the user asked for
    // that), shared title records (the listing is the same), undeclared
    // channels, repeated <channel> elements, nor names made safe.
    bool anything_dropped_or_changed() const;
};

// Receives each channel's pair in turn, in name order; false when it could
// not be stored (the build then stops and finish() returns false).
using PairSink = bool (*)(void* context, const ChannelPair& pair);

struct JtvBuilderState;

// Gathers the events of one XMLTV document, then builds the pairs. Memory
// holds a few bytes a programme (its start, its stop when gap entries are
// made, and the number of its title) and each distinct title of a channel
// once, not the document; a channel's go once its pair is made.
class JtvBuilder {
public:
    explicit JtvBuilder(const ToJtvOptions& options);
    ~JtvBuilder();
    JtvBuilder(const JtvBuilder&) = delete;
    JtvBuilder& operator=(const JtvBuilder&) = delete;

    // Take one event each, in document order. Any text is accepted (bytes
    // that are not UTF-8 included); what cannot be used is counted.
    void add_channel(const XmltvChannel& channel);
    void add_programme(const XmltvProgramme& programme);

    // Builds every channel's pair (channels sorted by the bytes of their
    // UTF-8 names, programmes by start time), hands each to `sink` and
    // releases the channel's memory before the next; fills `summary`. False
    // when the sink refused a pair (the summary then holds the channels
    // handed over so far). Call once, after the last event.
    bool finish(PairSink sink, void* context, ToJtvSummary& summary);

    // The earliest start time of the programmes gathered so far: what
    // finish() then reports as summary.first_start (a channel's first
    // programme is never dropped for room, and a gap entry never comes
    // first), known before the pairs are made, for a zip's timestamp.
    std::optional<FILETIME> earliest_start() const;

    // Handlers for XmltvReader that pass each event to this builder, which
    // must outlive the reading.
    XmltvHandlers handlers();

private:
    std::unique_ptr<JtvBuilderState> state_;
};

}  // namespace skedmill
