// The JSON parser, through Graph::loadFromJson: see DocumentFuzzer.hpp.

#include "DocumentFuzzer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vesk::fuzz::fuzzDocument(data, size, ".json", &vesk::qrv::Graph::loadFromJson,
                                    &vesk::qrv::Graph::saveAsJson);
}
