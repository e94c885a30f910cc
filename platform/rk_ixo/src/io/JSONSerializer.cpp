/*
 * Writes a model as indented JSON, appending to the string passed to each call. The calls have to
 * come in document order: beginDocument, then beginElement, properties and endElement for each
 * element, and endDocument last. Two flags carry over between calls and decide whether a comma is
 * due and whether an empty object or array closes right after its opening bracket. Keys go out in
 * the order JsonDocumentReader needs, so that it can read the result without holding anything
 * back.
 */
#include <rk/ixo/io/JSONSerializer.hpp>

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

// Streams the document; a DOM of nlohmann-json would cost more than the writing itself.
class JsonDocumentWriter : public detail::DocumentWriter {
public:
    void beginDocument(std::string& out, const meta::Package& package, const Uuid& modelUuid) override {
        out += "{\n";
        field(out, "  ", f::kFormat);
        name(out, f::kName);
        field(out, ",\n  ", f::kFormatVersion);
        // Written without quotes, as a number; the reader tells 1 from "1".
        out += f::kVersion;
        field(out, ",\n  ", f::kPackage);
        name(out, package.getName());
        field(out, ",\n  ", f::kPackageVersion);
        name(out, package.getVersion());
        field(out, ",\n  ", f::kUuid);
        uuid(out, modelUuid);
        field(out, ",\n  ", f::kElements);
        out += '[';
        firstElement_ = true;
    }

    void beginElement(std::string& out, const detail::PersistedClass& c, const Uuid& u) override {
        // A flag decides on the comma rather than a look at the end of out, which may have been
        // emptied since the last element.
        out += firstElement_ ? "\n    {\n" : ",\n    {\n";
        firstElement_ = false;
        field(out, "      ", f::kClass);
        name(out, c.metaClass().getName());
        field(out, ",\n      ", f::kUuid);
        uuid(out, u);
        field(out, ",\n      ", f::kProperties);
        out += '{';
        firstProperty_ = true;
    }

    void property(std::string& out, const PersistedProperty& p, const Value& v) override {
        out += firstProperty_ ? "\n        \"" : ",\n        \"";
        firstProperty_ = false;
        plainName(out, p.name);
        out += "\": {";
        field(out, "", f::kType);
        name(out, p.property.getType().getName());
        field(out, ", ", f::kValue);
        // The kind selects both the C++ type taken from the value and the JSON form, and the
        // reader's propertyValue() has to accept the same form for each kind.
        switch (p.kind) {
        case ValueKind::String:
            text(out, v.as<std::u16string>());
            break;
        case ValueKind::StdString:
            text(out, v.as<std::string>());
            break;
        case ValueKind::Uuid:
            uuid(out, v.as<Uuid>());
            break;
        case ValueKind::Boolean:
            out += v.as<bool>() ? "true" : "false";
            break;
        case ValueKind::Int32:
            number(out, v.as<std::int32_t>());
            break;
        case ValueKind::UInt32:
            number(out, v.as<std::uint32_t>());
            break;
        case ValueKind::UInt64:
            number(out, v.as<std::uint64_t>());
            break;
        case ValueKind::Reference:
            reference(out, v.as<ModelElement>());
            break;
        case ValueKind::TextMap:
            // A map becomes an array of [key, value] pairs and not an object: a key that is not
            // plain is written as a hex object, which JSON does not allow as a key.
            array(out, v.as<TextMap>(), [&](const auto& entry) {
                out += '[';
                text(out, entry.first);
                out += ", ";
                text(out, entry.second);
                out += ']';
            });
            break;
        case ValueKind::TextList:
            array(out, v.as<TextList>(), [&](const std::u16string& item) { text(out, item); });
            break;
        case ValueKind::ReferenceList:
            array(out, v.as<ElementList>(), [&](const ModelElement& e) { reference(out, e); });
            break;
        }
        out += '}';
    }

    // Without properties the brace still stands at the end of its line, and the result is {}.
    // Otherwise the closing brace gets a line of its own.
    void endElement(std::string& out) override { out += firstProperty_ ? "}\n    }" : "\n      }\n    }"; }

    void endDocument(std::string& out) override { out += firstElement_ ? "]\n}\n" : "\n  ]\n}\n"; }

private:
    static void field(std::string& out, const char* before, const char* key) {
        out += before;
        out += '"';
        out += key;
        out += "\": ";
    }

    static void plainName(std::string& out, std::string_view s) {
        // Names have no hex form to fall back on, so one that cannot be written plainly ends the
        // save with an exception.
        if (!detail::appendPlain(out, s, Escape::Json))
            throw std::logic_error("rk::ixo::io: a name that JSON should not carry: " + std::string(s));
    }

    static void name(std::string& out, std::string_view s) {
        out += '"';
        plainName(out, s);
        out += '"';
    }

    static void uuid(std::string& out, const Uuid& u) {
        out += '"';
        detail::appendUuid(out, u);
        out += '"';
    }

    // A null reference is written as an empty text, so that the property keeps its type and value
    // keys.
    static void reference(std::string& out, const ModelElement& e) {
        if (e)
            uuid(out, e.get()->getUuid());
        else
            out += "\"\"";
    }

    // A JSON string when the text is plain, else {"hex": "..."}.
    template <class Text> static void text(std::string& out, const Text& t) {
        out += '"';
        if (detail::appendPlain(out, t, Escape::Json)) {
            out += '"';
            return;
        }
        // Takes back the opening quote, which is the last character as long as appendPlain leaves
        // out unchanged when it refuses a text.
        out.pop_back();
        out += "{\"";
        out += f::kHex;
        out += "\": \"";
        detail::appendHex(out, t);
        out += "\"}";
    }

    template <class N> static void number(std::string& out, N n) {
        // Room enough for the longest number written here, the 20 digits of 18446744073709551615,
        // so the error code of to_chars needs no look.
        char digits[24];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
    }

    template <class C, class F> static void array(std::string& out, const C& collection, F&& each) {
        out += '[';
        bool first = true;
        for (const auto& item : collection) {
            if (!first)
                out += ", ";
            first = false;
            each(item);
        }
        out += ']';
    }

    bool firstElement_ = true;
    bool firstProperty_ = true;
};

} // namespace

void JSONSerializer::serialize(const Model& model, SerializationOutput& output) const {
    JsonDocumentWriter writer;
    detail::writeModel(model, output, writer);
}

} // namespace rk::ixo::io
