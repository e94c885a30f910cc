/*
 * Turns the text of an XML file into start, end and text calls on an Events object. run() repeats
 * step(), which hands the construct at position_ to one method. That method either consumes it
 * whole and moves position_, or returns false, upon which more() moves the unread bytes to the
 * front of the buffer and reads on. The construct is then scanned again from its start, so no
 * method changes the buffer before it has found the construct's end. Syntax errors are raised at
 * once, while errors of the events or the document's shape wait in failure_ and misplaced_.
 */
#include "XmlTokenizer.hpp"

#include "DocumentText.hpp"
#include "ModelLoader.hpp"

#include <rk/ixo/io/IoMessages.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace rk::ixo::io::detail {
namespace {

// The buffer's first capacity, 65536 bytes. more() doubles it when one construct fills the buffer.
constexpr std::size_t kPiece = 1 << 16;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// True for an empty text too, so found() lets an empty or blank text outside the root pass.
bool isSpace(std::string_view s) {
    return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Setting bit 0x20 folds upper case onto lower, so one unsigned comparison covers both: 'Z' gives
// 25 and passes, '@' gives -1, which wraps to a large number and fails. Bytes from 0x80 up belong
// to multi-byte UTF-8 characters and are accepted undecoded.
bool isNameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return static_cast<unsigned>((u | 0x20) - 'a') < 26u || c == '_' || c == ':' || u >= 0x80;
}

// False for '>', so the name loops in startTag() stop at the tag's end at the latest and need no
// bounds check.
bool isName(char c) {
    return isNameStart(c) || static_cast<unsigned char>(c - '0') < 10u || c == '-' || c == '.';
}

// The UTF-8 of a code point at `out`; its length.
std::size_t appendUtf8(char* out, std::uint32_t c) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    // Three bytes carry 4, 6 and 6 bits: U+20AC gives E2 82 AC.
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    // Reached from 0x10000 up. codePoint() lets nothing above 0x10FFFF through, so the top three
    // bits fit the lead byte.
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// The code point of a character reference's digits, 0 for none.
std::uint32_t codePoint(std::string_view digits) {
    const bool hex = !digits.empty() && digits[0] == 'x';
    if (hex)
        digits.remove_prefix(1);
    // Eight digits are at most 0xFFFFFFFF in hex and 99999999 in decimal, so the sum below cannot
    // overflow 32 bits.
    if (digits.empty() || digits.size() > 8)
        return 0;
    std::uint32_t c = 0;
    for (const char d : digits) {
        std::uint32_t v;
        if (static_cast<unsigned char>(d - '0') < 10u)
            v = static_cast<std::uint32_t>(d - '0');
        else if (hex && static_cast<unsigned char>((d | 0x20) - 'a') < 6u)
            v = static_cast<std::uint32_t>((d | 0x20) - 'a' + 10);
        else
            return 0;
        // For "x41" this gives 4, then 4 * 16 + 1 = 65, the letter A.
        c = c * (hex ? 16 : 10) + v;
    }
    // A reference to code point 0 gives 0 as well, so decode() refuses it like one without digits.
    return c <= 0x10FFFF ? c : 0;
}

} // namespace

// Keeps references to all three arguments, which must outlive the tokenizer. Nothing is read
// before run(), and no member is reset after it, so one tokenizer serves one document.
XmlTokenizer::XmlTokenizer(DocumentText& text, const ModelLoader& loader, Events& events)
    : text_(text), loader_(loader), events_(events), buffer_(new char[kPiece]), capacity_(kPiece) {}

void XmlTokenizer::run() {
    more();
    // A UTF-8 byte order mark is no part of the document; left in place it would count as text
    // outside the root.
    if (std::string_view(buffer_.get(), size_).substr(0, 3) == "\xEF\xBB\xBF")
        position_ = 3;
    for (;;) {
        if (position_ == size_ && !more())
            break;
        // With atEnd_ set, the next step() no longer asks for more: it takes a last text as it
        // stands or raises a truncation, so the loop ends.
        if (!step() && !more())
            atEnd_ = true;
    }
    // Both truncation checks come before the kept errors, so a file that ends early is reported as
    // such even when an event failed first.
    if (!open_.empty())
        truncated(offset(size_), "the document ends inside <" + open_.back() + ">");
    if (!hadRoot_)
        truncated(offset(size_), "the document ends before its root element");
    // A misplaced construct goes before an event's error, whichever was met first.
    if (misplaced_)
        std::rethrow_exception(misplaced_);
    if (failure_)
        std::rethrow_exception(failure_);
}

