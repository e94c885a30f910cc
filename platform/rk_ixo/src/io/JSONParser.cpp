/*
 * Loads a JSON model file by streaming its bytes through nlohmann's SAX parser into a
 * JsonDocumentReader, which passes what it reads to a ModelLoader. The target and the first
 * content byte are checked before any parsing, and the loader's finish() runs once the whole
 * document has been parsed.
 */
#include <rk/ixo/io/JSONParser.hpp>

#include "DocumentText.hpp"
#include "JsonDocumentReader.hpp"

#include <rk/ixo/io/IoMessages.hpp>

#include <cstddef>
#include <iterator>
#include <memory>

namespace rk::ixo::io {
namespace {

// The file's bytes one at a time, as nlohmann's parser takes them, read a piece at a time; the
// default one is the end.
class Bytes {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    Bytes() = default;
    Bytes(detail::DocumentText& text, char* piece, std::size_t size)
        : text_(&text), piece_(piece), size_(size) {
        // Reads at once, so that an empty source equals the end iterator from the start.
        next();
    }

    const char& operator*() const { return *at_; }
    Bytes& operator++() {
        if (++at_ == end_)
            next();
        return *this;
    }
    bool operator==(const Bytes& other) const { return at_ == other.at_; }

private:
    // Refills the one shared buffer, so bytes of the previous piece are gone and the input can be
    // passed through once. At the end at_ becomes null, which is what the default iterator holds.
    void next() {
        const std::size_t n = text_->read(piece_, size_);
        at_ = n == 0 ? nullptr : piece_;
        end_ = n == 0 ? nullptr : piece_ + n;
    }

    detail::DocumentText* text_ = nullptr;
    char* piece_ = nullptr;
    std::size_t size_ = 0;
    const char* at_ = nullptr;
    const char* end_ = nullptr;
};

} // namespace

void JSONParser::parseFile(const std::u16string& path, int) {
    if (!target_)
        corvel::core::except::throwMessage(msg::NoTargetModel(path));
    detail::DocumentText text(path);
    if (text.first() == '<')
        corvel::core::except::throwMessage(msg::OtherFormat(path, std::string("XML")));
    detail::ModelLoader loader(target_, path, text);
    detail::JsonDocumentReader reader(loader, text);
    constexpr std::size_t kPiece = 1 << 16;
    const std::unique_ptr<char[]> piece(new char[kPiece]);
    nlohmann::json::sax_parse(Bytes(text, piece.get(), kPiece), Bytes(), &reader);
    loader.finish();
}

} // namespace rk::ixo::io
