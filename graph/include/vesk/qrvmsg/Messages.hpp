/*
 * Gives each kind of refusal its own type over one message base, so that a handler can catch the
 * exception of one message and let the others pass. Constructor arguments carry the details that
 * vary, such as a role, a rule name or a uuid's text. The guard templates in Graph build two of
 * these messages and hand them to throwMessage. The types are exported because the library hides
 * its symbols: a caller's catch could otherwise fail to match the thrown type.
 */
#pragma once

#include <vesk/qrv/Export.hpp>

#include <lumvrex/BaseMsgID.hpp>

#include <string>

// Messages of catalog "vesk:qrvmsg": what the graph, the results, the expressions and the
// unresolved-relationship builder refuse. Thrown as corvel::core::except::Exception<Msg>.
namespace vesk::qrvmsg {

inline constexpr const char* kCatalog = "vesk:qrvmsg";

// --- the refused item, named by its role ---------------------------------------------------------

class VESK_QRV_EXPORT InvalidElement : public lumvrex::BaseMsgID {
public:
    // Graph::throwIfNotValid builds this for a null handle; the builder also uses it, with the
    // role "Relationship", for a relationship that has no slot.
    explicit InvalidElement(std::string role);
};

class VESK_QRV_EXPORT InvalidExternalElement : public lumvrex::BaseMsgID {
public:
    // Built when belongsToGraph answers false, so it covers a destroyed element as well as one of
    // another graph's model.
    explicit InvalidExternalElement(std::string role);
};

class VESK_QRV_EXPORT RuleViolation : public lumvrex::BaseMsgID {
public:
    explicit RuleViolation(std::string ruleName);
};

class VESK_QRV_EXPORT UniquenessConstraintViolation : public lumvrex::BaseMsgID {
public:
    // Takes UTF-16 text, the form uuidToUString returns. The artifact index raises this only for
    // an id held by a live artifact; a tombstone does not count.
    explicit UniquenessConstraintViolation(std::u16string uuidText);
};

// --- relationships and unresolved relationships --------------------------------------------------

class VESK_QRV_EXPORT AlreadyConnected : public lumvrex::BaseMsgID {
public:
    AlreadyConnected();
};

class VESK_QRV_EXPORT DisconnectNoSlot : public lumvrex::BaseMsgID {
public:
    DisconnectNoSlot();
};

class VESK_QRV_EXPORT NoFileArtifact : public lumvrex::BaseMsgID {
public:
    NoFileArtifact();
};

class VESK_QRV_EXPORT ResolutionMissingOwner : public lumvrex::BaseMsgID {
public:
    ResolutionMissingOwner();
};

class VESK_QRV_EXPORT ExpectedFileEndingMissing : public lumvrex::BaseMsgID {
public:
    ExpectedFileEndingMissing();
};

class VESK_QRV_EXPORT ResolutionCriteriaExpected : public lumvrex::BaseMsgID {
public:
    explicit ResolutionCriteriaExpected(std::u16string what);
};

class VESK_QRV_EXPORT NoResolutionCriteriaExpected : public lumvrex::BaseMsgID {
public:
    explicit NoResolutionCriteriaExpected(std::u16string what);
};

class VESK_QRV_EXPORT ResolutionCriteriaTypeMismatch : public lumvrex::BaseMsgID {
public:
    explicit ResolutionCriteriaTypeMismatch(std::string strategyName);
};

// --- expression constraints: a class name and one of its property names --------------------------

class VESK_QRV_EXPORT InvalidPropertyName : public lumvrex::BaseMsgID {
public:
    // The two names have different string types, so swapped arguments do not compile.
    InvalidPropertyName(std::string className, std::u16string propertyName);
};

class VESK_QRV_EXPORT UnsupportedProperty : public lumvrex::BaseMsgID {
public:
    UnsupportedProperty(std::string className, std::u16string propertyName);
};

class VESK_QRV_EXPORT InvalidPropertyValueStringBoolean : public lumvrex::BaseMsgID {
public:
    InvalidPropertyValueStringBoolean(std::string className, std::u16string propertyName);
};

class VESK_QRV_EXPORT InvalidPropertyValueStringUuid : public lumvrex::BaseMsgID {
public:
    InvalidPropertyValueStringUuid(std::string className, std::u16string propertyName);
};

// --- query results --------------------------------------------------------------------------------

class VESK_QRV_EXPORT FinalizedResult : public lumvrex::BaseMsgID {
public:
    FinalizedResult();
};

class VESK_QRV_EXPORT NonFinalizedResult : public lumvrex::BaseMsgID {
public:
    NonFinalizedResult();
};

class VESK_QRV_EXPORT NonAvailableAPI : public lumvrex::BaseMsgID {
public:
    // Being explicit, it keeps a bare string from turning into a message unnoticed.
    explicit NonAvailableAPI(std::string resultType);
};

} // namespace vesk::qrvmsg
