/*
 * Gives the fuzz targets their files and the two answers to an exception. scratchDir() settles its
 * base once, through scratchBase(), and targets build the paths they hand to writeFile() and
 * removeStoreFiles() under it. An exception that refusedWithMessage() expects goes to
 * noteRefusal() and the run continues, while finding() ends the process.
 */
#include "FuzzSupport.hpp"
#include "support/ScratchDir.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <lumvrex/BaseMsgID.hpp>
#include <system_error>
#include <unistd.h>

namespace vesk::fuzz {
namespace {

// In memory where the machine offers it: the targets write a file per input.
std::filesystem::path scratchBase() {
    std::error_code ec;
    std::filesystem::path shm = "/dev/shm";
    // The error_code overload answers false for a missing folder instead of throwing, and access()
    // rules out one this process cannot write to.
    if (std::filesystem::is_directory(shm, ec) && ::access(shm.c_str(), W_OK) == 0)
        return shm;
    return std::filesystem::temp_directory_path();
}

} // namespace

const std::filesystem::path& scratchDir() {
    static const qrv::test::ScratchDir scratch("vesk-fuzz", scratchBase());
    return scratch.path();
}

void writeFile(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
        finding("the fuzz target cannot write its input to " + file.string());
}

void removeStoreFiles(const std::filesystem::path& file) {
    std::error_code ignored;
    const std::filesystem::path dir = file.parent_path();
    const std::string name = file.filename().string();
    // A match at position 0 is a prefix test, so "store.db" also takes "store.db-wal" and
    // "store.db-journal".
    for (const auto& entry : std::filesystem::directory_iterator(dir, ignored))
        if (entry.path().filename().string().rfind(name, 0) == 0)
            std::filesystem::remove_all(entry.path(), ignored);
}

void noteRefusal(const corvel::core::except::IMsgIDException& e) {
    static const bool verbose = std::getenv("VESK_FUZZ_VERBOSE") != nullptr;
    if (verbose)
        std::fprintf(stderr, "refused: %s\n", e.getMessage().describe().c_str());
}

void finding(const std::string& what) {
    std::fprintf(stderr, "\n==FINDING== %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace vesk::fuzz
