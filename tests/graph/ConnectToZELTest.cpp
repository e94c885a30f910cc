#include "ConnectToZEL.hpp"
#include "support/ScratchDir.hpp"

#include <corvel/core/except/Exception.hpp>
#include <jw/filesystem/filesystem_error.hpp>
#include <lumvrex/BaseMsgID.hpp>
#include <rk/ixo/Uuid.hpp>

#include <gtest/gtest.h>

#include <boost/uuid/uuid_io.hpp>

#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vesk::qrv::test::readFile;
using vesk::qrv::test::ScratchDir;
using vesk::qrv::test::writeFile;

const std::string kMismatch = "vyt_zel:datasource:PackageVersionMismatch";

// A message of any error id, as the store or another library would throw it.
struct StoreMessage : lumvrex::BaseMsgID {
    // Splits at the last colon: "vyt_zel:datasource:NotAStore" becomes "vyt_zel:datasource" and
    // "NotAStore". The id needs a colon, since without one both parts would be the whole text.
    explicit StoreMessage(const std::string& errorId)
        : BaseMsgID(errorId.substr(0, errorId.rfind(':')), errorId.substr(errorId.rfind(':') + 1), 0) {}
};

// Stands in for the store's create: refuses with the queued error ids, one per call ("" succeeds),
// and makes a new store file where none is.
struct CreateStandIn {
    struct Call {
        std::u16string path;
        int toModel, toDataSource, timing;
        bool fileThere;
    };
    std::vector<Call> calls;
    // Used up from the front; once the queue is empty, every further call succeeds.
    std::deque<std::string> refusals;
    bool nonMessageFailure = false;

    vesk::DataSourceCreator creator() {
        return [this](const std::u16string& path, const rk::ixo::Model&, int toModel, int toDataSource,
                      int timing) {
            // Recorded ahead of any throw, so refused calls count too.
            calls.push_back({path, toModel, toDataSource, timing, fs::exists(fs::path(path))});
            if (nonMessageFailure)
                throw std::runtime_error("disk on fire");
            if (!refusals.empty()) {
                const std::string id = refusals.front();
                // Removed before the throw; otherwise a retry would meet the same refusal again.
                refusals.pop_front();
                if (!id.empty())
                    corvel::core::except::throwMessage(StoreMessage(id));
            }
            // An existing file keeps its content, which is how a test can tell an accepted store
            // from a new one.
            if (!fs::exists(fs::path(path)))
                writeFile(fs::path(path), "new store");
        };
    }
};

struct ConnectToZEL : testing::Test {
    ScratchDir dir;
    rk::ixo::Model model = rk::ixo::Model::create();
    CreateStandIn store;

    bool connect(const fs::path& path) {
        return vesk::connectToZEL(jw::filesystem::basic_path(path.u16string()), model, 2, 1, 0,
                                  store.creator());
    }
};

TEST_F(ConnectToZEL, MakesTheMissingDirectoryAndPassesPathAndCodesAsReceived) {
    const fs::path path = dir / "stores/graph.db";
    // Called directly because connect() fixes the second code at 1, and this test passes 0.
    EXPECT_TRUE(
        vesk::connectToZEL(jw::filesystem::basic_path(path.u16string()), model, 2, 0, 0, store.creator()));
    EXPECT_TRUE(fs::is_directory(dir / "stores"));
    ASSERT_EQ(store.calls.size(), 1u);
    EXPECT_EQ(store.calls[0].path, path.u16string());
    EXPECT_EQ(store.calls[0].toModel, 2);
    EXPECT_EQ(store.calls[0].toDataSource, 0);
    EXPECT_EQ(store.calls[0].timing, 0);
}

TEST_F(ConnectToZEL, MakesOneMissingLevelOnly) {
    // Both "a" and "b" are missing. The error comes before the creator is called, and "a" must not
    // be left behind.
    EXPECT_THROW(connect(dir / "a/b/graph.db"), jw::filesystem::filesystem_error);
    EXPECT_FALSE(fs::exists(dir / "a"));
    EXPECT_TRUE(store.calls.empty());
}

TEST_F(ConnectToZEL, APathWithoutDirectoryPartSkipsTheDirectoryStep) {
    // A bare name lands in the working directory, outside the scratch directory, so it gets a
    // random part to avoid clashes and is removed by hand.
    const fs::path bare = "vesk-graph-" + boost::uuids::to_string(rk::ixo::newRandomUuid()) + ".db";
    EXPECT_TRUE(connect(bare));
    fs::remove(bare);
    ASSERT_EQ(store.calls.size(), 1u);
    EXPECT_EQ(store.calls[0].path, bare.u16string());
}

