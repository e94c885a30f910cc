#pragma once

#include "PersistedClass.hpp"

#include <rk/ixo/Value.hpp>

#include <string>

namespace rk::ixo::io::detail {

// One document format's way of writing a model, called in document order. Everything goes to the
// end of `out`, which the caller empties into the file between elements.
class DocumentWriter {
public:
    virtual ~DocumentWriter() = default;
    virtual void beginDocument(std::string& out, const meta::Package& package, const Uuid& modelUuid) = 0;
    virtual void beginElement(std::string& out, const PersistedClass& metaClass, const Uuid& uuid) = 0;
    virtual void property(std::string& out, const PersistedProperty& property, const Value& value) = 0;
    virtual void endElement(std::string& out) = 0;
    virtual void endDocument(std::string& out) = 0;
};

} // namespace rk::ixo::io::detail
