#include "StoreFixture.hpp"

#include <csignal>
#include <sys/wait.h>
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

} // namespace
