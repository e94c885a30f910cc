#pragma once

#include <rk/ixo/io/Parser.hpp>

namespace rk::ixo::io {

// Reads a XML document of XmlSerializer into the target model: every element with its saved
// element uuid, then the references, then the reference lists, so that collection orders come back
// as saved. Errors raise rkx:io messages; what was added before an error stays in the target.
// Models keep the uuid they were made with, so the saved model uuid is checked but never applied.
// Classes are found through the packages made so far: a package made on first use must be made
// before its files are read.
class XmlParser : public Parser {
public:
    void parseFile(const std::u16string& path, int updateModelUri) override;
};

} // namespace rk::ixo::io
