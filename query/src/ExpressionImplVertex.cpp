/*
 * Filters elements of one class by constraints on properties, custom data and shared properties.
 * The constructor resolves names and converts value texts, so matching compares ready values and
 * the lists stay unchanged afterwards. Constraints are joined by AND, the values inside one
 * constraint by OR. matchElement tests the class and then the constraints; matchGraph runs a query
 * for the class, narrowed by one indexed constraint where possible, and puts the candidates
 * through the same matchesConstraints.
 */
#include "ExpressionImplVertex.hpp"
#include "ExpressionImpl.hpp"
#include "Prefetch.hpp"

#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/ModelHelpers.hpp>
#include <vesk/qrvmsg/Messages.hpp>

#include <vesk/ArtifactModel.hpp>

#include <corvel/core/except/Exception.hpp>
#include <jw/i18n/convert.hpp>
#include <rk/ixo/query/Query.hpp>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vesk::qrv {
namespace {

using corvel::core::except::throwMessage;
using rk::ixo::Value;
using rk::ixo::meta::MetaClass;
using rk::ixo::meta::Property;

// The constrained kinds 9 to 14 test the class of the plain kinds 3 to 8.
ExpressionType classKindOf(ExpressionType type) {
    const auto code = static_cast<std::uint32_t>(type);
    // The range is checked before the subtraction, so an outside code cannot land on an unrelated
    // kind by being shifted.
    if (code < static_cast<std::uint32_t>(ExpressionType::ITEM_WITH_CONSTRAINTS) ||
        code > static_cast<std::uint32_t>(ExpressionType::SHARED_PROPERTY_WITH_CONSTRAINTS))
        return ExpressionType::NONE;
    // Both runs of kinds list the classes in the same order, 6 apart: 9 becomes 3 and 14 becomes
    // 8. Reordering or inserting a kind in one run breaks this mapping.
    return static_cast<ExpressionType>(code - 6);
}

// The constructor calls this before it looks at a constraint, so a finished node has a kind that
// maps to one of these six classes.
const MetaClass& nodeClassOf(ExpressionType type) {
    switch (classKindOf(type)) {
    case ExpressionType::ITEM:
        return vesk::Item::metaClass();
    case ExpressionType::ARTIFACT:
        return vesk::Artifact::metaClass();
    case ExpressionType::TASK_EVIDENCE:
        return vesk::TaskEvidence::metaClass();
    case ExpressionType::SLOT:
        return vesk::Slot::metaClass();
    case ExpressionType::RELATIONSHIP:
        return vesk::Relationship::metaClass();
    case ExpressionType::SHARED_PROPERTY:
        return vesk::SharedProperty::metaClass();
    default:
        throw std::invalid_argument("ExpressionImplVertex: the kind names no class");
    }
}

// Any standard exception from parsing the text or building the value is replaced by the message
// that names the class and the property.
Value toUuidValue(const MetaClass& nodeClass, const Property& property, const std::u16string& text) {
    try {
        return Value(property.getType(), uuidFromUString(text));
    } catch (const std::exception&) {
        throwMessage(
            qrvmsg::InvalidPropertyValueStringUuid(nodeClass.getHostClassName(), property.getName()));
    }
}

// Takes the two exact lower-case texts; "True", "1" and an empty text all raise the message.
Value toBooleanValue(const MetaClass& nodeClass, const Property& property, const std::u16string& text) {
    if (text == u"true")
        return Value(property.getType(), true);
    if (text == u"false")
        return Value(property.getType(), false);
    throwMessage(qrvmsg::InvalidPropertyValueStringBoolean(nodeClass.getHostClassName(), property.getName()));
}

// The type decides before any value is looked at, so an unsupported type is refused even without
// values.
std::vector<Value> convertValues(const MetaClass& nodeClass, const Property& property,
                                 const std::vector<std::u16string>& texts) {
    const std::string& typeName = property.getType().getName();
    // One converter is chosen for the property and then applied to each text. The lambdas capture
    // nothing, which is what lets them convert to this plain function pointer.
    Value (*convert)(const MetaClass&, const Property&, const std::u16string&) = nullptr;
    if (typeName == "String")
        convert = [](const MetaClass&, const Property& p, const std::u16string& t) {
            return Value(p.getType(), t);
        };
    else if (typeName == "StdString")
        convert = [](const MetaClass&, const Property& p, const std::u16string& t) {
            return Value(p.getType(), jw::i18n::to_string(t));
        };
    else if (typeName == "UUID")
        convert = toUuidValue;
    else if (typeName == "Boolean")
        convert = toBooleanValue;
    else
        throwMessage(qrvmsg::UnsupportedProperty(nodeClass.getHostClassName(), property.getName()));
    std::vector<Value> values;
    values.reserve(texts.size());
    // The first text that fails to convert ends the loop with an exception, so no partly converted
    // list gets out.
    for (const std::u16string& text : texts)
        values.push_back(convert(nodeClass, property, text));
    return values;
}

// Keeps the first constraint for a key: for the keys a, b, a the second a is dropped together with
// its values, which do not widen the first.
template <class Key>
void addTextConstraint(std::vector<std::pair<Key, std::vector<std::u16string>>>& constraints, Key key,
                       const std::vector<std::u16string>& values) {
    const bool held = std::any_of(constraints.begin(), constraints.end(),
                                  [&](const auto& constraint) { return constraint.first == key; });
    if (!held)
        constraints.emplace_back(std::move(key), values);
}

// A constraint without values tests only that its key is there.
template <class Text> bool accepts(const std::vector<Text>& values, const Text& value) {
    // The values are alternatives: with x and y listed, either one is accepted.
    return values.empty() || std::find(values.begin(), values.end(), value) != values.end();
}

// The class's fields are read at the element's start and, for those of the concrete class, at its
// end.
template <class T> void prefetchCandidate(const rk::ixo::ModelElementImpl* element) {
    // The size passed is that of the concrete class T, not of the base that the pointer names, so
    // fields added by T are covered too.
    prefetchFields(element, sizeof(typename T::Impl));
}

} // namespace

