/*
 * Checks which elements a query yields and in what order, on models held in memory. Elements are
 * created, a query is constrained by property values, and its answer is read as a count, a vector,
 * a single result or step by step. The expected order is that of creation, across subclasses,
 * after a key changes and around removed elements. The reflective form must agree with the typed
 * one, and a destroyed model must read as empty.
 */
#include <vesk/ArtifactModel.hpp>

#include <rk/ixo/query/Query.hpp>

#include <gtest/gtest.h>

namespace {

using rk::ixo::Model;
using rk::ixo::ModelElement;
using rk::ixo::Value;
using rk::ixo::meta::Type;
using rk::ixo::query::Query;

// Steps the cursor until next() gives an empty handle, which marks the end.
std::vector<ModelElement> drain(rk::ixo::query::Cursor c) {
    std::vector<ModelElement> out;
    for (ModelElement e = c.next(); e; e = c.next())
        out.push_back(e);
    return out;
}

TEST(Query, MergesSubclassesInCreationOrder) {
    Model m = Model::create();
    std::vector<ModelElement> made;
    made.push_back(vesk::Artifact::Builder(m).create());
    made.push_back(vesk::TaskEvidence::Builder(m).create());
    made.push_back(vesk::Slot::Builder(m).create());
    made.push_back(vesk::Artifact::Builder(m).create());
    vesk::Relationship::Builder(m).create(); // not an item
    made.push_back(vesk::TaskEvidence::Builder(m).create());

    // The classes alternate, so joining the results class by class would list the second Artifact
    // before the first TaskEvidence and fail.
    Query<vesk::Item> items(m);
    EXPECT_EQ(items.count(), made.size());
    auto listed = items.toVector();
    ASSERT_EQ(listed.size(), made.size());
    for (std::size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(listed[i], made[i]) << i;
    EXPECT_EQ(Query<vesk::Artifact>(m).count(), 2u);
    EXPECT_EQ(Query<vesk::Item>(m, 0).count(), 0u) << "mode 0 covers the abstract class alone";
}

TEST(Query, OffsetAndLimitWindowTheResults) {
    Model m = Model::create();
    std::vector<ModelElement> made;
    made.reserve(5);
    for (int i = 0; i < 5; ++i)
        made.push_back(vesk::Artifact::Builder(m).doSetType("t").create());
    Query<vesk::Artifact> q(m);
    q.constrain(vesk::Item::type(), 0, Value(Type::stdString(), std::string("t")));
    // Offset first, then limit: (1, 2) skips made[0] and gives made[1] and made[2].
    auto window = drain(q.core().open(1, 2));
    ASSERT_EQ(window.size(), 2u);
    EXPECT_EQ(window[0], made[1]);
    EXPECT_EQ(window[1], made[2]);
    // A limit of 0 means no limit: from offset 4 the last of the five elements comes back, not an
    // empty result.
    EXPECT_EQ(drain(q.core().open(4, 0)).size(), 1u);
}

TEST(Query, IndexKeepsModelOrderWhenAnOlderElementChangesKey) {
    Model m = Model::create();
    vesk::Artifact first = vesk::Artifact::Builder(m).doSetType("a").create();
    vesk::Artifact second = vesk::Artifact::Builder(m).doSetType("b").create();
    vesk::Artifact third = vesk::Artifact::Builder(m).doSetType("b").create();
    // The oldest element joins the "b" list last. Simply appending it would list second, third,
    // first.
    first->setType("b");
    Query<vesk::Artifact> q(m);
    q.constrain(vesk::Item::type(), 0, Value(Type::stdString(), std::string("b")));
    auto listed = q.toVector();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], first);
    EXPECT_EQ(listed[1], second);
    EXPECT_EQ(listed[2], third);
    EXPECT_EQ(q.count(), 3u);
}

// The bulk read copies a list's members as they stand: it must pick up where single steps left off,
// skip the holes removals leave, carry on past its batch size and see members that joined since.
TEST(Query, BulkReadContinuesAStepwiseWalk) {
    Model m = Model::create();
    std::vector<vesk::Artifact> made;
    made.reserve(150);
    for (int i = 0; i < 150; ++i)
        made.push_back(vesk::Artifact::Builder(m).doSetType("t").create());
    // Leaves two holes side by side just after the stepwise part, one in the middle and one at the
    // end of the list.
    for (int i : {2, 3, 70, 149})
        made[static_cast<std::size_t>(i)]->destroy();
    Query<vesk::Artifact> q(m);
    q.constrain(vesk::Item::type(), 0, Value(Type::stdString(), std::string("t")));
    auto results = q.results();
    // Braces evaluate their items from left to right, so these are made[0] and made[1] in that
    // order, and the cursor now stands right before the holes at 2 and 3.
    std::vector<vesk::Item> listed{results.next(), results.next()};
    // Joins after the walk has begun and must still be seen: 150 made, less 4 destroyed, plus this
    // one gives 147 expected, of which the bulk read adds 145.
    made.push_back(vesk::Artifact::Builder(m).doSetType("t").create());
    results.appendTo(listed);
    std::vector<vesk::Item> expected;
    for (const vesk::Artifact& a : made)
        if (a->isLive())
            expected.push_back(a);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(q.toVector().size(), expected.size());
}

TEST(Query, SecondConstraintFiltersTheIndexedList) {
    Model m = Model::create();
    vesk::ArtifactStorage s = vesk::ArtifactStorage::Builder(m).create();
    vesk::Artifact file = vesk::Artifact::Builder(m).doSetStorage(s).doSetAddress(u"/f").create();
    vesk::Artifact::Builder(m).doSetParentArtifact(file).doSetAddress(u"/f").create();
    Query<vesk::Artifact> q(m);
    q.constrain(vesk::Artifact::address(), 0, Value(Type::string(), std::u16string(u"/f")));
    // An empty handle as the value asks for artifacts without a parent. Both artifacts have the
    // address "/f", but the second has file as its parent and drops out.
    q.constrain(vesk::Artifact::parentArtifact(), 0, Value(Type::reference(), ModelElement()));
    EXPECT_EQ(q.count(), 1u);
    EXPECT_EQ(q.singleResult(), file);
}

TEST(ReflectiveQuery, CountsAndIteratesLikeTheTypedOne) {
    Model m = Model::create();
    vesk::Artifact::Builder(m).create();
    vesk::Slot::Builder(m).create();
    Query<vesk::Item> q(m);
    auto reflective = q.createReflectiveQuery(1);
    // Indexes 0 and 1 are accepted, while 2 throws below. With both set to 0, nothing is cut from
    // the results.
    reflective.setOption(0, 0);
    reflective.setOption(1, 0);
    auto results = reflective.execute(m);
    EXPECT_EQ(results.count(), 2u);
    // Counting came first and must not use up the results: both elements can still be stepped
    // through.
    std::size_t n = 0;
    while (results.next())
        ++n;
    EXPECT_EQ(n, 2u);
    EXPECT_ANY_THROW(reflective.setOption(2, 0));
    // The query is bound to the model it was made from, so running it on another one is refused.
    EXPECT_ANY_THROW(reflective.execute(Model::create()));
}

TEST(Query, OverADestroyedModelIsEmpty) {
    Model m = Model::create();
    vesk::Artifact::Builder(m).create();
    m->destroy();
    // Reading a destroyed model gives an empty answer, not the error that creating in one raises.
    EXPECT_EQ(Query<vesk::Artifact>(m).count(), 0u);
    EXPECT_FALSE(Query<vesk::Artifact>(m).singleResult());
}

} // namespace
