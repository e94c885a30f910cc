/*
 * Turns nlohmann's SAX events into ModelLoader calls while checking the document's shape. A stack
 * of states says what may come next: key() pushes the state for a key's value, value() acts on the
 * top state, and the end handlers pop it. A property's value gathers in members until its object
 * ends and commitProperty() hands it over. If a key comes before one it depends on, the rest of
 * that object is held as events and replayed in key order through the same handlers. Errors carry
 * npos as their position, except syntax errors, which have a byte offset.
 */
#include "JsonDocumentReader.hpp"

#include "DocumentFormat.hpp"
#include "DocumentText.hpp"
#include "TextCodec.hpp"

#include <rk/ixo/io/IoMessages.hpp>

#include <algorithm>
#include <limits>

namespace rk::ixo::io::detail {
namespace {

namespace f = format;
constexpr std::size_t npos = ModelLoader::npos;

// The keys of each object, as bits of the set of keys met.
constexpr const char* kRootKeys[] = {f::kFormat,         f::kFormatVersion, f::kPackage,
                                     f::kPackageVersion, f::kUuid,          f::kElements};
constexpr const char* kElementKeys[] = {f::kClass, f::kUuid, f::kProperties};
constexpr const char* kPropertyKeys[] = {f::kType, f::kValue};
// The enumerators are indices into the arrays above and bit numbers in the sets of keys met, so
// both have to keep the same order. That order is also the one readHeld() sorts by. kElementsKey,
// for example, is 5 and its bit is 32.
enum RootKey { kFormatKey, kFormatVersionKey, kPackageKey, kPackageVersionKey, kUuidKey, kElementsKey };
enum ElementKey { kClassKey, kElementUuidKey, kPropertiesKey };
enum PropertyKey { kTypeKey, kValueKey };

template <std::size_t N> std::size_t keyIndex(const char* const (&keys)[N], const std::string& key) {
    for (std::size_t i = 0; i < N; ++i)
        if (key == keys[i])
            return i;
    // One past the last index stands for an unknown key: take() refuses it, and readHeld() sorts
    // it behind the known ones.
    return N;
}

bool has(unsigned keys, int key) {
    return (keys & (1u << key)) != 0;
}

} // namespace

std::string JsonDocumentReader::describe(const Token& t) {
    switch (t.kind) {
    case Token::Null:
        return "null";
    case Token::Bool:
        return "true or false";
    case Token::Int:
    case Token::UInt:
        return "a whole number";
    case Token::Float:
        return "a fractional number";
    case Token::String:
        return "a text";
    case Token::Binary:
        return "binary data";
    case Token::Object:
        return "an object";
    case Token::Array:
        return "an array";
    }
    return "a value";
}

void JsonDocumentReader::unexpected(const Token& t, const std::string& expected) const {
    std::string what = "expected " + expected + ", found " + describe(t);
    // property_ is set from a property's key until its commit, so the name is added just for
    // errors inside a property.
    if (property_ != nullptr)
        what += " in the property \"" + property_->name + "\"";
    loader_.fail<msg::UnexpectedContent>(npos, what);
}

void JsonDocumentReader::expect(const Token& t, Token::Kind kind, const char* expected) const {
    if (t.kind != kind)
        unexpected(t, expected);
}

void JsonDocumentReader::wrongType(const Token& t) const {
    loader_.fail<msg::WrongType>(npos, property_->name, property_->property.getType().getName(), describe(t));
}

// Whether the key comes before one it depends on, so that the rest of its object waits.
bool JsonDocumentReader::comesEarly(const std::string& k) const {
    switch (top()) {
    case State::Root:
        // An unknown key before "format" shows a foreign document, and is refused at once.
        if (rootReordered_ || keyIndex(kRootKeys, k) == std::size(kRootKeys))
            return false;
        // Until "format" has been met, another known key has to wait, so that the format is
        // checked before anything else is believed. Given "package" first, holding starts there
        // and lasts to the end of the root object.
        if (!has(rootKeys_, kFormatKey))
            return k != f::kFormat;
        return k == f::kElements && !(has(rootKeys_, kFormatVersionKey) && has(rootKeys_, kPackageKey) &&
                                      has(rootKeys_, kPackageVersionKey));
    case State::Element:
        // Properties are looked up in the element's class, so they wait for it. After a replay the
        // flag stops a second holding; a class still unknown then is reported by elementField().
        return !elementReordered_ && k == f::kProperties && !loader_.hasClass();
    default:
        return false;
    }
}

bool JsonDocumentReader::hold(Event&& e) {
    // Deeper than any document of the format: refused as it comes, as when read in order.
    constexpr int kDeepest = 8;
    if (e.kind == Event::Object || e.kind == Event::Array) {
        // Counted from the object being held. In a held root the deepest valid nesting is 7:
        // elements array, element, properties, property, value array, pair and hex object. A ninth
        // level is refused, which also bounds what nested input can pile up.
        if (++heldDepth_ > kDeepest)
            loader_.fail<msg::UnexpectedContent>(npos, "nesting deeper than a model document's");
    } else if (e.kind == Event::EndObject || e.kind == Event::EndArray) {
        --heldDepth_;
    }
    held_.push_back(std::move(e));
    return true;
}

// Reads the held members of the object that ends in the order of its keys; stable, so that what is
// wrong in a document shows as it would in that order.
void JsonDocumentReader::readHeld() {
    // Moved out first, because replaying a root may start holding again for an element inside it,
    // and that uses held_ anew.
    std::vector<Event> events = std::move(held_);
    held_.clear();
    // Cleared before the replay, or the handlers would store the events again instead of acting on
    // them.
    holding_ = false;
    const bool root = top() == State::Root;
    (root ? rootReordered_ : elementReordered_) = true;
    struct Member {
        std::size_t rank, begin, end;
    };
    std::vector<Member> members;
    int depth = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        // A key at depth 0 belongs to the object itself and starts a member, which runs up to the
        // next such key. For properties {} followed by class "A", the events 0 to 2 are the first
        // member with rank 2, and 3 to 4 the second with rank 0, so the class is replayed first.
        if (depth == 0 && e.kind == Event::Key) {
            if (!members.empty())
                members.back().end = i;
            members.push_back(
                {root ? keyIndex(kRootKeys, e.s) : keyIndex(kElementKeys, e.s), i, events.size()});
        }
        if (e.kind == Event::Object || e.kind == Event::Array)
            ++depth;
        else if (e.kind == Event::EndObject || e.kind == Event::EndArray)
            --depth;
    }
    // A key that is there twice keeps both members side by side, and take() refuses the second.
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b) { return a.rank < b.rank; });
    for (const Member& m : members)
        for (std::size_t i = m.begin; i < m.end; ++i)
            replay(events[i]);
}

