// XMLTV to JTV guides, in memory: channel and programme events in (from
// XmltvReader), one guide pair per channel out. Pure: no file, no system call.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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
    std::optional<std::string> gap_title;  // UTF-8
};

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
    std::optional<FILETIME> first_dropped_start;  // the first start time dropped for room
    std::uint32_t shared_titles = 0;     // index records pointing at an earlier title record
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
    std::optional<FILETIME> first_start;  // the earliest start time written (the zip's timestamp)

    // True when anything was dropped or changed (what --strict refuses).
    bool anything_dropped_or_changed() const;
};

// Receives each channel's pair in turn, in name order; false when it could
// not be stored (the build then stops and finish() returns false).
using PairSink = bool (*)(void* context, const ChannelPair& pair);

struct JtvBuilderState;

// Gathers the events of one XMLTV document, then builds the pairs. Memory
// holds each programme's start, stop and title once per distinct title of a
// channel, not the document.
class JtvBuilder {
public:
    explicit JtvBuilder(const ToJtvOptions& options);
    ~JtvBuilder();
    JtvBuilder(const JtvBuilder&) = delete;
    JtvBuilder& operator=(const JtvBuilder&) = delete;

    void add_channel(const XmltvChannel& channel);
    void add_programme(const XmltvProgramme& programme);

    // Builds every channel's pair (channels sorted by name, programmes by
    // start time) and hands each to `sink`; fills `summary`.
    bool finish(PairSink sink, void* context, ToJtvSummary& summary);

    // Handlers for XmltvReader that pass each event to this builder.
    XmltvHandlers handlers();

private:
    std::unique_ptr<JtvBuilderState> state_;
};

}  // namespace skedmill
