#include "xmltv/xmltv_reader.hpp"

namespace skedmill {

struct XmltvReaderState {
    XmltvHandlers handlers;
    XmltvStatus status;
};

XmltvReader::XmltvReader(const XmltvHandlers& handlers) : state_(new XmltvReaderState{handlers, {}}) {}
XmltvReader::~XmltvReader() = default;
bool XmltvReader::feed(const std::uint8_t*, std::size_t) { return false; }
bool XmltvReader::finish() { return false; }
const XmltvStatus& XmltvReader::status() const { return state_->status; }

}  // namespace skedmill
