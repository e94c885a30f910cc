// The store under faults: a read-only folder, a full disk, its file replaced, removed or truncated
// while a graph has it open. Each ends in a message exception or a store that opens with
// everything committed in it.
#include "FaultSupport.hpp"

#include <zel_datasource/DataSource.hpp>

#include <vesk/qrv/ModelHelpers.hpp>

#include <rk/ixo/query/Query.hpp>

#include <grp.h>
#include <sqlite3.h>
#include <sstream>

namespace vesk::qrv::fault {
namespace {

constexpr int kSkip = 77;

// In a child only: drops to an unprivileged user when running as root, whom no permission bits
// stop. False when that is not possible.
bool unprivileged() {
    if (::geteuid() != 0)
        return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 && ::geteuid() != 0;
}

class StoreFault : public FaultTest {
protected:
    // A store holding runs 0..count-1, closed.
    std::filesystem::path storeWithRuns(int count, const std::string& name = "graph.store") {
        std::filesystem::path store = file(name);
        auto g = openGraph(store);
        commitRuns(*g, 0, count);
        return store;
    }
};

// Root ignores permission bits, so the folder is read-only to a child that gives up root. Creating,
// and opening for writing, are refused with a message; the store itself stays as it was.
TEST_F(StoreFault, AReadOnlyFolderGivesAClearMessageAndKeepsTheStore) {
    const std::filesystem::path store = storeWithRuns(5);
    std::filesystem::permissions(
        dir_.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                         std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                         std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    std::filesystem::permissions(store, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::group_read |
                                            std::filesystem::perms::others_read);
    std::string report;
    const int code = inChild(
        [&](int fd) {
            if (!unprivileged())
                return kSkip;
            say(fd, "new " + errorOf([&] { openGraph(file("new.store")); }));
            say(fd, "write " + errorOf([&] {
                        auto g = openGraph(store);
                        commitRuns(*g, 100, 1);
                    }));
            say(fd, "read " + errorOf([&] {
                        auto g = openGraph(store, true);
                        if (!hasRun(*g, 3))
                            throw std::runtime_error("run 3 is not there");
                    }));
            return 0;
        },
        &report);
    if (code == kSkip)
        GTEST_SKIP() << "running as root and cannot give up root in a child: no read-only folder";
    ASSERT_EQ(code, 0) << report;
    RecordProperty("report", report);
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        const std::string what = line.substr(line.find(' ') + 1);
        EXPECT_EQ(what.find("not a message"), std::string::npos) << line;
        // Even a reading graph needs to write the store's log beside it: refused, but as a store
        // that cannot be opened, not as a file that is not a store.
        EXPECT_EQ(what.rfind("vyt_zel:datasource:", 0), 0u) << line;
        EXPECT_NE(what, "vyt_zel:datasource:NotAStore") << line;
    }
    EXPECT_FALSE(std::filesystem::exists(file("new.store")));
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all);
    std::filesystem::permissions(store,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    auto g = openGraph(store);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(hasRun(*g, i)) << i;
    EXPECT_FALSE(hasRun(*g, 100));
}

// The child commits until the disk is full, is told so by a message, and commits again once there
// is room: every commit it was told of is there, none of the one that failed.
TEST_F(StoreFault, AFullDiskFailsATransactionWithAMessageAndLosesNothingCommitted) {
    const std::filesystem::path store = storeWithRuns(10);
    constexpr int kPer = 20;
    std::string report;
    const int code = inChild(
        [&](int fd) {
            auto g = openGraph(store);
            limitFileSize(std::filesystem::file_size(store) + std::uintmax_t{48} * 1024);
            int t = 1;
            std::string failure;
            for (; t < 1000 && failure.empty(); ++t) {
                failure = describedErrorOf([&] { commitRuns(*g, t * kPer, kPer); });
                if (failure.empty())
                    say(fd, "committed " + std::to_string(t));
            }
            if (failure.empty())
                return 3;
            say(fd, "failed " + std::to_string(t - 1) + " " + failure);
            liftFileSizeLimit();
            const std::string after = describedErrorOf([&] { commitRuns(*g, 5000, kPer); });
            say(fd, "after " + (after.empty() ? std::string("ok") : after));
            return 0;
        },
        &report);
    ASSERT_EQ(code, 0) << report;
    int committed = 0;
    int failed = 0;
    std::string failure, after;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("committed ", 0) == 0)
            committed = std::stoi(line.substr(10));
        else if (line.rfind("failed ", 0) == 0) {
            failed = std::stoi(line.substr(7));
            failure = line.substr(line.find(' ', 7) + 1);
        } else if (line.rfind("after ", 0) == 0)
            after = line.substr(6);
    }
    ASSERT_GT(failed, 0) << report;
    EXPECT_EQ(failure.rfind("vyt_zel:datasource:WriteFailed(", 0), 0u) << failure;
    EXPECT_EQ(after, "ok") << "once there is room again the store takes transactions";

