/*
 * Pins down which handle classes an element of each kind can be cast to, and which of them must
 * refuse it. One table lists the classes with a bit and a cast function, another lists the kinds
 * with a factory and the bits expected of them, and the first test crosses the two. The remaining
 * tests cover null handles, the difference between files and elements, and the resolution type
 * seen through a base handle.
 */
#include "Support.hpp"

namespace {

using namespace vesk;
using namespace vesk::test;

// One bit for each class, so that a kind can name all the classes it belongs to in a single
// number. The values must stay distinct powers of two.
enum Is : unsigned {
    kHolder = 1u << 0,
    kItem = 1u << 1,
    kArtifact = 1u << 2,
    kTaskEvidence = 1u << 3,
    kSlot = 1u << 4,
    kRelationship = 1u << 5,
    kSharedProperty = 1u << 6,
    kStorage = 1u << 7,
    kCriteria = 1u << 8,
    kSymbolCriteria = 1u << 9,
    kConfiguration = 1u << 10,
};

// True only if the cast gives a handle and that handle is still the same element. A null input
// gives a null cast and therefore false, never a match of null with null.
template <class T> bool castsTo(const ModelElement& e) {
    T h = handle_cast<T>(e);
    return h && h == e;
}

struct Check {
    Is bit;
    const char* name;
    bool (*cast)(const ModelElement&);
};

// ModelElement has no row because everything casts to it, which the test checks on its own. A new
// class needs a bit, a row here and the bit added to the kinds that derive from it.
const Check kChecks[] = {
    {kHolder, "CustomDataHolder", castsTo<CustomDataHolder>},
    {kItem, "Item", castsTo<Item>},
    {kArtifact, "Artifact", castsTo<Artifact>},
    {kTaskEvidence, "TaskEvidence", castsTo<TaskEvidence>},
    {kSlot, "Slot", castsTo<Slot>},
    {kRelationship, "Relationship", castsTo<Relationship>},
    {kSharedProperty, "SharedProperty", castsTo<SharedProperty>},
    {kStorage, "ArtifactStorage", castsTo<ArtifactStorage>},
    {kCriteria, "ResolutionCriteria", castsTo<ResolutionCriteria>},
    {kSymbolCriteria, "SymbolResolutionCriteria", castsTo<SymbolResolutionCriteria>},
    {kConfiguration, "QueryConfiguration", castsTo<qrv::QueryConfiguration>},
};

struct Kind {
    const char* name;
    // Returns the base handle, so the casts start without any help from the static type.
    std::function<ModelElement(const Model&)> make;
    unsigned is;
};

const Kind kKinds[] = {
    {"file", [](const Model& m) { return Artifact::Builder(m).create(); }, kHolder | kItem | kArtifact},
    {"element",
     [](const Model& m) {
         // The parent stays in the model after its temporary handle is gone. An element carries
         // the same bits as a file because both are of class Artifact and differ only in having a
         // parent.
         return Artifact::Builder(m).doSetParentArtifact(Artifact::Builder(m).create()).create();
     },
     kHolder | kItem | kArtifact},
    {"task evidence", [](const Model& m) { return TaskEvidence::Builder(m).create(); },
     kHolder | kItem | kTaskEvidence},
    {"slot", [](const Model& m) { return Slot::Builder(m).create(); }, kHolder | kItem | kSlot},
    {"relationship", [](const Model& m) { return Relationship::Builder(m).create(); }, kRelationship},
    {"shared property", [](const Model& m) { return SharedProperty::Builder(m).create(); }, kSharedProperty},
    {"storage", [](const Model& m) { return ArtifactStorage::Builder(m).create(); }, kStorage},
    {"criteria", [](const Model& m) { return ResolutionCriteria::Builder(m).create(); }, kCriteria},
    {"symbol criteria", [](const Model& m) { return SymbolResolutionCriteria::Builder(m).create(); },
     kCriteria | kSymbolCriteria},
    {"configuration", [](const Model& m) { return qrv::QueryConfiguration::Builder(m).create(); },
     kConfiguration},
};

TEST(Hierarchy, EveryKindCastsToItsClassesAndNoOthers) {
    Model m = Model::create();
    for (const Kind& kind : kKinds) {
        const ModelElement e = kind.make(m);
        ASSERT_TRUE(e) << kind.name;
        EXPECT_TRUE(castsTo<ModelElement>(e)) << kind.name;
        // Every pair is tested in both directions. Symbol criteria carry 256 + 512 = 768: with the
        // criteria bit, 768 & 256 is not zero and the cast must work, but with the slot bit, 768 &
        // 16 is zero and it must fail.
        for (const Check& c : kChecks)
            EXPECT_EQ(c.cast(e), (kind.is & c.bit) != 0) << kind.name << " as " << c.name;
    }
}

TEST(Hierarchy, NullCastsToNull) {
    for (const Check& c : kChecks)
        EXPECT_FALSE(c.cast(ModelElement())) << c.name;
}

TEST(Hierarchy, FilesAndElementsAreToldApartByTheirParent) {
    Model m = Model::create();
    Artifact file = Artifact::Builder(m).create();
    Artifact element = Artifact::Builder(m).doSetParentArtifact(file).create();
    EXPECT_TRUE(file->getIsFile());
    EXPECT_FALSE(file->getIsElement());
    EXPECT_FALSE(file->getParentArtifact());
    EXPECT_FALSE(element->getIsFile());
    EXPECT_TRUE(element->getIsElement());
    EXPECT_EQ(element->getParentArtifact(), file);
}

TEST(Hierarchy, SymbolCriteriaReportSymbolResolutionThroughTheBaseHandle) {
    Model m = Model::create();
    ResolutionCriteria plain = ResolutionCriteria::Builder(m).create();
    // Held as the base class on purpose, so the answer has to come from the element's real class
    // and not from the handle's.
    ResolutionCriteria symbol = SymbolResolutionCriteria::Builder(m).create();
    EXPECT_EQ(plain->getResolutionType(), ResolutionType::FILE_PATH);
    EXPECT_EQ(symbol->getResolutionType(), ResolutionType::SYMBOL_RESOLUTION);
    // Pins the number behind the enumerator, which the comparison by name above would not notice
    // changing.
    EXPECT_EQ(static_cast<int>(symbol->getResolutionType()), 1);
    // A symbol criteria stays one whatever its stored type says.
    symbol->setResolutionType(ResolutionType::FILE_PATH);
    EXPECT_EQ(symbol->getResolutionType(), ResolutionType::SYMBOL_RESOLUTION);
    // A plain criteria does follow its stored type. It can therefore report symbol resolution
    // without being a SymbolResolutionCriteria, so the reported type does not tell whether a cast
    // will succeed.
    plain->setResolutionType(ResolutionType::SYMBOL_RESOLUTION);
    EXPECT_EQ(plain->getResolutionType(), ResolutionType::SYMBOL_RESOLUTION);
}

} // namespace
