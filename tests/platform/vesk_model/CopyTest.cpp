/*
 * Copies one element of each kind from a source model into a target model and checks what goes
 * along and what stays behind. The fixture builds both models and links the source elements before
 * each test, and every test then works on these shared handles. Plain values are compared property
 * by property through the metaclass, while storage, parent, relationships and shared data are
 * checked by name, since a copy takes the first two from the caller and has none of the others.
 * The last test covers update, which writes into an existing element instead of making a new one.
 */
#include "Support.hpp"

namespace {

using namespace vesk;
using namespace vesk::test;

const Uuid kFileId{{0xf1}};

// A source model with content of every kind and relationships between it, and a target model.
class CopyInto : public ::testing::Test {
protected:
    // Runs after the member initializers below, so every handle used here already refers to an
    // element.
    void SetUp() override {
        testhooks::setStatusWord(file, 0x8004);
        testhooks::setDerivationFlag(file, true);
        criteria->setCaseSensitive(true);
        criteria->setCustomCriteria(u"module");
        shared->addAssociation(file);
        shared->addAssociation(evidence);
        // Leaves the file with one incoming and one outgoing relationship, and the evidence with
        // one outgoing. The copy tests need these links, because an empty list on a copy proves
        // nothing if the original had none.
        Relationship::Builder(source).doSetSourceItem(evidence).doSetDestinationItem(file).create();
        Relationship::Builder(source).doSetSourceItem(file).doSetDestinationItem(element).create();
    }

