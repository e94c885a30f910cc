/*
 * Turns the stored properties of an element into the bytes of a row, and back. A row is a version
 * byte, then fields up to its end: name length, name, kind tag, value, with integers least
 * significant byte first. Writing is one pass. Reading takes two: scanElement checks the whole row
 * and lists where the known values start, then fillElement decodes at those offsets and sets the
 * element. References go through the caller's resolver, so nothing here depends on the store.
 */
#include "ElementCodec.hpp"

#include <zel_datasource/Messages.hpp>

#include <corvel/core/except/Exception.hpp>
#include <jw/i18n/convert.hpp>

#include <bit>
#include <cstring>

namespace zel_datasource::detail {
namespace {

using rk::ixo::ModelElement;
using rk::ixo::Value;
using rk::ixo::meta::Type;

// The first byte of a row. scanElement refuses any other value, so a change to how values are laid
// out needs a new number.
constexpr char kCodecVersion = 1;

// These numbers are written into rows: a new kind goes at the end and none is renumbered, or
// existing rows would be read as another kind.
enum Tag : unsigned char {
    kBool = 1,
    kInt32,
    kUInt32,
    kUInt64,
    kStdString,
    kString,
    kUuid,
    kReference,
    kTextMap,
    kTextList,
    kReferenceList
};

// Types are told apart by address. A type that none of the checks matches is taken for a list of
// references.
Tag tagOf(const Type& t) {
    if (&t == &Type::boolean())
        return kBool;
    if (&t == &Type::int32())
        return kInt32;
    if (&t == &Type::uint32())
        return kUInt32;
    if (&t == &Type::uint64())
        return kUInt64;
    if (&t == &Type::stdString())
        return kStdString;
    if (&t == &Type::string())
        return kString;
    if (&t == &Type::uuid())
        return kUuid;
    if (&t == &Type::reference())
        return kReference;
    if (&t == &Type::textMap())
        return kTextMap;
    if (&t == &Type::textList())
        return kTextList;
    return kReferenceList;
}

class Writer {
public:
    explicit Writer(std::string& out) : out_(out) { out_.clear(); }
    void byte(unsigned char b) { out_.push_back(static_cast<char>(b)); }
    // Lowest byte first on any machine: 0x01020304 is written as 04 03 02 01.
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            byte(static_cast<unsigned char>(v >> (8 * i)));
    }
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i)
            byte(static_cast<unsigned char>(v >> (8 * i)));
    }
    void bytes(const void* p, std::size_t n) { out_.append(static_cast<const char*>(p), n); }
    void text(const std::string& s) {
        u32(static_cast<std::uint32_t>(s.size()));
        bytes(s.data(), s.size());
    }
    // The count is in 16-bit units, not bytes: "ab" is written as the number 2 and then the four
    // bytes 61 00 62 00. Readers double the count to find the end.
    void text(const std::u16string& s) {
        u32(static_cast<std::uint32_t>(s.size()));
        // On a little-endian machine the units already lie in memory as the row wants them and are
        // copied in one piece. Elsewhere the loop produces the same bytes.
        if constexpr (std::endian::native == std::endian::little) {
            bytes(s.data(), s.size() * 2);
        } else {
            for (char16_t c : s) {
                byte(static_cast<unsigned char>(c));
                byte(static_cast<unsigned char>(c >> 8));
            }
        }
    }
    // Null is a single 0 byte. Otherwise 1, the uuid, a one-byte name length and the class name: 1
    // + 16 + 1 + 5 = 23 bytes for a class name of five letters. The class is stored so that a
    // proxy can be made without reading the target's row.
    void reference(const ModelElement& e) {
        if (!e) {
            byte(0);
            return;
        }
        byte(1);
        bytes(e.get()->getUuid().data, 16);
        const std::string& name = e.get()->metaClass().getName();
        byte(static_cast<unsigned char>(name.size()));
        bytes(name.data(), name.size());
    }

private:
    std::string& out_;
};