// Through the handlers nlohmann's parser calls, so that what is held inside is held again.
void JsonDocumentReader::replay(Event& e) {
    switch (e.kind) {
    case Event::Null:
        null();
        return;
    case Event::Bool:
        boolean(e.b);
        return;
    case Event::Int:
        number_integer(e.i);
        return;
    case Event::UInt:
        number_unsigned(e.u);
        return;
    case Event::Float:
        // The number itself is dropped: no field or property kind takes a fraction, so it matters
        // only that one was there.
        number_float(0, e.s);
        return;
    case Event::String:
        string(e.s);
        return;
    case Event::Object:
        // nlohmann's mark for a size not known in advance, as its text parser passes it.
        start_object(std::size_t(-1));
        return;
    case Event::Array:
        start_array(std::size_t(-1));
        return;
    case Event::Key:
        key(e.s);
        return;
    case Event::EndObject:
        end_object();
        return;
    case Event::EndArray:
        end_array();
        return;
    }
}

bool JsonDocumentReader::key(string_t& k) {
    // nlohmann lets a handler move from the string it passes, which spares a copy.
    if (holding_)
        return hold({Event::Key, false, 0, 0, std::move(k)});
    if (comesEarly(k)) {
        holding_ = true;
        heldDepth_ = 0;
        return hold({Event::Key, false, 0, 0, std::move(k)});
    }
    // Which keys the object takes, and where their values go.
    const auto take = [&](const auto& keys, unsigned& seen, State next) {
        const std::size_t i = keyIndex(keys, k);
        if (i == std::size(keys))
            loader_.fail<msg::UnexpectedContent>(npos, "a key \"" + k + "\"");
        if (has(seen, static_cast<int>(i)))
            loader_.fail<msg::UnexpectedContent>(npos, "the key \"" + k + "\" twice");
        // Marks the key as met before its value is read; the later checks for missing keys go by
        // these bits.
        seen |= 1u << i;
        key_ = std::move(k);
        stack_.push_back(next);
    };
    switch (top()) {
    case State::Root:
        // A foreign document shows at its first key.
        if (rootKeys_ == 0 && k != f::kFormat)
            loader_.fail<msg::UnknownFormat>(npos, std::string());
        take(kRootKeys, rootKeys_, State::RootField);
        break;
    case State::Element:
        take(kElementKeys, elementKeys_, State::ElementField);
        break;
    case State::Properties:
        // Looked up at the key, since the property's kind decides how the value is read.
        property_ = &loader_.property(k, npos);
        propertyKeys_ = 0;
        stack_.push_back(State::PropertyObject);
        break;
    case State::Property: {
        // Chosen before take(), which moves k away. An unknown key gets PropertyValue here, but
        // take() fails before it is pushed.
        const State next = k == f::kType ? State::PropertyType : State::PropertyValue;
        take(kPropertyKeys, propertyKeys_, next);
        break;
    }
    case State::Hex:
        if (k != f::kHex || hasHex_)
            loader_.fail<msg::UnexpectedContent>(npos, "a key \"" + k + "\" in a hex text");
        stack_.push_back(State::HexValue);
        break;
    default:
        loader_.fail<msg::UnexpectedContent>(npos, "a key \"" + k + "\"");
    }
    return true;
}

