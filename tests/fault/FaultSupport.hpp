#pragma once

#include "support/ScratchDir.hpp"

#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/ModelHelpers.hpp>

#include <vesk/ArtifactModel.hpp>

#include <corvel/core/except/IMsgIDException.hpp>
#include <lumvrex/BaseMsgID.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesk::qrv::fault {

using test::readFile;
using test::writeFile;

// A fresh folder per test, removed with everything in it afterwards.
class FaultTest : public ::testing::Test {
protected:
    std::filesystem::path file(const std::string& name) const { return dir_ / name; }

    static std::shared_ptr<Graph> openGraph(const std::filesystem::path& store, bool reading = false) {
        return std::shared_ptr<Graph>(new Graph(store.u16string(), reading));
    }

public:
    // The error id of the message exception f throws; "" when it returns, "not a message: ..." for
    // another exception.
    static std::string errorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const corvel::core::except::IMsgIDException& e) {
            return e.get_error_id();
        } catch (const std::exception& e) {
            return std::string("not a message: ") + e.what();
        }
        return "";
    }
    static std::string describedErrorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const corvel::core::except::IMsgIDException& e) {
            return e.getMessage().describe();
        } catch (const std::exception& e) {
            return std::string("not a message: ") + e.what();
        }
        return "";
    }

protected:
    // Task evidence i of the tests' runs.
    static std::string runId(int i) { return "t" + std::to_string(i); }
    static bool hasRun(Graph& g, int i) {
        return static_cast<bool>(g.getTaskEvidenceByCustomId("run", runId(i)));
    }
    // Task evidences first..first+count-1 in one transaction; throws what the store throws.
    static void commitRuns(Graph& g, int first, int count) {
        // Added as copies, which throw what the store throws; try_createTaskEvidence only logs it.
        const rk::ixo::Model elsewhere = rk::ixo::Model::create();
        auto tx = g.getModel()->beginTransaction(false);
        for (int i = first; i < first + count; ++i)
            g.addTaskEvidence(
                vesk::TaskEvidence::Builder(elsewhere).doSetType("run").doSetCustomId(runId(i)).create());
        tx.commit();
    }

    test::ScratchDir dir_{"vesk-fault"};
};

// Runs f in a child process; the child's exit code (f's result), or -signal when it was killed. What
// the child writes to the descriptor it is given arrives in `out`.
inline int inChild(const std::function<int(int)>& f, std::string* out = nullptr) {
    int fds[2];
    if (::pipe(fds) != 0)
        return -1000;
    const pid_t child = ::fork();
    if (child < 0)
        return -1001;
    if (child == 0) {
        ::close(fds[0]);
        int code = 99;
        try {
            code = f(fds[1]);
        } catch (...) {
            code = 98;
        }
        ::_exit(code);
    }
    ::close(fds[1]);
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        got.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (out != nullptr)
        *out = got;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

inline void say(int fd, const std::string& line) {
    const std::string text = line + "\n";
    (void)!::write(fd, text.data(), text.size());
}

// In a child only: files may not grow past `bytes`, and a write past it fails with EFBIG instead of
// raising SIGXFSZ, as on a full disk.
inline void limitFileSize(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

inline void liftFileSizeLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

} // namespace vesk::qrv::fault