class Reader {
public:
    explicit Reader(std::string_view in, std::size_t at = 0) : in_(in), pos_(at) {}
    bool done() const { return pos_ == in_.size(); }
    std::size_t position() const { return pos_; }
    unsigned char byte() {
        need(1);
        return static_cast<unsigned char>(in_[pos_++]);
    }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t{byte()} << (8 * i);
        return v;
    }
    std::uint64_t u64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= std::uint64_t{byte()} << (8 * i);
        return v;
    }
    // The view points into the row and copies nothing, so it is good only as long as the row's
    // bytes are.
    std::string_view bytes(std::size_t n) {
        need(n);
        std::string_view v = in_.substr(pos_, n);
        pos_ += n;
        return v;
    }
    std::string text8() { return std::string(bytes(u32())); }
    std::u16string text16() {
        const std::uint32_t n = u32();
        // Checked before the string is made, so that a damaged count throws CorruptStore instead
        // of asking for gigabytes. The count is widened before it is doubled: 0x80000000 times 2
        // would be 0 in 32 bits.
        need(std::size_t{n} * 2);
        std::u16string s(n, u'\0');
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(s.data(), in_.data() + pos_, std::size_t{n} * 2);
            pos_ += std::size_t{n} * 2;
        } else {
            for (std::uint32_t i = 0; i < n; ++i) {
                const auto lo = static_cast<unsigned char>(in_[pos_++]);
                const auto hi = static_cast<unsigned char>(in_[pos_++]);
                s[i] = static_cast<char16_t>(lo | (hi << 8));
            }
        }
        return s;
    }
    rk::ixo::Uuid uuid() {
        rk::ixo::Uuid u;
        std::memcpy(u.data, bytes(16).data(), 16);
        return u;
    }
    StoredReference reference() {
        StoredReference r;
        r.present = byte() != 0;
        if (r.present) {
            r.uuid = uuid();
            r.className = bytes(byte());
        }
        return r;
    }

    // Past a value of the kind, checking only that the row holds it.
    void skip(unsigned char tag) {
        // The tag is a raw byte from the row and may be anything. An unknown one has to throw,
        // because the length of its value, and so the start of the next field, cannot be told.
        switch (tag) {
        case kBool:
            bytes(1);
            break;
        case kInt32:
        case kUInt32:
            bytes(4);
            break;
        case kUInt64:
            bytes(8);
            break;
        case kStdString:
            bytes(u32());
            break;
        case kString:
            bytes(std::size_t{u32()} * 2);
            break;
        case kUuid:
            bytes(16);
            break;
        case kReference:
            reference();
            break;
        case kTextMap:
            // A damaged count cannot run on for long: each text takes at least the 4 bytes of its
            // own length, so the row soon ends and need() throws.
            for (std::uint32_t n = u32(); n > 0; --n) {
                skip(kString);
                skip(kString);
            }
            break;
        case kTextList:
            for (std::uint32_t n = u32(); n > 0; --n)
                skip(kString);
            break;
        case kReferenceList:
            for (std::uint32_t n = u32(); n > 0; --n)
                reference();
            break;
        default:
            corvel::core::except::throwMessage(msg::CorruptStore("an unknown value kind"));
        }
    }

private:
    // Compares what is left with n, since pos_ + n could overflow for a large n. With 10 bytes and
    // pos_ at 8, asking for 4 throws because 2 < 4. The subtraction cannot wrap, as pos_ moves
    // only over bytes already checked.
    void need(std::size_t n) const {
        if (in_.size() - pos_ < n)
            corvel::core::except::throwMessage(msg::CorruptStore("a row ends early"));
    }
    std::string_view in_;
    std::size_t pos_ = 0;
};

// The layout of each kind is spelled out again in Reader::skip and in readPlain or fillElement. A
// change to one case has to be made in all of them.
void writeValue(Writer& w, Tag tag, const Value& v) {
    switch (tag) {
    case kBool:
        w.byte(v.as<bool>() ? 1 : 0);
        break;
    case kInt32:
        // The cast keeps the bits: -1 is written as 0xFFFFFFFF and readPlain casts it back to -1.
        w.u32(static_cast<std::uint32_t>(v.as<std::int32_t>()));
        break;
    case kUInt32:
        w.u32(v.as<std::uint32_t>());
        break;
    case kUInt64:
        w.u64(v.as<std::uint64_t>());
        break;
    case kStdString:
        w.text(v.as<std::string>());
        break;
    case kString:
        w.text(v.as<std::u16string>());
        break;
    case kUuid:
        w.bytes(v.as<rk::ixo::Uuid>().data, 16);
        break;
    case kReference:
        w.reference(v.as<ModelElement>());
        break;
    case kTextMap:
        w.u32(static_cast<std::uint32_t>(v.as<rk::ixo::TextMap>().size()));
        for (const auto& [k, t] : v.as<rk::ixo::TextMap>()) {
            w.text(k);
            w.text(t);
        }
        break;
    case kTextList:
        w.u32(static_cast<std::uint32_t>(v.as<rk::ixo::TextList>().size()));
        for (const auto& t : v.as<rk::ixo::TextList>())
            w.text(t);
        break;
    case kReferenceList:
        w.u32(static_cast<std::uint32_t>(v.as<rk::ixo::ElementList>().size()));
        for (const auto& e : v.as<rk::ixo::ElementList>())
            w.reference(e);
        break;
    }
}