// Keeps what is not read yet and reads more after it, in a larger buffer when it is full; false at
// the end of the file.
bool XmlTokenizer::more() {
    if (atEnd_)
        return false;
    // The ranges may overlap, hence memmove. Views into the buffer are invalid from here on, which
    // is why open_ holds copies of the names.
    std::memmove(buffer_.get(), buffer_.get() + position_, size_ - position_);
    // Adding the dropped bytes before position_ is cleared keeps offset() pointing at the same
    // place in the file.
    base_ += position_;
    size_ -= position_;
    position_ = 0;
    // Still full after the move, so one construct takes up the whole buffer and there is no room
    // left to read into.
    if (size_ == capacity_) {
        std::unique_ptr<char[]> larger(new char[capacity_ * 2]);
        std::memcpy(larger.get(), buffer_.get(), size_);
        buffer_ = std::move(larger);
        capacity_ *= 2;
    }
    const std::size_t n = text_.read(buffer_.get() + size_, capacity_ - size_);
    size_ += n;
    atEnd_ = n == 0;
    return n != 0;
}

// Reads one construct whole; false when the buffer holds only part of it.
bool XmlTokenizer::step() {
    // Needs an unread byte at position_, which run() makes sure of before each call.
    return buffer_[position_] == '<' ? markup() : text();
}

bool XmlTokenizer::markup() {
    const std::string_view rest(buffer_.get() + position_, size_ - position_);
    if (rest.size() < 2) {
        if (atEnd_)
            truncated(offset(position_), "a tag cut short");
        return false;
    }
    if (rest[1] == '/')
        return endTag();
    if (rest[1] == '?')
        return instruction();
    if (rest[1] != '!')
        return startTag();
    if (rest.starts_with("<!--"))
        return passOver("<!--", "-->");
    if (rest.starts_with("<![CDATA["))
        return cdata();
    if (rest.starts_with("<!DOCTYPE"))
        return doctype();
    // The buffer may end within an opening: "<!DOC" could still become "<!DOCTYPE" and waits for
    // more, while "<!ELEMENT" matches none and is refused.
    for (const std::string_view opening : {"<!--", "<![CDATA[", "<!DOCTYPE"}) {
        if (opening.starts_with(rest)) {
            if (atEnd_)
                truncated(offset(position_), "markup cut short");
            return false;
        }
    }
    malformed(offset(position_), "markup that is not a comment, a CDATA section or a document type");
}

bool XmlTokenizer::startTag() {
    char* const begin = buffer_.get() + position_;
    char* const end = buffer_.get() + size_;
    const std::size_t at = offset(position_);
    // The tag's end: the first '>' outside quotes.
    char* close = begin + 1;
    // A '>' in a quoted value does not end the tag, so quoted stretches are skipped whole: in <a
    // b="x>y"> the second '>' is the end.
    for (; close < end && *close != '>'; ++close) {
        if (*close == '"' || *close == '\'') {
            char* q =
                static_cast<char*>(std::memchr(close + 1, *close, static_cast<std::size_t>(end - close - 1)));
            // The closing quote is not in the buffer yet. close stays on the opening quote, so the
            // test below sees an unfinished tag.
            if (q == nullptr)
                break;
            close = q;
        } else if (*close == '<') {
            malformed(offset(static_cast<std::size_t>(close - buffer_.get())), "a '<' inside a tag");
        }
    }
    if (close >= end || *close != '>') {
        if (atEnd_)
            truncated(at, "a start tag cut short");
        return false;
    }
    // Does not return, since malformed() throws; the parsing below relies on that after each
    // check.
    const auto bad = [&](const char* p, const char* what) {
        malformed(offset(static_cast<std::size_t>(p - buffer_.get())), what);
    };
    char* p = begin + 1;
    if (!isNameStart(*p))
        bad(p, "a tag without a name");
    while (isName(*p))
        ++p;
    const std::string_view name(begin + 1, static_cast<std::size_t>(p - begin - 1));
    attributes_.clear();
    bool empty = false;
    for (;;) {
        // From here on the '>' at close bounds every scan: it is neither space nor a name
        // character, and the value search stops there.
        const char* beforeSpace = p;
        while (isSpace(*p))
            ++p;
        if (*p == '>')
            break;
        if (*p == '/') {
            // The slash must stand directly before the '>', so <a/> is an empty element and <a / >
            // is refused.
            if (p + 1 != close)
                bad(p, "a '/' inside a tag");
            empty = true;
            break;
        }
        // An unmoved p means no space was passed, which refuses <a b="1"c="2">.
        if (p == beforeSpace || !isNameStart(*p))
            bad(p, "an attribute without a name or space before it");
        char* nameBegin = p;
        while (isName(*p))
            ++p;
        const std::string_view attribute(nameBegin, static_cast<std::size_t>(p - nameBegin));
        while (isSpace(*p))
            ++p;
        if (*p != '=')
            bad(p, "an attribute without a value");
        ++p;
        while (isSpace(*p))
            ++p;
        if (*p != '"' && *p != '\'')
            bad(p, "an attribute value without quotes");
        char* valueBegin = p + 1;
        char* valueEnd =
            static_cast<char*>(std::memchr(valueBegin, *p, static_cast<std::size_t>(close - valueBegin)));
        if (valueEnd == nullptr)
            bad(p, "an attribute value without its closing quote");
        // Checked before decoding, because a value written with &lt; may hold a '<' afterwards.
        if (std::memchr(valueBegin, '<', static_cast<std::size_t>(valueEnd - valueBegin)) != nullptr)
            bad(valueBegin, "a '<' inside an attribute value");
        // The value is decoded within the buffer and may get shorter, so its view takes the
        // decoded length while parsing goes on from the original closing quote.
        attributes_.push_back({attribute, {valueBegin, decode(valueBegin, valueEnd, true)}});
        p = valueEnd + 1;
    }
    position_ = static_cast<std::size_t>(close + 1 - buffer_.get());
    // A second root is recorded but still parsed and pushed, so that its tags are checked for
    // balance like the first one's.
    if (open_.empty()) {
        if (hadRoot_)
            misplaced(at, "a second root element");
        hadRoot_ = true;
    }
    open_.emplace_back(name);
    deliver([&] { events_.start(name, attributes_, at); });
    if (empty) {
        // <a/> reports a start and an end, just like <a></a>, so the events need no case for empty
        // elements.
        open_.pop_back();
        deliver([&] { events_.end(); });
    }
    return true;
}