// Receives scalars as well as the starts of objects and arrays. A state that expects one value is
// popped or replaced once it has it, while Elements, Entries, Pair and Items stay for the next
// value until their array ends.
bool JsonDocumentReader::value(const Token& t) {
    switch (top()) {
    case State::Document:
        if (t.kind != Token::Object)
            loader_.fail<msg::WrongRoot>(npos, describe(t));
        // Done stays at the bottom when the root object is popped, which lets parse_error()
        // recognise content after the document.
        stack_.back() = State::Done;
        stack_.push_back(State::Root);
        break;
    case State::RootField:
        // Popped before the call, so that the Elements state pushed there lies directly on Root.
        stack_.pop_back();
        rootField(t);
        break;
    case State::Elements:
        expect(t, Token::Object, "an element object");
        loader_.beginElement(npos);
        elementKeys_ = 0;
        elementReordered_ = false;
        stack_.push_back(State::Element);
        break;
    case State::ElementField:
        stack_.pop_back();
        elementField(t);
        break;
    case State::PropertyObject:
        expect(t, Token::Object, "an object of type and value");
        stack_.back() = State::Property;
        break;
    case State::PropertyType:
        expect(t, Token::String, "a type name");
        stack_.pop_back();
        loader_.checkType(*property_, *t.s, npos);
        break;
    case State::PropertyValue:
        // The state is left on the stack here, because text() needs it to tell where a text
        // belongs.
        propertyValue(t);
        break;
    case State::HexValue:
        expect(t, Token::String, "hex digits");
        stack_.pop_back();
        hex_ = std::move(*t.s);
        hasHex_ = true;
        break;
    case State::Entries:
        expect(t, Token::Array, "a [key, value] pair");
        pair_.clear();
        stack_.push_back(State::Pair);
        break;
    case State::Pair:
    case State::Items:
        item(t);
        break;
    default:
        unexpected(t, "nothing");
    }
    return true;
}

