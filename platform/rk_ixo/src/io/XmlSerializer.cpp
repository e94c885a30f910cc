/*
 * Writes a model as XML, tag by tag, onto the string that each call is given. serialize hands the
 * writer to writeModel, whose calls have to nest as the tags do: the document around its elements,
 * and each element around its properties. The writer adds no state of its own, so it would not
 * notice a wrong order. Start tags are left open after their attributes, and the helpers that
 * close them decide between content, an encoding and an empty tag.
 */
#include <rk/ixo/io/XmlSerializer.hpp>

#include "DocumentFormat.hpp"
#include "ModelWriter.hpp"
#include "TextCodec.hpp"

#include <charconv>
#include <stdexcept>

namespace rk::ixo::io {
namespace {

namespace f = detail::format;
using detail::Escape;
using detail::PersistedProperty;
using detail::ValueKind;

// Streams the document instead of building a DOM first, which would double the cost of a save.
class XmlDocumentWriter : public detail::DocumentWriter {
public:
    void beginDocument(std::string& out, const meta::Package& package, const Uuid& modelUuid) override {
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<";
        out += f::xml::kRoot;
        // The reader's root() takes these five attributes and no others, so a change here needs
        // the same change there.
        attribute(out, f::kFormat, f::kName);
        attribute(out, f::kFormatVersion, f::kVersion);
        attribute(out, f::kPackage, package.getName());
        attribute(out, f::kPackageVersion, package.getVersion());
        uuidAttribute(out, f::kUuid, modelUuid);
        out += ">\n";
    }

    void beginElement(std::string& out, const detail::PersistedClass& c, const Uuid& uuid) override {
        out += "  <";
        out += f::xml::kElement;
        attribute(out, f::kClass, c.metaClass().getName());
        uuidAttribute(out, f::kUuid, uuid);
        out += ">\n";
    }

    void property(std::string& out, const PersistedProperty& p, const Value& v) override {
        out += "    <";
        out += f::xml::kProperty;
        attribute(out, f::xml::kName, p.name);
        attribute(out, f::kType, p.property.getType().getName());
        // The start tag is still open at this point, so each case has to end it, with ">" and
        // content or with "/>".
        switch (p.kind) {
        case ValueKind::String:
            return closeText(out, v.as<std::u16string>(), f::xml::kProperty);
        case ValueKind::StdString:
            return closeText(out, v.as<std::string>(), f::xml::kProperty);
        case ValueKind::Uuid:
            out += '>';
            detail::appendUuid(out, v.as<Uuid>());
            return closeTag(out, f::xml::kProperty);
        case ValueKind::Boolean:
            out += v.as<bool>() ? ">true" : ">false";
            return closeTag(out, f::xml::kProperty);
        case ValueKind::Int32:
            return closeNumber(out, v.as<std::int32_t>());
        case ValueKind::UInt32:
            return closeNumber(out, v.as<std::uint32_t>());
        case ValueKind::UInt64:
            return closeNumber(out, v.as<std::uint64_t>());
        case ValueKind::Reference:
            // A null reference becomes an empty tag, which the reader sees as an empty text.
            if (const ModelElement& e = v.as<ModelElement>()) {
                out += '>';
                detail::appendUuid(out, e.get()->getUuid());
                return closeTag(out, f::xml::kProperty);
            }
            out += "/>\n";
            return;
        case ValueKind::TextMap:
            // closeText writes the ">" itself, so the tags of key and value are begun without one.
            // Its last argument holds back the line break, which keeps the whole entry on one
            // line.
            return children(out, v.as<TextMap>(), [&](const auto& entry) {
                out += '<';
                out += f::xml::kEntry;
                out += "><";
                out += f::xml::kKey;
                closeText(out, entry.first, f::xml::kKey, false);
                out += '<';
                out += f::kValue;
                closeText(out, entry.second, f::kValue, false);
                out += "</";
                out += f::xml::kEntry;
                out += ">\n";
            });
        case ValueKind::TextList:
            return children(out, v.as<TextList>(), [&](const std::u16string& item) {
                out += '<';
                out += f::xml::kItem;
                closeText(out, item, f::xml::kItem);
            });
        case ValueKind::ReferenceList:
            return children(out, v.as<ElementList>(), [&](const ModelElement& e) {
                out += '<';
                out += f::xml::kRef;
                out += '>';
                detail::appendUuid(out, e.get()->getUuid());
                closeTag(out, f::xml::kRef);
            });
        }
    }

    void endElement(std::string& out) override {
        out += "  </";
        out += f::xml::kElement;
        out += ">\n";
    }

    void endDocument(std::string& out) override {
        out += "</";
        out += f::xml::kRoot;
        out += ">\n";
    }

private:
    static void attribute(std::string& out, const char* name, std::string_view value) {
        out += ' ';
        out += name;
        out += "=\"";
        // Attributes have no hex form to fall back on, so a name with a character that is not
        // plain, such as a CR, ends the save with an exception.
        if (!detail::appendPlain(out, value, Escape::XmlAttribute))
            throw std::logic_error("rk::ixo::io: a name that XML cannot carry: " + std::string(value));
        out += '"';
    }

    static void uuidAttribute(std::string& out, const char* name, const Uuid& uuid) {
        out += ' ';
        out += name;
        out += "=\"";
        // Needs no escaping, as it consists of hex digits and dashes.
        detail::appendUuid(out, uuid);
        out += '"';
    }

    static void closeTag(std::string& out, const char* tag, bool newline = true) {
        out += "</";
        out += tag;
        out += newline ? ">\n" : ">";
    }

    // Ends an open tag with the text as its content, in hex digits when it is not plain.
    template <class Text>
    static void closeText(std::string& out, const Text& text, const char* tag, bool newline = true) {
        // Written at once on the guess that the text is plain. An empty text is plain too and
        // gives a start and an end tag with nothing between.
        out += '>';
        if (!detail::appendPlain(out, text, Escape::XmlText)) {
            // After a failure appendPlain has cut its output off again, so the last character is
            // the ">" from above. Turning it into a space reopens the tag for the encoding
            // attribute.
            out.back() = ' ';
            out += f::xml::kEncoding;
            out += "=\"";
            out += f::kHex;
            out += "\">";
            detail::appendHex(out, text);
        }
        closeTag(out, tag, newline);
    }

    template <class N> static void closeNumber(std::string& out, N n) {
        // Room for the longest number written here, the 20 digits of the largest 64-bit value, so
        // to_chars cannot run out of space and its error code is not looked at.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        out += '>';
        out.append(digits, end);
        closeTag(out, f::xml::kProperty);
    }

    // One child per line; an empty collection closes the tag at once.
    template <class C, class F> static void children(std::string& out, const C& collection, F&& each) {
        // An empty tag is enough: the reader empties its buffers at the start tag and, with no
        // children to come, hands on an empty collection.
        if (collection.empty()) {
            out += "/>\n";
            return;
        }
        out += ">\n";
        for (const auto& item : collection) {
            // Indentation may be added because the reader ignores white space between the children
            // of a collection; inside a text it would become part of the value.
            out += "      ";
            each(item);
        }
        out += "    ";
        closeTag(out, f::xml::kProperty);
    }
};

} // namespace

void XmlSerializer::serialize(const Model& model, SerializationOutput& output) const {
    XmlDocumentWriter writer;
    detail::writeModel(model, output, writer);
}

} // namespace rk::ixo::io
