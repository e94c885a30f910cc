/*
 * Checks the property descriptors of the model's classes and the generic getValue and setValue
 * that work through them. Tables pair classes with the name, type and owner expected of a
 * property, or an element's maker with a value to write; the tests loop over the rows and look
 * each descriptor up by name with findProperty. The remaining tests compare reflective writes of
 * references with the typed getters, check which writes are refused, and follow indexed properties
 * through queries before and after a write.
 */
#include "Support.hpp"

#include <algorithm>
#include <cstdint>

namespace {

using namespace vesk;
using namespace vesk::test;
using rk::ixo::TextList;
using rk::ixo::TextMap;

using ClassOf = const MetaClass& (*)();

// The lookup starts at cls, while owner is the class that declares the property. They differ for
// an inherited one: Artifact finds "Id", but its owner is Item. Both are held as functions, so
// building the table calls none of them.
struct Declared {
    ClassOf cls;
    const char16_t* name;
    const char* type;
    ClassOf owner;
};

// A name alone does not identify a property. "Address" is declared separately by Artifact and by
// Slot, and "Name" is a StdString in SharedProperty but a String in QueryConfiguration. The
// strategy and resolution codes appear as plain Int32.
const Declared kDeclared[] = {
    {Artifact::metaClass, u"Type", "StdString", Item::metaClass},
    {Artifact::metaClass, u"Address", "String", Artifact::metaClass},
    {Artifact::metaClass, u"IsFile", "Boolean", Artifact::metaClass},
    {Artifact::metaClass, u"Id", "UUID", Item::metaClass},
    {Artifact::metaClass, u"StatusWord", "UInt32", Artifact::metaClass},
    {Artifact::metaClass, u"CustomData", "TextMap", CustomDataHolder::metaClass},
    {Artifact::metaClass, u"ParentArtifact", "Reference", Artifact::metaClass},
    {TaskEvidence::metaClass, u"Time", "UInt64", TaskEvidence::metaClass},
    {TaskEvidence::metaClass, u"Id", "UUID", Item::metaClass},
    {Slot::metaClass, u"Address", "String", Slot::metaClass},
    {Slot::metaClass, u"ParentAddressResolutionStrategy", "Int32", Slot::metaClass},
    {Slot::metaClass, u"OutgoingRelationships", "ReferenceList", Item::metaClass},
    {SymbolResolutionCriteria::metaClass, u"ResolutionType", "Int32", ResolutionCriteria::metaClass},
    {SymbolResolutionCriteria::metaClass, u"FileExtensions", "TextList", SymbolResolutionCriteria::metaClass},
    {ArtifactStorage::metaClass, u"Id", "UUID", ArtifactStorage::metaClass},
    {SharedProperty::metaClass, u"Name", "StdString", SharedProperty::metaClass},
    {qrv::QueryConfiguration::metaClass, u"Name", "String", qrv::QueryConfiguration::metaClass},
};

TEST(Reflection, FindsOwnAndInheritedPropertiesWithTheirTypes) {
    for (const Declared& d : kDeclared) {
        const std::string where = d.cls().getName() + "." + ascii(d.name);
        const Property p = d.cls().findProperty(d.name);
        // An assertion that ends the test, because the lines below read from the descriptor and a
        // null one has nothing to read.
        ASSERT_TRUE(p) << where;
        EXPECT_EQ(p.getName(), d.name) << where;
        EXPECT_EQ(p.getType().getName(), d.type) << where;
        // Compares addresses: the owner must be the very object that the declaring class's
        // metaClass() returns, not just one with the same name.
        EXPECT_EQ(&p.getOwner(), &d.owner()) << where;
    }
}

TEST(Reflection, UnknownNamesGiveANullProperty) {
    // Lookup goes from a class up to its bases, so properties of siblings and subclasses stay out
    // of reach. The last two rows show that Relationship has no "Id" and that ArtifactStorage,
    // which has an "Id" of its own, has no "Type".
    const std::pair<ClassOf, const char16_t*> missing[] = {
        {Artifact::metaClass, u"NoSuch"},
        {Artifact::metaClass, u"type"}, // names match exactly
        {Artifact::metaClass, u""},
        {TaskEvidence::metaClass, u"Address"},             // a sibling's property
        {ResolutionCriteria::metaClass, u"CaseSensitive"}, // a subclass's property
        {Relationship::metaClass, u"Id"},
        {ArtifactStorage::metaClass, u"Type"},
    };
    for (const auto& [cls, name] : missing)
        EXPECT_FALSE(cls().findProperty(name)) << cls().getName() << "." << ascii(name);
}

// The static accessors that queries use, such as Item::id(), must equal the descriptors found by
// name. Otherwise a constraint built from one and a write made through the other would concern
// different properties.
TEST(Reflection, QueryDescriptorsAreTheIndexedProperties) {
    const MetaClass& artifact = Artifact::metaClass();
    EXPECT_EQ(artifact.findProperty(u"Id"), Item::id());
    EXPECT_EQ(artifact.findProperty(u"Type"), Item::type());
    EXPECT_EQ(artifact.findProperty(u"Address"), Artifact::address());
    EXPECT_EQ(artifact.findProperty(u"ParentArtifact"), Artifact::parentArtifact());
    EXPECT_EQ(ArtifactStorage::metaClass().findProperty(u"Id"), ArtifactStorage::id());
    EXPECT_EQ(SharedProperty::metaClass().findProperty(u"Id"), SharedProperty::id());
    for (const Property& p : {Item::id(), Item::type(), Artifact::address(), Artifact::parentArtifact(),
                              ArtifactStorage::id(), SharedProperty::id()})
        EXPECT_TRUE(p.isIndexed());
    // Being indexed belongs to the descriptor and not to the name: Artifact's "Address" is
    // indexed, Slot's is not.
    EXPECT_FALSE(Slot::metaClass().findProperty(u"Address").isIndexed());
    EXPECT_FALSE(artifact.findProperty(u"StatusWord").isIndexed());
}

// One property to write and read back. The element comes from a function because the model it
// belongs to exists only once the test runs.
struct RoundTrip {
    const char* name;
    std::function<ModelElement(const Model&)> make;
    const char16_t* property;
    Value value;
};

// Not nil, so writing it is a visible change for an artifact built without an id, which has the
// nil one.
const Uuid kSomeId{{0x50}};

// Both maps start with an "old" entry. The "named properties" row writes an empty map: on an
// element that began empty, a setValue that did nothing would pass that row. In the "custom data"
// row, a merging write would leave "old" next to "k" and fail the comparison.
Artifact artifactWithContent(const Model& m) {
    return Artifact::Builder(m)
        .doSetType("old")
        .doSetCustomData(u"old", u"x")
        .doSetProperty(u"old", u"y")
        .create();
}

// Each value differs from what the element holds before, so that a write that merges or ignores shows.
const RoundTrip kRoundTrips[] = {
    {"type", artifactWithContent, u"Type", stdText("vhdl")},
    {"address", artifactWithContent, u"Address", text(u"/d\u00e9j\u00e0/\u4e2d")},
    {"id", artifactWithContent, u"Id", uuidValue(kSomeId)},
    {"status word", artifactWithContent, u"StatusWord", Value(Type::uint32(), std::uint32_t{0xdeadbeef})},
    {"derivation flag", artifactWithContent, u"DerivationFlag", Value(Type::boolean(), true)},
    {"is file", artifactWithContent, u"IsFile", Value(Type::boolean(), false)},
    {"custom data", artifactWithContent, u"CustomData", Value(Type::textMap(), TextMap{{u"k", u"v"}})},
    {"named properties", artifactWithContent, u"NamedProperties", Value(Type::textMap(), TextMap{})},
    {"evidence time", [](const Model& m) { return TaskEvidence::Builder(m).doSetTime(1).create(); }, u"Time",
     Value(Type::uint64(), std::uint64_t{1} << 40)},
    {"evidence custom id",
     [](const Model& m) { return TaskEvidence::Builder(m).doSetCustomId("a").create(); }, u"CustomId",
     stdText("run 7")},
    {"slot strategy", [](const Model& m) { return Slot::Builder(m).create(); },
     u"ParentAddressResolutionStrategy", Value(Type::int32(), std::int32_t{1})},
    {"slot parent address",
     [](const Model& m) { return Slot::Builder(m).doSetParentAddress(u"/a").create(); }, u"ParentAddress",
     text(u"/b")},
    {"file extensions",
     [](const Model& m) { return SymbolResolutionCriteria::Builder(m).doAddFileExtension(u".h").create(); },
     u"FileExtensions", Value(Type::textList(), TextList{u".c", u".c"})},
    {"case sensitivity", [](const Model& m) { return SymbolResolutionCriteria::Builder(m).create(); },
     u"CaseSensitive", Value(Type::boolean(), true)},
    {"shared property name",
     [](const Model& m) { return SharedProperty::Builder(m).doSetName("a").create(); }, u"Name",
     stdText("b")},
    {"shared property value", [](const Model& m) { return SharedProperty::Builder(m).create(); }, u"Value",
     text(u"\u00fc")},
    {"storage custom id", [](const Model& m) { return ArtifactStorage::Builder(m).create(); }, u"CustomId",
     stdText("lib")},
    {"relationship type", [](const Model& m) { return Relationship::Builder(m).create(); },
     u"RelationshipType", Value(Type::int32(), std::int32_t{99})},
    {"configuration name", [](const Model& m) { return qrv::QueryConfiguration::Builder(m).create(); },
     u"Name", text(u"q")},
    {"configuration type", [](const Model& m) { return qrv::QueryConfiguration::Builder(m).create(); },
     u"QueryType", Value(Type::int32(), std::int32_t{1})},
    {"configuration parameters",
     [](const Model& m) { return qrv::QueryConfiguration::Builder(m).doSetParameter(u"b", u"2").create(); },
     u"Parameters", Value(Type::textMap(), TextMap{{u"a", u"1"}})},
};

TEST(Reflection, SetValueThenGetValueGivesTheValueBack) {
    Model m = Model::create();
    for (const RoundTrip& r : kRoundTrips) {
        const ModelElement e = r.make(m);
        // The class is asked of the element itself, since the handle is only a ModelElement and
        // the rows mix several classes.
        const Property p = e.get()->metaClass().findProperty(r.property);
        ASSERT_TRUE(p) << r.name;
        e->setValue(p, r.value);
        EXPECT_TRUE(e->getValue(p) == r.value) << r.name;
    }
}

// References are tested apart from the table above because their values need live targets in the
// same model as the element written to.
TEST(Reflection, ReferencesRoundTrip) {
    Model m = Model::create();
    Artifact file = Artifact::Builder(m).create();
    Artifact element = Artifact::Builder(m).create();
    ArtifactStorage storage = ArtifactStorage::Builder(m).create();
    Slot slot = Slot::Builder(m).create();
    Relationship r = Relationship::Builder(m).create();
    ResolutionCriteria criteria = ResolutionCriteria::Builder(m).create();
    SharedProperty shared = SharedProperty::Builder(m).doSetName("owner").create();

    // Together these writes give r the ends file and slot, record that slot on r, store file in
    // storage, and associate shared with both items. The checks after the loop rely on this
    // combined state.
    const std::tuple<ModelElement, const char16_t*, Value> writes[] = {
        {element, u"ParentArtifact", ref(file)},
        {file, u"Storage", ref(storage)},
        {slot, u"HandlingArtifact", ref(file)},
        {slot, u"ParentAddressResolutionCriteria", ref(criteria)},
        {r, u"SourceItem", ref(file)},
        {r, u"DestinationItem", ref(slot)},
        {r, u"Slot", ref(slot)},
        {shared, u"Associations", Value(Type::referenceList(), rk::ixo::ElementList{slot, file})},
    };
    for (const auto& [e, name, value] : writes) {
        const Property p = e.get()->metaClass().findProperty(name);
        e->setValue(p, value);
        EXPECT_TRUE(e->getValue(p) == value) << e.get()->metaClass().getName();
    }
    // The typed side sees the same.
    EXPECT_EQ(element->getParentArtifact(), file);
    // Only the file's "Storage" was written; the storage lists the file as a consequence.
    EXPECT_EQ(storage->getArtifacts(), std::vector<Artifact>{file});
    EXPECT_EQ(file->getIncomingRelationships().size(), 0u);
    EXPECT_EQ(file->getOutgoingRelationships().toVector(), std::vector<Relationship>{r});
    // The source owns here, which leaves the destination as the open end. The destination is the
    // slot that r records, so r does not count as connected.
    EXPECT_FALSE(r->getIsConnected());
    // The association was written on the property's side and has to show on the item's side too.
    EXPECT_TRUE(slot->hasSharedData("owner"));
    EXPECT_EQ(file->findSharedProperty("owner", u""), shared);
}

// Covers three grounds for refusal: a read-only property, a value of the wrong type and an element
// that has been destroyed. The first and last raise errors with a message id, the second a
// std::invalid_argument.
TEST(Reflection, SetValueRefusesWhatItCannotWrite) {
    Model m = Model::create();
    Artifact a = Artifact::Builder(m).create();
    Relationship r = Relationship::Builder(m).create();
    const Property isElement = Artifact::metaClass().findProperty(u"IsElement");
    const Property isConnected = Relationship::metaClass().findProperty(u"IsConnected");
    EXPECT_TRUE(isElement.isReadOnly());
    EXPECT_EQ(errorIdOf([&] { a->setValue(isElement, Value(Type::boolean(), true)); }),
              "rkx:messages:ReadOnlyProperty");
    EXPECT_EQ(errorIdOf([&] { r->setValue(isConnected, Value(Type::boolean(), false)); }),
              "rkx:messages:ReadOnlyProperty");
    // "Type" is a StdString, and text() makes a String value. The two text types are not converted
    // into each other.
    EXPECT_THROW(a->setValue(Item::type(), text(u"utf-16 where UTF-8 belongs")), std::invalid_argument);
    // The refused write must leave the old value in place.
    EXPECT_EQ(a->getType(), "");
    a->destroy();
    // The same property with a value of the right type, so the destroyed element is the one reason
    // left to refuse.
    EXPECT_EQ(errorIdOf([&] { a->setValue(Item::type(), stdText("late")); }), "rkx:messages:DeadElement");
    // Reading stays possible.
    EXPECT_TRUE(a->getValue(Item::type()) == stdText(""));
}

// A write through setValue has to update what queries find. Each indexed property is queried for
// its old and its new value, before and after the write.
TEST(Reflection, SetValueOfAnIndexedPropertyMovesTheElementInItsIndex) {
    Model m = Model::create();
    Artifact file = Artifact::Builder(m).create();
    Artifact a = Artifact::Builder(m).doSetType("before").doSetAddress(u"/before").create();
    // Each row holds the property, the value the artifact has now and the value to write. Id and
    // parent were not set on the builder, so their present values are the nil uuid and a null
    // reference.
    const std::tuple<Property, Value, Value> writes[] = {
        {Item::type(), stdText("before"), stdText("after")},
        {Artifact::address(), text(u"/before"), text(u"/after")},
        {Item::id(), uuidValue(Uuid{}), uuidValue(kSomeId)},
        {Artifact::parentArtifact(), ref(Artifact()), ref(file)},
    };
    for (const auto& write : writes) {
        // Named apart: clang-14 cannot capture a structured binding in a lambda.
        const Property& p = std::get<0>(write);
        const Value& before = std::get<1>(write);
        const Value& after = std::get<2>(write);
        // Tells whether a query constrained to p having value v returns the artifact a. It
        // searches the results instead of expecting exactly one, since file matches some
        // constraints as well: it too has a nil id and no parent.
        const auto selects = [&](const Value& v) {
            Query<Artifact> q(m);
            q.constrain(p, 0, v);
            const auto found = q.toVector();
            return std::find(found.begin(), found.end(), a) != found.end();
        };
        // Shows that the query finds the artifact under its old value at first. Without this, the
        // later check that it is gone could pass for a query that finds nothing at all.
        ASSERT_TRUE(selects(before));
        a->setValue(p, after);
        // Fails if the old index entry is left behind; the next check fails if the new one was not
        // made.
        EXPECT_FALSE(selects(before)) << ascii(p.getName());
        EXPECT_TRUE(selects(after)) << ascii(p.getName());
    }
}

} // namespace
