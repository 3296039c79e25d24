#include "bridge/target_zone.hpp"

namespace skedmill {

bool parse_fixed_offset(std::string_view, std::int32_t&) { return false; }

}  // namespace skedmill