void JsonDocumentReader::rootField(const Token& t) {
    switch (keyIndex(kRootKeys, key_)) {
    case kFormatKey:
        // A format that is no text is passed on as its description, so that the loader has
        // something to name.
        loader_.checkFormat(t.kind == Token::String ? *t.s : describe(t), npos);
        break;
    // A text keeps its quotes, so the number 1 arrives as 1 and the text "1" as "1" in quotes, and
    // the two do not pass for each other.
    case kFormatVersionKey:
        loader_.checkFormatVersion(t.kind == Token::UInt     ? std::to_string(t.u)
                                   : t.kind == Token::Int    ? std::to_string(t.i)
                                   : t.kind == Token::String ? "\"" + *t.s + "\""
                                                             : describe(t),
                                   npos);
        break;
    case kPackageKey:
    case kPackageVersionKey:
        expect(t, Token::String, "a text");
        (key_ == f::kPackage ? package_ : packageVersion_) = std::move(*t.s);
        break;
    case kUuidKey:
        expect(t, Token::String, "a uuid text");
        loader_.uuid(*t.s, npos);
        break;
    default: // elements
        expect(t, Token::Array, "an array of elements");
        if (!has(rootKeys_, kFormatVersionKey))
            loader_.checkFormatVersion("", npos);
        for (int k = kPackageKey; k < kElementsKey; ++k)
            if (!has(rootKeys_, k))
                loader_.fail<msg::MissingField>(npos, std::string(kRootKeys[k]));
        // The package is checked before the first element, whose class depends on it.
        loader_.checkPackage(package_, packageVersion_, npos);
        stack_.push_back(State::Elements);
    }
}

void JsonDocumentReader::elementField(const Token& t) {
    switch (keyIndex(kElementKeys, key_)) {
    case kClassKey:
        expect(t, Token::String, "a class name");
        loader_.setClass(*t.s, npos);
        break;
    case kElementUuidKey:
        expect(t, Token::String, "a uuid text");
        loader_.setUuid(*t.s, npos);
        break;
    default: // properties
        expect(t, Token::Object, "an object of properties");
        // comesEarly() holds properties back while there is no class, so this is reached without
        // one only in a replay, when the element has none at all.
        if (!loader_.hasClass())
            loader_.fail<msg::MissingField>(npos, std::string(f::kClass));
        stack_.push_back(State::Properties);
    }
}

// Reads a scalar at once and pops the state, or sets up the state in which a text or collection is
// gathered. What it stores is handed over by commitProperty(), since the type key may still
// follow.
void JsonDocumentReader::propertyValue(const Token& t) {
    const meta::Type& type = property_->property.getType();
    const auto done = [&](Value v) {
        value_ = std::move(v);
        stack_.pop_back();
    };
    switch (property_->kind) {
    case ValueKind::String:
    case ValueKind::StdString:
        if (t.kind == Token::String)
            return text(std::move(*t.s), false);
        if (t.kind != Token::Object)
            wrongType(t);
        hasHex_ = false;
        // Pushed on top of PropertyValue, which shows again when the hex object ends and tells
        // text() where the text goes.
        stack_.push_back(State::Hex);
        return;
    case ValueKind::Uuid:
        if (t.kind != Token::String)
            wrongType(t);
        return done(Value(type, loader_.uuid(*t.s, npos)));
    case ValueKind::Boolean:
        if (t.kind != Token::Bool)
            wrongType(t);
        return done(Value(type, t.b));
    case ValueKind::Int32:
        return done(Value(type, integer<std::int32_t>(t)));
    case ValueKind::UInt32:
        return done(Value(type, integer<std::uint32_t>(t)));
    case ValueKind::UInt64:
        return done(Value(type, integer<std::uint64_t>(t)));
    case ValueKind::Reference:
        if (t.kind != Token::String)
            wrongType(t);
        // Kept as text and passed to the loader at the commit; a null reference is written as an
        // empty one.
        reference_ = std::move(*t.s);
        stack_.pop_back();
        return;
    case ValueKind::TextMap:
    case ValueKind::TextList:
    case ValueKind::ReferenceList:
        if (t.kind != Token::Array)
            wrongType(t);
        // The three collections serve every property in turn, so what an earlier one left has to
        // go.
        map_.clear();
        list_.clear();
        references_.clear();
        // Replaces the value state, so that the single pop in end_array() leads back to Property.
        stack_.back() = property_->kind == ValueKind::TextMap ? State::Entries : State::Items;
        return;
    }
}

