/*
 * Builds the message objects for errors raised about elements, connections, resolution criteria,
 * properties and results. Each constructor hands BaseMsgID the shared catalogue, an entry name
 * equal to its class name, and the number of arguments, then moves its parameters into args in
 * declaration order. That number has to equal the slots filled below it, so adding a parameter
 * means raising the count and filling the next index together.
 */
#include <vesk/qrvmsg/Messages.hpp>

#include <utility>

namespace vesk::qrvmsg {

// The string is taken by value and moved into its slot, so a caller passing a temporary pays for
// no copy.
InvalidElement::InvalidElement(std::string role) : BaseMsgID(kCatalog, "InvalidElement", 1) {
    args[0] = std::move(role);
}

InvalidExternalElement::InvalidExternalElement(std::string role)
    : BaseMsgID(kCatalog, "InvalidExternalElement", 1) {
    args[0] = std::move(role);
}

RuleViolation::RuleViolation(std::string ruleName) : BaseMsgID(kCatalog, "RuleViolation", 1) {
    args[0] = std::move(ruleName);
}

// This argument is UTF-16 while the ones above are narrow; args takes either kind, so no
// conversion happens here.
UniquenessConstraintViolation::UniquenessConstraintViolation(std::u16string uuidText)
    : BaseMsgID(kCatalog, "UniquenessConstraintViolation", 1) {
    args[0] = std::move(uuidText);
}

// With a count of 0 there is nothing to fill, and the body stays empty.
AlreadyConnected::AlreadyConnected() : BaseMsgID(kCatalog, "AlreadyConnected", 0) {}

DisconnectNoSlot::DisconnectNoSlot() : BaseMsgID(kCatalog, "DisconnectNoSlot", 0) {}

NoFileArtifact::NoFileArtifact() : BaseMsgID(kCatalog, "NoFileArtifact", 0) {}

ResolutionMissingOwner::ResolutionMissingOwner() : BaseMsgID(kCatalog, "ResolutionMissingOwner", 0) {}

ExpectedFileEndingMissing::ExpectedFileEndingMissing()
    : BaseMsgID(kCatalog, "ExpectedFileEndingMissing", 0) {}

ResolutionCriteriaExpected::ResolutionCriteriaExpected(std::u16string what)
    : BaseMsgID(kCatalog, "ResolutionCriteriaExpected", 1) {
    args[0] = std::move(what);
}

NoResolutionCriteriaExpected::NoResolutionCriteriaExpected(std::u16string what)
    : BaseMsgID(kCatalog, "NoResolutionCriteriaExpected", 1) {
    args[0] = std::move(what);
}

ResolutionCriteriaTypeMismatch::ResolutionCriteriaTypeMismatch(std::string strategyName)
    : BaseMsgID(kCatalog, "ResolutionCriteriaTypeMismatch", 1) {
    args[0] = std::move(strategyName);
}

// Slot 0 holds the class name and slot 1 the property name. The other two-argument messages below
// keep the same order, so swapping the assignments would exchange the two names in the text.
InvalidPropertyName::InvalidPropertyName(std::string className, std::u16string propertyName)
    : BaseMsgID(kCatalog, "InvalidPropertyName", 2) {
    args[0] = std::move(className);
    args[1] = std::move(propertyName);
}

UnsupportedProperty::UnsupportedProperty(std::string className, std::u16string propertyName)
    : BaseMsgID(kCatalog, "UnsupportedProperty", 2) {
    args[0] = std::move(className);
    args[1] = std::move(propertyName);
}

InvalidPropertyValueStringBoolean::InvalidPropertyValueStringBoolean(std::string className,
                                                                     std::u16string propertyName)
    : BaseMsgID(kCatalog, "InvalidPropertyValueStringBoolean", 2) {
    args[0] = std::move(className);
    args[1] = std::move(propertyName);
}

InvalidPropertyValueStringUuid::InvalidPropertyValueStringUuid(std::string className,
                                                               std::u16string propertyName)
    : BaseMsgID(kCatalog, "InvalidPropertyValueStringUuid", 2) {
    args[0] = std::move(className);
    args[1] = std::move(propertyName);
}

FinalizedResult::FinalizedResult() : BaseMsgID(kCatalog, "FinalizedResult", 0) {}

NonFinalizedResult::NonFinalizedResult() : BaseMsgID(kCatalog, "NonFinalizedResult", 0) {}

NonAvailableAPI::NonAvailableAPI(std::string resultType) : BaseMsgID(kCatalog, "NonAvailableAPI", 1) {
    args[0] = std::move(resultType);
}

} // namespace vesk::qrvmsg
