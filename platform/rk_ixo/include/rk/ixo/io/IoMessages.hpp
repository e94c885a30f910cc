#pragma once

#include <lumvrex/BaseMsgID.hpp>

#include <cstddef>
#include <utility>

// Messages of catalog "rkx:io", raised by the serializers and parsers. The first argument is always
// the file's path; "where" arguments read like "line 12 column 5, element 3 (<uuid>)".
namespace rk::ixo::io::msg {

#define RK_IXO_IO_MESSAGE(Name, Count)                                                                       \
    struct Name : lumvrex::BaseMsgID {                                                                       \
        template <class... A> explicit Name(A&&... a) : lumvrex::BaseMsgID("rkx:io", #Name, Count) {         \
            static_assert(sizeof...(A) == (Count), "rkx:io:" #Name " takes " #Count " arguments");           \
            std::size_t i = 0;                                                                               \
            ((args[i++] = Arg(std::forward<A>(a))), ...);                                                    \
        }                                                                                                    \
    }

// Files that cannot be read or written: (path, reason).
RK_IXO_IO_MESSAGE(ReadFailed, 2);
RK_IXO_IO_MESSAGE(WriteFailed, 2);
// The parser has no target model: (path).
RK_IXO_IO_MESSAGE(NoTargetModel, 1);
// What the file is as a whole: (path) or (path, where[, what]).
RK_IXO_IO_MESSAGE(EmptyFile, 1);
RK_IXO_IO_MESSAGE(TruncatedFile, 3);
RK_IXO_IO_MESSAGE(MalformedXml, 3);
RK_IXO_IO_MESSAGE(MalformedJson, 3);
// (path, the format the file is in: "XML" or "JSON").
RK_IXO_IO_MESSAGE(OtherFormat, 2);
// The header: (path, where, what was found); a package version also names the expected one.
RK_IXO_IO_MESSAGE(WrongRoot, 3);
RK_IXO_IO_MESSAGE(UnknownFormat, 3);
RK_IXO_IO_MESSAGE(UnsupportedFormatVersion, 3);
RK_IXO_IO_MESSAGE(UnknownPackage, 3);
RK_IXO_IO_MESSAGE(PackageVersion, 5);
// Structure: (path, where, the field or what is out of place).
RK_IXO_IO_MESSAGE(MissingField, 3);
RK_IXO_IO_MESSAGE(UnexpectedContent, 3);
// Elements and properties: (path, where, class[, property]).
RK_IXO_IO_MESSAGE(UnknownClass, 3);
RK_IXO_IO_MESSAGE(AbstractClass, 3);
RK_IXO_IO_MESSAGE(UnknownProperty, 4);
RK_IXO_IO_MESSAGE(DuplicateProperty, 3);
// Values: (path, where, property, expected type, found) and (path, where, property, what).
RK_IXO_IO_MESSAGE(WrongType, 5);
RK_IXO_IO_MESSAGE(BadValue, 4);
// (path, where, the text).
RK_IXO_IO_MESSAGE(BadUuid, 3);
RK_IXO_IO_MESSAGE(DuplicateElementUuid, 3);
// References: (path, where, property, uuid[, class found, class expected]).
RK_IXO_IO_MESSAGE(DanglingReference, 4);
RK_IXO_IO_MESSAGE(WrongReferenceClass, 6);
// Models a file cannot describe: (path, class) and (path, first package, second package).
RK_IXO_IO_MESSAGE(ClassWithoutPackage, 2);
RK_IXO_IO_MESSAGE(MixedPackages, 3);

#undef RK_IXO_IO_MESSAGE

} // namespace rk::ixo::io::msg
