#pragma once

// What the fuzz targets share: a scratch folder for the files they make of their inputs, and the
// line between an expected refusal and a finding.

#include <corvel/core/except/IMsgIDException.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

namespace vesk::fuzz {

// A folder of this process's own (on /dev/shm where there is one), removed when the process ends.
const std::filesystem::path& scratchDir();

// Writes the bytes to the file, replacing what was there.
void writeFile(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size);

// Removes the file and whatever SQLite or a backup put beside it.
void removeStoreFiles(const std::filesystem::path& file);

// A fault in the system: printed, then abort(), which libFuzzer reports as a crash with the input.
[[noreturn]] void finding(const std::string& what);

// With VESK_FUZZ_VERBOSE set, each expected refusal is printed.
void noteRefusal(const corvel::core::except::IMsgIDException& e);

// Runs f; the system's message exceptions are the expected answer to bad input. Returns true when f
// returned. Any other exception is a finding.
template <class F> bool refusedWithMessage(F&& f) {
    try {
        f();
        return true;
    } catch (const corvel::core::except::IMsgIDException& e) {
        noteRefusal(e);
        return false;
    } catch (const std::exception& e) {
        finding(std::string("an exception that is not a message: ") + e.what());
    } catch (...) {
        finding("an exception that is not a std::exception");
    }
}

} // namespace vesk::fuzz
