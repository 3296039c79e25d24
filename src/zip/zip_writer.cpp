#include "zip/zip_writer.hpp"

namespace skedmill {

struct ZipWriterState {};

ZipWriter::ZipWriter() : state_(new ZipWriterState) {}
ZipWriter::~ZipWriter() = default;
bool ZipWriter::add(std::string_view, bool, std::string_view, const ZipTimestamp&) { return false; }
bool ZipWriter::finish(std::string&) { return false; }

}  // namespace skedmill
