#include "xmltv/xmltv_reader.hpp"

#include <expat.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "codepages/code_pages.hpp"

namespace skedmill {

namespace {

// Input goes to the parser, and inflated bytes come out of zlib, this many at
// a time: the parser's buffer holds one block and whatever part of a token
// the block before left unfinished, whatever the size of a feed.
constexpr std::size_t kBlock = 64 * 1024;

// zlib counts input in 32-bit units; a larger feed goes in pieces.
constexpr std::size_t kLargestInflateInput = std::size_t{1} << 30;

// An encoding name longer than this is shown cut (it is only ever shown).
constexpr std::size_t kLongestEncodingName = 80;

enum class Input : std::uint8_t { undecided, plain, gzip };

// The element of <tv> being read, if it is one whose events we give.
enum class Block : std::uint8_t { none, channel, programme };

// Depths of the elements we look at: <tv>, its children, their children.
constexpr std::uint32_t kRootDepth = 1;
constexpr std::uint32_t kBlockDepth = 2;
constexpr std::uint32_t kTextDepth = 3;

}  // namespace

struct XmltvReaderState {
    XmltvHandlers handlers;
    XmltvStatus status;
    XML_Parser parser = nullptr;
    z_stream zlib{};
    bool zlib_ready = false;
    bool member_ended = false;  // the last gzip member ended and no byte has come since
    bool finished = false;
    Input input = Input::undecided;
    std::uint8_t first_bytes[2] = {};  // while undecided
    std::size_t first_count = 0;
    std::string unknown_encoding;  // the name the parser asked us about and we could not read
    // buffer_for_input's room: the parser's buffer (plain input), else `own_buffer`.
    bool buffer_is_parsers = false;
    std::vector<std::uint8_t> own_buffer;

    // Where the parser is: the depth of the current element, the block it is
    // in and, while inside a text element we keep, the text gathered so far.
    std::uint32_t depth = 0;
    Block block = Block::none;
    LangText* gathering = nullptr;
    bool gathering_full = false;  // the text reached kMaxElementText: the rest is dropped

