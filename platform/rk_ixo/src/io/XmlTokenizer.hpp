#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rk::ixo::io::detail {

class DocumentText;
class ModelLoader;

// Streams an XML document's elements and texts to its events, reading the file a piece at a time,
// so that a load holds no more of the text than the construct being read. The five predefined
// entities and character references are decoded (other references are kept as they are written),
// line ends read as LF, and comments, processing instructions and a document type are passed over;
// an XML declaration naming an encoding other than UTF-8 is refused.
// rkx:io:MalformedXml when the text is not well-formed, rkx:io:TruncatedFile when it ends early.
class XmlTokenizer {
public:
    struct Attribute {
        std::string_view name;
        std::string_view value;
    };
    // The views are good for the call only.
    class Events {
    public:
        virtual void start(std::string_view name, const std::vector<Attribute>& attributes,
                           std::size_t at) = 0;
        virtual void end() = 0;
        // A text, `at` where it begins; comments and CDATA sections split a text into several.
        virtual void text(std::string_view s, std::size_t at) = 0;

    protected:
        ~Events() = default;
    };

    XmlTokenizer(DocumentText& text, const ModelLoader& loader, Events& events);

    // An error of the events, and one of the document's shape (a second root, text beside the
    // root), is raised only once the rest of the text has been read: a text that is not well-formed
    // is the first thing wrong with a file, wherever that shows.
    void run();

private:
    bool more();
    bool step();
    bool markup();
    bool startTag();
    bool endTag();
    bool text();
    void found(std::string_view s, std::size_t at);
    bool instruction();
    bool passOver(std::string_view opening, std::string_view closing);
    bool cdata();
    bool doctype();
    void refuseControls(const char* from, std::size_t size) const;
    std::size_t decode(char* from, char* to, bool attribute) const;

    template <class F> void deliver(F&& f);
    void misplaced(std::size_t at, const char* what);
    [[noreturn]] void malformed(std::size_t at, const std::string& what) const;
    [[noreturn]] void truncated(std::size_t at, const std::string& what) const;
    std::size_t offset(std::size_t index) const { return base_ + index; }

    DocumentText& text_;
    const ModelLoader& loader_;
    Events& events_;

    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t position_ = 0; // the next byte to read
    std::size_t size_ = 0;     // the bytes held
    std::size_t base_ = 0;     // the file offset of buffer_[0]
    bool atEnd_ = false;

    std::vector<std::string> open_;
    std::vector<Attribute> attributes_;
    bool hadRoot_ = false;
    std::exception_ptr misplaced_;
    std::exception_ptr failure_;
};

} // namespace rk::ixo::io::detail
