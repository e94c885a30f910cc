#pragma once

#include <vesk/qrv/Export.hpp>

#include <kelo/factory/StdShareable.hpp>

#include <string>
#include <vector>

namespace vesk::qrv {

// A condition as callers state it: a name and value texts, kept exactly as given. A vertex node
// validates and converts them when it is built.
class VESK_QRV_EXPORT ExpressionConstraint : public kelo::factory::full::StdShareable {
public:
    ExpressionConstraint(const std::u16string& name, const std::vector<std::u16string>& values);
    ExpressionConstraint(const ExpressionConstraint&) = default;
    ExpressionConstraint(ExpressionConstraint&&) = default;
    ExpressionConstraint& operator=(const ExpressionConstraint&) = default;
    ExpressionConstraint& operator=(ExpressionConstraint&&) = default;
    ~ExpressionConstraint() override;

    int getSharingType() const override;
    std::string getFullyQualifiedKeloTypeName() const override;

    const std::u16string& getName() const { return name; }
    const std::vector<std::u16string>& getValues() const { return values; }

private:
    std::u16string name;
    std::vector<std::u16string> values;
};

} // namespace vesk::qrv
