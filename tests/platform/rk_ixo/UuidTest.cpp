#include <rk/ixo/Uuid.hpp>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <set>

namespace {

using rk::ixo::newRandomUuid;
using rk::ixo::Uuid;

TEST(RandomUuid, IsVersionFourAndDoesNotRepeat) {
    std::set<Uuid> seen;
    for (int i = 0; i < 10000; ++i) {
        const Uuid u = newRandomUuid();
        EXPECT_EQ(u.version(), Uuid::version_random_number_based);
        EXPECT_EQ(u.variant(), Uuid::variant_rfc_4122);
        EXPECT_TRUE(seen.insert(u).second) << i;
    }
}

// A forked child must not hand out the uuids its parent will: two processes writing one store
// would make the same identities.
TEST(RandomUuid, AForkedChildDrawsOtherUuidsThanItsParent) {
    newRandomUuid(); // the parent's generator is seeded before the fork
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const Uuid u = newRandomUuid();
        _exit(write(pipeEnds[1], u.data, sizeof u.data) == sizeof u.data ? 0 : 1);
    }
    close(pipeEnds[1]);
    Uuid fromChild{};
    ASSERT_EQ(read(pipeEnds[0], fromChild.data, sizeof fromChild.data),
              static_cast<ssize_t>(sizeof fromChild.data));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_NE(fromChild, newRandomUuid());
}

} // namespace