// Handles one entry of an Items array or one half of a pair. References are parsed right away, and
// other entries are a text or a hex object, as for a single text.
void JsonDocumentReader::item(const Token& t) {
    if (property_->kind == ValueKind::ReferenceList) {
        if (t.kind != Token::String)
            wrongType(t);
        references_.push_back(loader_.uuid(*t.s, npos));
        return;
    }
    if (t.kind == Token::String)
        return text(std::move(*t.s), false);
    if (t.kind != Token::Object)
        wrongType(t);
    hasHex_ = false;
    stack_.push_back(State::Hex);
}

// Stores a finished text according to the top state, so a caller coming from a hex object has to
// pop Hex first. For a single value it pops the state too; pairs and lists stay open for more.
void JsonDocumentReader::text(std::string&& s, bool hex) {
    switch (top()) {
    case State::PropertyValue:
        if (property_->kind == ValueKind::String) {
            value_ = Value(property_->property.getType(), utf16(s, hex));
        } else if (!hex) {
            value_ = Value(property_->property.getType(), std::move(s));
        } else {
            // A byte string takes its bytes straight from the hex digits, without the UTF-16
            // conversion the other texts go through.
            std::optional<std::string> bytes = bytesFromHex(s);
            if (!bytes)
                loader_.fail<msg::BadValue>(npos, property_->name, "bad hex digits");
            value_ = Value(property_->property.getType(), std::move(*bytes));
        }
        stack_.pop_back();
        break;
    case State::Pair:
        if (pair_.size() == 2)
            loader_.fail<msg::UnexpectedContent>(
                npos, "more than a key and a value in a pair of the property \"" + property_->name + "\"");
        pair_.push_back(utf16(s, hex));
        break;
    default: // the items of a text list
        list_.push_back(utf16(s, hex));
    }
}

std::u16string JsonDocumentReader::utf16(const std::string& s, bool hex) const {
    std::optional<std::u16string> u = hex ? utf16FromHex(s) : utf16FromUtf8(s);
    if (!u)
        loader_.fail<msg::BadValue>(npos, property_->name,
                                    hex ? "bad hex digits" : "a text that is not UTF-8");
    return std::move(*u);
}

template <class N> N JsonDocumentReader::integer(const Token& t) const {
    using Limits = std::numeric_limits<N>;
    // nlohmann gives whole numbers without a minus as UInt and those with one as Int. For a 32-bit
    // unsigned property, 4294967295 passes here and 4294967296 falls through to BadValue.
    if (t.kind == Token::UInt && t.u <= static_cast<std::uint64_t>(Limits::max()))
        return static_cast<N>(t.u);
    // The upper limit is compared unsigned, as that of UInt64 does not fit a signed number. A
    // negative value skips this comparison because the cast would make it huge; the lower limit
    // has dealt with it, refusing -5 for unsigned types and letting it through for Int32.
    if (t.kind == Token::Int && t.i >= static_cast<std::int64_t>(Limits::min()) &&
        (t.i < 0 || static_cast<std::uint64_t>(t.i) <= static_cast<std::uint64_t>(Limits::max())))
        return static_cast<N>(t.i);
    // A whole number too large for 64 bits reaches this as well, since nlohmann reports it as a
    // float.
    if (t.kind != Token::Int && t.kind != Token::UInt)
        wrongType(t);
    loader_.fail<msg::BadValue>(npos, property_->name,
                                (t.kind == Token::Int ? std::to_string(t.i) : std::to_string(t.u)) +
                                    " is out of the type's range");
}