TEST_F(ConnectToZEL, AnAcceptedExistingStoreStaysAndGivesFalse) {
    const fs::path path = dir / "graph.db";
    writeFile(path, "current store");
    EXPECT_FALSE(connect(path));
    EXPECT_EQ(readFile(path), "current store");
    EXPECT_FALSE(fs::exists(dir / "graph.db.old"));
    EXPECT_EQ(store.calls.size(), 1u);
}

TEST_F(ConnectToZEL, AStoreOfAnotherVersionMovesToTheFirstFreeBackupBeforeTheNewStoreIsMade) {
    // The last row shows that the search starts at ".old" each time: with only ".old.1" taken, the
    // free ".old" is used rather than ".old.2".
    const struct {
        std::vector<std::string> earlierBackups;
        std::string expectedBackup;
    } cases[] = {
        {{}, "graph.db.old"},
        {{"graph.db.old"}, "graph.db.old.1"},
        {{"graph.db.old", "graph.db.old.1"}, "graph.db.old.2"},
        {{"graph.db.old.1"}, "graph.db.old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expectedBackup);
        // A fresh directory for each row keeps one row's backups from changing the next row's free
        // name.
        ScratchDir here;
        const fs::path path = here / "graph.db";
        writeFile(path, "old store");
        for (const std::string& backup : c.earlierBackups)
            writeFile(here / backup, "earlier " + backup);
        CreateStandIn standIn;
        // One refusal only: the first call fails, and the second finds the queue empty and writes
        // the new store.
        standIn.refusals = {kMismatch};

        EXPECT_TRUE(vesk::connectToZEL(jw::filesystem::basic_path(path.u16string()), model, 2, 1, 0,
                                       standIn.creator()));

        EXPECT_EQ(readFile(here / c.expectedBackup), "old store");
        for (const std::string& backup : c.earlierBackups)
            EXPECT_EQ(readFile(here / backup), "earlier " + backup) << "an earlier backup is kept";
        EXPECT_EQ(readFile(path), "new store");
        ASSERT_EQ(standIn.calls.size(), 2u);
        EXPECT_TRUE(standIn.calls[0].fileThere);
        EXPECT_FALSE(standIn.calls[1].fileThere) << "moved before the second creation";
        EXPECT_EQ(standIn.calls[1].path, path.u16string());
    }
}

TEST_F(ConnectToZEL, OtherMessagesReachTheCallerUnchangedAndMoveNothing) {
    // The last two ids are near misses, one with a longer ending and one without the middle part,
    // so matching on a prefix or on the final name alone would fail here.
    const char* ids[] = {"vyt_zel:datasource:NotAStore", "rkx:messages:ModelDestroyed",
                         "vyt_zel:datasource:PackageVersionMismatchLater", "vyt_zel:PackageVersionMismatch"};
    for (const char* id : ids) {
        SCOPED_TRACE(id);
        ScratchDir here;
        const fs::path path = here / "graph.db";
        writeFile(path, "foreign file");
        CreateStandIn standIn;
        standIn.refusals = {id};
        try {
            vesk::connectToZEL(jw::filesystem::basic_path(path.u16string()), model, 2, 1, 0,
                               standIn.creator());
            ADD_FAILURE() << "nothing thrown";
        } catch (const corvel::core::except::Exception<StoreMessage>& e) {
            // The handler names the concrete message type, so an exception rethrown as another
            // type would escape it and fail the test.
            EXPECT_EQ(e.get_error_id(), id);
        }
        EXPECT_EQ(readFile(path), "foreign file");
        // One entry means the file itself and no backup under any name.
        EXPECT_EQ(std::distance(fs::directory_iterator(here.path()), fs::directory_iterator()), 1);
        EXPECT_EQ(standIn.calls.size(), 1u);
    }
}

TEST_F(ConnectToZEL, OtherExceptionsReachTheCallerAndMoveNothing) {
    const fs::path path = dir / "graph.db";
    writeFile(path, "old store");
    store.nonMessageFailure = true;
    EXPECT_THROW(connect(path), std::runtime_error);
    EXPECT_EQ(readFile(path), "old store");
    EXPECT_FALSE(fs::exists(dir / "graph.db.old"));
}

TEST_F(ConnectToZEL, ASecondMismatchReachesTheCallerAfterTheMove) {
    const fs::path path = dir / "graph.db";
    writeFile(path, "old store");
    // The first refusal causes the move and the second ends the call. Two recorded calls show
    // there is no third attempt.
    store.refusals = {kMismatch, kMismatch};
    try {
        connect(path);
        ADD_FAILURE() << "nothing thrown";
    } catch (const corvel::core::except::IMsgIDException& e) {
        EXPECT_EQ(e.get_error_id(), kMismatch);
    }
    EXPECT_EQ(readFile(dir / "graph.db.old"), "old store");
    // The backup is not moved back, and the refused second call wrote nothing, so the path stays
    // empty.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(store.calls.size(), 2u);
}

} // namespace
