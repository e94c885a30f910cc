/*
 * Factories that fix ownership: a Span is shared, a SerializationOutput has a single owner and
 * receives the caller's share of its span by move.
 */
#include <rk/ixo/io/SerializationOutput.hpp>
#include <rk/ixo/log/Span.hpp>

namespace rk::ixo::log {

std::shared_ptr<Span> Span::create(std::string name) {
    return std::shared_ptr<Span>(new Span(std::move(name)));
}

} // namespace rk::ixo::log

namespace rk::ixo::io {

std::unique_ptr<SerializationOutput> SerializationOutput::forFile(const std::u16string& path,
                                                                  std::shared_ptr<log::Span> span) {
    return std::unique_ptr<SerializationOutput>(new SerializationOutput(path, std::move(span)));
}

} // namespace rk::ixo::io
