#include "StoreFixture.hpp"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using rk::ixo::Model;
using rk::ixo::Uuid;
using storetest::StoreTest;

constexpr int kPerTransaction = 10;

Uuid idOf(int i) {
    Uuid u{};
    u.data[0] = 0x17;
    u.data[12] = static_cast<std::uint8_t>(i >> 24);
    u.data[13] = static_cast<std::uint8_t>(i >> 16);
    u.data[14] = static_cast<std::uint8_t>(i >> 8);
    u.data[15] = static_cast<std::uint8_t>(i);
    return u;
}

// The child commits transaction after transaction and reports each commit; the parent kills it at
// some point of the next one. Everything reported must be there, and the store must open.
TEST_F(StoreTest, AKilledWriterLosesNothingCommitted) {
    const std::u16string file = path();
    { open(file); }
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        Model m = open(file);
        for (int t = 0;; ++t) {
            auto tx = m->beginTransaction(false);
            for (int i = 0; i < kPerTransaction; ++i)
                vesk::TaskEvidence::Builder(m)
                    .doSetId(idOf(t * kPerTransaction + i))
                    .doSetType("run")
                    .create();
            tx.commit();
            const int done = t + 1;
            if (::write(fds[1], &done, sizeof done) != sizeof done)
                ::_exit(1);
        }
    }
    ::close(fds[1]);
    int committed = 0;
    while (committed < 30 && ::read(fds[0], &committed, sizeof committed) == sizeof committed) {
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Commits reported after the last read still count as committed.
    int more = 0;
    while (::read(fds[0], &more, sizeof more) == sizeof more)
        committed = more;
    ::close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GE(committed, 30);

    Model m = open(file);
    for (int i = 0; i < committed * kPerTransaction; ++i)
        ASSERT_TRUE(byId<vesk::TaskEvidence>(m, idOf(i)))
            << "item " << i << " of " << committed << " transactions";
    // A transaction in flight is either wholly there or not at all.
    int partial = 0;
    for (int i = 0; i < kPerTransaction; ++i)
        partial += byId<vesk::TaskEvidence>(m, idOf(committed * kPerTransaction + i)) ? 1 : 0;
    EXPECT_TRUE(partial == 0 || partial == kPerTransaction) << partial;
}

// Killed at any moment while it makes a new store, a writer leaves no file at the path or a whole,
// empty store that the next writer opens.
TEST_F(StoreTest, AWriterKilledWhileItMakesTheStoreLeavesNoneOrAWholeOne) {
    const auto started = std::chrono::steady_clock::now();
    { open(path("timed.db")); }
    const auto making = std::chrono::steady_clock::now() - started;
    const std::u16string file = path();
    int whole = 0;
    // Kills spread over one and a half times the making; on a loaded machine the child may take
    // longer, so later kills wait twice as long each until one finds a whole store.
    for (int step = 0; step <= 24 || (whole == 0 && step <= 32); ++step) {
        std::filesystem::remove(jw::i18n::to_string(file));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Model m = rk::ixo::Model::create();
            zel_datasource::DataSource::create(file, m, 2, 1, 0);
            ::_exit(0);
        }
        std::this_thread::sleep_for(step <= 24 ? making * step / 16 : making * (2 << (step - 24)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const bool there = std::filesystem::exists(jw::i18n::to_string(file));
        whole += there ? 1 : 0;
        Model m;
        ASSERT_EQ(errorIdOf([&] { m = open(file); }), "")
            << "step " << step << (there ? ", a file left" : "");
        EXPECT_EQ(rk::ixo::query::Query<vesk::TaskEvidence>(m).count(), 0u);
        vesk::TaskEvidence::Builder(m).doSetId(idOf(step)).create();
        EXPECT_TRUE(byId<vesk::TaskEvidence>(m, idOf(step)));
    }
    EXPECT_GT(whole, 0) << "no kill came after the store was made";
}

} // namespace

