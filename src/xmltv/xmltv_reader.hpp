// Reading XMLTV: the input's bytes in (plain or gzipped, in any blocks), one
// event per <channel> and per <programme> out. Streaming: memory does not grow
// with the input, only with the largest element. Pure: no file, no system
// call; the caller reads the input and feeds it.
//
// Only <channel> and <programme> elements that are children of the root <tv>
// give events, and of their children only the text elements below are kept;
// everything else (desc, credits, icon, ...) is skipped without being stored.
// No external entity and no DTD is ever read: <!DOCTYPE tv SYSTEM
// "xmltv.dtd"> is accepted and ignored. A title, sub-title or display name
// that refers to an external entity or to one never declared (&eacute; with
// that DOCTYPE) is refused, never read with the words left out, as are
// entity expansions that grow out of all proportion to the document
// (malformed_xml). (In an attribute value, the parser drops an entity never
// declared below such a DOCTYPE without a sign.)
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
// entities, character references and CDATA sections resolved; the text of an
// element nested inside it left out). Text past kMaxElementText bytes is cut
// at the last whole character that fits, and nothing after the cut is kept.
struct LangText {
    std::string lang;
    std::string text;
    bool cut = false;  // the element held more than kMaxElementText bytes: `text` is their start
};

inline constexpr std::size_t kMaxElementText = 64 * 1024;

// What a document may hold before it is refused (malformed_xml), so that
// memory stays bounded whatever it holds: elements nested deeper than this
// (XMLTV nests five), and more title, sub-title and display-name elements
// than this in one programme or channel (a few languages in practice).
inline constexpr std::uint32_t kMaxElementDepth = 256;
inline constexpr std::size_t kMaxTextsPerElement = 256;

// The most bytes XmltvReader::buffer_for_input gives room for at a time.
inline constexpr std::size_t kLargestInputBuffer = std::size_t{1} << 30;

// <channel id="..."><display-name lang="..">..</display-name>...</channel>
struct XmltvChannel {
    std::string id;
    std::vector<LangText> display_names;  // in document order
    std::uint64_t line = 0;               // the line of its start tag's '<', 1-based
};

// <programme start=".." stop=".." channel=".."><title>..</title><sub-title>..</sub-title>...</programme>
// An absent attribute is the empty string. Attribute values are kept whole,
// as the parser gives them (entities resolved, white space normalised).
struct XmltvProgramme {
    std::string channel;
    std::string start;
    std::string stop;
    std::vector<LangText> titles;      // in document order
    std::vector<LangText> sub_titles;  // in document order
    std::uint64_t line = 0;            // the line of its start tag's '<', 1-based
};

// Called once for each complete element (after its end tag), in document
// order; the element handed over is valid during the call only. A null
// function is not called.
struct XmltvHandlers {
    void* context = nullptr;
    void (*channel)(void* context, const XmltvChannel& channel) = nullptr;
    void (*programme)(void* context, const XmltvProgramme& programme) = nullptr;
};

enum class XmltvError : std::uint8_t {
    none,
    malformed_xml,     // the parser's complaint is in `detail`, with line and column
    unknown_encoding,  // the XML declaration names an encoding we cannot read (`detail`: its name, at most 80 bytes)
    gzip_corrupt,      // the gzip stream is damaged (`detail`: zlib's words); bytes after the last member that
                       // start no new one are damage too
    gzip_cut_short,    // the gzip stream ends before the end of its last member
    not_xmltv,         // the root element is not <tv> (`detail`: its name)
};

struct XmltvStatus {
    XmltvError error = XmltvError::none;
    std::uint64_t line = 0;    // 1-based, for malformed_xml, unknown_encoding and not_xmltv
    std::uint64_t column = 0;  // 1-based, in characters, for the same
    std::string detail;
};

struct XmltvReaderState;  // the parser and the inflater, hidden

// Feeds an XMLTV document to the handlers. The first two bytes decide whether
// it is gzipped (1F 8B; gzip members one after another are read as one
// stream), never a name; they may come in separate feeds, and an input of one
// byte is plain. Documents that declare a single-byte encoding our code pages
// know (windows-1251, koi8-r, cp866, ...; code_page_named) are read through
// those tables, a byte the page gives no character being malformed; UTF-8,
// UTF-16 (with its byte-order mark), ISO-8859-1 and US-ASCII as the parser
// reads them itself. Any other name, "utf8" and "latin1" included, is
// unknown_encoding.
//
// The events and the final status never depend on where the feeds end. The
// call that reports a fault may: the parser waits for more bytes before it
// looks again at a token it found unfinished, so a fault can show in a later
// feed or only in finish().
class XmltvReader {
public:
    explicit XmltvReader(const XmltvHandlers& handlers);
    ~XmltvReader();
    XmltvReader(const XmltvReader&) = delete;
    XmltvReader& operator=(const XmltvReader&) = delete;

    // The next bytes of the input (any number, none included). False once an
    // error has stopped the reading (then status() says which), and after
    // finish(); later calls do nothing.
    bool feed(const std::uint8_t* bytes, std::size_t size);

    // The same, with the bytes read straight where they are parsed:
    // buffer_for_input(size) gives room for the next `size` bytes (size at
    // most kLargestInputBuffer), the caller reads up to that many into it and
    // hands over the count read with feed_buffer(count), which says what
    // feed() would. Once the input is known to be plain XML the room is the
    // parser's own buffer, so the bytes are not copied on the way; before
    // that, and for gzip, it is the reader's. Null once an error has stopped
    // the reading, after finish(), and when memory runs out (status() then
    // says so). No other call may come between the two.
    std::uint8_t* buffer_for_input(std::size_t size);
    bool feed_buffer(std::size_t count);

    // The input has ended: false when the document (or the gzip stream) is
    // incomplete or an error stopped the reading earlier. Calling it again
    // gives the same answer.
    bool finish();

    const XmltvStatus& status() const;

private:
    std::unique_ptr<XmltvReaderState> state_;
};

}  // namespace skedmill
