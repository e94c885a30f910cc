#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <utility>

namespace vesk::qrv::test {

// The addressing data of every item a test made, moved or removed in a graph: what a fingerprint
// looks up by the graph's own lookups. Written to a file for a fingerprint taken in another process.
struct Knowledge {
    std::set<std::string> storages;                                             // custom id
    std::set<std::pair<std::string, std::u16string>> files;                     // storage, address
    std::set<std::tuple<std::string, std::u16string, std::u16string>> elements; // storage, file, address
    std::set<std::pair<std::string, std::string>> tasks;                        // type, custom id
    std::set<std::pair<std::string, std::u16string>> properties;                // name, value
    std::set<std::string> types;                                                // item types

    void write(const std::filesystem::path& file) const;
    static Knowledge read(const std::filesystem::path& file);
};

} // namespace vesk::qrv::test
