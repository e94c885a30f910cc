/*
 * Loads an XML file into the target model: the first character of its text rules out other formats
 * and encodings, then the reader passes the document to the loader, and the loader finishes once
 * all of it has been read.
 */
#include <rk/ixo/io/XmlParser.hpp>

#include "DocumentText.hpp"
#include "ModelLoader.hpp"
#include "XmlDocumentReader.hpp"

#include <rk/ixo/io/IoMessages.hpp>

#include <corvel/core/except/Exception.hpp>

namespace rk::ixo::io {

void XmlParser::parseFile(const std::u16string& path, int) {
    if (!target_)
        corvel::core::except::throwMessage(msg::NoTargetModel(path));
    detail::DocumentText text(path);
    detail::ModelLoader loader(target_, path, text);
    // Tested before the check for '<' below, which would report a JSON file as malformed XML
    // instead of naming its format.
    if (text.first() == '{' || text.first() == '[')
        corvel::core::except::throwMessage(msg::OtherFormat(path, std::string("JSON")));
    // A byte-order mark of UTF-16 (or UTF-32): XML in an encoding this reader does not decode.
    if (text.first() == '\xFF' || text.first() == '\xFE')
        loader.fail<msg::UnexpectedContent>(text.begin(), "a byte-order mark of UTF-16 or UTF-32, where the "
                                                          "file is read as UTF-8");
    if (text.first() != '<')
        loader.fail<msg::MalformedXml>(text.begin(), "not XML");
    detail::XmlDocumentReader(loader).read(text);
    loader.finish();
}

} // namespace rk::ixo::io
