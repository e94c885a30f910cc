#pragma once

#include "ModelLoader.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rk::ixo::io::detail {

class DocumentText;

// Reads a JSON document event by event into the loader, without a DOM: elements are made as their
// objects close. Every event is checked against the place it comes in, so a foreign or hostile
// document (deep nesting, wrong types anywhere) stops at its first event out of place.
//
// Keys later ones depend on are read first: "format" opens the root, the header precedes
// "elements", and "class" precedes "properties", as the serializer writes them. JSON objects are
// unordered, so where another writer puts a key before one it depends on, the rest of that object
// is held as it comes and read in that order once the object ends.
class JsonDocumentReader : public nlohmann::json_sax<nlohmann::json> {
public:
    JsonDocumentReader(ModelLoader& loader, const DocumentText& text) : loader_(loader), text_(text) {}

    bool null() override { return holding_ ? hold({Event::Null}) : value(Token{Token::Null}); }
    bool boolean(bool b) override { return holding_ ? hold({Event::Bool, b}) : value(Token{Token::Bool, b}); }
    bool number_integer(number_integer_t n) override {
        return holding_ ? hold({Event::Int, false, n}) : value(Token{Token::Int, false, n});
    }
    bool number_unsigned(number_unsigned_t n) override {
        return holding_ ? hold({Event::UInt, false, 0, n}) : value(Token{Token::UInt, false, 0, n});
    }
    bool number_float(number_float_t, const string_t&) override {
        return holding_ ? hold({Event::Float}) : value(Token{Token::Float});
    }
    bool string(string_t& s) override {
        return holding_ ? hold({Event::String, false, 0, 0, std::move(s)})
                        : value(Token{Token::String, false, 0, 0, &s});
    }
    bool binary(binary_t&) override { return value(Token{Token::Binary}); }
    bool start_object(std::size_t) override {
        return holding_ ? hold({Event::Object}) : value(Token{Token::Object});
    }
    bool start_array(std::size_t) override {
        return holding_ ? hold({Event::Array}) : value(Token{Token::Array});
    }
    bool key(string_t& k) override;
    bool end_object() override;
    bool end_array() override;
    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& error) override;

private:
    struct Token {
        enum Kind { Null, Bool, Int, UInt, Float, String, Binary, Object, Array } kind;
        bool b = false;
        std::int64_t i = 0;
        std::uint64_t u = 0;
        std::string* s = nullptr;
    };
    // An event held for later, with its text.
    struct Event {
        enum Kind { Null, Bool, Int, UInt, Float, String, Object, Array, Key, EndObject, EndArray };
        Event(Kind k, bool bit = false, std::int64_t n = 0, std::uint64_t un = 0, std::string text = {})
            : kind(k), b(bit), i(n), u(un), s(std::move(text)) {}
        Kind kind;
        bool b;
        std::int64_t i;
        std::uint64_t u;
        std::string s;
    };
    enum class State {
        Document,
        Root,
        RootField,
        Elements,
        Element,
        ElementField,
        Properties,
        PropertyObject,
        Property,
        PropertyType,
        PropertyValue,
        Hex,
        HexValue,
        Entries,
        Pair,
        Items,
        Done,
    };

    bool comesEarly(const std::string& key) const;
    bool hold(Event&& e);
    void readHeld();
    void replay(Event& e);

    bool value(const Token& t);
    void rootField(const Token& t);
    void elementField(const Token& t);
    void propertyValue(const Token& t);
    void item(const Token& t);
    // A text in a place that takes one: a JSON string, or an object {"hex": "..."}.
    void text(std::string&& s, bool hex);
    void commitProperty();

    template <class N> N integer(const Token& t) const;
    std::u16string utf16(const std::string& s, bool hex) const;
    [[noreturn]] void unexpected(const Token& t, const std::string& expected) const;
    void expect(const Token& t, Token::Kind kind, const char* expected) const;
    [[noreturn]] void wrongType(const Token& t) const;
    static std::string describe(const Token& t);

    State top() const { return stack_.back(); }

    ModelLoader& loader_;
    const DocumentText& text_;
    std::vector<State> stack_{State::Document};

    // The key whose value comes next, and the keys met in the object being read.
    std::string key_;
    unsigned rootKeys_ = 0;
    unsigned elementKeys_ = 0;
    unsigned propertyKeys_ = 0;
    std::string package_;
    std::string packageVersion_;

    // The property being read; its value waits for the end of the property's object.
    const PersistedProperty* property_ = nullptr;
    Value value_;
    std::string reference_;
    std::vector<Uuid> references_;
    TextMap map_;
    TextList list_;
    std::vector<std::u16string> pair_;
    std::string hex_;
    bool hasHex_ = false;

    // The rest of the object being held, and how deep in it the events are; whether the root's and
    // the element's keys were read in order already, so that they are held only once.
    bool holding_ = false;
    std::vector<Event> held_;
    int heldDepth_ = 0;
    bool rootReordered_ = false;
    bool elementReordered_ = false;
};

} // namespace rk::ixo::io::detail
