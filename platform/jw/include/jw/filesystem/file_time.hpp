#pragma once

#include <cstdint>

namespace jw::filesystem {

// A modification time in microseconds since 1970-01-01 00:00:00 UTC, or one of three special values.
class file_time {
public:
    enum class kind_type { finite, pos_infinity, neg_infinity, not_a_date_time };

    static file_time from_micros(std::int64_t microsSinceEpoch);
    static file_time pos_infinity();
    static file_time neg_infinity();
    static file_time not_a_date_time();

    kind_type kind() const { return kind_; }

    // Meaningful for finite times; the special values hold the int64 limits, which is what makes
    // milliseconds_since_epoch() give +-9223372036854775 for them.
    std::int64_t micros_since_epoch() const { return micros_; }

    // Truncated toward zero, so -1500 us gives -1 ms.
    std::int64_t milliseconds_since_epoch() const { return micros_ / 1000; }

    bool operator==(const file_time&) const = default;

private:
    file_time(kind_type kind, std::int64_t micros) : kind_(kind), micros_(micros) {}

    kind_type kind_;
    std::int64_t micros_;
};

} // namespace jw::filesystem
