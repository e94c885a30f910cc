/*
 * Turns the sets of a Knowledge into lines of text and back. The letter at the start of a line
 * picks the set, so write and read must agree on the letters and on the order of fields. Reading
 * inserts into sets, so the order of lines does not matter and a repeated line adds nothing.
 */
#include "Knowledge.hpp"

#include <jw/i18n/convert.hpp>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace vesk::qrv::test {
namespace {

// One entry a line: a kind, then its fields, tab-separated; texts hold no tabs or line ends.
std::vector<std::string> fieldsOf(const std::string& line) {
    // Empty fields between two tabs are kept; an empty line gives no fields.
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string f; std::getline(in, f, '\t');)
        fields.push_back(f);
    return fields;
}

std::string u8(const std::u16string& s) {
    return jw::i18n::to_string(s);
}

std::u16string u16(const std::string& s) {
    return jw::i18n::to_ustring(s);
}

} // namespace

void Knowledge::write(const std::filesystem::path& file) const {
    std::ofstream out(file, std::ios::binary);
    for (const auto& s : storages)
        out << "S\t" << s << "\n";
    for (const auto& [s, a] : files)
        out << "F\t" << s << "\t" << u8(a) << "\n";
    for (const auto& [s, f, a] : elements)
        out << "E\t" << s << "\t" << u8(f) << "\t" << u8(a) << "\n";
    for (const auto& [t, c] : tasks)
        out << "T\t" << t << "\t" << c << "\n";
    for (const auto& [n, v] : properties)
        out << "P\t" << n << "\t" << u8(v) << "\n";
    for (const auto& t : types)
        out << "Y\t" << t << "\n";
}

Knowledge Knowledge::read(const std::filesystem::path& file) {
    Knowledge k;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        // An empty last field is dropped by getline: a trailing tab stands for it.
        std::vector<std::string> f = fieldsOf(line);
        // "P", "color" and an empty value are written with a trailing tab and split into two
        // fields; this adds the third, which need(3) expects.
        if (!line.empty() && line.back() == '\t')
            f.emplace_back();
        // The count includes the kind. It must be checked before f[1] and later fields are read,
        // as indexing past the end is undefined.
        const auto need = [&](std::size_t n) {
            if (f.size() != n)
                throw std::runtime_error("knowledge: a line of " + std::to_string(f.size()) +
                                         " fields: " + line);
        };
        // Guards f[0] below against a blank line.
        if (f.empty())
            continue;
        if (f[0] == "S") {
            need(2);
            k.storages.insert(f[1]);
        } else if (f[0] == "F") {
            need(3);
            k.files.emplace(f[1], u16(f[2]));
        } else if (f[0] == "E") {
            need(4);
            k.elements.emplace(f[1], u16(f[2]), u16(f[3]));
        } else if (f[0] == "T") {
            need(3);
            k.tasks.emplace(f[1], f[2]);
        } else if (f[0] == "P") {
            need(3);
            k.properties.emplace(f[1], u16(f[2]));
        } else if (f[0] == "Y") {
            need(2);
            k.types.insert(f[1]);
        }
    }
    return k;
}

} // namespace vesk::qrv::test
