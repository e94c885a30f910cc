// Many graphs in a row: each made over a store, filled, queried (a traversal, a live query),
// saved as XML and JSON, loaded into other graphs and dropped. The live heap stays flat once the
// first rounds have filled the process's caches, and the host binding registry keeps its size.
#include "FaultSupport.hpp"

#include <vesk/qrv/ExpressionFactories.hpp>
#include <vesk/qrv/Query.hpp>
#include <vesk/qrv/QueryResult.hpp>

#include <kelo/factory/BindingRegistry.hpp>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define VESK_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESK_SOAK_ASAN 1
#endif
#endif
#ifdef VESK_SOAK_ASAN
// From sanitizer/allocator_interface.h, which not every compiler installs.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes(); // NOLINT(bugprone-reserved-identifier)
#else
// Without ASan the C library's figures include the chunks its thread caches keep, which grow for a
// while after any warm-up: the program's own allocations are counted here instead.
namespace {
std::atomic<std::size_t> liveBytes{0};
}
void* operator new(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr)
        throw std::bad_alloc();
    liveBytes.fetch_add(malloc_usable_size(p), std::memory_order_relaxed);
    return p;
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    if (p == nullptr)
        return;
    liveBytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    operator delete(p);
}
#endif

namespace vesk::qrv::fault {
namespace {

// Bytes the program holds in live allocations: ASan's own count when it is there (freed memory
// waits in its quarantine, so the process size says little), else those of operator new.
std::size_t liveHeapBytes() {
#ifdef VESK_SOAK_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return liveBytes.load();
#endif
}

class Soak : public FaultTest {
protected:
    void round(int n) {
        const std::filesystem::path store = file("soak" + std::to_string(n % 3) + ".store");
        std::filesystem::remove(store);
        const std::filesystem::path xml = file("soak.xml"), json = file("soak.json");
        {
            auto g = openGraph(store);
            const rk::ixo::Model elsewhere = rk::ixo::Model::create();
            const auto storage =
                g->addStorage(vesk::ArtifactStorage::Builder(elsewhere).doSetCustomId("ws").create());
            const auto unit = g->addSharedProperty(
                vesk::SharedProperty::Builder(elsewhere).doSetName("unit").doSetValue(u"u").create());
            std::vector<vesk::Artifact> files;
            {
                auto tx = g->getModel()->beginTransaction(false);
                for (int f = 0; f < 20; ++f) {
                    const vesk::Artifact file =
                        g->try_createArtifact(u"/p/f" + std::u16string(1, char16_t(u'a' + f)) + u".mdl",
                                              storage)
                            .first;
                    g->linkSharedProperty(unit, file);
                    for (int e = 0; e < 5; ++e) {
                        const vesk::Artifact element =
                            g->try_createArtifact(u"e" + std::u16string(1, char16_t(u'0' + e)), file).first;
                        g->addRelationship(file, vesk::RelationshipType::CONTAINS, element, false);
                    }
                    if (!files.empty())
                        g->addRelationship(file, vesk::RelationshipType::REQUIRES, files.back(), false);
                    files.push_back(file);
                }
                const vesk::TaskEvidence run =
                    g->try_createTaskEvidence("sim", "run" + std::to_string(n)).first;
                g->addRelationship(run, vesk::RelationshipType::DERIVES, files.front(), false);
                tx.commit();
            }
            Query query;
            query.setRootNodeExpression(exprArtifact(files.back()->getUuid()));
            query.addOutgoingExpression(exprAny(), exprAny(), exprAny());
            ASSERT_GT(query.execute(*g)->getChecksum(), 0u);
            const vesk::qrv::QueryConfiguration live =
                vesk::qrv::QueryConfiguration::Builder(g->getModel())
                    .doSetQueryType(QueryType::NAMED)
                    .doSetName(u"SELECT_UnitDesign")
                    .doSetParameter(u"StartPointUuid", uuidToUString(files.front()->getUuid()))
                    .create();
            (void)errorOf([&] { (void)g->liveQuery(live); });
            (void)errorOf([&] { (void)g->liveQuery(live); });
            ASSERT_TRUE(g->saveAsXml(xml.u16string()));
            ASSERT_TRUE(g->saveAsJson(json.u16string()));
            ASSERT_TRUE(g->removeArtifact(files[3]));
        }
        {
            auto fromXml = openGraph({});
            fromXml->loadFromXml(xml.u16string());
            auto fromJson = openGraph(file("loaded.store"));
            fromJson->loadFromJson(json.u16string());
            ASSERT_EQ(collectAllArtifacts(fromXml->getModel()).size(), 120u);
            ASSERT_EQ(collectAllArtifacts(fromJson->getModel()).size(), 120u);
            ASSERT_TRUE(fromJson->getTaskEvidenceByCustomId("sim", "run" + std::to_string(n)));
        }
        // The store again, read back by a graph of its own.
        auto again = openGraph(store, true);
        ASSERT_TRUE(again->getArtifactByAddress(u"/p/fa.mdl", "ws"));
        ASSERT_FALSE(again->getArtifactByAddress(u"/p/fd.mdl", "ws"));
    }
};

TEST_F(Soak, ManyGraphsInARowKeepTheHeapFlat) {
    constexpr int kWarmUp = 5;
    constexpr int kRounds = 40;
    for (int n = 0; n < kWarmUp; ++n) {
        round(n);
        ASSERT_FALSE(HasFatalFailure());
    }
    const std::size_t heapBefore = liveHeapBytes();
    const std::size_t bindingsBefore = kelo::factory::basic::BindingRegistry::size();
    for (int n = kWarmUp; n < kWarmUp + kRounds; ++n) {
        round(n);
        ASSERT_FALSE(HasFatalFailure());
    }
    const std::size_t heapAfter = liveHeapBytes();
    const long long grown = static_cast<long long>(heapAfter) - static_cast<long long>(heapBefore);
    RecordProperty("heap_growth_bytes", std::to_string(grown));
    // A round allocates some megabytes; what stays must be noise, well under a kilobyte a round.
    EXPECT_LT(grown, 40 * 1024) << "live heap " << heapBefore << " -> " << heapAfter << " bytes over "
                                << kRounds << " rounds";
    EXPECT_EQ(kelo::factory::basic::BindingRegistry::size(), bindingsBefore);
}

} // namespace
} // namespace vesk::qrv::fault