bool XmlTokenizer::endTag() {
    const std::size_t at = offset(position_);
    const std::string_view rest(buffer_.get() + position_, size_ - position_);
    const std::size_t close = rest.find('>');
    if (close == std::string_view::npos) {
        if (atEnd_)
            truncated(at, "an end tag cut short");
        return false;
    }
    // For "</item >" close is 7, which leaves "item " and, without its trailing space, "item".
    // Space before the name stays and makes the comparison fail.
    std::string_view name = rest.substr(2, close - 2);
    while (!name.empty() && isSpace(name.back()))
        name.remove_suffix(1);
    if (open_.empty())
        malformed(at, "an end tag </" + std::string(name) + "> outside the root element");
    if (name != open_.back())
        malformed(at, "an end tag </" + std::string(name) + "> where </" + open_.back() + "> belongs");
    open_.pop_back();
    position_ += close + 1;
    deliver([&] { events_.end(); });
    return true;
}

bool XmlTokenizer::text() {
    char* const begin = buffer_.get() + position_;
    const std::size_t at = offset(position_);
    char* end = static_cast<char*>(std::memchr(begin, '<', size_ - position_));
    // A text is delivered up to the next '<', so without one it must wait for more, and a long
    // text makes the buffer grow. At the end of the file the rest is the text.
    if (end == nullptr) {
        if (!atEnd_)
            return false;
        end = buffer_.get() + size_;
    }
    position_ = static_cast<std::size_t>(end - buffer_.get());
    // Decoded outside the root as well, so a control character or bad reference there is raised at
    // once.
    const std::string_view s(begin, decode(begin, end, false));
    found(s, at);
    return true;
}

// Shared by plain texts and CDATA sections. Blank text inside an element is passed on; outside the
// root it is dropped.
void XmlTokenizer::found(std::string_view s, std::size_t at) {
    if (!open_.empty())
        deliver([&] { events_.text(s, at); });
    else if (!isSpace(s))
        misplaced(at, "text outside the root element");
}