// A plain value, from a row that scanElement read whole.
Value readPlain(Reader& r, Tag tag, const Type& type) {
    // The two reference kinds have no case here, as they need a resolver; fillElement handles them
    // itself.
    switch (tag) {
    case kBool:
        return Value(type, r.byte() != 0);
    case kInt32:
        return Value(type, static_cast<std::int32_t>(r.u32()));
    case kUInt32:
        return Value(type, r.u32());
    case kUInt64:
        return Value(type, r.u64());
    case kStdString:
        return Value(type, r.text8());
    case kString:
        return Value(type, r.text16());
    case kUuid:
        return Value(type, r.uuid());
    case kTextMap: {
        rk::ixo::TextMap m;
        for (std::uint32_t n = r.u32(); n > 0; --n) {
            // The key is read in a statement of its own. In one assignment C++ evaluates the right
            // side first, so the text would be read before the key and the two would change
            // places.
            std::u16string k = r.text16();
            m[std::move(k)] = r.text16();
        }
        return Value(type, std::move(m));
    }
    case kTextList: {
        rk::ixo::TextList l;
        for (std::uint32_t n = r.u32(); n > 0; --n)
            l.push_back(r.text16());
        return Value(type, std::move(l));
    }
    default:
        corvel::core::except::throwMessage(msg::CorruptStore("an unknown value kind"));
    }
}

} // namespace

// Keeps the order in which the class lists its properties, which scanElement relies on for its
// first guess. The name and tag are worked out once here, so that encoding and scanning a row
// convert no names.
std::vector<StoredProperty> storedProperties(const rk::ixo::meta::MetaClass& metaClass) {
    std::vector<StoredProperty> out;
    for (const auto& p : metaClass.getAllProperties())
        if (p.isPersistent() && p.reportsChanges() && !p.isReadOnly())
            out.push_back(StoredProperty{p, jw::i18n::to_string(p.getName()), tagOf(p.getType())});
    return out;
}

void encodeElement(const rk::ixo::ModelElementImpl& element, const std::vector<StoredProperty>& properties,
                   std::string& out) {
    Writer w(out);
    w.byte(kCodecVersion);
    // Name and tag stand before each value so that a reader can pass over a property it does not
    // know, or one whose type has changed since.
    for (const auto& [p, name, tag] : properties) {
        w.byte(static_cast<unsigned char>(name.size()));
        w.bytes(name.data(), name.size());
        w.byte(tag);
        writeValue(w, static_cast<Tag>(tag), p.get(element));
    }
}

void scanElement(const std::vector<StoredProperty>& properties, std::string_view data,
                 std::vector<StoredField>& out) {
    Reader r(data);
    // Checked first, since nothing after it can be understood in another encoding. An empty row
    // fails here too, as there is no byte to read.
    if (r.byte() != kCodecVersion)
        corvel::core::except::throwMessage(msg::CorruptStore("a row of another encoding"));
    out.clear();
    // Rows hold the properties in the order the class declares them: the next one is tried first.
    std::size_t next = 0;
    while (!r.done()) {
        const std::string_view name = r.bytes(r.byte());
        const unsigned char tag = r.byte();
        // An index equal to the size means not found. With properties a, b, c and a row of a, c: a
        // matches at 0 and next becomes 1; c is not b, so the search below finds it at 2 and next
        // becomes 3.
        std::size_t at = next < properties.size() && properties[next].name == name ? next : properties.size();
        for (std::size_t i = 0; at == properties.size() && i < properties.size(); ++i)
            if (properties[i].name == name)
                at = i;
        // An unknown or changed property is read past, then dropped.
        if (at < properties.size() && properties[at].tag == tag) {
            // The offset is taken before skip() moves on, so it is that of the value's first byte.
            // The pointer goes into the caller's vector, which must stay unchanged while the list
            // is in use.
            out.push_back(StoredField{&properties[at], r.position()});
            next = at + 1;
        }
        // Listed values are skipped as well: this is what checks them, before fillElement decodes
        // any.
        r.skip(tag);
    }
}

// The data must be the very bytes the list was scanned from. A property that is not listed keeps
// the value the element already has.
void fillElement(rk::ixo::ModelElementImpl& element, std::string_view data,
                 const std::vector<StoredField>& fields, ReferenceResolver& resolver) {
    for (const StoredField& f : fields) {
        const rk::ixo::meta::Property& p = f.stored->property;
        const Type& t = p.getType();
        Reader r(data, f.offset);
        switch (const auto tag = static_cast<Tag>(f.stored->tag)) {
        case kReference:
            p.set(element, Value(t, resolver.resolve(r.reference(), p)));
            break;
        case kReferenceList: {
            rk::ixo::ElementList list;
            for (std::uint32_t n = r.u32(); n > 0; --n)
                list.push_back(resolver.resolve(r.reference(), p));
            p.set(element, Value(t, std::move(list)));
            break;
        }
        default:
            p.set(element, readPlain(r, tag, t));
        }
    }
}

} // namespace zel_datasource::detail
