// The XML parser, through Graph::loadFromXml: see DocumentFuzzer.hpp.

#include "DocumentFuzzer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vesk::fuzz::fuzzDocument(data, size, ".xml", &vesk::qrv::Graph::loadFromXml,
                                    &vesk::qrv::Graph::saveAsXml);
}
