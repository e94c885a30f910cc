/*
 * Checks two links between artifacts and other elements: the storage a file is kept in, and the
 * file a slot belongs to. The storage is set on the file, and the storage's own list follows. A
 * slot's file is found by matching the slot's parent address against the addresses of files, so it
 * changes when addresses, parents or the strategy change. The last test covers the resolution
 * criteria, which live and die with their slot.
 */
#include "Support.hpp"

namespace {

using namespace vesk;
using namespace vesk::test;
using Files = std::vector<Artifact>;
using Slots = std::vector<Slot>;

TEST(Storage, HoldsTheFilesStoredInItInModelOrder) {
    Model m = Model::create();
    ArtifactStorage s1 = ArtifactStorage::Builder(m).create();
    ArtifactStorage s2 = ArtifactStorage::Builder(m).create();
    Artifact f1 = Artifact::Builder(m).doSetStorage(s1).create();
    Artifact f2 = Artifact::Builder(m).doSetStorage(s1).create();
    EXPECT_EQ(s1->getArtifacts(), (Files{f1, f2}));
    EXPECT_EQ(f1->getStorage(), s1);

    f1->setStorage(s2);
    EXPECT_EQ(s1->getArtifacts(), Files{f2});
    EXPECT_EQ(s2->getArtifacts(), Files{f1});
    // Storing a file again where it already is must not list it twice.
    f1->setStorage(s2);
    EXPECT_EQ(s2->getNumberOfArtifacts(), 1u);

    // A null storage takes the file out of its storage without destroying either.
    f2->setStorage(ArtifactStorage());
    EXPECT_FALSE(f2->getStorage());
    EXPECT_EQ(s1->getNumberOfArtifacts(), 0u);
    f2->setStorage(s2);
    EXPECT_EQ(s2->getArtifacts(), (Files{f1, f2}));
    EXPECT_TRUE(f2->getValue(Artifact::metaClass().findProperty(u"Storage")) == ref(s2));
}

// The two sides end differently: a destroyed file drops out of the storage's list, while a
// destroyed storage leaves its files live with no storage.
TEST(Storage, ForgetsDestroyedFilesAndFilesForgetADestroyedStorage) {
    Model m = Model::create();
    ArtifactStorage s = ArtifactStorage::Builder(m).create();
    Artifact f1 = Artifact::Builder(m).doSetStorage(s).create();
    Artifact f2 = Artifact::Builder(m).doSetStorage(s).create();
    Artifact f3 = Artifact::Builder(m).doSetStorage(s).create();
    f2->destroy();
    EXPECT_EQ(s->getArtifacts(), (Files{f1, f3}));
    s->destroy();
    EXPECT_FALSE(f1->getStorage());
    EXPECT_FALSE(f3->getStorage());
    EXPECT_TRUE(f1->isLive());
    EXPECT_EQ(s->getNumberOfArtifacts(), 0u);
}

// A file at /f with an element at the same address, and a slot naming /f.
struct SlotWorld {
    Model m = Model::create();
    Artifact file = Artifact::Builder(m).doSetAddress(u"/f").create();
    // Having a parent makes this an element and not a file. It shares the file's address, so a
    // match by address alone would find two artifacts.
    Artifact element = Artifact::Builder(m).doSetParentArtifact(file).doSetAddress(u"/f").create();
    Slot slot = Slot::Builder(m).doSetParentAddress(u"/f").create();
};

TEST(Slots, BelongToTheFirstFileOfTheirParentAddress) {
    SlotWorld w;
    // The slot has its file without an earlier call to refresh.
    EXPECT_EQ(w.slot->getParentFile(), w.file);
    EXPECT_EQ(w.file->getSlots(), Slots{w.slot});
    EXPECT_TRUE(w.element->getSlots().empty());

    // The slot is already joined, so this must not add it to the file's list a second time.
    w.slot->refresh();
    Slot second = Slot::Builder(w.m).doSetParentAddress(u"/f").create();
    EXPECT_EQ(w.file->getSlots(), (Slots{w.slot, second})) << "each slot once, in model order";

    // A slot made before its file, and a later file at the same address in another storage.
    Slot early = Slot::Builder(w.m).doSetParentAddress(u"/g").create();
    Artifact g = Artifact::Builder(w.m).doSetAddress(u"/g").create();
    Artifact alsoG = Artifact::Builder(w.m).doSetAddress(u"/g").create();
    // Of two files at one address, the one made first in the model gets the slot.
    EXPECT_EQ(early->getParentFile(), g);
    EXPECT_EQ(g->getSlots(), Slots{early});
    EXPECT_TRUE(alsoG->getSlots().empty());
    // Once g has moved to /h, alsoG is the first file left at /g and gets the slot, with no
    // refresh in between.
    g->setAddress(u"/h");
    EXPECT_EQ(alsoG->getSlots(), Slots{early}) << "it follows the addresses";
}

TEST(Slots, JoinsNoFileWhenNoneMatches) {
    // Each case breaks one condition of a match that otherwise holds: the strategy, the file's
    // address or the slot's parent address.
    const std::pair<const char*, std::function<void(SlotWorld&)>> cases[] = {
        {"symbol strategy",
         [](SlotWorld& w) { w.slot->setParentAddressResolutionStrategy(ResolutionType::SYMBOL_RESOLUTION); }},
        {"only an element has the address", [](SlotWorld& w) { w.file->setAddress(u"/g"); }},
        {"no artifact has the address", [](SlotWorld& w) { w.slot->setParentAddress(u"/none"); }},
    };
    for (const auto& [name, prepare] : cases) {
        SlotWorld w;
        prepare(w);
        w.slot->refresh();
        EXPECT_FALSE(w.slot->getParentFile()) << name;
        EXPECT_TRUE(w.file->getSlots().empty()) << name;
        EXPECT_TRUE(w.element->getSlots().empty()) << name;
    }
}

TEST(Slots, LeaveTheFileWhenTheMatchEnds) {
    // Each change is made to a slot that is already joined. The cases that change a setting
    // refresh the slot themselves; the two that destroy an element do not, so the link has to end
    // with the destruction.
    const std::pair<const char*, std::function<void(SlotWorld&)>> cases[] = {
        {"the strategy becomes symbol",
         [](SlotWorld& w) {
             w.slot->setParentAddressResolutionStrategy(ResolutionType::SYMBOL_RESOLUTION);
             w.slot->refresh();
         }},
        {"the parent address changes",
         [](SlotWorld& w) {
             w.slot->setParentAddress(u"/g");
             w.slot->refresh();
         }},
        {"the file moves away",
         [](SlotWorld& w) {
             w.file->setAddress(u"/g");
             w.slot->refresh();
         }},
        {"the file becomes an element",
         [](SlotWorld& w) {
             // Giving the file a parent turns it into an element. Its address still matches, but
             // it no longer counts as a file.
             w.file->setValue(Artifact::parentArtifact(), ref(Artifact::Builder(w.m).create()));
             w.slot->refresh();
         }},
        {"the file is destroyed", [](SlotWorld& w) { w.file->destroy(); }},
        {"the slot is destroyed", [](SlotWorld& w) { w.slot->destroy(); }},
    };
    for (const auto& [name, end] : cases) {
        SlotWorld w;
        w.slot->refresh();
        // Makes sure there is a link to end; otherwise the checks below would prove nothing.
        ASSERT_EQ(w.slot->getParentFile(), w.file) << name;
        end(w);
        EXPECT_FALSE(w.slot->getParentFile()) << name;
        EXPECT_TRUE(w.file->getSlots().empty()) << name;
        // A refresh afterwards finds no file either.
        w.slot->refresh();
        EXPECT_FALSE(w.slot->getParentFile()) << name;
        EXPECT_TRUE(w.file->getSlots().empty()) << name;
    }
}

TEST(Slots, FollowTheFileThatTakesTheAddressOver) {
    SlotWorld w;
    w.slot->refresh();
    // The old file has to move first. With both files at /f, the slot would stay with it as the
    // earlier one in the model.
    w.file->setAddress(u"/old");
    Artifact successor = Artifact::Builder(w.m).doSetAddress(u"/f").create();
    w.slot->refresh();
    EXPECT_EQ(w.slot->getParentFile(), successor);
    EXPECT_EQ(successor->getSlots(), Slots{w.slot});
    EXPECT_TRUE(w.file->getSlots().empty());
}

TEST(Slots, OwnTheirCriteria) {
    SlotWorld w;
    // Counts the three artifacts and slots of the world, before there are any criteria.
    const std::size_t before = w.m->size();
    ResolutionCriteria first = ResolutionCriteria::Builder(w.m).create();
    SymbolResolutionCriteria second = SymbolResolutionCriteria::Builder(w.m).create();
    w.slot->setParentAddressResolutionCriteria(first);
    w.slot->setParentAddressResolutionCriteria(first);
    EXPECT_TRUE(first->isLive()) << "setting the same criteria again keeps it";
    w.slot->setParentAddressResolutionCriteria(second);
    EXPECT_FALSE(first->isLive()) << "replaced criteria are destroyed";
    EXPECT_EQ(w.slot->getParentAddressResolutionCriteria(), second);
    // Two criteria were added and the first was destroyed on replacement, which leaves one more
    // than before.
    EXPECT_EQ(w.m->size(), before + 1);

    w.slot->destroy();
    EXPECT_FALSE(second->isLive());
    // The slot and its second criteria are both gone: before + 1 - 2 gives before - 1.
    EXPECT_EQ(w.m->size(), before - 1);
}

} // namespace
