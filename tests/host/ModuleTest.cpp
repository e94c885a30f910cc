/*
 * Loads the built module into a test host and checks what it registers: the classes of two
 * packages with their descriptions, that each class can be looked up by name, and that releasing a
 * null object leaves the binding registry as large as before. Every test makes its own TestHost
 * first, since the package lookups take no host and go through global packages.
 */
#include <kelo/KOBClass.hpp>
#include <kelo/KOBClassInfo.hpp>
#include <kelo/KOBPackage.hpp>
#include <kelo/factory/BindingRegistry.hpp>
#include <kelo/testhost/TestHost.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kelo::testhost::TestHost;

struct Registered {
    std::string fullName;
    std::string description;
};

// Without sub the records are those of the global package itself, with it those of the sub-package
// alone, so the two calls in the first test give separate lists.
std::vector<Registered> recordsOf(const char* package, const char* sub = nullptr) {
    kelo::KOBPackage* p = kelo::hqGetGlobalPackage(package);
    if (sub != nullptr)
        p = kelo::hqGetSubPackage(p, sub);
    std::vector<Registered> out;
    for (const kelo::KOBClassInfo* record : p->getClassRecords()) {
        // Both description getters must agree, so the one text copied below stands for both.
        EXPECT_STREQ(record->getDetailedDescription(), record->getDescription());
        out.push_back({p->getName() + "." + record->getShortName(), record->getDescription()});
    }
    return out;
}

TEST(Module, RegistersTheEightClassesInOrderWithTheirTexts) {
    TestHost host(VESK_QRV_MODULE, "vesk_qrv");
    const std::vector<Registered> top = recordsOf("vesk");
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].fullName, "vesk.Graph");
    EXPECT_EQ(top[0].description, "Creates graph holding artifacts.");

    const std::vector<Registered> expected = {
        {"vesk.qrv.ExpressionFactory", "Creates expressions for graph queries."},
        {"vesk.qrv.ExpressionConstraint", "Creates expressions for graph queries."},
        {"vesk.qrv.Expression", "Creates expressions for graph queries."},
        {"vesk.qrv.Query", "Creates a graph query."},
        {"vesk.qrv.QueryResult", "Query result data."},
        {"vesk.qrv.Connection", "Item Relationship Item Connection."},
        {"vesk.qrv.UnresolvedRelationshipBuilder", "Builder to create unresolved relationships."},
    };
    const std::vector<Registered> qrv = recordsOf("vesk", "qrv");
    // The sizes must match before the loop, which indexes qrv by the positions of expected.
    // Comparing by index is what makes the order of registration count.
    ASSERT_EQ(qrv.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(qrv[i].fullName, expected[i].fullName) << i;
        EXPECT_EQ(qrv[i].description, expected[i].description) << i;
    }
    EXPECT_EQ(host.classNames("vesk.qrv").size(), expected.size());
}

TEST(Module, EveryClassDefinesWhenFirstUsed) {
    TestHost host(VESK_QRV_MODULE, "vesk_qrv");
    for (const char* name : {"vesk.Graph", "vesk.qrv.ExpressionFactory", "vesk.qrv.ExpressionConstraint",
                             "vesk.qrv.Expression", "vesk.qrv.Query", "vesk.qrv.QueryResult",
                             "vesk.qrv.Connection", "vesk.qrv.UnresolvedRelationshipBuilder"})
        EXPECT_NO_THROW(host.classOf(name)) << name;
}

TEST(Module, ReleasingANullObjectGivesBackNothing) {
    TestHost host(VESK_QRV_MODULE, "vesk_qrv");
    // Read once the host is up, so that whatever loading the module binds is already in the number
    // compared at the end.
    const std::size_t bindings = kelo::factory::basic::BindingRegistry::size();
    for (const char* name : {"vesk.Graph", "vesk.qrv.Query", "vesk.qrv.QueryResult"})
        EXPECT_NO_THROW(host.classOf(name).getRecord()->release(nullptr)) << name;
    EXPECT_EQ(kelo::factory::basic::BindingRegistry::size(), bindings);
}

} // namespace