// Passed over, but for the encoding an XML declaration names: the text is read as UTF-8, so a file
// in another encoding is refused rather than misread.
bool XmlTokenizer::instruction() {
    const std::size_t at = offset(position_);
    const std::string_view rest(buffer_.get() + position_, size_ - position_);
    const std::size_t close = rest.find("?>", 2);
    // The sixth byte must be space, which tells the XML declaration from an instruction such as
    // <?xml-stylesheet. An unfinished one also goes to passOver(), which waits or raises the
    // truncation.
    if (close == std::string_view::npos || hadRoot_ || rest.size() < 6 || !rest.starts_with("<?xml") ||
        !isSpace(rest[5]))
        return passOver("<?", "?>");
    const std::string_view declaration = rest.substr(5, close - 5);
    const std::size_t name = declaration.find("encoding");
    if (name != std::string_view::npos) {
        std::size_t i = name + 8;
        while (i < declaration.size() && (isSpace(declaration[i]) || declaration[i] == '='))
            ++i;
        if (i < declaration.size() && (declaration[i] == '"' || declaration[i] == '\'')) {
            const std::size_t end = declaration.find(declaration[i], i + 1);
            // Without a closing quote the name is empty and therefore refused below.
            const std::string_view encoding =
                declaration.substr(i + 1, end == std::string_view::npos ? 0 : end - i - 1);
            // US-ASCII is UTF-8 too.
            const auto named = [&](std::string_view known) {
                return encoding.size() == known.size() &&
                       std::equal(encoding.begin(), encoding.end(), known.begin(), [](char a, char b) {
                           // Folds A to Z only on the file's side, so the known names must be
                           // given in lower case.
                           return static_cast<char>(a >= 'A' && a <= 'Z' ? a + 32 : a) == b;
                       });
            };
            if (!named("utf-8") && !named("us-ascii"))
                loader_.failInText<msg::UnexpectedContent>(at, "the encoding \"" + std::string(encoding) +
                                                                   "\", where the file is read as UTF-8");
        }
    }
    position_ += close + 2;
    return true;
}

bool XmlTokenizer::passOver(std::string_view opening, std::string_view closing) {
    const std::string_view rest(buffer_.get() + position_, size_ - position_);
    // The search starts behind the opening so that the two cannot share characters: "<!-->" opens
    // a comment but does not close it.
    const std::size_t close = rest.find(closing, opening.size());
    if (close == std::string_view::npos) {
        if (atEnd_)
            truncated(offset(position_), "a comment or processing instruction cut short");
        return false;
    }
    position_ += close + closing.size();
    return true;
}

bool XmlTokenizer::cdata() {
    constexpr std::string_view kOpening = "<![CDATA[";
    const std::size_t at = offset(position_);
    const std::string_view rest(buffer_.get() + position_, size_ - position_);
    const std::size_t close = rest.find("]]>", kOpening.size());
    if (close == std::string_view::npos) {
        if (atEnd_)
            truncated(at, "a CDATA section cut short");
        return false;
    }
    char* begin = buffer_.get() + position_ + kOpening.size();
    char* out = begin;
    // Line ends only: nothing is a reference inside.
    for (const char* p = begin; p < buffer_.get() + position_ + close; ++p) {
        if (*p == '\r') {
            *out++ = '\n';
            if (p + 1 < buffer_.get() + position_ + close && p[1] == '\n')
                ++p;
        } else {
            *out++ = *p;
        }
    }
    position_ += close + 3;
    const std::string_view s(begin, static_cast<std::size_t>(out - begin));
    found(s, at);
    return true;
}

// To its '>', past quoted texts and an internal subset in brackets, whose comments and
// instructions may hold quotes of their own.
bool XmlTokenizer::doctype() {
    const std::size_t at = offset(position_);
    if (hadRoot_)
        malformed(at, "a document type after the root element");
    const std::string_view rest(buffer_.get(), size_);
    char quote = 0;
    int depth = 0;
    // Starts behind the nine characters of "<!DOCTYPE". Quote and depth are rebuilt on each
    // attempt. In <!DOCTYPE a [<!ENTITY b ">">]> the first '>' is quoted, the second is at depth
    // 1, and the third ends it.
    for (std::size_t i = position_ + 9; i < size_; ++i) {
        const char c = buffer_[i];
        if (quote != 0) {
            quote = c == quote ? '\0' : quote;
        } else if (depth > 0 && (rest.substr(i, 4) == "<!--" || rest.substr(i, 2) == "<?")) {
            const bool comment = rest[i + 1] == '!';
            const std::size_t close = rest.find(comment ? "-->" : "?>", i + (comment ? 4 : 2));
            if (close == std::string_view::npos)
                break;
            // Leaves i on the closing '>', which the loop's increment then steps over, so it
            // cannot be taken for the end of the document type.
            i = close + (comment ? 2 : 1);
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            --depth;
        } else if (c == '>' && depth <= 0) {
            position_ = i + 1;
            return true;
        }
    }
    if (atEnd_)
        truncated(at, "a document type cut short");
    return false;
}

