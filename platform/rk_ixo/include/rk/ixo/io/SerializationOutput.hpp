/*
 * Pairs a destination path with the log span for its writing, both set once at construction and
 * then only read.
 */
#pragma once

#include <rk/ixo/log/Span.hpp>

#include <memory>
#include <string>

namespace rk::ixo::io {

// Where a serializer writes: a file named by a UTF-16 path.
class SerializationOutput {
public:
    static std::unique_ptr<SerializationOutput> forFile(const std::u16string& path,
                                                        std::shared_ptr<log::Span> span);

    const std::u16string& getPath() const { return path_; }
    const std::shared_ptr<log::Span>& getSpan() const { return span_; }

private:
    // Private, so std::make_unique cannot reach it, even inside forFile.
    SerializationOutput(std::u16string path, std::shared_ptr<log::Span> span)
        : path_(std::move(path)), span_(std::move(span)) {}
    std::u16string path_;
    // Shared, so the span outlives the caller's own pointer to it.
    std::shared_ptr<log::Span> span_;
};

} // namespace rk::ixo::io
