/*
 * Checks the functions that derive ids from names: the same input gives the same id, different
 * inputs or kinds give different ids, and a test hook can make the next calls fail. All of this
 * runs over one list of labelled inputs, each holding a function that makes its id on demand, so a
 * test can repeat the call or arm the hook before it. Building that list already makes ids, so it
 * has to happen while the hook is not armed.
 */
#include "Support.hpp"

#include <stdexcept>

namespace {

using namespace vesk;
using namespace vesk::test;

struct Identity {
    std::string name;
    std::function<Uuid()> make;
};

// Inputs chosen so that a plain concatenation, a missing length or a shared namespace would make
// two of them equal.
std::vector<Identity> identities() {
    // These ids are made once here and not inside the lambdas. Each entry then makes exactly one
    // id call when it runs, which the counts in the failure tests rely on.
    const Uuid s1 = ArtifactStorage::createId("one");
    const Uuid s2 = ArtifactStorage::createId("two");
    const Uuid nil{};
    // Lets an element be placed under a file as well as under a storage. Address /a in storage one
    // also appears both as a file and as an element, and the two ids must differ.
    const Uuid f1 = Artifact::createFileId(u"/a", s1);
    // The bar in a label marks where one input ends. The first four evidence entries all join to
    // "abc" and differ only in that split. Entries that use locals capture them by value, because
    // they are called after this function has returned.
    return {
        {"storage one", [] { return ArtifactStorage::createId("one"); }},
        {"storage two", [] { return ArtifactStorage::createId("two"); }},
        {"storage empty", [] { return ArtifactStorage::createId(""); }},
        {"storage e", [] { return ArtifactStorage::createId("e"); }},
        {"storage e-acute", [] { return ArtifactStorage::createId("\xc3\xa9"); }},
        {"evidence ab|c", [] { return TaskEvidence::createId("ab", "c"); }},
        {"evidence a|bc", [] { return TaskEvidence::createId("a", "bc"); }},
        {"evidence abc|", [] { return TaskEvidence::createId("abc", ""); }},
        {"evidence |abc", [] { return TaskEvidence::createId("", "abc"); }},
        {"evidence |", [] { return TaskEvidence::createId("", ""); }},
        {"evidence one|", [] { return TaskEvidence::createId("one", ""); }},
        {"shared ab|c", [] { return SharedProperty::createId("ab", u"c"); }},
        {"shared a|bc", [] { return SharedProperty::createId("a", u"bc"); }},
        // Concatenated, "ab\0" and u"c" give the very bytes of "a" and u"bc".
        {"shared ab0|c", [] { return SharedProperty::createId(std::string("ab\0", 3), u"c"); }},
        {"shared |", [] { return SharedProperty::createId("", u""); }},
        {"shared n|a", [] { return SharedProperty::createId("n", u"a"); }},
        {"shared n|a-umlaut", [] { return SharedProperty::createId("n", u"\u00e4"); }},
        {"shared n|cjk", [] { return SharedProperty::createId("n", u"\u4e2d\u6587"); }},
        {"shared n|surrogates", [] { return SharedProperty::createId("n", u"\U0001F600"); }},
        {"shared one|", [] { return SharedProperty::createId("one", u""); }},
        {"file /a in one", [=] { return Artifact::createFileId(u"/a", s1); }},
        {"file /a in two", [=] { return Artifact::createFileId(u"/a", s2); }},
        {"file /b in one", [=] { return Artifact::createFileId(u"/b", s1); }},
        {"file /a in nil", [=] { return Artifact::createFileId(u"/a", nil); }},
        {"file empty in nil", [=] { return Artifact::createFileId(u"", nil); }},
        {"file non-ASCII in one", [=] { return Artifact::createFileId(u"/\u00e4/\u4e2d", s1); }},
        {"element /a in one", [=] { return Artifact::createElementId(u"/a", s1); }},
        {"element /a in file", [=] { return Artifact::createElementId(u"/a", f1); }},
        {"element empty in nil", [=] { return Artifact::createElementId(u"", nil); }},
    };
}

TEST(Identity, IsDeterministicNameBasedAndDistinctForDistinctInputs) {
    const std::vector<Identity> all = identities();
    std::vector<Uuid> made;
    for (const Identity& i : all) {
        const Uuid u = i.make();
        // A second call catches anything random or time-based that enters the id.
        EXPECT_EQ(i.make(), u) << i.name;
        EXPECT_EQ(u.version(), Uuid::version_name_based_sha1) << i.name;
        made.push_back(u);
    }
    // Starting at x + 1 compares each pair once and never an id with itself: three ids give the
    // pairs 0-1, 0-2 and 1-2.
    for (std::size_t x = 0; x < made.size(); ++x)
        for (std::size_t y = x + 1; y < made.size(); ++y)
            EXPECT_NE(made[x], made[y]) << all[x].name << " and " << all[y].name;
}

class IdentityFailure : public HookedTest {};

TEST_F(IdentityFailure, HookFailsExactlyTheNextCalls) {
    // Must come before the hook is armed, since building the list makes ids and would use up
    // failures.
    const std::vector<Identity> all = identities();
    // Zero shows that arming with no failures leaves the next call working, and three shows that
    // the count goes down by one for each call.
    for (int armed : {0, 1, 3}) {
        for (const Identity& i : all) {
            // Taken while no failure is pending. Armed first, this call would throw and shift the
            // count.
            const Uuid expected = i.make();
            testhooks::failIdFunctions(armed);
            for (int n = 0; n < armed; ++n)
                EXPECT_THROW(i.make(), std::runtime_error) << i.name << ", call " << n;
            // With three armed, calls 0, 1 and 2 throw and this fourth one gives the usual id. The
            // count is then used up, so the next entry starts clean.
            EXPECT_EQ(i.make(), expected) << i.name << " after " << armed;
        }
    }
}

TEST_F(IdentityFailure, OneCountServesEveryKindAndSparesTheBuilders) {
    // The two failures are spent on a storage id and a task evidence id, so the shared property id
    // succeeds. Building an artifact in between uses none, or the evidence call would no longer
    // throw.
    testhooks::failIdFunctions(2);
    Model m = Model::create();
    EXPECT_TRUE(Artifact::Builder(m).create());
    EXPECT_THROW(ArtifactStorage::createId("s"), std::runtime_error);
    EXPECT_THROW(TaskEvidence::createId("t", "c"), std::runtime_error);
    EXPECT_NO_THROW(SharedProperty::createId("n", u"v"));

    testhooks::failIdFunctions(1);
    // Drops the failure that was just armed. Without this the next call would throw.
    testhooks::reset();
    EXPECT_NO_THROW(Artifact::createFileId(u"/a", Uuid{}));
}

} // namespace
