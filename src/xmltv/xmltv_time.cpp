#include "xmltv/xmltv_time.hpp"

namespace skedmill {

bool parse_xmltv_time(std::string_view, XmltvTime&) { return false; }

}  // namespace skedmill
