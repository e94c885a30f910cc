/*
 * Checks what structure the graph reads out of its relationships: container, contents, the file of
 * an artifact, the task a file derives from, and the lists of files and elements. The tests draw
 * typed relationships between the fixture's items and then query the graph, mixing in
 * relationships that must not count. Most work on the world the fixture sets up; the deriving-task
 * table renews and rebuilds it for each row, and the file listing starts from a renewed graph
 * without that world.
 */
#include "EditingFixture.hpp"

#include <functional>
#include <vector>

namespace {

using rk::ixo::ModelElement;
using vesk::Artifact;
using R = vesk::RelationshipType;
using namespace vesk::qrv::test;

class StructureTest : public ItemWorld {};

TEST_F(StructureTest, TheContainerIsTheSourceOfTheFirstIncomingContainment) {
    EXPECT_FALSE(graph->getContainer(F)) << "nothing contains it";
    // Neither of the first two is a containment, so a lookup that took the first incoming
    // relationship of whatever type would answer E3. Of the two containments E2's is drawn before
    // F's, and that order decides.
    draw(E3, R::REQUIRES, E1);
    draw(T, R::DERIVES, E1);
    draw(E2, R::CONTAINS, E1);
    draw(F, R::CONTAINS, E1);
    EXPECT_EQ(graph->getContainer(E1), vesk::Item(E2));
    EXPECT_FALSE(graph->getContainer(Artifact()));
}

TEST_F(StructureTest, TheContentsAreTheArtifactsOfTheOutgoingContainmentsInTheirOrder) {
    EXPECT_TRUE(graph->getContents(F).empty());
    draw(F, R::CONTAINS, E2);
    draw(F, R::REQUIRES, E3);
    draw(F, R::TRACES, G);
    draw(F, R::CONTAINS, T); // only possible outside debug mode; a task evidence is no content
    draw(F, R::CONTAINS, E1);
    draw(E1, R::CONTAINS, E3);
    // Of the five drawn from F, E3 and G drop out by relationship type and T because it is no
    // artifact. The E3 inside E1 is not reached either, as only direct contents count, which
    // leaves E2 and then E1.
    EXPECT_EQ(graph->getContents(F), (std::vector<Artifact>{E2, E1}));
    EXPECT_TRUE(graph->getContents(Artifact()).empty());
}

TEST_F(StructureTest, TheChecksummedAndRootArtifactIsTheFileOfAnArtifact) {
    const struct {
        const char* name;
        Artifact artifact;
        Artifact expected;
    } cases[] = {
        {"file", F, F},
        {"element", E2, F},
        {"null", Artifact(), Artifact()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(graph->getChecksummedArtifact(c.artifact), c.expected) << c.name;
        EXPECT_EQ(graph->getRootArtifact(c.artifact), c.expected) << c.name;
    }
}

TEST_F(StructureTest, TheDerivingTaskIsFoundUpTheContainersOfADerivedFile) {
    using W = StructureTest;
    const auto none = [](W&) {};
    const auto derived = [](W& w) { vesk::testhooks::setDerivationFlag(w.F, true); };
    // Items are held as functions of the fixture because each row renews the graph and builds the
    // world first; the functions read F, E1 and the others only after that.
    const struct {
        const char* name;
        std::function<void(W&)> setup;
        std::function<Artifact(W&)> artifact;
        std::function<ModelElement(W&)> expected;
    } cases[] = {
        {"file not marked as derived", [](W& w) { w.draw(w.T, R::DERIVES, w.F); }, [](W& w) { return w.F; },
         [](W&) { return ModelElement(); }},
        {"its own derivation, first one",
         [&](W& w) {
             derived(w);
             w.draw(w.T, R::DERIVES, w.E1);
             w.draw(w.U, R::DERIVES, w.E1);
         },
         [](W& w) { return w.E1; }, [](W& w) { return w.T; }},
        {"through the containers",
         [&](W& w) {
             derived(w);
             w.draw(w.U, R::DERIVES, w.F);
             w.draw(w.F, R::CONTAINS, w.E1);
             w.draw(w.E1, R::CONTAINS, w.E2);
         },
         [](W& w) { return w.E2; }, [](W& w) { return w.U; }},
        {"the nearest container's",
         [&](W& w) {
             // The search from E2 finds no derivation on E2 itself, then T on its container E1,
             // and must stop there before it gets to F and U.
             derived(w);
             w.draw(w.U, R::DERIVES, w.F);
             w.draw(w.T, R::DERIVES, w.E1);
             w.draw(w.F, R::CONTAINS, w.E1);
             w.draw(w.E1, R::CONTAINS, w.E2);
         },
         [](W& w) { return w.E2; }, [](W& w) { return w.T; }},
        {"parent without containment",
         [&](W& w) {
             // F is marked and has a derivation, but no containment leads from E1 up to F, so the
             // search ends at E1 with nothing.
             derived(w);
             w.draw(w.U, R::DERIVES, w.F);
         },
         [](W& w) { return w.E1; }, [](W&) { return ModelElement(); }},
        {"containment in a circle",
         [&](W& w) {
             // Going up from E1 leads to E3, E2 and back to E1, with no derivation on the way. The
             // search has to notice the circle to end at all.
             derived(w);
             w.draw(w.E1, R::CONTAINS, w.E2);
             w.draw(w.E2, R::CONTAINS, w.E3);
             w.draw(w.E3, R::CONTAINS, w.E1);
         },
         [](W& w) { return w.E1; }, [](W&) { return ModelElement(); }},
        {"null", none, [](W&) { return Artifact(); }, [](W&) { return ModelElement(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        renewGraph();
        build();
        c.setup(*this);
        EXPECT_EQ(graph->getDerivingTaskEvidence(c.artifact(*this)), c.expected(*this));
    }
}

TEST_F(StructureTest, FilesAreTheArtifactsWithoutParentAndElementsThoseOfTheFile) {
    // Renewed without build, so that the exact lists below hold just what this test makes.
    renewGraph();
    EXPECT_TRUE(graph->getAllFileArtifacts().empty());
    const auto ws2 = storage("ws");
    const auto mdl = file(u"/p/a.mdl", ws2);
    const auto blk = element(u"blk", mdl);
    const auto sub = element(u"sub", mdl);
    // Being contained in blk changes neither list: sub is still an element of mdl, its parent, and
    // blk has no elements although it contains sub.
    draw(blk, R::CONTAINS, sub);
    task("T");

    EXPECT_EQ(graph->getAllFileArtifacts(), std::vector<Artifact>{mdl});
    EXPECT_EQ(graph->getAllElementsOf(mdl), (std::vector<Artifact>{blk, sub}));
    EXPECT_TRUE(graph->getAllElementsOf(blk).empty()) << "an element has none";
}

TEST_F(StructureTest, ElementsOfAFileOutsideTheGraphAreRefused) {
    const auto removed = file(u"/p/removed.mdl", ws);
    graph->removeArtifact(removed);
    for (const Artifact& a : {Artifact(), foreignFile(u"/p/f.mdl", foreignStorage("ws")), removed})
        EXPECT_EQ(raised([&] { graph->getAllElementsOf(a); }), invalidExternalElement("Parent Artifact"));
}

} // namespace
