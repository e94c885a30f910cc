#pragma once

#include "ModelLoader.hpp"
#include "XmlTokenizer.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rk::ixo::io::detail {

class DocumentText;

// Reads an XML document into the loader as the tokenizer streams it, without a DOM: elements are
// made as their tags close. Attributes and children are checked by name, so that a foreign document
// gets an error instead of being half read. Checks come in the order of the document, but for a map
// entry's key and value, which are checked once the entry's children are known.
class XmlDocumentReader : private XmlTokenizer::Events {
public:
    explicit XmlDocumentReader(ModelLoader& loader) : loader_(loader) {}

    void read(DocumentText& text);

private:
    using Attributes = std::vector<XmlTokenizer::Attribute>;

    // What the element being read is; Skip for what lies inside a key or value that holds an element.
    enum class Frame { Root, Element, Property, Item, Ref, Entry, Key, Value, Skip };
    struct Open {
        Frame frame;
        std::size_t offset;
    };
    // A key or value of a map entry, checked when the entry closes, as its siblings come first.
    struct Part {
        bool present = false;
        std::size_t offset = 0;
        std::vector<std::string> attributes; // names and values, in turn
        std::string text;
        std::string inner; // the first element inside, if any
        std::size_t innerOffset = 0;
    };

    void start(std::string_view name, const Attributes& given, std::size_t at) override;
    void end() override;
    void text(std::string_view s, std::size_t at) override;

    void root(std::string_view name, const Attributes& given, std::size_t at);
    void element(const Attributes& given, std::size_t at);
    void property(const Attributes& given, std::size_t at);
    void endProperty(std::size_t at);
    void entryPart(std::string_view name, const Attributes& given, std::size_t at);
    void endEntry(std::size_t at);
    std::u16string partText(const Part& part);

    template <class Msg, class... A> [[noreturn]] void fail(std::size_t at, A&&... a) const {
        loader_.fail<Msg>(at, std::forward<A>(a)...);
    }
    void expectElement(std::string_view name, const char* expected, std::size_t at) const;
    template <std::size_t N>
    std::array<std::optional<std::string_view>, N>
    attributes(const Attributes& given, const std::array<const char*, N>& names, std::size_t at) const;
    std::string_view required(const std::optional<std::string_view>& value, const char* name,
                              std::size_t at) const;
    bool isHex(const std::optional<std::string_view>& encoding, std::size_t at) const;
    std::string hexBytes(std::string_view s, std::size_t at) const;
    std::string plainBytes(std::size_t at) const;
    std::u16string utf16(std::string_view s, bool hex, std::size_t at) const;
    template <class N> N number(std::size_t at) const;

    ModelLoader& loader_;
    std::vector<Open> open_;

    // The property being read, and its value as it comes.
    const PersistedProperty* property_ = nullptr;
    std::optional<std::string> encoding_;
    bool hex_ = false;
    std::string value_;
    TextMap map_;
    TextList list_;
    std::vector<Uuid> uuids_;
    Part key_;
    Part entryValue_;
};

} // namespace rk::ixo::io::detail
