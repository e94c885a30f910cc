/*
 * Fills one graph in memory and one backed by a store file with the same made-up content, then
 * compares what a traversal returns from each. The store is written and closed first, then opened
 * again once for writing and once read-only, so each walk starts on a newly opened graph. Results
 * are compared as ordered lists of strings, so a change of order fails the test as much as a
 * missing item.
 */
#include "support/ScratchDir.hpp"

#include <vesk/qrv/Connection.hpp>
#include <vesk/qrv/ExpressionFactories.hpp>
#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/ModelHelpers.hpp>
#include <vesk/qrv/Query.hpp>
#include <vesk/qrv/QueryResult.hpp>

#include <vesk/ArtifactModel.hpp>

#include <jw/i18n/convert.hpp>
#include <rk/ixo/query/Query.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A walk that reaches much of a large store loads it whole, in one pass, after collections one by
// one; what it answers is what the graph in memory answers.
namespace {

using vesk::qrv::Graph;
using R = vesk::RelationshipType;

constexpr int kElements = 1500;

// Nothing here is random, so two calls on empty graphs give the same names and links in the same
// order, which the comparison relies on.
void build(Graph& g) {
    const rk::ixo::Model elsewhere = rk::ixo::Model::create();
    const auto storage = g.addStorage(vesk::ArtifactStorage::Builder(elsewhere).doSetCustomId("ws").create());
    const vesk::Artifact file = g.try_createArtifact(u"/p/big.mdl", storage).first;
    std::vector<vesk::Artifact> elements;
    for (int i = 0; i < kElements; ++i) {
        elements.push_back(g.try_createArtifact(jw::i18n::to_ustring("e" + std::to_string(i)), file).first);
        // Makes a tree with up to four children per element: e1 to e4 hang under e0, e5 to e8
        // under e1. The parent's index is always lower, so it already exists.
        g.addRelationship(i == 0 ? file : elements[static_cast<std::size_t>((i - 1) / 4)], R::CONTAINS,
                          elements.back(), false);
    }
    const vesk::TaskEvidence run = g.try_createTaskEvidence("sim", "run").first;
    for (int i = 0; i < kElements; i += 7)
        g.addRelationship(run, R::DERIVES, elements[static_cast<std::size_t>(i)], false);
    // Cross links to a lower index, such as e3 to e1 and e14 to e7, give the walk elements it can
    // reach by more than one path.
    for (int i = 3; i < kElements; i += 11)
        g.addRelationship(elements[static_cast<std::size_t>(i)], R::TRACES,
                          elements[static_cast<std::size_t>(i / 2)], false);
}

std::string nameOf(const vesk::Item& item) {
    if (const auto a = vesk::qrv::toArtifact(item))
        return jw::i18n::to_string(a->getAddress());
    if (const auto t = vesk::qrv::toTaskEvidence(item))
        return t->getCustomId();
    return "?";
}

std::vector<std::string> walk(const Graph& g) {
    vesk::qrv::Query query;
    query.setRootNodeExpression(
        vesk::qrv::exprArtifact(g.getArtifactByAddress(u"/p/big.mdl", "ws").get()->getUuid()));
    query.addOutgoingExpression(vesk::qrv::exprAny(), vesk::qrv::exprAny(), vesk::qrv::exprAny());
    // No relationship points to the task evidence, so only this incoming step can reach it.
    query.addIncomingExpression(vesk::qrv::exprAny(), vesk::qrv::exprRelationshipDerives(),
                                vesk::qrv::exprAny());
    const auto result = query.execute(g);
    std::vector<std::string> out;
    for (const vesk::Item& item : result->getItems())
        out.push_back(nameOf(item));
    for (const vesk::qrv::Connection& c : result->getConnections())
        out.push_back(nameOf(c.getLeftItem()) + " " +
                      std::to_string(static_cast<int>(c.getRelationship()->getType())) + " " +
                      nameOf(c.getRightItem()));
    return out;
}

TEST(BulkLoad, AWalkOverMuchOfALargeStoreAnswersAsTheGraphInMemory) {
    vesk::qrv::test::ScratchDir dir;
    const std::u16string path = (dir / "big.db").u16string();
    Graph memory(u"", false);
    build(memory);
    {
        Graph writer(path, false);
        build(writer);
    }
    const std::vector<std::string> expected = walk(memory);
    // Keeps two empty or cut-short walks from passing as equal.
    ASSERT_GT(expected.size(), static_cast<std::size_t>(kElements));
    for (const bool readOnly : {false, true}) {
        Graph reopened(path, readOnly);
        EXPECT_EQ(walk(reopened), expected) << (readOnly ? "reading" : "writing");
        EXPECT_EQ(rk::ixo::query::Query<vesk::Relationship>(reopened.getModel()).count(),
                  rk::ixo::query::Query<vesk::Relationship>(memory.getModel()).count());
        EXPECT_EQ(vesk::qrv::collectAllItems(reopened.getModel()).size(),
                  vesk::qrv::collectAllItems(memory.getModel()).size());
    }
}

} // namespace
