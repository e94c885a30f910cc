/*
 * Checks the helper functions that classify, cast, look up and collect model elements, and the
 * conversion between uuids and text. The class checks are table-driven: a row gives an element and
 * a bit set of the kinds it counts as, and each helper must return that element or null according
 * to its bit. Destroyed elements count as no kind at all. The uuid checks compare exact text in
 * one direction and, in the other, list spellings that must parse and spellings that must fail
 * with one fixed error.
 */
#include <vesk/qrv/ModelHelpers.hpp>

#include <vesk/ArtifactModel.hpp>

#include <jw/i18n/convert.hpp>
#include <rk/ixo/Model.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vesk::qrv;
using rk::ixo::ModelElement;
using rk::ixo::Uuid;

// One element of every kind the helpers tell apart, plus destroyed ones.
struct Kinds : testing::Test {
    // The initialisers below build on one another: storage needs the model, file needs storage,
    // element needs file, and the relationships need their end items. Members are initialised in
    // declaration order, so moving one above what it uses would read an object not yet
    // constructed.
    rk::ixo::Model model = rk::ixo::Model::create();
    vesk::ArtifactStorage storage = vesk::ArtifactStorage::Builder(model).doSetCustomId("ws").create();
    vesk::Artifact file = vesk::Artifact::Builder(model)
                              .doSetAddress(u"/p/a.mdl")
                              .doSetStorage(storage)
                              .doSetId(rk::ixo::newRandomUuid())
                              .create();
    vesk::Artifact element = vesk::Artifact::Builder(model)
                                 .doSetAddress(u"blk")
                                 .doSetParentArtifact(file)
                                 .doSetId(rk::ixo::newRandomUuid())
                                 .create();
    vesk::TaskEvidence task =
        vesk::TaskEvidence::Builder(model).doSetType("sim").doSetId(rk::ixo::newRandomUuid()).create();
    vesk::Slot slot = vesk::Slot::Builder(model).doSetParentAddress(u"/p/b.mdl").doSetAddress(u"x").create();
    vesk::Relationship contains = vesk::Relationship::Builder(model)
                                      .doSetType(vesk::RelationshipType::CONTAINS)
                                      .doSetSourceItem(file)
                                      .doSetDestinationItem(element)
                                      .create();
    vesk::SharedProperty property =
        vesk::SharedProperty::Builder(model).doSetName("owner").doSetValue(u"me").create();
    // The handle still refers to the element after its destruction, and its uuid can still be
    // read. That lets the tests tell a destroyed element apart from a null handle.
    vesk::Artifact deadArtifact = destroyed(vesk::Artifact::Builder(model).create());
    // Type and both ends are set as for a live relationship, so a helper that rejects this one can
    // only do so because it was destroyed.
    vesk::Relationship deadRelationship = destroyed(vesk::Relationship::Builder(model)
                                                        .doSetType(vesk::RelationshipType::CONTAINS)
                                                        .doSetSourceItem(file)
                                                        .doSetDestinationItem(task)
                                                        .create());

    // Returns the handle with its own type, so a member can be initialised with an element that
    // has already been destroyed.
    template <class H> static H destroyed(H handle) {
        handle->destroy();
        return handle;
    }
};

// Each value is a separate bit, so a row can combine them: a file artifact is 1 + 2 + 128 = 131.
enum Kind : unsigned {
    kItem = 1,
    kArtifact = 2,
    kTaskEvidence = 4,
    kSlot = 8,
    kRelationship = 16,
    kSharedProperty = 32,
    kStorage = 64,
    kCustomDataHolder = 128,
};

// What a row expects of one cast or lookup: the row's element when it lists the kind, else null.
bool gives(const ModelElement& got, unsigned kinds, Kind kind, const ModelElement& element) {
    // Compares element addresses, so an equal-looking copy would not pass. For the slot row the
    // set is 1 + 8 + 128 = 137: the kSlot bit is present and the slot itself is expected, while
    // 137 & 2 is 0 and the artifact cast must give null.
    return got.get() == ((kinds & kind) != 0 ? element.get() : nullptr);
}

