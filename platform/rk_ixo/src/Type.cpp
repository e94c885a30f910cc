#include <rk/ixo/meta/Type.hpp>

namespace rk::ixo::meta {

#define RK_IXO_TYPE(fn, text)                                                                                 \
    const Type& Type::fn() {                                                                                   \
        static const Type t(text);                                                                             \
        return t;                                                                                              \
    }

RK_IXO_TYPE(string, "String")
RK_IXO_TYPE(stdString, "StdString")
RK_IXO_TYPE(uuid, "UUID")
RK_IXO_TYPE(boolean, "Boolean")
RK_IXO_TYPE(int32, "Int32")
RK_IXO_TYPE(uint32, "UInt32")
RK_IXO_TYPE(uint64, "UInt64")
RK_IXO_TYPE(reference, "Reference")
RK_IXO_TYPE(textMap, "TextMap")
RK_IXO_TYPE(textList, "TextList")
RK_IXO_TYPE(referenceList, "ReferenceList")

#undef RK_IXO_TYPE

} // namespace rk::ixo::meta
