/*
 * Turns the tokenizer's start, end and text events into calls on the ModelLoader. open_ holds a
 * frame for each open tag, and the top one decides which children and what text may come next. A
 * property's start tag looks the property up and empties the buffers, the events inside it fill
 * them, and its end tag converts the result and hands it to the loader. The buffers are members
 * shared by all levels, so what one level gathers must be moved out before the next start tag
 * clears it. Each check that fails leaves through fail, which does not return.
 */
#include "XmlDocumentReader.hpp"

#include "DocumentFormat.hpp"
#include "TextCodec.hpp"

#include <rk/ixo/io/IoMessages.hpp>

#include <charconv>

namespace rk::ixo::io::detail {
namespace {

namespace f = format;

// True for an empty text as well. These four are the white space of XML; a no-break space, for
// one, counts as content.
bool isSpace(std::string_view s) {
    return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

} // namespace

void XmlDocumentReader::read(DocumentText& text) {
    // The tokenizer calls start, end and text on this object from within run(); the result goes to
    // loader_, so there is nothing to return.
    XmlTokenizer(text, loader_, *this).run();
}

// --- events -----------------------------------------------------------------------------------

void XmlDocumentReader::start(std::string_view name, const Attributes& given, std::size_t at) {
    // No tag is open yet, so this one is the root. As in the cases below, the frame is pushed
    // after the checks.
    if (open_.empty()) {
        root(name, given, at);
        open_.push_back({Frame::Root, at});
        return;
    }
    switch (open_.back().frame) {
    case Frame::Root:
        expectElement(name, f::xml::kElement, at);
        element(given, at);
        open_.push_back({Frame::Element, at});
        return;
    case Frame::Element:
        expectElement(name, f::xml::kProperty, at);
        property(given, at);
        open_.push_back({Frame::Property, at});
        return;
    case Frame::Property:
        // property_ is set here: property() stores it before the Property frame is pushed.
        switch (property_->kind) {
        case ValueKind::TextMap:
            expectElement(name, f::xml::kEntry, at);
            attributes<0>(given, {}, at);
            // Both parts start afresh; a present flag left from the entry before would make this
            // entry's key look like a second one.
            key_ = Part();
            entryValue_ = Part();
            open_.push_back({Frame::Entry, at});
            return;
        case ValueKind::TextList:
            expectElement(name, f::xml::kItem, at);
            // The encoding is kept in hex_ until the end tag converts the text. value_ may still
            // hold the item before.
            hex_ = isHex(attributes<1>(given, {f::xml::kEncoding}, at)[0], at);
            value_.clear();
            open_.push_back({Frame::Item, at});
            return;
        case ValueKind::ReferenceList:
            expectElement(name, f::xml::kRef, at);
            // Called for its check alone: with no names to look for, any attribute is an error.
            attributes<0>(given, {}, at);
            value_.clear();
            open_.push_back({Frame::Ref, at});
            return;
        default:
            break;
        }
        // The other kinds hold plain text, so a child is as wrong in them as in an item or a
        // reference.
        [[fallthrough]];
    case Frame::Item:
    case Frame::Ref:
        fail<msg::UnexpectedContent>(at, "an element <" + std::string(name) + "> inside a text");
    case Frame::Entry:
        return entryPart(name, given, at);
    case Frame::Key:
    case Frame::Value: {
        Part& part = open_.back().frame == Frame::Key ? key_ : entryValue_;
        // The element is only noted here and reported by partText when the entry closes. Later
        // ones do not replace it, so the error names the first.
        if (part.inner.empty()) {
            part.inner = name;
            part.innerOffset = at;
        }
        open_.push_back({Frame::Skip, at});
        return;
    }
    case Frame::Skip:
        // Each nested tag gets a frame of its own, so that end() can pop exactly one per end tag
        // and the key or value closes at the right one.
        open_.push_back({Frame::Skip, at});
        return;
    }
}

void XmlDocumentReader::end() {
    // Copied before the pop destroys it. The offset is that of the start tag, so an error found
    // only at the end tag points to where the element began.
    const Open closed = open_.back();
    open_.pop_back();
    switch (closed.frame) {
    case Frame::Element:
        return loader_.endElement(closed.offset);
    case Frame::Property:
        return endProperty(closed.offset);
    case Frame::Item:
        return list_.push_back(utf16(value_, hex_, closed.offset));
    case Frame::Ref:
        return uuids_.push_back(loader_.uuid(value_, closed.offset));
    case Frame::Entry:
        return endEntry(closed.offset);
    case Frame::Key:
        // Moved out because the other part of the entry clears value_ at its start tag, and
        // endEntry needs both texts.
        key_.text = std::move(value_);
        return;
    case Frame::Value:
        entryValue_.text = std::move(value_);
        return;
    default: // the root, and what is skipped
        return;
    }
}

void XmlDocumentReader::text(std::string_view s, std::size_t at) {
    // The child that belongs here, where only white space may stand between the tags; null where
    // the text is itself the content.
    const char* expected = nullptr;
    switch (open_.back().frame) {
    case Frame::Root:
        expected = f::xml::kElement;
        break;
    case Frame::Element:
        expected = f::xml::kProperty;
        break;
    case Frame::Property:
        // White space is layout in a collection but content in a single value: a string of two
        // spaces keeps both.
        expected = property_->kind == ValueKind::TextMap         ? f::xml::kEntry
                   : property_->kind == ValueKind::TextList      ? f::xml::kItem
                   : property_->kind == ValueKind::ReferenceList ? f::xml::kRef
                                                                 : nullptr;
        break;
    case Frame::Entry:
        if (!isSpace(s))
            fail<msg::UnexpectedContent>(at, "text in an entry");
        return;
    case Frame::Skip:
        return;
    default:
        break;
    }
    // Appended, not assigned, so that a text which comes in several pieces adds up.
    if (expected == nullptr)
        value_ += s;
    else if (!isSpace(s))
        fail<msg::UnexpectedContent>(at, "text where <" + std::string(expected) + "> belongs");
}

// --- the header, elements and properties --------------------------------------------------------

void XmlDocumentReader::root(std::string_view name, const Attributes& given, std::size_t at) {
    if (name != f::xml::kRoot)
        fail<msg::WrongRoot>(at, std::string(name));
    // A foreign document shows by its format before anything else is held against it.
    std::string_view format;
    // Searched by hand, as attributes() would stop at the first attribute it does not know.
    // Without a format the loader is given an empty one to judge.
    for (const XmlTokenizer::Attribute& a : given)
        if (a.name == f::kFormat)
            format = a.value;
    loader_.checkFormat(format, at);
    const auto [formatName, version, package, packageVersion, uuid] =
        attributes<5>(given, {f::kFormat, f::kFormatVersion, f::kPackage, f::kPackageVersion, f::kUuid}, at);
    // A missing version goes to the loader as an empty text instead of failing in required.
    loader_.checkFormatVersion(version.value_or(""), at);
    loader_.checkPackage(required(package, f::kPackage, at), required(packageVersion, f::kPackageVersion, at),
                         at);
    // The UUID has to be there, but its value is not used here.
    loader_.uuid(required(uuid, f::kUuid, at), at);
}

void XmlDocumentReader::element(const Attributes& given, std::size_t at) {
    loader_.beginElement(at);
    // The UUID may be missing, the class may not. When there is a UUID, the loader gets it before
    // the class.
    const auto [className, uuid] = attributes<2>(given, {f::kClass, f::kUuid}, at);
    if (uuid)
        loader_.setUuid(*uuid, at);
    loader_.setClass(required(className, f::kClass, at), at);
}

void XmlDocumentReader::property(const Attributes& given, std::size_t at) {
    const auto [name, type, encoding] =
        attributes<3>(given, {f::xml::kName, f::kType, f::xml::kEncoding}, at);
    // The name comes first: the checks of type and encoding need the property it stands for.
    const PersistedProperty& p = loader_.property(required(name, f::xml::kName, at), at);
    loader_.checkType(p, required(type, f::kType, at), at);
    // Only the two text kinds can be in hex as a whole. The items of a list and the parts of an
    // entry carry encodings of their own.
    if (encoding && p.kind != ValueKind::String && p.kind != ValueKind::StdString)
        fail<msg::UnexpectedContent>(at, "an encoding on a " + p.property.getType().getName() + " value");
    // Only the address is kept, so the property must outlive the reading of its content.
    property_ = &p;
    // Kept as a copy, because a byte string's encoding is looked at only at the end tag, after
    // further events.
    encoding_.reset();
    if (encoding)
        encoding_.emplace(*encoding);
    // Clearing also matters after a move: endProperty moves map_ and list_ away, which leaves
    // their content unspecified.
    value_.clear();
    map_.clear();
    list_.clear();
    uuids_.clear();
    // A text's encoding is checked before its content, a byte string's after.
    if (p.kind == ValueKind::String)
        hex_ = isHex(encoding, at);
}

void XmlDocumentReader::endProperty(std::size_t at) {
    const PersistedProperty& p = *property_;
    const meta::Type& t = p.property.getType();
    switch (p.kind) {
    case ValueKind::String:
        return loader_.setPlain(p, Value(t, utf16(value_, hex_, at)));
    case ValueKind::StdString:
        // An unknown encoding fails only now, so an element inside the content is reported before
        // it.
        return loader_.setPlain(p, Value(t, isHex(encoding_, at) ? hexBytes(value_, at) : plainBytes(at)));
    case ValueKind::Uuid:
        return loader_.setPlain(p, Value(t, loader_.uuid(value_, at)));
    case ValueKind::Boolean:
        // Exact match: "True", "1" and a value with spaces around it are errors.
        if (value_ != "true" && value_ != "false")
            fail<msg::BadValue>(at, p.name, "\"" + value_ + "\" is not true or false");
        return loader_.setPlain(p, Value(t, value_ == "true"));
    case ValueKind::Int32:
        return loader_.setPlain(p, Value(t, number<std::int32_t>(at)));
    case ValueKind::UInt32:
        return loader_.setPlain(p, Value(t, number<std::uint32_t>(at)));
    case ValueKind::UInt64:
        return loader_.setPlain(p, Value(t, number<std::uint64_t>(at)));
    case ValueKind::Reference:
        // The text is passed on even when it is empty, which is how the writer puts a null
        // reference.
        return loader_.setReference(p, value_, at);
    case ValueKind::TextMap:
        return loader_.setPlain(p, Value(t, std::move(map_)));
    case ValueKind::TextList:
        return loader_.setPlain(p, Value(t, std::move(list_)));
    case ValueKind::ReferenceList:
        return loader_.setReferenceList(p, uuids_, at);
    }
}

// --- map entries ------------------------------------------------------------------------------

void XmlDocumentReader::entryPart(std::string_view name, const Attributes& given, std::size_t at) {
    const bool isKey = name == f::xml::kKey;
    if (!isKey && name != f::kValue)
        fail<msg::UnexpectedContent>(at, "an element <" + std::string(name) + "> in an entry");
    Part& part = isKey ? key_ : entryValue_;
    // Key and value may come in either order, but each only once.
    if (part.present)
        fail<msg::UnexpectedContent>(at, "a second <" + std::string(name) + "> in an entry");
    part.present = true;
    part.offset = at;
    // Copied into strings, names and values in turn, because they are checked only when the entry
    // closes.
    for (const XmlTokenizer::Attribute& a : given) {
        part.attributes.emplace_back(a.name);
        part.attributes.emplace_back(a.value);
    }
    value_.clear();
    open_.push_back({isKey ? Frame::Key : Frame::Value, at});
}

void XmlDocumentReader::endEntry(std::size_t at) {
    // When both are missing, the key is the one reported.
    if (!key_.present || !entryValue_.present)
        fail<msg::MissingField>(at, std::string(key_.present ? f::kValue : f::xml::kKey));
    // The key is converted first, so its errors come before the value's, whichever stood first in
    // the document.
    std::u16string k = partText(key_);
    std::u16string v = partText(entryValue_);
    // emplace keeps the first value and answers false for a key it already has. Keys are compared
    // once decoded, so a plain "a" and a hex "0061" are the same key.
    if (!map_.emplace(std::move(k), std::move(v)).second)
        fail<msg::BadValue>(key_.offset, property_->name, "a key that is there twice");
}

std::u16string XmlDocumentReader::partText(const Part& part) {
    Attributes given;
    // Puts the stored pairs back into the form attributes() takes. The checks then run in a fixed
    // order: attributes, elements inside, and the text last.
    for (std::size_t i = 0; i + 1 < part.attributes.size(); i += 2)
        given.push_back({part.attributes[i], part.attributes[i + 1]});
    const bool hex = isHex(attributes<1>(given, {f::xml::kEncoding}, part.offset)[0], part.offset);
    if (!part.inner.empty())
        fail<msg::UnexpectedContent>(part.innerOffset, "an element <" + part.inner + "> inside a text");
    return utf16(part.text, hex, part.offset);
}

// --- checks -----------------------------------------------------------------------------------

void XmlDocumentReader::expectElement(std::string_view name, const char* expected, std::size_t at) const {
    if (name != expected)
        fail<msg::UnexpectedContent>(at, "an element <" + std::string(name) + "> where <" + expected +
                                             "> belongs");
}

// The values of the named attributes, none for those missing; others are errors.
template <std::size_t N>
std::array<std::optional<std::string_view>, N>
XmlDocumentReader::attributes(const Attributes& given, const std::array<const char*, N>& names,
                              std::size_t at) const {
    // values[i] belongs to names[i], whatever the order in the document, so callers unpack the
    // result in the order in which they list the names.
    std::array<std::optional<std::string_view>, N> values{};
    for (const XmlTokenizer::Attribute& a : given) {
        std::size_t i = 0;
        while (i < N && a.name != names[i])
            ++i;
        if (i == N)
            fail<msg::UnexpectedContent>(at, "an attribute \"" + std::string(a.name) + "\"");
        if (values[i])
            fail<msg::UnexpectedContent>(at, "the attribute \"" + std::string(a.name) + "\" twice");
        values[i] = a.value;
    }
    return values;
}

std::string_view XmlDocumentReader::required(const std::optional<std::string_view>& value, const char* name,
                                             std::size_t at) const {
    // Only absence is an error here; an attribute that is there but empty passes.
    if (!value)
        fail<msg::MissingField>(at, std::string(name));
    return *value;
}

bool XmlDocumentReader::isHex(const std::optional<std::string_view>& encoding, std::size_t at) const {
    // No encoding means plain text, and hex is the only one that may be named; anything else is
    // refused rather than read as plain.
    if (!encoding)
        return false;
    if (*encoding != f::kHex)
        fail<msg::UnexpectedContent>(at, "the encoding \"" + std::string(*encoding) + "\"");
    return true;
}

std::string XmlDocumentReader::hexBytes(std::string_view s, std::size_t at) const {
    // Fails on an odd number of digits as well as on a wrong one. The message takes its name from
    // property_, so this and the conversions below work only while a property is being read.
    std::optional<std::string> bytes = bytesFromHex(s);
    if (!bytes)
        fail<msg::BadValue>(at, property_->name, "bad hex digits");
    return std::move(*bytes);
}

// Bytes that are not UTF-8 are written as hex; unencoded, they make no XML document.
std::string XmlDocumentReader::plainBytes(std::size_t at) const {
    if (!isUtf8(value_))
        fail<msg::BadValue>(at, property_->name, "a text that is not UTF-8");
    return value_;
}

std::u16string XmlDocumentReader::utf16(std::string_view s, bool hex, std::size_t at) const {
    // Only the hex way can give an unpaired surrogate: "d800" comes back as that one unit, while
    // UTF-8 that encodes it is refused.
    std::optional<std::u16string> u = hex ? utf16FromHex(s) : utf16FromUtf8(s);
    if (!u)
        fail<msg::BadValue>(at, property_->name, hex ? "bad hex digits" : "a text that is not UTF-8");
    return std::move(*u);
}

template <class N> N XmlDocumentReader::number(std::size_t at) const {
    const std::string_view s = value_;
    N value{};
    // from_chars skips no white space, takes no plus sign and stops at the first character that
    // does not fit, hence the test of end: "12a" stops after 2 characters and is refused. So are
    // -1 for an unsigned type and 4294967296 for a 32-bit one.
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size() || s.empty())
        fail<msg::BadValue>(at, property_->name, "\"" + value_ + "\" is not a number of the type");
    return value;
}

} // namespace rk::ixo::io::detail
