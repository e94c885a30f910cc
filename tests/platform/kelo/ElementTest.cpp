/*
 * Checks how model elements, models and enumeration codes appear to the host as arrays. An element
 * is announced to BindingRegistry under the interned name of its meta class, and the array's host
 * object later leads back to the same implementation pointer through getElement. Repeated
 * announcements share one host object and one reference, which the caller adds when the object is
 * new and which is given back once the arrays are destroyed. Later tests cover arrays of mixed
 * classes and enumeration values built on int32 arrays.
 */
#include "Support.hpp"

#include <vesk/ArtifactModel.hpp>

#include <cstring>

namespace {

using namespace kelo;
using namespace kelo::test;
using factory::basic::BindingRegistry;

KOBInternedBase hostIdOf(const rk::ixo::meta::MetaClass& mc) {
    return internal::makeInterned(mc.getHostClassName());
}

// A host object for an element the way modules hand one out: announced under its own class,
// one reference for the host when the object is new.
evArray_tag* hostObjectOf(const rk::ixo::ModelElement& e) {
    bool created = false;
    evArray_tag* out = BindingRegistry::announce(e.get(), hostIdOf(e.get()->metaClass()), created);
    // Adding a reference at every announcement would leave the count too high, because the shared
    // host object gives back just one.
    if (created)
        e.get()->addRef();
    return out;
}

class Elements : public ::testing::Test {
protected:
    // Declared first because the builders below take it. Members are destroyed in reverse order,
    // so the elements go before their model.
    rk::ixo::Model model = rk::ixo::Model::create();
    vesk::Artifact file = vesk::Artifact::Builder(model).create();
    vesk::TaskEvidence task = vesk::TaskEvidence::Builder(model).create();
    vesk::Relationship relationship = vesk::Relationship::Builder(model).create();
};

TEST_F(Elements, EveryMetaClassHasAHostClassWithItsHierarchy) {
    // A null base means the class must have no superclass at all; otherwise base may be a direct
    // or an indirect ancestor.
    struct Case {
        const rk::ixo::meta::MetaClass& mc;
        const char* base;
    };
    const Case cases[] = {
        {rk::ixo::ModelElement::metaClass(), nullptr},
        {vesk::CustomDataHolder::metaClass(), "rk.ixo.ModelElement"},
        {vesk::Item::metaClass(), "vesk.CustomDataHolder"},
        {vesk::Artifact::metaClass(), "vesk.Item"},
        {vesk::TaskEvidence::metaClass(), "vesk.Item"},
        {vesk::Slot::metaClass(), "vesk.Item"},
        {vesk::Relationship::metaClass(), "rk.ixo.ModelElement"},
        {vesk::SharedProperty::metaClass(), "rk.ixo.ModelElement"},
        {vesk::ArtifactStorage::metaClass(), "rk.ixo.ModelElement"},
        {vesk::ResolutionCriteria::metaClass(), "rk.ixo.ModelElement"},
        {vesk::SymbolResolutionCriteria::metaClass(), "vesk.ResolutionCriteria"},
        {vesk::qrv::QueryConfiguration::metaClass(), "rk.ixo.ModelElement"},
        {rk::ixo::Model::metaClass(), nullptr},
    };
    for (const Case& c : cases) {
        const KOBClass* cls = KOBClass::getClass(hostIdOf(c.mc));
        ASSERT_NE(cls, nullptr) << c.mc.getHostClassName();
        EXPECT_NE(cls->getRecord(), nullptr) << c.mc.getHostClassName();
        if (c.base == nullptr)
            EXPECT_TRUE(cls->getSuperclasses().empty()) << c.mc.getHostClassName();
        else
            EXPECT_TRUE(cls->isSameOrDerivedFrom(internal::makeInterned(c.base))) << c.mc.getHostClassName();
    }
    // The model is no element and has a kind of its own, unlike classes added through records,
    // which are of kind Handle.
    EXPECT_EQ(KOBClass::getClass(hostIdOf(rk::ixo::Model::metaClass()))->getKind(), KOBClass::Kind::Model);
}

TEST_F(Elements, LookupUnderADeclaredClassFindsDerivedElementsOnly) {
    Owned artifactObject(hostObjectOf(file));
    Owned taskObject(hostObjectOf(task));
    Owned relationshipObject(hostObjectOf(relationship));
    const KOBInternedBase item = hostIdOf(vesk::Item::metaClass());
    const KOBInternedBase element = hostIdOf(rk::ixo::ModelElement::metaClass());

    EXPECT_TRUE(evIsClass(artifactObject.get(), "vesk.Artifact"));
    EXPECT_EQ(hqGetArrayElement(artifactObject.get(), 0)->getElement(item), file.get());
    EXPECT_EQ(hqGetArrayElement(taskObject.get(), 0)->getElement(item), task.get());
    // Relationship derives from ModelElement but not from Item, so the lookup under Item gives
    // null while the one under ModelElement succeeds.
    EXPECT_EQ(hqGetArrayElement(relationshipObject.get(), 0)->getElement(item), nullptr);
    EXPECT_EQ(hqGetArrayElement(relationshipObject.get(), 0)->getElement(element), relationship.get());
    // A lookup under a sibling class fails as well: Artifact and TaskEvidence share the base Item,
    // but neither is the other.
    EXPECT_EQ(
        hqGetArrayElement(artifactObject.get(), 0)->getElement(hostIdOf(vesk::TaskEvidence::metaClass())),
        nullptr);
    // A shareable lookup of an element finds nothing.
    EXPECT_EQ(hqGetArrayElement(artifactObject.get(), 0)->getShareable(item), nullptr);
}

TEST_F(Elements, HostObjectKeepsOneReferenceAndReleaseGivesItBack) {
    const std::uint32_t before = file.get()->referenceCount();
    evArray_tag* first = hostObjectOf(file);
    evArray_tag* second = hostObjectOf(file);
    EXPECT_EQ(hqGetArrayElement(first, 0), hqGetArrayElement(second, 0));
    // One above the starting count, not two: the second announcement found the existing object and
    // left created false.
    EXPECT_EQ(file.get()->referenceCount(), before + 1);
    evDestroyArray(first);
    evDestroyArray(second);
    EXPECT_EQ(file.get()->referenceCount(), before);
    // Once both arrays are gone the registry has forgotten the element, so a later announcement
    // would create a new host object.
    EXPECT_EQ(BindingRegistry::lookup(file.get()), nullptr);
}

TEST_F(Elements, ElementOutlivesItsHandlesWhileTheHostHoldsIt) {
    rk::ixo::ModelElement::Impl* impl = nullptr;
    evArray_tag* held = nullptr;
    {
        const vesk::Artifact temporary = vesk::Artifact::Builder(model).create();
        // A plain pointer that holds no reference. It stays usable after the block only because
        // held keeps one, so it must not be read once held is destroyed.
        impl = temporary.get();
        held = hostObjectOf(temporary);
        // Ends the element's life in the model but not its memory: isLive() below turns false
        // while the host object still leads to the same implementation.
        temporary.get()->destroy();
    }
    EXPECT_EQ(hqGetArrayElement(held, 0)->getElement(hostIdOf(vesk::Artifact::metaClass())), impl);
    EXPECT_FALSE(impl->isLive());
    evDestroyArray(held); // the leak check sees a reference that is not given back
}

TEST_F(Elements, ModelIsAHostObjectOfItsOwnClass) {
    bool created = false;
    const KOBInternedBase id = hostIdOf(rk::ixo::Model::metaClass());
    Owned first(BindingRegistry::announce(model.get(), id, created));
    ASSERT_TRUE(created);
    // Gives the new host object its reference, as hostObjectOf does for elements. The second
    // announcement reports created as false, so none is added for it.
    model.get()->addRef();
    Owned again(BindingRegistry::announce(model.get(), id, created));
    EXPECT_FALSE(created);
    EXPECT_EQ(hqGetArrayElement(again.get(), 0)->getModel(id), model.get());
}

TEST_F(Elements, HeterogeneousArraySettlesItsClass) {
    Owned a(hostObjectOf(file));
    Owned t(hostObjectOf(task));
    const KOBInternedBase mixin = internal::makeInterned(kHeterogeneousMixinName);
    // The elements are borrowed from the two Owned arrays above, which must outlive the table.
    struct Case {
        const char* name;
        std::vector<const evArray_tag*> elements;
        const char* settled;
    };
    const Case cases[] = {
        {"one class", {a.get(), a.get()}, "vesk.Artifact"},
        {"two classes", {a.get(), t.get()}, kHeterogeneousMixinName},
        {"no elements", {}, kHeterogeneousMixinName},
    };
    for (const Case& c : cases) {
        // Each array starts out under the mixin class. Settling narrows it to vesk.Artifact when
        // all its elements are of that class, and leaves the mixin for two classes or for none.
        Owned array(hqCreateKELOMatrix(1, c.elements.size(), mixin));
        for (std::size_t i = 0; i < c.elements.size(); ++i)
            hqSetArrayElement(array.get(), i, hqGetArrayElement(c.elements[i], 0));
        hqSetClassOfHeterogeneousArray(array.get());
        EXPECT_STREQ(evGetClassName(array.get()), c.settled) << c.name;
    }
    // An empty array created under an ordinary class keeps that class and does not fall back to
    // the mixin.
    Owned empty(hqCreateKELOEmpty(hostIdOf(vesk::Item::metaClass())));
    hqSetClassOfHeterogeneousArray(empty.get());
    EXPECT_STREQ(evGetClassName(empty.get()), "vesk.Item");
    EXPECT_EQ(evGetNumberOfElements(empty.get()), 0u);
}

TEST(ObjectArray, UnknownClassAndIndexOutsideAreRefused) {
    EXPECT_EQ(hostErrorId([] { hqCreateKELOMatrix(1, 1, internal::makeInterned("ktest.Unknown")); }),
              "kelo:unknownClass");
    Owned array(hqCreateKELOMatrix(1, 1, internal::makeInterned(kHeterogeneousMixinName)));
    EXPECT_EQ(hostErrorId([&] { hqSetArrayElement(array.get(), 1, nullptr); }), "kelo:badIndex");
    EXPECT_EQ(hqGetArrayElement(array.get(), 0), nullptr);
    // Reading outside the range gives null, the same as an unset slot, whereas writing there is an
    // error.
    EXPECT_EQ(hqGetArrayElement(array.get(), 5), nullptr);
    EXPECT_TRUE(hqIsKELO(array.get()));
}

// The codes array is released on return while tests go on reading the value, so the value cannot
// merely borrow it.
evArray_tag* enumValue(const char* cls, std::int32_t code) {
    Owned codes(evCreateNumericMatrix(1, 1, 12, evREAL));
    std::memcpy(evGetData(codes.get()), &code, sizeof code);
    return hqCreateBuiltinBasedArrayFromUnderlyingArray(KOBClass::getClass(internal::makeInterned(cls)),
                                                        codes.get());
}

// For enumeration values only: other arrays have no underlying array, and the null result would be
// passed on to evGetData. The underlying array is borrowed and not freed here.
std::int32_t codeOf(const evArray_tag* value) {
    std::int32_t code;
    std::memcpy(&code, evGetData(hqGetUnderlyingArray(value)), sizeof code);
    return code;
}

TEST(Enumeration, ValuesHoldAny32BitCode) {
    // Codes are not checked against the members of the enumeration, so negative and extreme values
    // are kept bit for bit.
    for (const std::int32_t code : {0, 1, 4, 5, -1, INT32_MAX, INT32_MIN}) {
        Owned v(enumValue(kRelationshipTypeName, code));
        EXPECT_TRUE(hqIsKELO(v.get()));
        EXPECT_TRUE(evIsClass(v.get(), kRelationshipTypeName));
        EXPECT_FALSE(evIsClass(v.get(), kResolutionTypeName));
        EXPECT_EQ(codeOf(v.get()), code);
        EXPECT_EQ(hqGetArrayElement(v.get(), 0), nullptr) << "an enumeration value holds no host object";
    }
    Owned resolution(enumValue(kResolutionTypeName, 1));
    EXPECT_TRUE(evIsClass(resolution.get(), kResolutionTypeName));
}

TEST(Enumeration, OnlyEnumerationClassesAndInt32CodesMakeValues) {
    Owned doubles(evCreateDoubleScalar(1));
    const KOBClass* type = KOBClass::getClass(internal::makeInterned(kRelationshipTypeName));
    const KOBClass* item = KOBClass::getClass(internal::makeInterned("vesk.Item"));
    EXPECT_EQ(hostErrorId([&] { hqCreateBuiltinBasedArrayFromUnderlyingArray(type, doubles.get()); }),
              "kelo:badUnderlyingArray");
    // Both arguments are unsuitable here, and the error names the class, so the class is checked
    // before the underlying array. A null class gives the same error.
    EXPECT_EQ(hostErrorId([&] { hqCreateBuiltinBasedArrayFromUnderlyingArray(item, doubles.get()); }),
              "kelo:notAnEnumeration");
    EXPECT_EQ(hostErrorId([&] { hqCreateBuiltinBasedArrayFromUnderlyingArray(nullptr, doubles.get()); }),
              "kelo:notAnEnumeration");
    Owned number(evCreateDoubleScalar(2));
    EXPECT_FALSE(hqIsKELO(number.get()));
    EXPECT_EQ(hqGetUnderlyingArray(number.get()), nullptr);
}

} // namespace