    auto g = openGraph(store);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(hasRun(*g, i)) << i;
    for (int t = 1; t <= committed; ++t)
        for (int i = t * kPer; i < (t + 1) * kPer; ++i)
            ASSERT_TRUE(hasRun(*g, i)) << "run " << i << " of transaction " << t;
    int partial = 0;
    for (int i = failed * kPer; i < (failed + 1) * kPer; ++i)
        partial += hasRun(*g, i) ? 1 : 0;
    EXPECT_EQ(partial, 0) << "the failed transaction is rolled back whole";
    for (int i = 5000; i < 5000 + kPer; ++i)
        EXPECT_TRUE(hasRun(*g, i)) << i;
}

// A commit that the full disk refuses leaves the model ahead of the store: a count then gives what
// the model holds, as the list of the same items does, not the rows the store kept.
TEST_F(StoreFault, AFullDiskAtACommitLeavesCountsAsTheModelHoldsThem) {
    const std::filesystem::path store = storeWithRuns(10);
    std::string report;
    const int code = inChild(
        [&](int fd) {
            auto g = openGraph(store);
            limitFileSize(std::filesystem::file_size(store) + std::uintmax_t{48} * 1024);
            std::string failure;
            for (int i = 10; i < 100000 && failure.empty(); ++i)
                failure = describedErrorOf([&] { commitRuns(*g, i, 1); });
            const rk::ixo::Model& model = g->getModel();
            say(fd, "failed " + failure);
            say(fd, "listed " + std::to_string(collectAllTaskEvidences(model).size()) + " counted " +
                        std::to_string(rk::ixo::query::Query<vesk::TaskEvidence>(model).count()));
            return failure.empty() ? 3 : 0;
        },
        &report);
    ASSERT_EQ(code, 0) << report;
    EXPECT_NE(report.find("failed vyt_zel:datasource:WriteFailed("), std::string::npos) << report;
    const std::size_t listed = report.find("listed ");
    ASSERT_NE(listed, std::string::npos) << report;
    std::istringstream numbers(report.substr(listed));
    std::string word;
    std::size_t list = 0, count = 0;
    numbers >> word >> list >> word >> count;
    EXPECT_EQ(count, list) << report;
}

// A transaction larger than the store's page cache (made SQLite's default here) writes part of
// itself before its end: the disk fills in the middle of it. The write that fails throws, the later ones of
// the transaction are refused, its end says it was rolled back, and none of it is in the store.
TEST_F(StoreFault, AFullDiskInTheMiddleOfALargeTransactionRollsItAllBack) {
    const std::filesystem::path store = storeWithRuns(10);
    std::string report;
    const int code = inChild(
        [&](int fd) {
            zel_datasource::DataSource::limitPageCache(2048);
            auto g = openGraph(store);
            limitFileSize(std::filesystem::file_size(store) + std::uintmax_t{1024} * 1024);
            const rk::ixo::Model elsewhere = rk::ixo::Model::create();
            std::string first, later, end;
            {
                auto tx = g->getModel()->beginTransaction(false);
                for (int i = 1000; i < 9000 && later.empty(); ++i) {
                    const std::string error = describedErrorOf([&] {
                        g->addTaskEvidence(vesk::TaskEvidence::Builder(elsewhere)
                                               .doSetType("run")
                                               .doSetCustomId(runId(i) + std::string(600, 'x'))
                                               .create());
                    });
                    (first.empty() ? first : later) = error;
                }
                end = describedErrorOf([&] { tx.commit(); });
            }
            say(fd, "first " + first);
            say(fd, "later " + later);
            say(fd, "end " + end);
            liftFileSizeLimit();
            say(fd, "after " + describedErrorOf([&] { commitRuns(*g, 20, 5); }));
            return 0;
        },
        &report);
    ASSERT_EQ(code, 0) << report;
    const std::string rolledBack =
        "vyt_zel:datasource:WriteFailed(\"the transaction was rolled back, a write in it having failed\")";
    EXPECT_NE(report.find("first vyt_zel:datasource:WriteFailed("), std::string::npos) << report;
    EXPECT_NE(report.find("later " + rolledBack), std::string::npos) << report;
    EXPECT_NE(report.find("end " + rolledBack), std::string::npos) << report;
    EXPECT_NE(report.find("after \n"), std::string::npos) << report;
    auto g = openGraph(store);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(hasRun(*g, i)) << i;
    for (int i = 20; i < 25; ++i)
        EXPECT_TRUE(hasRun(*g, i)) << i;
    for (int i = 1000; i < 1100; ++i)
        ASSERT_FALSE(g->getTaskEvidenceByCustomId("run", runId(i) + std::string(600, 'x'))) << i;
}

