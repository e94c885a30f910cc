/*
 * Gives a test its own directory under the system's temporary one, named with a random UUID so
 * that runs do not collide, and helpers to read and write text files in it.
 */
#pragma once

#include <rk/ixo/Uuid.hpp>

#include <boost/uuid/uuid_io.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vesk::qrv::test {

// A fresh directory per test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir()
        : root_(std::filesystem::temp_directory_path() /
                ("vesk-graph-" + boost::uuids::to_string(rk::ixo::newRandomUuid()))) {
        std::filesystem::create_directory(root_);
    }
    ~TempDir() {
        std::error_code ignored;
        // The overload with an error code reports a failure instead of throwing; an exception
        // leaving a destructor would end the whole test program.
        std::filesystem::remove_all(root_, ignored);
    }
    // Two copies would both delete the same directory, the first while the other still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::filesystem::path operator/(const std::string& relative) const { return root_ / relative; }
    const std::filesystem::path& path() const { return root_; }

    static std::u16string text(const std::filesystem::path& p) { return p.u16string(); }
    static void write(const std::filesystem::path& p, const std::string& content) {
        std::ofstream(p) << content;
    }
    static std::string read(const std::filesystem::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path root_;
};

} // namespace vesk::qrv::test
