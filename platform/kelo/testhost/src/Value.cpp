/*
 * Implements a value that owns one host array, together with functions that build such values from
 * native data. Copies duplicate the array, moves leave null behind, and the destructor destroys
 * what is held. The text, number and code readers check the kind first and report a mismatch
 * through wrongKind. Values for model elements and models come from the BindingRegistry, which
 * tells whether a host object was newly made and so whether a reference must be added.
 */
#include <kelo/HostError.hpp>
#include <kelo/KOBClass.hpp>
#include <kelo/ObjectManager.hpp>
#include <kelo/factory/BindingRegistry.hpp>
#include <kelo/testhost/Value.hpp>

#include <rk/ixo/meta/MetaClass.hpp>

#include <cstring>
#include <utility>

namespace kelo::testhost {
namespace {

[[noreturn]] void wrongKind(const Value& v, const char* wanted) {
    throw HostError("kelo:testhost:wrongKind", "Value of class " + v.className() + " is no " + wanted + ".");
}

} // namespace

Value::Value() : array_(evCreateNumericMatrix(0, 0, evDOUBLE_CLASS, evREAL)) {}
// Takes the array over; the caller must not destroy it afterwards.
Value::Value(evArray_tag* adopted) noexcept : array_(adopted) {}
Value::Value(const Value& other) : array_(evDuplicateArray(other.array_)) {}
Value& Value::operator=(const Value& other) {
    if (this != &other) {
        // The duplicate is made first, so if that throws, this value still holds its old array.
        evArray_tag* copy = evDuplicateArray(other.array_);
        evDestroyArray(std::exchange(array_, copy));
    }
    return *this;
}
// The source keeps a null array. It may still be destroyed, assigned to or reset, and className
// answers "none" for it.
Value::Value(Value&& other) noexcept : array_(std::exchange(other.array_, nullptr)) {}
Value& Value::operator=(Value&& other) noexcept {
    if (this != &other)
        evDestroyArray(std::exchange(array_, std::exchange(other.array_, nullptr)));
    return *this;
}
Value::~Value() {
    evDestroyArray(array_);
}

void Value::reset() {
    // The new empty array is in place before the old one is destroyed, so code set off by dropped
    // objects does not find a dangling pointer here.
    evDestroyArray(std::exchange(array_, evCreateNumericMatrix(0, 0, evDOUBLE_CLASS, evREAL)));
}

std::string Value::className() const {
    return array_ == nullptr ? "none" : evGetClassName(array_);
}
evClassID Value::classId() const {
    return evGetClassID(array_);
}
std::size_t Value::rows() const {
    return evGetM(array_);
}
std::size_t Value::cols() const {
    return evGetN(array_);
}
std::size_t Value::size() const {
    return evGetNumberOfElements(array_);
}
bool Value::isEmpty() const {
    return evIsEmpty(array_);
}
bool Value::isObject() const {
    return hqIsKELO(array_) && hqGetUnderlyingArray(array_) == nullptr;
}

std::u16string Value::text() const {
    char16_t* buffer = evArrayToString_UTF16(array_);
    if (buffer == nullptr)
        wrongKind(*this, "text");
    std::u16string out(buffer);
    // Each conversion has its own release function: evFreeEx for UTF-16, evFree for the UTF-8
    // buffer below.
    evFreeEx(buffer);
    return out;
}

std::string Value::utf8() const {
    char* buffer = evArrayToString_UTF8(array_);
    if (buffer == nullptr)
        wrongKind(*this, "text");
    std::string out(buffer);
    evFree(buffer);
    return out;
}

std::vector<std::u16string> Value::texts() const {
    std::vector<std::u16string> out;
    if (classId() == evSTRING_CLASS) {
        for (std::size_t i = 0; i < size(); ++i)
            out.emplace_back(evGetString_UTF16(array_, i));
        return out;
    }
    // A plain char array is refused here, although text accepts it.
    if (!evIsCell(array_))
        wrongKind(*this, "text list");
    // A cell that is no text raises the error from text, so there is no partial list.
    for (std::size_t i = 0; i < size(); ++i)
        out.push_back(cell(i).text());
    return out;
}

double Value::number() const {
    // Logicals pass as 0 or 1, whereas logical accepts nothing but a single logical.
    if (!evIsNumeric(array_) && !evIsLogical(array_))
        wrongKind(*this, "number");
    return evGetScalar(array_);
}

bool Value::logical() const {
    if (!evIsLogical(array_) || size() != 1)
        wrongKind(*this, "logical scalar");
    return evGetScalar(array_) != 0;
}

std::int32_t Value::enumCode() const {
    // The codes lie in the underlying array, and only the first is read. Plain objects have no
    // such array and are refused.
    const evArray_tag* codes = hqGetUnderlyingArray(array_);
    if (codes == nullptr || evGetNumberOfElements(codes) == 0)
        wrongKind(*this, "enumeration value");
    std::int32_t code;
    std::memcpy(&code, evGetData(codes), sizeof code);
    return code;
}

Value Value::cell(std::size_t index) const {
    if (!evIsCell(array_) || index >= size())
        wrongKind(*this, "cell array with that many cells");
    const evArray_tag* c = evGetCell(array_, index);
    // A cell that was never filled is null and reads as []. Others are duplicated, so the result
    // does not depend on the cell array staying alive.
    return c == nullptr ? Value() : Value(evDuplicateArray(c));
}

Value Value::element(std::size_t index) const {
    const KOBInterfacePtr o = object(index);
    if (!o)
        wrongKind(*this, "object array with an object there");
    // The new array shares the object with this one, so sameObjectAs holds between the result and
    // a value whose first object it is.
    evArray_tag* a = hqCreateKELOMatrix(1, 1, o->getClassId());
    hqSetArrayElement(a, 0, o);
    return Value(a);
}

KOBInterfacePtr Value::object(std::size_t index) const {
    return hqGetArrayElement(array_, index);
}

bool Value::sameObjectAs(const Value& other) const {
    const KOBInterfacePtr a = object();
    // Compares identity, not content. Two values without an object do not count as the same.
    return a && a == other.object();
}

rk::ixo::ModelElement Value::modelElement() const {
    const KOBInterfacePtr o = object();
    return rk::ixo::ModelElement(o ? o->getElement(o->getClassId()) : nullptr);
}

Value text(std::u16string_view text) {
    // A string_view need not end in a null character, so it is copied into a string before c_str
    // is used.
    return Value(evCreateString_UTF16(std::u16string(text).c_str()));
}
Value text(std::string_view utf8) {
    return Value(evCreateString(std::string(utf8).c_str()));
}

Value stringArray(const std::vector<std::u16string>& texts) {
    Value v(evCreateStringArray(1, texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i)
        evSetString_UTF16(v.get(), i, texts[i].c_str());
    return v;
}

Value cellOfTexts(const std::vector<std::u16string>& texts) {
    Value v(evCreateCellMatrix(1, texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i)
        evSetCell(v.get(), i, evCreateString_UTF16(texts[i].c_str()));
    return v;
}

Value cellOf(const std::vector<Value>& cells) {
    Value v(evCreateCellMatrix(1, cells.size()));
    // Each cell gets a duplicate, because the values passed in go on owning their arrays.
    for (std::size_t i = 0; i < cells.size(); ++i)
        evSetCell(v.get(), i, evDuplicateArray(cells[i].get()));
    return v;
}

Value number(double value) {
    return Value(evCreateDoubleScalar(value));
}

Value int32(std::int32_t value) {
    Value v(evCreateNumericMatrix(1, 1, evINT32_CLASS, evREAL));
    std::memcpy(evGetData(v.get()), &value, sizeof value);
    return v;
}

Value logical(bool value) {
    return Value(evCreateLogicalScalar(value));
}

Value enumValue(const std::string& enumerationClass, std::int32_t code) {
    const Value codes = int32(code);
    return Value(
        hqCreateBuiltinBasedArrayFromUnderlyingArray(KOBClass::getClass(enumerationClass), codes.get()));
}

Value empty() {
    return Value();
}

Value emptyOf(const std::string& className) {
    return Value(hqCreateKELOEmpty(internal::makeInterned(className)));
}

Value objects(const std::vector<Value>& values) {
    // The array starts under the mixin class so that objects of different classes can be stored.
    // Its final class can be settled only once all of them are in.
    Value v(hqCreateKELOMatrix(1, values.size(), internal::makeInterned(kHeterogeneousMixinName)));
    for (std::size_t i = 0; i < values.size(); ++i)
        hqSetArrayElement(v.get(), i, values[i].object());
    hqSetClassOfHeterogeneousArray(v.get());
    return v;
}

Value element(const rk::ixo::ModelElement& element) {
    // Without an element there is no object to ask for its class, so the class name of
    // ModelElement itself is used.
    const auto& mc = element ? element.get()->metaClass() : rk::ixo::ModelElement::metaClass();
    bool created = false;
    Value v(factory::basic::BindingRegistry::announce(
        element.get(), internal::makeInterned(mc.getHostClassName()), created));
    // The reference is added only when announce made a new host object. A second call for the same
    // element finds the existing one and must not add another.
    if (created)
        element.get()->addRef();
    return v;
}

Value model(const rk::ixo::Model& model) {
    bool created = false;
    Value v(factory::basic::BindingRegistry::announce(
        model.get(), internal::makeInterned(rk::ixo::Model::metaClass().getHostClassName()), created));
    // Counted as in element: one reference for each host object, not one for each call.
    if (created)
        model.get()->addRef();
    return v;
}

} // namespace kelo::testhost
