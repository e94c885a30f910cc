/*
 * Exercises two helpers on artifacts, one that judges health and one that gathers the files behind
 * a list of items. Each test prepares the fixture's graph, then runs a table of named cases, so a
 * failure prints the case it belongs to.
 */
#include "EditingFixture.hpp"

#include <vesk/qrv/ArtifactUtils.hpp>

#include <string>
#include <unordered_set>
#include <vector>

// The health of an artifact's file, and the files a list of items belongs to.
namespace {

using vesk::Artifact;
using vesk::testhooks::setStatusWord;
using namespace vesk::qrv::test;
namespace utils = vesk::qrv::utils;

class ArtifactUtilsTest : public ItemWorld {
public:
    // An element whose file is gone from under it, as a store or a file can leave one.
    Artifact parentless(const std::u16string& address) const {
        // Giving a storage and no parent builds a file. Turning its flag off afterwards leaves an
        // element with nothing to lead to a file.
        Artifact a = foreignFile(address, foreignStorage("ws"));
        a.get()->setValue(Artifact::metaClass().findProperty(u"IsFile"),
                          rk::ixo::Value(rk::ixo::meta::Type::boolean(), false));
        return a;
    }
};

TEST_F(ArtifactUtilsTest, AnArtifactIsHealthyWhenItsFileIs) {
    // The two status words pull apart: H is untouched but must fail through its file G, while E2
    // carries 5 and must pass because F is healthy.
    setStatusWord(G, 2);
    setStatusWord(E2, 5);
    const Artifact sick = parentless(u"sick");
    setStatusWord(sick, 1);
    const struct {
        const char* name;
        Artifact artifact;
        bool healthy;
    } cases[] = {
        {"a healthy file", F, true},
        {"a file of status 2", G, false},
        {"an element of status 5 in a healthy file", E2, true},
        {"a healthy element in a file of status 2", H, false},
        {"an element without a file, healthy", parentless(u"well"), true},
        {"an element without a file, of status 1", sick, false},
        {"null", Artifact(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utils::isHealthy(c.artifact), c.healthy) << c.name;
}

TEST_F(ArtifactUtilsTest, TheFilesOfItemsAreTheFilesOfTheirArtifacts) {
    const vesk::Slot s = slot(u"/p/f.mdl");
    // The handle is kept past the removal, so the list below can hold a destroyed item.
    const Artifact gone = element(u"gone", G);
    graph->removeArtifact(gone);
    // Results are sets, so F, E1 and E2 together give one entry. Null and destroyed items add
    // nothing, whereas the two elements without a file add one shared null artifact.
    const struct {
        const char* name;
        std::vector<vesk::Item> items;
        std::unordered_set<Artifact> files;
    } cases[] = {
        {"a file, its elements and other items", {F, E1, E2, T, s}, {F}},
        {"elements of two files", {E1, H, E3}, {F, G}},
        {"nothing", {}, {}},
        {"null and destroyed items", {vesk::Item(), gone, E1}, {F}},
        {"elements without a file", {parentless(u"a"), parentless(u"b")}, {Artifact()}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utils::getAllFileArtifacts(c.items), c.files) << c.name;
}

} // namespace