TEST_F(Kinds, ClassTestsAndCastsAgreeOnLiveElementsOfTheClassOrASubclass) {
    const struct {
        const char* name;
        // Storing the typed handles as ModelElement drops their static type, so the helpers have
        // to find the class at run time.
        ModelElement element;
        unsigned kinds;
    } cases[] = {
        {"null", ModelElement(), 0},
        {"destroyed artifact", deadArtifact, 0},
        {"destroyed relationship", deadRelationship, 0},
        {"file artifact", file, kItem | kArtifact | kCustomDataHolder},
        {"element artifact", element, kItem | kArtifact | kCustomDataHolder},
        {"task evidence", task, kItem | kTaskEvidence | kCustomDataHolder},
        {"slot", slot, kItem | kSlot | kCustomDataHolder},
        {"relationship", contains, kRelationship},
        {"shared property", property, kSharedProperty},
        {"storage", storage, kStorage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Five kinds have a yes-or-no test and are checked against the same bits as the casts
        // below, so a test and its cast cannot disagree unnoticed. The other three kinds are
        // covered by their casts alone.
        EXPECT_EQ(isItem(c.element), (c.kinds & kItem) != 0);
        EXPECT_EQ(isArtifact(c.element), (c.kinds & kArtifact) != 0);
        EXPECT_EQ(isTaskEvidence(c.element), (c.kinds & kTaskEvidence) != 0);
        EXPECT_EQ(isSlot(c.element), (c.kinds & kSlot) != 0);
        EXPECT_EQ(isRelationship(c.element), (c.kinds & kRelationship) != 0);

        const ModelElement& e = c.element;
        EXPECT_TRUE(gives(toItem(e), c.kinds, kItem, e));
        EXPECT_TRUE(gives(toArtifact(e), c.kinds, kArtifact, e));
        EXPECT_TRUE(gives(toTaskEvidence(e), c.kinds, kTaskEvidence, e));
        EXPECT_TRUE(gives(toSlot(e), c.kinds, kSlot, e));
        EXPECT_TRUE(gives(toRelationship(e), c.kinds, kRelationship, e));
        EXPECT_TRUE(gives(toSharedProperty(e), c.kinds, kSharedProperty, e));
        EXPECT_TRUE(gives(toArtifactStorage(e), c.kinds, kStorage, e));
        EXPECT_TRUE(gives(toCustomDataHolder(e), c.kinds, kCustomDataHolder, e));
    }
}

TEST_F(Kinds, IsRelationshipOfTypeComparesTheCodeOfLiveRelationshipsOnly) {
    // Code 7 is built straight from the number to show that a type code is kept and compared as it
    // is, whether or not a name exists for it.
    const vesk::Relationship odd = vesk::Relationship::Builder(model)
                                       .doSetType(vesk::RelationshipType{7})
                                       .doSetSourceItem(file)
                                       .doSetDestinationItem(task)
                                       .create();
    // The artifact, null and destroyed rows all ask for code 2, the code of CONTAINS. The
    // destroyed relationship does carry that code, so its false result comes from it no longer
    // being live.
    const struct {
        const char* name;
        ModelElement element;
        std::int32_t code;
        bool expected;
    } cases[] = {
        {"CONTAINS as CONTAINS", contains, 2, true},
        {"CONTAINS as REQUIRES", contains, 1, false},
        {"CONTAINS as code 0", contains, 0, false},
        {"an unnamed code as itself", odd, 7, true},
        {"an artifact", file, 2, false},
        {"null", ModelElement(), 2, false},
        {"a destroyed CONTAINS", deadRelationship, 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isRelationshipOfType(c.element, vesk::RelationshipType{c.code}), c.expected) << c.name;
}

TEST_F(Kinds, LookupsFindLiveElementsOfTheirClassByElementUuid) {
    // The sets list only kinds that have a lookup below, so the slot is named as an item and the
    // custom data bit does not appear. A row that must not be found has a null element and an
    // empty set, which makes each lookup expect null.
    const struct {
        const char* name;
        Uuid uuid;
        ModelElement expected;
        unsigned kinds;
    } cases[] = {
        {"task evidence", task->getUuid(), task, kItem | kTaskEvidence},
        {"element artifact", element->getUuid(), element, kItem | kArtifact},
        {"slot", slot->getUuid(), slot, kItem},
        {"relationship", contains->getUuid(), contains, kRelationship},
        {"shared property", property->getUuid(), property, kSharedProperty},
        {"storage", storage->getUuid(), storage, kStorage},
        {"destroyed artifact", deadArtifact->getUuid(), ModelElement(), 0},
        {"an item id is not an element uuid", file->getId(), ModelElement(), 0},
        {"unknown", rk::ixo::newRandomUuid(), ModelElement(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every lookup is tried with every uuid, so a uuid of the wrong class is covered too: the
        // task evidence is found as an item, but the artifact lookup must return null for it.
        EXPECT_TRUE(gives(findItemByUuid(model, c.uuid), c.kinds, kItem, c.expected));
        EXPECT_TRUE(gives(findArtifactByUuid(model, c.uuid), c.kinds, kArtifact, c.expected));
        EXPECT_TRUE(gives(findTaskEvidenceByUuid(model, c.uuid), c.kinds, kTaskEvidence, c.expected));
        EXPECT_TRUE(gives(findRelationshipByUuid(model, c.uuid), c.kinds, kRelationship, c.expected));
        EXPECT_TRUE(gives(findSharedPropertyByUuid(model, c.uuid), c.kinds, kSharedProperty, c.expected));
        EXPECT_TRUE(gives(findArtifactStorageByUuid(model, c.uuid), c.kinds, kStorage, c.expected));
    }
}

// Converts to the common handle type, so the differently typed results can be compared with one
// kind of expected list.
template <class H> std::vector<ModelElement> elements(const std::vector<H>& handles) {
    return std::vector<ModelElement>(handles.begin(), handles.end());
}

TEST(Collections, GiveEveryLiveElementOfTheKindAndItsSubkindsInModelOrder) {
    // Uses a model of its own instead of the fixture's, so the expected lists contain nothing but
    // what is created here.
    rk::ixo::Model model = rk::ixo::Model::create();
    EXPECT_TRUE(collectAllItems(model).empty());

    const vesk::Artifact first = vesk::Artifact::Builder(model).create();
    const vesk::TaskEvidence task = vesk::TaskEvidence::Builder(model).create();
    const vesk::Slot slot = vesk::Slot::Builder(model).create();
    // Destroyed between two live items, this artifact must leave no gap or empty handle in the
    // lists. The storage created last is live but not an item, so it must not appear either.
    vesk::Artifact::Builder(model).create()->destroy();
    const vesk::Artifact second = vesk::Artifact::Builder(model).create();
    vesk::ArtifactStorage::Builder(model).create();

    // The expected order is that of creation across kinds: task and slot stand between the two
    // artifacts and are not grouped by class.
    EXPECT_EQ(elements(collectAllItems(model)), (std::vector<ModelElement>{first, task, slot, second}));
    EXPECT_EQ(elements(collectAllArtifacts(model)), (std::vector<ModelElement>{first, second}));
    EXPECT_EQ(elements(collectAllTaskEvidences(model)), (std::vector<ModelElement>{task}));
    EXPECT_EQ(elements(collectAllSlots(model)), (std::vector<ModelElement>{slot}));
}

// Byte i holds the value i, so each position is recognisable in the text and a swapped or reversed
// byte would show.
Uuid bytesZeroToFifteen() {
    Uuid u{};
    for (std::uint8_t i = 0; i < 16; ++i)
        u.data[i] = i;
    return u;
}

TEST(UuidText, IsThirtySixLowercaseCharactersInGroups) {
    Uuid ones{};
    for (auto& b : ones.data)
        b = 0xff;
    // Dashes stand before bytes 4, 6, 8 and 10, counted from 0, so 32 digits and 4 dashes make 36
    // characters. Small values such as 0x0a also show that each byte keeps its leading zero.
    EXPECT_EQ(uuidToUString(bytesZeroToFifteen()), u"00010203-0405-0607-0809-0a0b0c0d0e0f");
    EXPECT_EQ(uuidToUString(Uuid{}), u"00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(uuidToUString(ones), u"ffffffff-ffff-ffff-ffff-ffffffffffff");

    const Uuid random = rk::ixo::newRandomUuid();
    // A random value covers digit combinations that the fixed ones lack, and must survive the way
    // to text and back.
    EXPECT_EQ(uuidFromUString(uuidToUString(random)), random);
}

// All six spellings denote the same 16 bytes. Case may even change within one text, and braces go
// with the dashed and the undashed form alike.
TEST(UuidText, AcceptsDashedOrUndashedDigitsOfEitherCaseOptionallyInBraces) {
    const char16_t* accepted[] = {
        u"00010203-0405-0607-0809-0a0b0c0d0e0f",   u"00010203-0405-0607-0809-0A0B0C0D0E0F",
        u"000102030405060708090a0b0c0d0e0f",       u"000102030405060708090A0b0C0d0E0f",
        u"{00010203-0405-0607-0809-0a0b0c0d0e0f}", u"{000102030405060708090a0b0c0d0e0f}",
    };
    for (const char16_t* text : accepted)
        EXPECT_EQ(uuidFromUString(text), bytesZeroToFifteen()) << jw::i18n::to_string(text);
}

TEST(UuidText, RefusesEveryOtherTextWithTheSameRuntimeError) {
    // The rows that extend or wrap this text would parse without the addition, so it is the added
    // character that gets them refused.
    const std::u16string valid = u"00010203-0405-0607-0809-0a0b0c0d0e0f";
    const struct {
        const char* name;
        // Held as a string, not a pointer, so that a row can contain a NUL and still keep its full
        // length; through a pointer the text would end there and read as valid.
        std::u16string text;
    } refused[] = {
        {"empty", u""},
        {"leading space", u" " + valid},
        {"trailing space", valid + u" "},
        {"opening brace only", u"{" + valid},
        {"closing brace only", valid + u"}"},
        {"brace closed by another bracket", u"{" + valid + u")"},
        {"parentheses", u"(" + valid + u")"},
        {"square brackets", u"[" + valid + u"]"},
        {"dash before the 5th byte only", u"00010203-04050607-0809-0a0b0c0d0e0f"},
        {"dash missing before the 11th byte", u"00010203-0405-0607-08090a0b0c0d0e0f"},
        {"dashes only in later places", u"0001020304050607-0809-0a0b0c0d0e0f"},
        {"dash inside a byte", u"0001020-30405-0607-0809-0a0b0c0d0e0f"},
        {"31 digits", u"000102030405060708090a0b0c0d0e0"},
        {"33 digits", u"000102030405060708090a0b0c0d0e0f0"},
        {"a non-hexadecimal letter", u"00010203-0405-0607-0809-0a0b0c0d0e0g"},
        {"a digit outside ASCII", u"00010203-0405-0607-0809-0a0b0c0d0e0\u0660"},
        {"an unpaired surrogate",
         u"00010203-0405-0607-0809-0a0b0c0d0e0" + std::u16string(1, char16_t(0xd800))},
        {"an embedded NUL after the uuid", valid + std::u16string(1, u'\0')},
        {"braces around nothing", u"{}"},
    };
    // The dash rows together show that dashes are all or nothing: with the first one present the
    // rest are required, and with it absent none may follow.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        try {
            uuidFromUString(c.text);
            // Reached only if the text was parsed, so an accepted spelling is reported under its
            // row name.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            // The message is compared in full, so callers see the same text whether the length, a
            // digit, a dash or a bracket was wrong.
            EXPECT_STREQ(e.what(), "invalid uuid string");
        }
    }
}

} // namespace