    // The element being read, reused from one to the next so their strings
    // keep their capacity; spare_texts holds the texts of earlier elements
    // that this one has not needed yet, likewise.
    XmltvChannel channel;
    XmltvProgramme programme;
    std::vector<LangText> spare_texts;
};

namespace {

void set_error(XmltvReaderState& state, XmltvError error, std::string_view detail) {
    state.status.error = error;
    state.status.detail.assign(detail);
}

// The parser's position, 1-based in both directions.
void set_position(XmltvReaderState& state) {
    state.status.line = XML_GetCurrentLineNumber(state.parser);
    state.status.column = XML_GetCurrentColumnNumber(state.parser) + 1;
}

// Ends the reading where the parser is, with `error` and its detail, from
// within a handler.
void stop_reading(XmltvReaderState& state, XmltvError error, std::string_view detail) {
    set_error(state, error, detail);
    set_position(state);
    XML_StopParser(state.parser, XML_FALSE);
}

// Gives the texts of `texts` to the spare list, emptying it without freeing
// their strings.
void recycle(std::vector<LangText>& texts, std::vector<LangText>& spare) {
    for (LangText& text : texts) spare.push_back(std::move(text));
    texts.clear();
}

// A new empty LangText at the end of `texts`, made from a spare one when there is one.
LangText& add_text(std::vector<LangText>& texts, std::vector<LangText>& spare) {
    if (spare.empty()) {
        texts.emplace_back();
    } else {
        texts.push_back(std::move(spare.back()));
        spare.pop_back();
    }
    LangText& text = texts.back();
    text.lang.clear();
    text.text.clear();
    return text;
}

// Names as the parser gives them, NUL-terminated. Most names the reader
// meets are not the one it looks for and differ from it in their first byte,
// which is compared before the call.
bool is(const char* name, const char* wanted) { return name[0] == wanted[0] && std::strcmp(name, wanted) == 0; }

// The value of attribute `name` in expat's list of name, value pairs; "" when absent.
const char* attribute(const char** attributes, const char* name) {
    for (const char** at = attributes; *at != nullptr; at += 2) {
        if (is(at[0], name)) return at[1];
    }
    return "";
}

void XMLCALL on_text(void* user_data, const XML_Char* text, int length) {
    auto& state = *static_cast<XmltvReaderState*>(user_data);
    // Text of an element nested in a kept one (there should be none) is not its text.
    if (state.depth != kTextDepth || state.gathering_full) return;
    std::string& gathered = state.gathering->text;
    auto size = static_cast<std::size_t>(length);
    if (gathered.size() + size > kMaxElementText) {
        // The parser gives well-formed UTF-8: back off to the start of the
        // character that would not fit whole.
        size = kMaxElementText - gathered.size();
        while (size > 0 && (static_cast<std::uint8_t>(text[size]) & 0xC0) == 0x80) --size;
        state.gathering_full = true;
        state.gathering->cut = true;
    }
    gathered.append(text, size);
}

void start_gathering(XmltvReaderState& state, LangText& text, const char** attributes) {
    text.lang.assign(attribute(attributes, "lang"));
    text.cut = false;
    state.gathering = &text;
    state.gathering_full = false;
    XML_SetCharacterDataHandler(state.parser, on_text);
}

void XMLCALL on_start(void* user_data, const XML_Char* name, const XML_Char** attributes) {
    auto& state = *static_cast<XmltvReaderState*>(user_data);
    const std::uint32_t depth = ++state.depth;
    // The document holds more than the reader keeps memory for: refused at
    // the start tag that passes the limit.
    static_assert(kMaxElementDepth == 256 && kMaxTextsPerElement == 256, "the reasons below name the limits");
    if (depth > kMaxElementDepth) {
        stop_reading(state, XmltvError::malformed_xml, "elements nested more than 256 deep");
    } else if (depth == kRootDepth) {
        if (!is(name, "tv")) stop_reading(state, XmltvError::not_xmltv, name);
    } else if (depth == kBlockDepth) {
        if (is(name, "programme")) {
            XmltvProgramme& programme = state.programme;
            state.block = Block::programme;
            programme.channel.clear();
            programme.start.clear();
            programme.stop.clear();
            for (const char** at = attributes; *at != nullptr; at += 2) {
                if (is(at[0], "start")) {
                    programme.start.assign(at[1]);
                } else if (is(at[0], "stop")) {
                    programme.stop.assign(at[1]);
                } else if (is(at[0], "channel")) {
                    programme.channel.assign(at[1]);
                }
            }
            recycle(programme.titles, state.spare_texts);
            recycle(programme.sub_titles, state.spare_texts);
            programme.line = XML_GetCurrentLineNumber(state.parser);
        } else if (is(name, "channel")) {
            XmltvChannel& channel = state.channel;
            state.block = Block::channel;
            channel.id.assign(attribute(attributes, "id"));
            recycle(channel.display_names, state.spare_texts);
            channel.line = XML_GetCurrentLineNumber(state.parser);
        }
    } else if (depth == kTextDepth) {
        std::vector<LangText>* texts = nullptr;
        if (state.block == Block::programme) {
            if (is(name, "title")) {
                texts = &state.programme.titles;
            } else if (is(name, "sub-title")) {
                texts = &state.programme.sub_titles;
            }
        } else if (state.block == Block::channel && is(name, "display-name")) {
            texts = &state.channel.display_names;
        }
        if (texts == nullptr) return;
        const std::size_t kept = state.block == Block::programme
                                     ? state.programme.titles.size() + state.programme.sub_titles.size()
                                     : state.channel.display_names.size();
        if (kept == kMaxTextsPerElement) {
            stop_reading(state, XmltvError::malformed_xml,
                         "more than 256 title, sub-title or display-name elements in one element");
            return;
        }
        start_gathering(state, add_text(*texts, state.spare_texts), attributes);
    }
}

void XMLCALL on_end(void* user_data, const XML_Char*) {
    auto& state = *static_cast<XmltvReaderState*>(user_data);
    const std::uint32_t depth = state.depth--;
    if (depth == kTextDepth && state.gathering != nullptr) {
        state.gathering = nullptr;
        XML_SetCharacterDataHandler(state.parser, nullptr);
    } else if (depth == kBlockDepth && state.block != Block::none) {
        const XmltvHandlers& handlers = state.handlers;
        if (state.block == Block::programme) {
            if (handlers.programme != nullptr) handlers.programme(handlers.context, state.programme);
        } else if (handlers.channel != nullptr) {
            handlers.channel(handlers.context, state.channel);
        }
        state.block = Block::none;
    }
}

// Whether the text at the parser's place is text we keep.
bool in_kept_text(const XmltvReaderState& state) { return state.gathering != nullptr && state.depth == kTextDepth; }

// An entity referred to but never declared: the parser skips it (rather than
// refusing it, as it does without a DOCTYPE) when the DOCTYPE names a DTD,
// which is never read. In a title, sub-title or display name being kept it
// is refused the same way, so that no title or name loses its words without
// a word; elsewhere (a description, say) it changes nothing we keep. (In an
// attribute value the parser drops such an entity without telling anyone.)
void XMLCALL on_skipped_entity(void* user_data, const XML_Char*, int) {
    auto& state = *static_cast<XmltvReaderState*>(user_data);
    if (!in_kept_text(state)) return;
    stop_reading(state, XmltvError::malformed_xml, XML_ErrorString(XML_ERROR_UNDEFINED_ENTITY));
}

// A reference to an external entity, whose text would come from elsewhere:
// none is ever fetched. In a text being kept the document is refused rather
// than read with that text left out; elsewhere the reference is passed over.
int XMLCALL on_external_entity(XML_Parser parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    const auto& state = *static_cast<const XmltvReaderState*>(XML_GetUserData(parser));
    return in_kept_text(state) ? XML_STATUS_ERROR : XML_STATUS_OK;
}

// The XML declaration. A UTF-8 byte-order mark (EF BB BF) before it says
// the bytes are UTF-8, and a declaration of another encoding is an error of
// the document (an editor that saves "as UTF-8" adds the mark and keeps the
// old declaration). The parser refuses such a mix for UTF-16 itself, but
// after a UTF-8 mark it would read the UTF-8 bytes in the single-byte page
// declared: every title garbled without a word. The declaration starts
// right after the mark, at byte 3; without one, at byte 0.
void XMLCALL on_xml_declaration(void* user_data, const XML_Char*, const XML_Char* encoding, int) {
    auto& state = *static_cast<XmltvReaderState*>(user_data);
    if (encoding == nullptr || XML_GetCurrentByteIndex(state.parser) != 3) return;
    const std::string_view declared(encoding);
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    const std::string_view utf_8 = "UTF-8";
    if (std::equal(declared.begin(), declared.end(), utf_8.begin(), utf_8.end(),
                   [&](char a, char b) { return upper(a) == b; })) {
        return;
    }
    std::string detail = "a UTF-8 byte-order mark before a declaration of encoding '";
    detail.append(declared.substr(0, kLongestEncodingName)).append("' (remove one or the other)");
    stop_reading(state, XmltvError::malformed_xml, detail);
}

// Called for an encoding the parser does not know itself: a single-byte page
// of ours is handed over as its table of code points.
int XMLCALL on_unknown_encoding(void* user_data, const XML_Char* name, XML_Encoding* info) {
    auto& state = *static_cast<XmltvReaderState*>(user_data);
    state.unknown_encoding.assign(name, std::min(std::strlen(name), kLongestEncodingName));
    const std::optional<CodePage> page = code_page_named(name);
    // utf_8 has no table: a name of it the parser does not know ("utf8") is refused.
    const CodePoints* points = page ? code_points_of(*page) : nullptr;
    if (points == nullptr) return XML_STATUS_ERROR;
    for (std::size_t byte = 0; byte < 256; ++byte) {
        const std::uint32_t point = (*points)[byte];
        info->map[byte] = point == kNoCharacter ? -1 : static_cast<int>(point);
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

// Turns the parser's failure into the status (unless a handler of ours
// stopped it and said why already).
void take_parser_error(XmltvReaderState& state) {
    if (state.status.error != XmltvError::none) return;
    const XML_Error code = XML_GetErrorCode(state.parser);
    set_position(state);
    if (code == XML_ERROR_UNKNOWN_ENCODING && !state.unknown_encoding.empty()) {
        set_error(state, XmltvError::unknown_encoding, state.unknown_encoding);
    } else {
        set_error(state, XmltvError::malformed_xml, XML_ErrorString(code));
    }
}

// Parses plain XML bytes, a block at a time.
bool parse_plain(XmltvReaderState& state, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const std::size_t piece = std::min(size, kBlock);
        if (XML_Parse(state.parser, reinterpret_cast<const char*>(bytes), static_cast<int>(piece), XML_FALSE) !=
            XML_STATUS_OK) {
            take_parser_error(state);
            return false;
        }
        bytes += piece;
        size -= piece;
    }
    return true;
}

bool start_inflating(XmltvReaderState& state) {
    // 16 + MAX_WBITS: a gzip wrapper, and its check value verified.
    const int result = inflateInit2(&state.zlib, 16 + MAX_WBITS);
    if (result != Z_OK) {
        set_error(state, XmltvError::gzip_corrupt, state.zlib.msg != nullptr ? state.zlib.msg : zError(result));
        return false;
    }
    state.zlib_ready = true;
    return true;
}

// Inflates gzip bytes straight into the parser's buffer, a block at a time.
// Members one after another are one stream: after the end of one, the next
// byte starts the next.
bool parse_gzip(XmltvReaderState& state, const std::uint8_t* bytes, std::size_t size) {
    z_stream& zlib = state.zlib;
    while (size > 0) {
        const std::size_t piece = std::min(size, kLargestInflateInput);
        zlib.next_in = const_cast<Bytef*>(bytes);  // zlib never writes through it
        zlib.avail_in = static_cast<uInt>(piece);
        bool output_full = false;
        while (zlib.avail_in > 0 || output_full) {
            if (state.member_ended) {
                if (zlib.avail_in == 0) break;
                inflateReset(&zlib);
                state.member_ended = false;
            }
            void* buffer = XML_GetBuffer(state.parser, static_cast<int>(kBlock));
            if (buffer == nullptr) {
                take_parser_error(state);
                return false;
            }
            zlib.next_out = static_cast<Bytef*>(buffer);
            zlib.avail_out = static_cast<uInt>(kBlock);
            const int result = inflate(&zlib, Z_NO_FLUSH);
            // What came out before a fault is parsed first, so that the
            // events before it do not depend on where the feeds ended.
            const std::size_t produced = kBlock - zlib.avail_out;
            output_full = zlib.avail_out == 0;
            if (produced > 0 && XML_ParseBuffer(state.parser, static_cast<int>(produced), XML_FALSE) != XML_STATUS_OK) {
                take_parser_error(state);
                return false;
            }
            if (result == Z_STREAM_END) {
                state.member_ended = true;
            } else if (result == Z_BUF_ERROR) {
                break;  // no progress: zlib wants more input
            } else if (result != Z_OK) {
                set_error(state, XmltvError::gzip_corrupt, zlib.msg != nullptr ? zlib.msg : zError(result));
                return false;
            }
        }
        bytes += piece;
        size -= piece;
    }
    return true;
}

bool parse_bytes(XmltvReaderState& state, const std::uint8_t* bytes, std::size_t size) {
    return state.input == Input::gzip ? parse_gzip(state, bytes, size) : parse_plain(state, bytes, size);
}

// Settles plain or gzip from the first two bytes (all there are, at the end)
// and passes them on.
bool decide_input(XmltvReaderState& state) {
    const bool gzip = state.first_count == 2 && state.first_bytes[0] == 0x1F && state.first_bytes[1] == 0x8B;
    state.input = gzip ? Input::gzip : Input::plain;
    if (gzip && !start_inflating(state)) return false;
    return parse_bytes(state, state.first_bytes, state.first_count);
}

}  // namespace

XmltvReader::XmltvReader(const XmltvHandlers& handlers) : state_(new XmltvReaderState{}) {
    XmltvReaderState& state = *state_;
    state.handlers = handlers;
    // The document's own declaration (or byte-order mark) names its encoding.
    // No external entity is ever read: the parser reads no DTD (parameter
    // entities are never parsed), so <!DOCTYPE tv SYSTEM "xmltv.dtd"> is only
    // noted, and a reference to an external entity in the text is refused.
    state.parser = XML_ParserCreate(nullptr);
    if (state.parser == nullptr) {
        set_error(state, XmltvError::malformed_xml, XML_ErrorString(XML_ERROR_NO_MEMORY));
        return;
    }
    XML_SetUserData(state.parser, &state);
    XML_SetElementHandler(state.parser, on_start, on_end);
    XML_SetUnknownEncodingHandler(state.parser, on_unknown_encoding, &state);
    XML_SetXmlDeclHandler(state.parser, on_xml_declaration);
    XML_SetSkippedEntityHandler(state.parser, on_skipped_entity);
    XML_SetExternalEntityRefHandler(state.parser, on_external_entity);
}

XmltvReader::~XmltvReader() {
    if (state_->zlib_ready) inflateEnd(&state_->zlib);
    if (state_->parser != nullptr) XML_ParserFree(state_->parser);
}

bool XmltvReader::feed(const std::uint8_t* bytes, std::size_t size) {
    XmltvReaderState& state = *state_;
    if (state.status.error != XmltvError::none || state.finished) return false;
    if (state.input == Input::undecided) {
        while (size > 0 && state.first_count < 2) {
            state.first_bytes[state.first_count++] = *bytes++;
            --size;
        }
        if (state.first_count < 2) return true;
        if (!decide_input(state)) return false;
    }
    return parse_bytes(state, bytes, size);
}

std::uint8_t* XmltvReader::buffer_for_input(std::size_t size) {
    XmltvReaderState& state = *state_;
    if (state.status.error != XmltvError::none || state.finished) return nullptr;
    size = std::max<std::size_t>(size, 1);  // room for nothing would be no buffer at all
    state.buffer_is_parsers = state.input == Input::plain;
    if (!state.buffer_is_parsers) {
        state.own_buffer.resize(size);
        return state.own_buffer.data();
    }
    void* buffer = XML_GetBuffer(state.parser, static_cast<int>(size));
    if (buffer == nullptr) take_parser_error(state);
    return static_cast<std::uint8_t*>(buffer);
}

bool XmltvReader::feed_buffer(std::size_t count) {
    XmltvReaderState& state = *state_;
    if (!state.buffer_is_parsers) return feed(state.own_buffer.data(), count);
    if (state.status.error != XmltvError::none || state.finished) return false;
    if (XML_ParseBuffer(state.parser, static_cast<int>(count), XML_FALSE) != XML_STATUS_OK) {
        take_parser_error(state);
        return false;
    }
    return true;
}

bool XmltvReader::finish() {
    XmltvReaderState& state = *state_;
    if (state.finished || state.status.error != XmltvError::none) return state.status.error == XmltvError::none;
    state.finished = true;
    if (state.input == Input::undecided && !decide_input(state)) return false;
    if (state.input == Input::gzip && !state.member_ended) {
        set_error(state, XmltvError::gzip_cut_short, {});
        return false;
    }
    if (XML_Parse(state.parser, nullptr, 0, XML_TRUE) != XML_STATUS_OK) {
        take_parser_error(state);
        return false;
    }
    return true;
}

const XmltvStatus& XmltvReader::status() const { return state_->status; }

}  // namespace skedmill
