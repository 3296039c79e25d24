// Reading XMLTV: the input's bytes in (plain or gzipped, in any blocks), one
// event per <channel> and per <programme> out. Streaming: memory does not grow
// with the input, only with the largest element. Pure: no file, no system
// call; the caller reads the input and feeds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace skedmill {

// The text of an element that may be given in several languages (title,
// sub-title, display-name): its lang attribute ("" when absent) and its
// character data, UTF-8, exactly as the document holds it (white space kept,
// entities and character references resolved). Text past kMaxElementText
// bytes is cut at a character boundary.
struct LangText {
    std::string lang;
    std::string text;
};

inline constexpr std::size_t kMaxElementText = 64 * 1024;

// <channel id="..."><display-name lang="..">..</display-name>...</channel>
struct XmltvChannel {
    std::string id;
    std::vector<LangText> display_names;  // in document order
    std::uint64_t line = 0;               // where the element starts
};

// <programme start=".." stop=".." channel=".."><title>..</title><sub-title>..</sub-title>...</programme>
// An absent attribute is the empty string.
struct XmltvProgramme {
    std::string channel;
    std::string start;
    std::string stop;
    std::vector<LangText> titles;      // in document order
    std::vector<LangText> sub_titles;  // in document order
    std::uint64_t line = 0;            // where the element starts
};

// Called once for each complete element, in document order.
struct XmltvHandlers {
    void* context = nullptr;
    void (*channel)(void* context, const XmltvChannel& channel) = nullptr;
    void (*programme)(void* context, const XmltvProgramme& programme) = nullptr;
};

enum class XmltvError : std::uint8_t {
    none,
    malformed_xml,     // the parser's complaint is in `detail`, with line and column
    unknown_encoding,  // the XML declaration names an encoding we cannot read (`detail`: its name)
    gzip_corrupt,      // the gzip stream is damaged (`detail`: zlib's words)
    gzip_cut_short,    // the gzip stream ends before its end marker
    not_xmltv,         // the root element is not <tv>
};

struct XmltvStatus {
    XmltvError error = XmltvError::none;
    std::uint64_t line = 0;    // 1-based, for malformed_xml and not_xmltv
    std::uint64_t column = 0;  // 1-based, for malformed_xml
    std::string detail;
};

struct XmltvReaderState;  // the parser and the inflater, hidden

// Feeds an XMLTV document to the handlers. The first bytes decide whether it
// is gzipped (1F 8B; gzip members one after another are read as one stream),
// never a name. Documents that declare a single-byte encoding our code pages
// know (windows-1251, koi8-r, ...) are read through those tables; UTF-8,
// UTF-16 and ISO-8859-1 as the parser reads them itself.
class XmltvReader {
public:
    explicit XmltvReader(const XmltvHandlers& handlers);
    ~XmltvReader();
    XmltvReader(const XmltvReader&) = delete;
    XmltvReader& operator=(const XmltvReader&) = delete;

    // The next bytes of the input. False once an error has stopped the
    // reading (then status() says which); later calls do nothing.
    bool feed(const std::uint8_t* bytes, std::size_t size);

    // The input has ended: false when the document (or the gzip stream) is
    // incomplete or an error stopped the reading earlier.
    bool finish();

    const XmltvStatus& status() const;

private:
    std::unique_ptr<XmltvReaderState> state_;
};

}  // namespace skedmill
