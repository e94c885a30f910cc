#pragma once

#include <cstddef>
#include <string>

namespace rk::ixo::meta {

// The type of a property. Types are process-wide singletons compared by identity; their names are
// what reflective callers dispatch on.
class Type {
public:
    // `payloadIndex` is the alternative of rk::ixo::Value's payload that values of this type hold.
    Type(std::string name, std::size_t payloadIndex) : name_(std::move(name)), payloadIndex_(payloadIndex) {}
    Type(const Type&) = delete;
    Type& operator=(const Type&) = delete;

    const std::string& getName() const { return name_; }
    std::size_t payloadIndex() const { return payloadIndex_; }

    static const Type& string();        // "String": UTF-16 text
    static const Type& stdString();     // "StdString": UTF-8 text
    static const Type& uuid();          // "UUID"
    static const Type& boolean();       // "Boolean"
    static const Type& int32();         // "Int32"
    static const Type& uint32();        // "UInt32"
    static const Type& uint64();        // "UInt64"
    static const Type& reference();     // "Reference": one element
    static const Type& textMap();       // "TextMap": UTF-16 key to UTF-16 value
    static const Type& textList();      // "TextList": ordered UTF-16 texts
    static const Type& referenceList(); // "ReferenceList": ordered elements

private:
    std::string name_;
    std::size_t payloadIndex_;
};

} // namespace rk::ixo::meta
