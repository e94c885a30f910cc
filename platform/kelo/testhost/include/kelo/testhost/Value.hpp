#pragma once

#include <kelo/KOBInterface.hpp>
#include <kelo/evArray.hpp>

#include <rk/ixo/Model.hpp>
#include <rk/ixo/ModelElement.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelo::testhost {

// A host value as a script variable holds it: it owns its array, copies share host objects, and
// dropping the last value of a host object drops the object.
class Value {
public:
    // The empty array [] (0x0 double).
    Value();
    explicit Value(evArray_tag* adopted) noexcept;
    Value(const Value& other);
    Value& operator=(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(Value&& other) noexcept;
    ~Value();

    evArray_tag* get() const noexcept { return array_; }
    void reset();

    std::string className() const;
    evClassID classId() const;
    std::size_t rows() const;
    std::size_t cols() const;
    std::size_t size() const;
    bool isEmpty() const;
    bool isObject() const;

    // Reading back; a value of another kind raises HostError.
    std::u16string text() const;
    std::string utf8() const;
    // A cell array of char arrays or a string array, in linear order.
    std::vector<std::u16string> texts() const;
    double number() const;
    bool logical() const;
    std::int32_t enumCode() const;
    Value cell(std::size_t index) const;
    // Object `index` as a 1x1 value of its own class.
    Value element(std::size_t index) const;
    KOBInterfacePtr object(std::size_t index = 0) const;
    bool sameObjectAs(const Value& other) const;
    // The model element behind element 0, with a reference of its own; null when there is none.
    rk::ixo::ModelElement modelElement() const;

private:
    evArray_tag* array_;
};

Value text(std::u16string_view text);
Value text(std::string_view utf8);
// 1xN string array.
Value stringArray(const std::vector<std::u16string>& texts);
// 1xN cell array of char arrays.
Value cellOfTexts(const std::vector<std::u16string>& texts);
// 1xN cell array of copies of the values.
Value cellOf(const std::vector<Value>& cells);
Value number(double value);
Value int32(std::int32_t value);
Value logical(bool value);
Value enumValue(const std::string& enumerationClass, std::int32_t code);
Value empty();
Value emptyOf(const std::string& className);
// 1xN array of the values' first objects, its class settled from them.
Value objects(const std::vector<Value>& values);
// The host object of a model element (its own class) or a model; the host keeps one reference.
Value element(const rk::ixo::ModelElement& element);
Value model(const rk::ixo::Model& model);

} // namespace kelo::testhost
