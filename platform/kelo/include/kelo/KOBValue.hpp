#pragma once

#include <bit>
#include <cstdint>

struct evArray_tag;

namespace kelo {

// One slot of a call: a host array, or a scalar that the host has converted already.
class KOBValue {
public:
    KOBValue() noexcept = default;
    KOBValue(evArray_tag* array) noexcept { setArray(array); }

    static KOBValue fromWord(std::uint64_t word) noexcept {
        KOBValue v;
        v.word_ = word;
        return v;
    }

    evArray_tag* getArray() const noexcept { return std::bit_cast<evArray_tag*>(word_); }
    void setArray(evArray_tag* array) noexcept { word_ = std::bit_cast<std::uint64_t>(array); }
    std::uint64_t getWord() const noexcept { return word_; }
    void setWord(std::uint64_t word) noexcept { word_ = word; }

    KOBValue& operator=(evArray_tag* array) noexcept {
        setArray(array);
        return *this;
    }

private:
    std::uint64_t word_ = 0;
};

static_assert(sizeof(KOBValue) == 8, "a slot is one word");

// The host side of a call; invokers only pass it on.
class KOBClient {
public:
    explicit KOBClient(const char* name = "kelo") noexcept : name_(name) {}
    const char* getName() const noexcept { return name_; }

private:
    const char* name_;
};

} // namespace kelo