    // Members are initialized in the order they are declared. The models must come before the
    // elements built in them, the storage before the file, and the file before its element.
    Model source = Model::create();
    Model target = Model::create();
    ArtifactStorage storage =
        ArtifactStorage::Builder(source).doSetId(Uuid{{1}}).doSetCustomId("lib").create();
    Artifact file = Artifact::Builder(source)
                        .doSetId(kFileId)
                        .doSetType("vhdl")
                        .doSetAddress(u"/src/\u00e4.vhd")
                        .doSetStorage(storage)
                        .doSetCustomData(u"k", u"v")
                        .doSetProperty(u"Author", u"\u4e2d")
                        .create();
    Artifact element =
        Artifact::Builder(source).doSetParentArtifact(file).doSetType("entity").doSetAddress(u"e").create();
    TaskEvidence evidence = TaskEvidence::Builder(source)
                                .doSetId(Uuid{{2}})
                                .doSetType("sim")
                                .doSetCustomId("run 1")
                                .doSetTime(1234567890123ull)
                                .doSetProperty(u"Result", u"pass")
                                .create();
    SharedProperty shared =
        SharedProperty::Builder(source).doSetId(Uuid{{3}}).doSetName("owner").doSetValue(u"me").create();
    SymbolResolutionCriteria criteria = SymbolResolutionCriteria::Builder(source)
                                            .doAddFileExtension(u".vhd")
                                            .doAddFileExtension(u".v")
                                            .create();
    qrv::QueryConfiguration named = qrv::QueryConfiguration::Builder(source)
                                        .doSetName(u"byType")
                                        .doSetParameter(u"type", u"vhdl")
                                        .create();
    qrv::QueryConfiguration expression =
        qrv::QueryConfiguration::Builder(source).doSetQueryType(qrv::QueryType::EXPRESSION).create();
    ArtifactStorage targetStorage = ArtifactStorage::Builder(target).create();
    // Made before any copy, so it comes first when the target storage lists its artifacts.
    Artifact targetFile = Artifact::Builder(target).doSetStorage(targetStorage).create();
};

// Every plain persistent property of the source, read back from the copy.
void expectPlainCopy(const ModelElement& original, const ModelElement& copy, const Model& target,
                     const std::string& what) {
    // A failed assertion leaves only this helper. That keeps a null copy from being dereferenced
    // below, and the caller still goes on to the next kind.
    ASSERT_TRUE(copy) << what;
    EXPECT_TRUE(copy->isLive()) << what;
    EXPECT_TRUE(copy->getModel() == target) << what;
    // Compares addresses, so both elements must share the very same metaclass object. A copy made
    // as the base class would fail here even if its values matched.
    EXPECT_EQ(&copy.get()->metaClass(), &original.get()->metaClass()) << what;
    // The uuid names the element within the model and must be new, unlike the id, which is content
    // and is copied.
    EXPECT_NE(copy->getUuid(), original->getUuid()) << what << ": a copy is another element";
    for (const Property& p : original.get()->metaClass().getAllProperties()) {
        const Type& t = p.getType();
        // References are left out because they point at elements of the source model, which the
        // copy must not share. The tests below check them one by one. Types are single objects, so
        // they are told apart by address.
        if (!p.isPersistent() || p.isReadOnly() || &t == &Type::reference() || &t == &Type::referenceList())
            continue;
        EXPECT_TRUE(copy->getValue(p) == original->getValue(p)) << what << ": " << ascii(p.getName());
    }
}

TEST_F(CopyInto, CarriesThePlainContentOfEveryKind) {
    // All the copies are made while this array is filled, so they exist side by side in the target
    // before the first one is checked. A new kind needs only a row here.
    const std::tuple<const char*, ModelElement, ModelElement> copies[] = {
        {"storage", storage, storage->copyInto(target)},
        {"file", file, file->copyFileInto(target, targetStorage)},
        {"element", element, element->copyElementInto(target, targetFile)},
        {"task evidence", evidence, evidence->copyInto(target)},
        {"shared property", shared, shared->copyInto(target)},
        {"criteria", criteria, criteria->copyInto(target)},
        {"named configuration", named, named->copyInto(target)},
        {"expression configuration", expression, expression->copyInto(target)},
    };
    for (const auto& [what, original, copy] : copies)
        expectPlainCopy(original, copy, target, what);
}

TEST_F(CopyInto, FileCopyJoinsTheGivenStorageAndLeavesRelationshipsBehind) {
    Artifact copy = file->copyFileInto(target, targetStorage);
    EXPECT_TRUE(copy->getIsFile());
    EXPECT_EQ(copy->getId(), kFileId);
    EXPECT_EQ(copy->getStorage(), targetStorage);
    // The storage must list the copy as well as the copy naming the storage. The vectors compare
    // in order: the fixture's file first, then the copy.
    EXPECT_EQ(targetStorage->getArtifacts(), (std::vector<Artifact>{targetFile, copy}));
    // As a 16-bit signed number 0x8004 would be negative, so a copy that widened the word with its
    // sign would not equal 0x8004u.
    EXPECT_EQ(copy->statusWord, 0x8004u);
    EXPECT_TRUE(copy->derivationFlag);
    EXPECT_EQ(copy->getPropertyValue(u"Author"), u"\u4e2d");
    EXPECT_TRUE(copy->getOutgoingRelationships().empty());
    EXPECT_TRUE(copy->getIncomingRelationships().empty());
    // The original is associated with the shared property, so this shows that the association was
    // not carried along.
    EXPECT_FALSE(copy->hasSharedData());
    // The source keeps all it had.
    EXPECT_EQ(file->getOutgoingRelationships().size(), 1u);
    EXPECT_EQ(file->getIncomingRelationships().size(), 1u);
    EXPECT_EQ(storage->getArtifacts(), std::vector<Artifact>{file});
    // The file and the evidence, as set up. A copy that joined the shared property would make it
    // three.
    EXPECT_EQ(shared->getNumberOfAssociations(), 2u);
}

TEST_F(CopyInto, ElementCopyHangsUnderTheGivenParentAndIsIndexedThere) {
    Artifact copy = element->copyElementInto(target, targetFile);
    EXPECT_TRUE(copy->getIsElement());
    EXPECT_EQ(copy->getParentArtifact(), targetFile);
    // An element reaches its storage through no reference of its own. The target file has one, but
    // the copy reports none.
    EXPECT_FALSE(copy->getStorage());
    EXPECT_TRUE(copy->getIncomingRelationships().empty());
    Query<Artifact> children(target);
    // The query goes through the target model, so it finds the copy only if the parent was
    // recorded where queries look, not just in the copy's own field.
    children.constrain(Artifact::parentArtifact(), 0, ref(targetFile));
    EXPECT_EQ(children.toVector(), std::vector<Artifact>{copy});
    Query<Artifact> byAddress(target);
    byAddress.constrain(Artifact::address(), 0, text(u"e"));
    // The target file was built without an address, so the copy is the only artifact that can
    // match.
    EXPECT_EQ(byAddress.singleResult(), copy);
}

TEST_F(CopyInto, CopiesOfLinkedElementsComeUnlinked) {
    TaskEvidence evidenceCopy = evidence->copyInto(target);
    EXPECT_TRUE(evidenceCopy->getOutgoingRelationships().empty());
    EXPECT_FALSE(evidenceCopy->hasSharedData());
    // The value is larger than 4294967295, the most that 32 bits hold, so a copy that cut the time
    // short would show.
    EXPECT_EQ(evidenceCopy->getTime(), 1234567890123ull);
    SharedProperty sharedCopy = shared->copyInto(target);
    // The original has two associations. The copy starts with none, while its name and value still
    // come along.
    EXPECT_EQ(sharedCopy->getNumberOfAssociations(), 0u);
    EXPECT_EQ(sharedCopy->getName(), "owner");
    ResolutionCriteria criteriaCopy = criteria->copyInto(target);
    EXPECT_EQ(criteriaCopy->getResolutionType(), ResolutionType::SYMBOL_RESOLUTION);
    // The copy comes back as the base handle, so the extensions are reached by a cast, which also
    // shows that the copy kept its derived class. Their order counts: .vhd before .v.
    EXPECT_EQ(handle_cast<SymbolResolutionCriteria>(criteriaCopy)->getFileExtensions(),
              (std::vector<std::u16string>{u".vhd", u".v"}));
}

TEST_F(CopyInto, UpdateTakesThePlainContentAndKeepsIdStorageAndParent) {
    ArtifactStorage own = ArtifactStorage::Builder(source).create();
    Artifact parent = Artifact::Builder(source).create();
    // Differs from the file in everything update writes, and has its own id, parent and storage,
    // which must outlast the call.
    Artifact updated = Artifact::Builder(source)
                           .doSetId(Uuid{{9}})
                           .doSetType("old")
                           .doSetAddress(u"/old")
                           .doSetParentArtifact(parent)
                           .doSetCustomData(u"gone", u"1")
                           .doSetProperty(u"Gone", u"2")
                           .create();
    updated->setStorage(own);

    updated->update(file);
    EXPECT_EQ(updated->getType(), "vhdl");
    EXPECT_EQ(updated->getAddress(), file->getAddress());
    // Shows that update replaces and does not merge: had the key "gone" stayed beside "k", the two
    // maps would differ. The same holds for the named properties on the next line.
    EXPECT_EQ(updated->getCustomData(), file->getCustomData());
    EXPECT_EQ(updated->getNamedProperties(), file->getNamedProperties());
    EXPECT_EQ(updated->statusWord, 0x8004u);
    EXPECT_TRUE(updated->derivationFlag);
    EXPECT_EQ(updated->getId(), (Uuid{{9}}));
    EXPECT_EQ(updated->getStorage(), own);
    EXPECT_EQ(updated->getParentArtifact(), parent);
    EXPECT_TRUE(updated->getOutgoingRelationships().empty());

    // The indexes follow what update wrote.
    Query<Artifact> byType(source);
    byType.constrain(Item::type(), 0, stdText("vhdl"));
    // The updated artifact was indexed under "old" when it was built, so it is found here only if
    // update moved it. The file was created earlier and comes first.
    EXPECT_EQ(byType.toVector(), (std::vector<Artifact>{file, updated}));

    // Updating from itself must not clear the content before reading it, and updating from a null
    // handle must leave it alone.
    updated->update(updated);
    updated->update(Artifact());
    EXPECT_EQ(updated->getType(), "vhdl");
}

} // namespace