// A store that cannot be written when it is made leaves no file that later opens refuse.
TEST_F(StoreFault, AStoreThatCannotBeMadeOnAFullDiskLeavesNothingInTheWay) {
    const std::filesystem::path store = file("new.store");
    std::string report;
    const int code = inChild(
        [&](int fd) {
            limitFileSize(1024);
            say(fd, describedErrorOf([&] { openGraph(store); }));
            return 0;
        },
        &report);
    ASSERT_EQ(code, 0) << report;
    EXPECT_EQ(report.rfind("vyt_zel:datasource:", 0), 0u) << report;
    std::string reopened = describedErrorOf([&] {
        auto g = openGraph(store);
        commitRuns(*g, 0, 3);
    });
    EXPECT_EQ(reopened, "");
    auto g = openGraph(store);
    EXPECT_TRUE(hasRun(*g, 2));
}

// A file put in the store's place while a graph writes to it: the graph's next write is refused
// with a message rather than going to a file no one will open again.
TEST_F(StoreFault, AStoreFileReplacedWhileOpenRefusesFurtherWrites) {
    const std::filesystem::path store = storeWithRuns(5);
    const std::filesystem::path other = storeWithRuns(1, "other.store");
    auto g = openGraph(store);
    commitRuns(*g, 10, 5);
    std::filesystem::rename(other, store);
    const std::string error = describedErrorOf([&] { commitRuns(*g, 20, 5); });
    const std::string removed = describedErrorOf([&] { commitRuns(*g, 30, 5); });
    g.reset();
    auto h = openGraph(store);
    if (error.empty()) {
        // Taken: then it must be where the store is.
        for (int i = 20; i < 25; ++i)
            EXPECT_TRUE(hasRun(*h, i)) << "run " << i << " was committed into a replaced file";
    } else {
        EXPECT_EQ(error.rfind("vyt_zel:datasource:", 0), 0u) << error;
        EXPECT_NE(removed, "");
    }
}

TEST_F(StoreFault, AStoreFileRemovedWhileOpenRefusesFurtherWrites) {
    const std::filesystem::path store = storeWithRuns(5);
    auto g = openGraph(store);
    std::filesystem::remove(store);
    const std::string error = describedErrorOf([&] { commitRuns(*g, 20, 5); });
    EXPECT_EQ(error.rfind("vyt_zel:datasource:", 0), 0u) << "a commit into a removed store: " << error;
}

// A store cut short behind an open graph's back: whatever the graph and a later one do next ends
// in an answer or a message, never in a crash or another exception.
TEST_F(StoreFault, AStoreFileTruncatedWhileOpenGivesMessagesOnly) {
    for (const double keep : {0.0, 0.5}) {
        SCOPED_TRACE(keep);
        const std::filesystem::path store = storeWithRuns(200, "cut" + std::to_string(keep) + ".store");
        {
            auto g = openGraph(store);
            ASSERT_TRUE(hasRun(*g, 0));
            std::filesystem::resize_file(
                store,
                static_cast<std::uintmax_t>(keep * static_cast<double>(std::filesystem::file_size(store))));
            for (int i = 1; i < 200; i += 7)
                EXPECT_EQ(errorOf([&] { (void)hasRun(*g, i); }).find("not a message"), std::string::npos);
            EXPECT_EQ(errorOf([&] { commitRuns(*g, 1000, 5); }).find("not a message"), std::string::npos);
        }
        const std::string reopened = errorOf([&] {
            auto g = openGraph(store);
            for (int i = 0; i < 200; i += 7)
                (void)hasRun(*g, i);
        });
        EXPECT_EQ(reopened.find("not a message"), std::string::npos) << reopened;
    }
}

// A row whose class was changed behind the store's back: the relationship that names it takes it
// for an artifact. Refused as a corrupt store, where the model used to treat a relationship as an
// artifact (found by fuzz_store_open).
TEST_F(StoreFault, ARowOfAnotherClassThanItsReferencesSayIsACorruptStore) {
    const std::filesystem::path store = file("graph.store");
    {
        auto g = openGraph(store);
        const rk::ixo::Model elsewhere = rk::ixo::Model::create();
        const auto storage =
            g->addStorage(vesk::ArtifactStorage::Builder(elsewhere).doSetCustomId("ws").create());
        const auto model = g->try_createArtifact(u"/p/model.mdl", storage).first;
        const auto diagram = g->try_createArtifact(u"diagram", model).first;
        g->addRelationship(model, vesk::RelationshipType::CONTAINS, diagram, false);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE zel_elements SET class = 'vesk.Relationship' WHERE k_address = 'diagram'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    auto g = openGraph(store);
    const vesk::Artifact model = g->getArtifactByAddress(u"/p/model.mdl", "ws");
    ASSERT_TRUE(model);
    EXPECT_EQ(errorOf([&] {
                  for (const vesk::Relationship& r : model->getOutgoingRelationships().toVector())
                      (void)r->getDestinationItem()->getType();
              }),
              "vyt_zel:datasource:CorruptStore");
}

} // namespace
} // namespace vesk::qrv::fault