bool JsonDocumentReader::end_object() {
    if (holding_) {
        // At depth 0 the end belongs to the object whose members are held. They are replayed,
        // which leaves its state on top again, and the end is then handled as if the keys had come
        // in order.
        if (heldDepth_ > 0)
            return hold({Event::EndObject});
        readHeld();
    }
    switch (top()) {
    case State::Root:
        if (!has(rootKeys_, kElementsKey))
            loader_.fail<msg::MissingField>(npos, std::string(f::kElements));
        break;
    case State::Element:
        loader_.endElement(npos);
        break;
    case State::Property:
        commitProperty();
        break;
    // Popped first, so that text() sees the state the hex object stands in. text() does any
    // further pop, hence the return past the common one.
    case State::Hex:
        stack_.pop_back();
        if (!hasHex_)
            loader_.fail<msg::MissingField>(npos, std::string(f::kHex));
        text(std::move(hex_), true);
        return true;
    default: // Properties
        break;
    }
    stack_.pop_back();
    return true;
}

// Type and value may come in either order, so the property is set once its object is complete and
// both keys have been met.
void JsonDocumentReader::commitProperty() {
    for (int k : {kTypeKey, kValueKey})
        if (!has(propertyKeys_, k))
            loader_.fail<msg::MissingField>(npos, std::string(kPropertyKeys[k]) + " of the property \"" +
                                                      property_->name + "\"");
    if (property_->kind == ValueKind::Reference)
        loader_.setReference(*property_, reference_, npos);
    else if (property_->kind == ValueKind::ReferenceList)
        loader_.setReferenceList(*property_, references_, npos);
    else
        loader_.setPlain(*property_, std::move(value_));
    // Later errors in the element would otherwise name this property.
    property_ = nullptr;
}

bool JsonDocumentReader::end_array() {
    // What is held belongs to an object, so an array's end is stored without looking at the depth.
    if (holding_)
        return hold({Event::EndArray});
    switch (top()) {
    case State::Entries:
        value_ = Value(property_->property.getType(), std::move(map_));
        break;
    case State::Pair:
        // item() already refuses a third text, so a count other than 2 means that the key or the
        // value is absent.
        if (pair_.size() != 2)
            loader_.fail<msg::UnexpectedContent>(npos, "a pair without a key and a value in the property \"" +
                                                           property_->name + "\"");
        if (!map_.emplace(std::move(pair_[0]), std::move(pair_[1])).second)
            loader_.fail<msg::BadValue>(npos, property_->name, "a key that is there twice");
        break;
    case State::Items:
        // A reference list stays in references_, from where commitProperty() passes it on with no
        // Value made.
        if (property_->kind == ValueKind::TextList)
            value_ = Value(property_->property.getType(), std::move(list_));
        break;
    default: // Elements
        break;
    }
    stack_.pop_back();
    return true;
}

bool JsonDocumentReader::parse_error(std::size_t position, const std::string&,
                                     const nlohmann::detail::exception& error) {
    // Without nlohmann's "[json.exception...] parse error at line L, column C: ", which the
    // message's position already says.
    std::string what = error.what();
    if (const std::size_t end = what.find("] "); what.rfind("[json.", 0) == 0 && end != std::string::npos)
        what.erase(0, end + 2);
    if (const std::size_t end = what.find(": ");
        what.rfind("parse error", 0) == 0 && end != std::string::npos)
        what.erase(0, end + 2);
    // nlohmann counts the bytes read, the offending one included, so position 10 is byte offset 9.
    // A position of 0 stays 0 instead of wrapping around.
    const std::size_t at = position > 0 ? position - 1 : 0;
    // Past the end of the root value, whatever comes is extra rather than missing.
    if (top() != State::Done && text_.endsAt(at))
        loader_.fail<msg::TruncatedFile>(at, what);
    loader_.fail<msg::MalformedJson>(at, what);
}

} // namespace rk::ixo::io::detail
