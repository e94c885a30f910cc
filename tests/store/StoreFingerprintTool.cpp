// Prints the fingerprint of a store, each part on a reading graph opened anew, the saved files
// taken first: for a test that compares it with what a graph of another process answers.
#include "GraphFingerprint.hpp"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    using vesk::qrv::test::GraphFingerprint;
    if (argc != 5) {
        std::cerr << "usage: store_fingerprint <store> <knowledge> keys|uuids <scratch folder>\n";
        return 2;
    }
    try {
        const auto knowledge = vesk::qrv::test::Knowledge::read(argv[2]);
        const GraphFingerprint::Naming naming = std::string(argv[3]) == "uuids"
                                                    ? GraphFingerprint::Naming::Uuids
                                                    : GraphFingerprint::Naming::Keys;
        const std::u16string store = std::filesystem::path(argv[1]).u16string();
        std::cout << GraphFingerprint::text([&] { return std::make_shared<vesk::qrv::Graph>(store, true); },
                                            knowledge, naming, argv[4], true);
        return 0;
    } catch (const std::exception& e) {
        // The calling test reads the reason rather than a core dump.
        std::cerr << "store_fingerprint: " << e.what() << "\n";
        return 1;
    }
}