// XML has no characters below U+0020 but TAB, LF and CR; the writer puts texts holding them in
// hex. The least byte first: a pass the compiler vectorises, and most texts end there.
void XmlTokenizer::refuseControls(const char* from, std::size_t size) const {
    unsigned char least = 0xff;
    for (std::size_t i = 0; i < size; ++i)
        least = std::min(least, static_cast<unsigned char>(from[i]));
    if (least >= 0x20)
        return;
    // Reached when some byte is below 0x20, often just a line end; this pass finds whether one is
    // forbidden, and where.
    for (std::size_t i = 0; i < size; ++i)
        if (const auto c = static_cast<unsigned char>(from[i]);
            c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            malformed(offset(static_cast<std::size_t>(from + i - buffer_.get())), "a control character");
}

// Decodes [from, to) in place: references, then line ends, as LF in a text and as a space in an
// attribute value, like tabs there. The decoded length.
std::size_t XmlTokenizer::decode(char* from, char* to, bool attribute) const {
    const auto size = static_cast<std::size_t>(to - from);
    refuseControls(from, size);
    // With nothing to replace, the text stays untouched and keeps its length.
    if (std::memchr(from, '&', size) == nullptr && std::memchr(from, '\r', size) == nullptr &&
        (!attribute ||
         (std::memchr(from, '\n', size) == nullptr && std::memchr(from, '\t', size) == nullptr)))
        return size;
    char* out = from;
    for (char* p = from; p < to; ++p) {
        const char c = *p;
        if (c == '&') {
            // Twelve bytes hold the longest reference taken, "&#x" with eight digits and ';'. The
            // limit also keeps a stray '&' from searching the whole text.
            char* semicolon = static_cast<char*>(
                std::memchr(p, ';', static_cast<std::size_t>(std::min<std::ptrdiff_t>(to - p, 12))));
            const std::string_view name =
                semicolon != nullptr ? std::string_view(p + 1, static_cast<std::size_t>(semicolon - p - 1))
                                     : std::string_view();
            char decoded = 0;
            if (name == "amp")
                decoded = '&';
            else if (name == "lt")
                decoded = '<';
            else if (name == "gt")
                decoded = '>';
            else if (name == "quot")
                decoded = '"';
            else if (name == "apos")
                decoded = '\'';
            if (decoded != 0) {
                *out++ = decoded;
                // Going on behind the semicolon means nothing is decoded twice: &amp;lt; becomes
                // the text &lt;. A line feed written as &#10; likewise stays one in an attribute
                // value.
                p = semicolon;
                continue;
            }
            if (!name.empty() && name[0] == '#') {
                if (const std::uint32_t point = codePoint(name.substr(1)); point != 0) {
                    // Fits in place, since a reference is longer than its UTF-8: "&#x80;" is six
                    // bytes and gives two.
                    out += appendUtf8(out, point);
                    p = semicolon;
                    continue;
                }
            }
            // A bare '&' is no XML: the writer escapes every one.
            malformed(offset(static_cast<std::size_t>(p - buffer_.get())), "an '&' that starts no reference");
        } else if (c == '\r') {
            *out++ = attribute ? ' ' : '\n';
            // CR LF counts as one line end, so its LF is skipped.
            if (p + 1 < to && p[1] == '\n')
                ++p;
        } else if (attribute && (c == '\n' || c == '\t')) {
            *out++ = ' ';
        } else {
            *out++ = c;
        }
    }
    return static_cast<std::size_t>(out - from);
}

// --- errors -----------------------------------------------------------------------------------

template <class F> void XmlTokenizer::deliver(F&& f) {
    // After the first kept error the events get no more calls; the rest of the text is read just
    // to check it.
    if (failure_ || misplaced_)
        return;
    try {
        f();
    } catch (...) {
        failure_ = std::current_exception();
    }
}

// Throws and catches, so that the finished error with its place in the file can wait for run().
// The first one is kept.
void XmlTokenizer::misplaced(std::size_t at, const char* what) {
    if (misplaced_)
        return;
    try {
        loader_.failInText<msg::MalformedXml>(at, std::string(what));
    } catch (...) {
        misplaced_ = std::current_exception();
    }
}

// Declared as not returning, so failInText() must throw here and in truncated().
void XmlTokenizer::malformed(std::size_t at, const std::string& what) const {
    loader_.failInText<msg::MalformedXml>(at, what);
}

void XmlTokenizer::truncated(std::size_t at, const std::string& what) const {
    loader_.failInText<msg::TruncatedFile>(at, what);
}

} // namespace rk::ixo::io::detail
