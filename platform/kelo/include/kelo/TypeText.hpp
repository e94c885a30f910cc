#pragma once

#include <string>
#include <string_view>

namespace kelo {

// The host's reading of a type text in a signature.
struct TypeText {
    enum class Kind {
        Logical,      // "logical scalar"
        Int32,        // "int32 scalar"
        UInt64,       // "uint64 scalar"
        Char,         // "char"
        String,       // "KeloFactoryString scalar"
        StringVector, // "KeloFactoryString vector"
        Any,          // "any"
        Void,         // "void"
        Class,        // a host class name
        ClassVector,  // "<class name> vector"
        Unknown,
    };

    Kind kind = Kind::Unknown;
    std::string className; // Class and ClassVector only

    static TypeText parse(std::string_view text);
};

} // namespace kelo