namespace {

using rk::ixo::Model;
using storetest::StoreTest;

Uuid runId(int i) {
    Uuid u{};
    u.data[0] = 0x29;
    u.data[13] = static_cast<std::uint8_t>(i >> 16);
    u.data[14] = static_cast<std::uint8_t>(i >> 8);
    u.data[15] = static_cast<std::uint8_t>(i);
    return u;
}

void makeRuns(const Model& m, int first, int count, std::size_t typeLength = 3) {
    for (int i = first; i < first + count; ++i)
        vesk::TaskEvidence::Builder(m).doSetId(runId(i)).doSetType(std::string(typeLength, 'r')).create();
}

// The child does its part, says so on the pipe and waits to be killed; the parent kills it then.
// SIGKILL gives the store no chance to tidy up.
void killWhenReady(const std::function<void(Model&)>& part, const std::u16string& file) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        Model m = rk::ixo::Model::create();
        zel_datasource::DataSource::create(file, m, 2, 1, 0);
        part(m);
        const char ready = 'r';
        if (::write(fds[1], &ready, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(fds[1]);
    char ready = 0;
    const bool told = ::read(fds[0], &ready, 1) == 1;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fds[0]);
    ASSERT_TRUE(told) << "the child ended before its part was done, exit status " << status;
    ASSERT_TRUE(WIFSIGNALED(status));
}

// One writer at a time, across processes too: a second is refused while the first holds the store,
// readers open beside it, and once the first is gone (killed, here) the store takes a writer again.
TEST_F(StoreTest, AWriterOfAnotherProcessKeepsOtherWritersOut) {
    const std::u16string file = path();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        Model m = open(file);
        vesk::TaskEvidence::Builder(m).doSetId(runId(1)).create();
        const char ready = 'r';
        if (::write(fds[1], &ready, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(fds[1]);
    char ready = 0;
    ASSERT_EQ(::read(fds[0], &ready, 1), 1);
    EXPECT_EQ(errorIdOf([&] { open(file); }), "vyt_zel:datasource:StoreInUse");
    {
        Model reader = open(file, 0);
        EXPECT_TRUE(byId<vesk::TaskEvidence>(reader, runId(1))) << "committed, so seen";
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fds[0]);
    Model writer;
    EXPECT_EQ(errorIdOf([&] { writer = open(file); }), "");
    EXPECT_TRUE(byId<vesk::TaskEvidence>(writer, runId(1)));
}

// Killed between two transactions: all of both are there.
TEST_F(StoreTest, AWriterKilledBetweenTransactionsKeepsThemAll) {
    const std::u16string file = path();
    killWhenReady(
        [](Model& m) {
            for (int t = 0; t < 2; ++t) {
                auto tx = m->beginTransaction(false);
                makeRuns(m, t * 50, 50);
                tx.commit();
            }
        },
        file);
    Model m = open(file);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(byId<vesk::TaskEvidence>(m, runId(i))) << i;
}

// Killed in the middle of a transaction large enough that the store has spilled part of it to its
// log already: none of it is there, all of the one before is, and the store takes writes again.
TEST_F(StoreTest, AWriterKilledDuringATransactionLeavesNoneOfIt) {
    const std::u16string file = path();
    // SQLite's default cache, so that the open transaction spills into the log before the kill.
    struct SmallCache {
        SmallCache() { zel_datasource::DataSource::limitPageCache(2048); }
        ~SmallCache() { zel_datasource::DataSource::limitPageCache(std::size_t{512} * 1024); }
    } smallCache;
    killWhenReady(
        [&file](Model& m) {
            {
                auto tx = m->beginTransaction(false);
                makeRuns(m, 0, 50);
                tx.commit();
            }
            // Left open on purpose, for the kill to come: a transaction that ends commits.
            (void)new rk::ixo::Transaction(m->beginTransaction(false));
            makeRuns(m, 1000, 6000, 600); // some megabytes, past SQLite's page cache
            std::error_code ec;
            const auto log = std::filesystem::file_size(jw::i18n::to_string(file) + "-wal", ec);
            if (ec || log < std::uintmax_t{1024} * 1024)
                ::_exit(2); // nothing spilled: the case this test is for did not happen
        },
        file);
    Model m = open(file);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(byId<vesk::TaskEvidence>(m, runId(i))) << i;
    for (int i = 1000; i < 7000; i += 97)
        ASSERT_FALSE(byId<vesk::TaskEvidence>(m, runId(i))) << i;
    {
        auto tx = m->beginTransaction(false);
        makeRuns(m, 8000, 5);
        tx.commit();
    }
    Model again = open(file, 0);
    EXPECT_TRUE(byId<vesk::TaskEvidence>(again, runId(8004)));
}

} // namespace
