#include <rk/ixo/io/XmlParser.hpp>

#include "DocumentFormat.hpp"
#include "DocumentText.hpp"
#include "ModelLoader.hpp"
#include "TextCodec.hpp"

#include <rk/ixo/io/IoMessages.hpp>

#include <corvel/core/except/Exception.hpp>

#include <pugixml.hpp>

#include <array>
#include <charconv>
#include <cstring>

namespace rk::ixo::io {
namespace {

namespace f = detail::format;
using detail::ModelLoader;
using detail::PersistedProperty;
using detail::ValueKind;

bool isSpace(std::string_view s) {
    return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Walks the DOM into the loader. Attributes and children are checked by name, so that a foreign
// document gets an error instead of being half read.
class XmlReader {
public:
    explicit XmlReader(ModelLoader& loader) : loader_(loader) {}

    void read(const pugi::xml_document& doc) {
        pugi::xml_node root;
        for (const pugi::xml_node& n : doc.children()) {
            if (n.type() == pugi::node_element) {
                if (root)
                    fail<msg::MalformedXml>(n, "a second root element");
                root = n;
            } else if ((n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) &&
                       !isSpace(n.value())) {
                fail<msg::MalformedXml>(n, "text outside the root element");
            }
        }
        if (!root)
            loader_.fail<msg::TruncatedFile>(ModelLoader::npos, "the document ends before its root element");
        header(root);
        for (const pugi::xml_node& n : root.children()) {
            if (isElement(n, f::xml::kElement))
                element(n);
        }
    }

private:
    template <class Msg, class... A> [[noreturn]] void fail(const pugi::xml_node& n, A&&... a) const {
        loader_.fail<Msg>(offset(n), std::forward<A>(a)...);
    }

    // Elements are found by their names; their tags begin one byte before.
    static std::size_t offset(const pugi::xml_node& n) {
        const std::ptrdiff_t o = n.offset_debug();
        if (o < 0)
            return ModelLoader::npos;
        return static_cast<std::size_t>(n.type() == pugi::node_element && o > 0 ? o - 1 : o);
    }

    // True for an element of that name; whitespace is passed over, anything else is an error.
    bool isElement(const pugi::xml_node& n, const char* name) const {
        if (n.type() == pugi::node_element) {
            if (std::strcmp(n.name(), name) != 0)
                fail<msg::UnexpectedContent>(n, "an element <" + std::string(n.name()) + "> where <" + name +
                                                    "> belongs");
            return true;
        }
        if (!isSpace(n.value()))
            fail<msg::UnexpectedContent>(n, "text where <" + std::string(name) + "> belongs");
        return false;
    }

    // The values of the named attributes, null for those missing; others are errors.
    template <std::size_t N>
    std::array<const char*, N> attributes(const pugi::xml_node& n,
                                          const std::array<const char*, N>& names) const {
        std::array<const char*, N> values{};
        for (const pugi::xml_attribute& a : n.attributes()) {
            const char* name = a.name();
            std::size_t i = 0;
            while (i < N && (names[i][0] != name[0] || std::strcmp(names[i], name) != 0))
                ++i;
            if (i == N)
                fail<msg::UnexpectedContent>(n, "an attribute \"" + std::string(a.name()) + "\"");
            if (values[i] != nullptr)
                fail<msg::UnexpectedContent>(n, "the attribute \"" + std::string(a.name()) + "\" twice");
            values[i] = a.value();
        }
        return values;
    }

    const char* required(const pugi::xml_node& n, const char* value, const char* name) const {
        if (value == nullptr)
            fail<msg::MissingField>(n, std::string(name));
        return value;
    }

    void header(const pugi::xml_node& root) {
        if (std::strcmp(root.name(), f::xml::kRoot) != 0)
            fail<msg::WrongRoot>(root, std::string(root.name()));
        const std::size_t at = offset(root);
        // A foreign document shows by its format before anything else is held against it.
        loader_.checkFormat(root.attribute(f::kFormat).value(), at);
        const auto [format, version, package, packageVersion, uuid] =
            attributes<5>(root, {f::kFormat, f::kFormatVersion, f::kPackage, f::kPackageVersion, f::kUuid});
        loader_.checkFormatVersion(version != nullptr ? version : "", at);
        loader_.checkPackage(required(root, package, f::kPackage),
                             required(root, packageVersion, f::kPackageVersion), at);
        loader_.uuid(required(root, uuid, f::kUuid), at);
    }

    void element(const pugi::xml_node& e) {
        const std::size_t at = offset(e);
        loader_.beginElement(at);
        const auto [className, uuid] = attributes<2>(e, {f::kClass, f::kUuid});
        if (uuid != nullptr)
            loader_.setUuid(uuid, at);
        loader_.setClass(required(e, className, f::kClass), at);
        for (const pugi::xml_node& n : e.children())
            if (isElement(n, f::xml::kProperty))
                property(n);
        loader_.endElement(at);
    }

    void property(const pugi::xml_node& n) {
        const std::size_t at = offset(n);
        const auto [name, type, encoding] = attributes<3>(n, {f::xml::kName, f::kType, f::xml::kEncoding});
        const PersistedProperty& p = loader_.property(required(n, name, f::xml::kName), at);
        loader_.checkType(p, required(n, type, f::kType), at);
        if (encoding != nullptr && p.kind != ValueKind::String && p.kind != ValueKind::StdString)
            fail<msg::UnexpectedContent>(n, "an encoding on a " + p.property.getType().getName() + " value");
        const meta::Type& t = p.property.getType();
        switch (p.kind) {
        case ValueKind::String:
            return loader_.setPlain(p, Value(t, utf16(n, p, encoding)));
        case ValueKind::StdString: {
            const std::string_view s = text(n);
            return loader_.setPlain(p, Value(t, isHex(n, encoding) ? hexBytes(n, p, s) : std::string(s)));
        }
        case ValueKind::Uuid:
            return loader_.setPlain(p, Value(t, loader_.uuid(text(n), at)));
        case ValueKind::Boolean: {
            const std::string_view s = text(n);
            if (s != "true" && s != "false")
                fail<msg::BadValue>(n, p.name, "\"" + std::string(s) + "\" is not true or false");
            return loader_.setPlain(p, Value(t, s == "true"));
        }
        case ValueKind::Int32:
            return loader_.setPlain(p, Value(t, number<std::int32_t>(n, p)));
        case ValueKind::UInt32:
            return loader_.setPlain(p, Value(t, number<std::uint32_t>(n, p)));
        case ValueKind::UInt64:
            return loader_.setPlain(p, Value(t, number<std::uint64_t>(n, p)));
        case ValueKind::Reference:
            return loader_.setReference(p, text(n), at);
        case ValueKind::TextMap:
            return loader_.setPlain(p, Value(t, textMap(n, p)));
        case ValueKind::TextList: {
            TextList list;
            for (const pugi::xml_node& item : n.children())
                if (isElement(item, f::xml::kItem))
                    list.push_back(utf16(item, p, attributes<1>(item, {f::xml::kEncoding})[0]));
            return loader_.setPlain(p, Value(t, std::move(list)));
        }
        case ValueKind::ReferenceList:
            uuids_.clear();
            for (const pugi::xml_node& ref : n.children())
                if (isElement(ref, f::xml::kRef)) {
                    attributes<0>(ref, {});
                    uuids_.push_back(loader_.uuid(text(ref), offset(ref)));
                }
            return loader_.setReferenceList(p, uuids_, at);
        }
    }

    TextMap textMap(const pugi::xml_node& n, const PersistedProperty& p) {
        TextMap map;
        for (const pugi::xml_node& entry : n.children()) {
            if (!isElement(entry, f::xml::kEntry))
                continue;
            attributes<0>(entry, {});
            pugi::xml_node key;
            pugi::xml_node value;
            for (const pugi::xml_node& c : entry.children()) {
                if (c.type() != pugi::node_element) {
                    if (!isSpace(c.value()))
                        fail<msg::UnexpectedContent>(c, "text in an entry");
                    continue;
                }
                const bool isKey = std::strcmp(c.name(), f::xml::kKey) == 0;
                if (!isKey && std::strcmp(c.name(), f::kValue) != 0)
                    fail<msg::UnexpectedContent>(c, "an element <" + std::string(c.name()) + "> in an entry");
                pugi::xml_node& slot = isKey ? key : value;
                if (slot)
                    fail<msg::UnexpectedContent>(c, "a second <" + std::string(c.name()) + "> in an entry");
                slot = c;
            }
            if (!key || !value)
                fail<msg::MissingField>(entry, std::string(key ? f::kValue : f::xml::kKey));
            std::u16string k = utf16(key, p, attributes<1>(key, {f::xml::kEncoding})[0]);
            std::u16string v = utf16(value, p, attributes<1>(value, {f::xml::kEncoding})[0]);
            if (!map.emplace(std::move(k), std::move(v)).second)
                fail<msg::BadValue>(key, p.name, "a key that is there twice");
        }
        return map;
    }

    // The text content: the one text child, or all of them joined when comments split it.
    std::string_view text(const pugi::xml_node& n) {
        const pugi::xml_node only = n.first_child();
        if (!only)
            return {};
        if (only == n.last_child() && only.type() != pugi::node_element)
            return only.value();
        joined_.clear();
        for (const pugi::xml_node& c : n.children()) {
            if (c.type() == pugi::node_element)
                fail<msg::UnexpectedContent>(c, "an element <" + std::string(c.name()) + "> inside a text");
            joined_ += c.value();
        }
        return joined_;
    }

    bool isHex(const pugi::xml_node& n, const char* encoding) const {
        if (encoding == nullptr)
            return false;
        if (std::strcmp(encoding, f::kHex) != 0)
            fail<msg::UnexpectedContent>(n, "the encoding \"" + std::string(encoding) + "\"");
        return true;
    }

    std::string hexBytes(const pugi::xml_node& n, const PersistedProperty& p, std::string_view s) const {
        std::optional<std::string> bytes = detail::bytesFromHex(s);
        if (!bytes)
            fail<msg::BadValue>(n, p.name, "bad hex digits");
        return std::move(*bytes);
    }

    std::u16string utf16(const pugi::xml_node& n, const PersistedProperty& p, const char* encoding) {
        const bool hex = isHex(n, encoding);
        const std::string_view s = text(n);
        std::optional<std::u16string> u = hex ? detail::utf16FromHex(s) : detail::utf16FromUtf8(s);
        if (!u)
            fail<msg::BadValue>(n, p.name, hex ? "bad hex digits" : "a text that is not UTF-8");
        return std::move(*u);
    }

    template <class N> N number(const pugi::xml_node& n, const PersistedProperty& p) {
        const std::string_view s = text(n);
        N value{};
        const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
        if (error != std::errc() || end != s.data() + s.size() || s.empty())
            fail<msg::BadValue>(n, p.name, "\"" + std::string(s) + "\" is not a number of the type");
        return value;
    }

    ModelLoader& loader_;
    std::string joined_;
    std::vector<Uuid> uuids_;
};

// A fragment, so that text or a second element after the root shows instead of being dropped;
// whitespace-only texts are kept where they are a value.
constexpr unsigned kOptions = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_fragment;

// pugixml reports a construct cut short where it began: an end tag, a quoted value, a comment. The
// text ended early when nothing after the error closes a tag, or when the error moves on once every
// closer is appended.
bool endsEarly(const detail::DocumentText& text, std::size_t errorOffset) {
    const std::string_view original = text.original();
    if (text.endsAt(errorOffset) || original.find('>', errorOffset) == std::string_view::npos)
        return true;
    std::string longer(original);
    longer += "\"'>-->]]>?>";
    pugi::xml_document doc;
    const pugi::xml_parse_result r =
        doc.load_buffer(longer.data(), longer.size(), kOptions, pugi::encoding_utf8);
    return r || static_cast<std::size_t>(r.offset) > errorOffset;
}

} // namespace

void XmlParser::parseFile(const std::u16string& path, int) {
    if (!target_)
        corvel::core::except::throwMessage(msg::NoTargetModel(path));
    detail::DocumentText text(path);
    ModelLoader loader(target_, path, text);
    if (text.first() == '{' || text.first() == '[')
        corvel::core::except::throwMessage(msg::OtherFormat(path, std::string("JSON")));
    if (text.first() != '<')
        loader.fail<msg::MalformedXml>(text.begin(), "not XML");

    pugi::xml_document doc;
    // In place: a copy of a large file costs as much as a good part of the parse.
    const std::size_t size = text.bytes().size();
    const pugi::xml_parse_result parsed =
        doc.load_buffer_inplace(text.changeableBytes(), size + 1, kOptions, pugi::encoding_utf8);
    if (!parsed) {
        const auto at = static_cast<std::size_t>(parsed.offset);
        if (endsEarly(text, at))
            loader.fail<msg::TruncatedFile>(at, std::string(parsed.description()));
        loader.fail<msg::MalformedXml>(at, std::string(parsed.description()));
    }
    XmlReader(loader).read(doc);
    loader.finish();
}

} // namespace rk::ixo::io
