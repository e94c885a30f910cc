#include <rk/ixo/io/JSONParser.hpp>

#include "DocumentText.hpp"
#include "JsonDocumentReader.hpp"

#include <rk/ixo/io/IoMessages.hpp>

namespace rk::ixo::io {

void JSONParser::parseFile(const std::u16string& path, int) {
    if (!target_)
        corvel::core::except::throwMessage(msg::NoTargetModel(path));
    const detail::DocumentText text(path);
    if (text.first() == '<')
        corvel::core::except::throwMessage(msg::OtherFormat(path, std::string("XML")));
    detail::ModelLoader loader(target_, path, text);
    detail::JsonDocumentReader reader(loader, text);
    const std::string_view bytes = text.bytes();
    nlohmann::json::sax_parse(bytes.data(), bytes.data() + bytes.size(), &reader);
    loader.finish();
}

} // namespace rk::ixo::io