ExpressionImplVertex::ExpressionImplVertex(ExpressionType kind,
                                           const std::vector<ExpressionConstraint>& properties,
                                           const std::vector<ExpressionConstraint>& customData,
                                           const std::vector<ExpressionConstraint>& sharedProperties)
    : IExpression(kind) {
    // The class comes first because property names are looked up in it. If a constraint then
    // throws, construction fails as a whole and no half-built node remains.
    const MetaClass& nodeClass = nodeClassOf(kind);
    for (const ExpressionConstraint& constraint : properties)
        addPropertyConstraint(nodeClass, constraint);
    for (const ExpressionConstraint& constraint : customData)
        addCustomDataConstraint(constraint);
    for (const ExpressionConstraint& constraint : sharedProperties)
        addSharedPropertyConstraint(constraint);
}

ExpressionImplVertex::~ExpressionImplVertex() = default;

void ExpressionImplVertex::addPropertyConstraint(const MetaClass& nodeClass,
                                                 const ExpressionConstraint& constraint) {
    const std::u16string& name = constraint.getName();
    const bool held =
        std::any_of(propertyConstraints.begin(), propertyConstraints.end(),
                    [&](const PropertyConstraint& entry) { return entry.first.getName() == name; });
    if (held)
        return;
    // An unknown name gives a null property, which must be refused before convertValues reads its
    // type.
    const Property property = nodeClass.findProperty(name);
    if (!property)
        throwMessage(qrvmsg::InvalidPropertyName(nodeClass.getHostClassName(), name));
    // Only the constructor path adds entries. Matching passes around pointers into this list, so
    // growing it while a match runs would leave them dangling.
    propertyConstraints.emplace_back(property, convertValues(nodeClass, property, constraint.getValues()));
}

void ExpressionImplVertex::addCustomDataConstraint(const ExpressionConstraint& constraint) {
    addTextConstraint(customDataConstraints, constraint.getName(), constraint.getValues());
}

void ExpressionImplVertex::addSharedPropertyConstraint(const ExpressionConstraint& constraint) {
    // Names are narrowed before the duplicate test, so keys are compared in the form used for the
    // lookup on the item; the values stay UTF-16.
    addTextConstraint(sharedPropertyConstraints, jw::i18n::to_string(constraint.getName()),
                      constraint.getValues());
}

bool ExpressionImplVertex::matchElement(const rk::ixo::ModelElement& element) const {
    // The class test runs first because the constraints hold properties resolved for that class,
    // and they are read from the element without another check.
    return ExpressionImpl::matchesKind(classKindOf(getType()), element) && matchesConstraints(element);
}

bool ExpressionImplVertex::matchesConstraints(const rk::ixo::ModelElement& element,
                                              const PropertyConstraint* met) const {
    // `met` goes to the property test alone, since indexedConstraint picks from the property list.
    return matchesProperties(element, met) && matchesCustomData(element) && matchesSharedProperties(element);
}

bool ExpressionImplVertex::matchesProperties(const rk::ixo::ModelElement& element,
                                             const PropertyConstraint* met) const {
    for (const PropertyConstraint& constraint : propertyConstraints) {
        const auto& [property, values] = constraint;
        // A property constraint without values asks nothing more, as its name was already resolved
        // on the class. `met` is compared by address, so it must point into this node's own list;
        // an equal copy would not be skipped.
        if (values.empty() || &constraint == met)
            continue;
        if (!accepts(values, element->getValue(
                                 property, rk::ixo::ModelElementImpl::ReflectionPrivateTag::PUBLIC_ACCESS)))
            return false;
    }
    return true;
}

