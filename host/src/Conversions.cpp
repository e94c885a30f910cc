// Host values to native values and back. An empty host value is a null object, a null handle, an
// empty vector or the code 0, never an error. An element handed to the host is announced once to
// the binding registry, which then holds one reference on it; a shareable object handed out takes
// a host reference by its sharing type.
#include "Conversions.hpp"

#include <kelo/KOBClass.hpp>

#include <cstring>

namespace vesk::hx {

KOBInternedBase internedClass(const std::string& name) {
    return kelo::internal::makeInterned(name);
}

// The null test comes first so that evIsEmpty is never handed an absent array.
bool isEmptyValue(const evArray_tag* array) {
    return array == nullptr || evIsEmpty(array);
}

// Only element 0 is read. A 1x3 array yields its first object and the other two are ignored
// without an error.
kelo::KOBInterfacePtr firstObject(const KOBValue& slot) {
    const evArray_tag* array = slot.getArray();
    if (isEmptyValue(array))
        return nullptr;
    return hqGetArrayElement(array, 0);
}

// Consumes its argument: the element is fetched before the array is destroyed, and the caller must
// not use the array afterwards.
kelo::KOBInterfacePtr takeFirstObject(evArray_tag* announced) {
    kelo::KOBInterfacePtr object = hqGetArrayElement(announced, 0);
    evDestroyArray(announced);
    return object;
}

// A null object takes no reference, so callers can pass one without testing. Sharing types other
// than 0 and 2 take none either.
void acquireForHost(const std::shared_ptr<kelo::factory::full::StdShareable>& object) {
    if (!object)
        return;
    const int sharing = object->getSharingType();
    if (sharing == 0 || sharing == 2)
        kelo::factory::full::acquireReference(object);
}

KOBInternedBase elementClassId(const rk::ixo::ModelElementImpl& element) {
    return internedClass(element.metaClass().getHostClassName());
}

// A null element has no class to ask, so it goes out under the declared one.
evArray_tag* announceElement(const rk::ixo::ModelElementImpl* element, const KOBInternedBase& declared) {
    bool created = false;
    evArray_tag* out = kelo::factory::basic::BindingRegistry::announce(
        element, element == nullptr ? declared : elementClassId(*element), created);
    // Only a newly created host object adds a reference. Announcing the same element twice gives
    // created as true, then false, so the count rises by one, not two.
    if (created && element != nullptr)
        element->addRef();
    return out;
}

// An empty list becomes an empty array of the declared class. Otherwise the result is 1xN and
// declared plays no part: each element uses its own class, and a null entry the general
// ModelElement class.
evArray_tag* marshalElementVector(const std::vector<const rk::ixo::ModelElementImpl*>& elements,
                                  const KOBInternedBase& declared) {
    if (elements.empty())
        return hqCreateKELOEmpty(declared);
    static const KOBInternedBase heterogeneous = internedClass(kelo::kHeterogeneousMixinName);
    static const KOBInternedBase generic =
        internedClass(rk::ixo::ModelElement::metaClass().getHostClassName());
    evArray_tag* array = hqCreateKELOMatrix(1, elements.size(), heterogeneous);
    try {
        for (std::size_t i = 0; i < elements.size(); ++i)
            hqSetArrayElement(array, i, takeFirstObject(announceElement(elements[i], generic)));
        // Runs after the loop has filled every slot.
        hqSetClassOfHeterogeneousArray(array);
    } catch (...) {
        // The array is a raw pointer without an owner, so a failure part-way has to destroy it
        // here.
        evDestroyArray(array);
        throw;
    }
    return array;
}

std::string Convert<rk::ixo::Model>::typeText() {
    return rk::ixo::Model::metaClass().getHostClassName();
}

rk::ixo::Model Convert<rk::ixo::Model>::in(const KOBValue& slot) {
    const kelo::KOBInterfacePtr object = firstObject(slot);
    if (!object)
        return {};
    return rk::ixo::Model(object->getModel(declaredClassId<rk::ixo::Model>()));
}

// Unlike an element, a model is announced under the declared class even when it is not null.
void Convert<rk::ixo::Model>::out(const rk::ixo::Model& model, KOBValue& slot) {
    bool created = false;
    slot = kelo::factory::basic::BindingRegistry::announce(model.get(), declaredClassId<rk::ixo::Model>(),
                                                           created);
    if (created && model)
        model.get()->addRef();
}

// The result is a column, whereas element vectors are rows: two texts give a 2x1 cell array, and
// no texts a 0x1 one.
evArray_tag* marshalTextVector(const std::vector<std::u16string>& texts) {
    evArray_tag* cells = evCreateCellMatrix(texts.size(), 1);
    for (std::size_t i = 0; i < texts.size(); ++i)
        evSetCell(cells, i, evCreateString_UTF16(texts[i].c_str()));
    return cells;
}

// Each test guards the next call. A caller cannot tell a rejected value from a genuine code 0.
std::int32_t enumerationCode(const evArray_tag* value, const char* enumerationClass) {
    if (isEmptyValue(value) || !hqIsKELO(value) || !evIsClass(value, enumerationClass))
        return 0;
    const evArray_tag* underlying = hqGetUnderlyingArray(value);
    const void* data = underlying == nullptr ? nullptr : evGetData(underlying);
    // Data is non-null only if underlying is, so its class can be read. It must be int32 because
    // exactly four bytes are copied below.
    if (data == nullptr || evGetClassID(underlying) != evINT32_CLASS)
        return 0;
    std::int32_t code = 0;
    std::memcpy(&code, data, sizeof code);
    return code;
}

// The reverse of enumerationCode: code 3 is written into a 1x1 int32 matrix, which is then wrapped
// as a value of the named class.
evArray_tag* enumerationValue(std::int32_t code, const char* enumerationClass) {
    evArray_tag* numbers = evCreateNumericMatrix(1, 1, evINT32_CLASS, evREAL);
    std::memcpy(evGetData(numbers), &code, sizeof code);
    const kelo::KOBClass* cls = kelo::KOBClass::getClass(internedClass(enumerationClass));
    evArray_tag* value = nullptr;
    try {
        value = hqCreateBuiltinBasedArrayFromUnderlyingArray(cls, numbers);
    } catch (...) {
        evDestroyArray(numbers);
        throw;
    }
    // The matrix is still owned here after the wrapping call, so it is destroyed whether that call
    // returns or throws.
    evDestroyArray(numbers);
    return value;
}

} // namespace vesk::hx
