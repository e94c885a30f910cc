/*
 * Defines the value types, one accessor each. The object is built on the first call and returned
 * by every later one, so types can be compared by address.
 */
#include <rk/ixo/Value.hpp>
#include <rk/ixo/meta/Type.hpp>

namespace rk::ixo::meta {

// The index comes from a payload made with alternative T, so it follows the order in
// Value::Payload by itself. T has to occur there exactly once or this does not compile.
#define RK_IXO_TYPE(fn, text, T)                                                                             \
    const Type& Type::fn() {                                                                                 \
        static const Type t(text, Value::Payload(std::in_place_type<T>).index());                            \
        return t;                                                                                            \
    }

RK_IXO_TYPE(string, "String", std::u16string)
RK_IXO_TYPE(stdString, "StdString", std::string)
RK_IXO_TYPE(uuid, "UUID", Uuid)
RK_IXO_TYPE(boolean, "Boolean", bool)
RK_IXO_TYPE(int32, "Int32", std::int32_t)
RK_IXO_TYPE(uint32, "UInt32", std::uint32_t)
RK_IXO_TYPE(uint64, "UInt64", std::uint64_t)
RK_IXO_TYPE(reference, "Reference", ModelElement)
RK_IXO_TYPE(textMap, "TextMap", TextMap)
RK_IXO_TYPE(textList, "TextList", TextList)
RK_IXO_TYPE(referenceList, "ReferenceList", ElementList)

#undef RK_IXO_TYPE

} // namespace rk::ixo::meta