bool ExpressionImplVertex::matchesCustomData(const rk::ixo::ModelElement& element) const {
    if (customDataConstraints.empty())
        return true;
    const vesk::CustomDataHolder holder = toCustomDataHolder(element);
    // An element that cannot hold custom data fails once there is any custom data constraint, even
    // one without values.
    if (!holder)
        return false;
    for (const auto& [key, values] : customDataConstraints) {
        const std::u16string* value = holder->findCustomData(key);
        // A missing key gives a null pointer, so this test must stay ahead of the dereference in
        // accepts.
        if (value == nullptr || !accepts(values, *value))
            return false;
    }
    return true;
}

bool ExpressionImplVertex::matchesSharedProperties(const rk::ixo::ModelElement& element) const {
    if (sharedPropertyConstraints.empty())
        return true;
    const vesk::Item item = toItem(element);
    // An element that is no item, or an item with no shared data at all, fails before single names
    // are looked up.
    if (!item || !item->hasSharedData())
        return false;
    for (const auto& constraint : sharedPropertyConstraints) {
        // Not a structured binding: clang before 16 cannot capture one in the lambda below.
        const auto& name = constraint.first;
        const auto& values = constraint.second;
        // For a constraint without values this is the whole test; with values it rejects an item
        // lacking the name before the values are tried.
        if (!item->hasSharedData(name))
            return false;
        // One link is enough: with the values a and b, the item passes if it has a shared property
        // of this name with the value a or with b.
        const bool linked =
            values.empty() || std::any_of(values.begin(), values.end(), [&](const std::u16string& v) {
                return static_cast<bool>(item->findSharedProperty(name, v));
            });
        if (!linked)
            return false;
    }
    return true;
}

// A query's lists hold live elements of its class only: they all pass the class test. Each member
// is read from its batch, and only those that pass are copied out.
template <class T>
std::vector<vesk::Item> ExpressionImplVertex::keepConstrained(const rk::ixo::query::Query<T>& candidates,
                                                              const PropertyConstraint* met) const {
    std::vector<vesk::Item> items;
    rk::ixo::query::Cursor cursor = candidates.core().open();
    // Elements come in batches of up to 64, so that the memory of those further on can be
    // requested while earlier ones are tested.
    constexpr std::size_t kBatch = 64, kAhead = kPrefetchAhead;
    rk::ixo::ModelElementImpl* batch[kBatch];
    // A count of 0 ends the walk. A batch may be shorter than 64, so the loops run to n and not to
    // kBatch.
    for (std::size_t n; (n = cursor.nextBatch(batch, kBatch)) != 0;) {
        // Covers the first elements of each batch, which the look-ahead below does not reach: if
        // kAhead were 8, the loop at i = 0 would request element 8, leaving 0 to 7 to this one.
        for (std::size_t i = 0; i < std::min(n, kAhead); ++i)
            prefetchCandidate<T>(batch[i]);
        for (std::size_t i = 0; i < n; ++i) {
            // The bound keeps the look-ahead inside the filled part of the batch; entries from n
            // on are stale or unset.
            if (i + kAhead < n)
                prefetchCandidate<T>(batch[i + kAhead]);
            // The cast from the base pointer is unchecked and relies on the query being one over
            // T.
            vesk::Item candidate(static_cast<typename T::Impl*>(batch[i]));
            if (matchesConstraints(candidate, met))
                items.push_back(std::move(candidate));
        }
    }
    return items;
}

// The class's collection, or with a constraint on an indexed property with one value, the part of
// it that the model's index gives: in either case in the model's order.
template <class T>
std::vector<vesk::Item> ExpressionImplVertex::keepConstrained(const rk::ixo::Model& model) const {
    rk::ixo::query::Query<T> query(model);
    const PropertyConstraint* indexed = indexedConstraint();
    // The same pointer serves twice: it narrows the query here and is passed on as `met`, so that
    // property is not read again from each candidate. When it is null, the whole class is walked
    // and each constraint is tested.
    if (indexed != nullptr)
        query.constrain(indexed->first, 0, indexed->second.front());
    return keepConstrained(query, indexed);
}

// Turns the runtime kind into a template argument: kind 9 maps to ITEM, so keepConstrained runs
// with vesk::Item as T.
std::vector<vesk::Item> ExpressionImplVertex::matchGraph(const Graph& graph) const {
    return ExpressionImpl::forClassOf(
        classKindOf(getType()), [&](auto none) { return keepConstrained<decltype(none)>(graph.getModel()); });
}

const ExpressionImplVertex::PropertyConstraint* ExpressionImplVertex::indexedConstraint() const {
    // Takes the first fit in the order given, without weighing which one narrows more. Exactly one
    // value is required because the query is constrained to a single value: with two alternatives
    // it would lose the matches of the other. It also ensures that the caller's front() has an
    // element to read.
    for (const PropertyConstraint& constraint : propertyConstraints)
        if (constraint.second.size() == 1 && constraint.first.isIndexed())
            return &constraint;
    return nullptr;
}

IExpression* ExpressionImplVertex::clone() const {
    // A memberwise copy is enough, as the node stores no pointers into its own lists;
    // indexedConstraint finds its entry afresh for each graph.
    return new ExpressionImplVertex(*this);
}

} // namespace vesk::qrv
