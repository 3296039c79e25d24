// How a conversion ended: a code, and the entry or record it names. The
// words for each code are the front end's.
#pragma once

#include <cstdint>

namespace skedmill {

enum class Failure : std::uint8_t {
    none,                    // the conversion completed
    listing_unopenable,      // the text listing cannot be opened (generate) or created (extract)
    pair_unopenable,         // the index file or the program data file cannot be opened or created
    write_error,             // writing, seeking in or closing an output file failed
    read_error,              // reading an input file failed (not its end)
    invalid_date_or_time,    // entry `number`: its numbers name no calendar time
    title_too_long,          // entry `number`: a title of more than 4,999 bytes
    guide_too_large,         // entry `number`: its title record would start past offset 65,535
    index_cut_short,         // record `number`: the index file ends inside it
    invalid_start_time,      // record `number`: a start time with no calendar time
    program_data_cut_short,  // record `number`: its title record runs past the program data file
};

struct ModeOutcome {
    Failure failure = Failure::none;
    std::uint32_t number = 0;  // 1-based entry or record number, for the failures that name one

    bool succeeded() const { return failure == Failure::none; }
    bool operator==(const ModeOutcome&) const = default;
};

}  // namespace skedmill
