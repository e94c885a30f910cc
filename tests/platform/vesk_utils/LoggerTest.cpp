/*
 * Follows log records from a Logger through the current LoggerConfig to its outputs, where each
 * arrives as begin, six named arguments and write. The config is shared by the whole process, so
 * the fixture initialises it before each test and shuts it down afterwards; a test that left one
 * behind would disturb the next. The config does not keep its outputs alive, so a test has to hold
 * each output for as long as it expects records in it. The later tests cover outputs and handlers
 * that call back into the logging, outputs that throw, and many threads at once.
 */
#include "vesk/utils/Logger.hpp"
#include "vesk/utils/LogArgNames.hpp"
#include "vesk/utils/LogLevel.hpp"
#include "vesk/utils/LoggerConfig.hpp"
#include "vesk/utils/MemoryLogOutput.hpp"
#include "vesk/utils/StreamLogOutput.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace vesk::utils;

// The level is passed to the logger as a plain int, which also lets the tests send numbers that
// are no level at all.
constexpr int INFO = static_cast<int>(LogLevel::INFO);
constexpr int WARN = static_cast<int>(LogLevel::WARN);
constexpr int ERROR = static_cast<int>(LogLevel::ERROR);

const std::regex isoTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");

// Records the exact calls an output receives, to check their order.
class CallLog : public LogOutput {
public:
    // begin and write go into the same list as the arguments, with an empty text, so that one
    // vector shows the whole order.
    void begin() override { calls.push_back({"begin", ""}); }
    void addArg(const std::string& name, const std::string& text) override { calls.push_back({name, text}); }
    void write() override { calls.push_back({"write", ""}); }

    std::vector<std::pair<std::string, std::string>> calls;
};

// Takes only records from loggers created with the flag set.
class FlaggedOnly : public MemoryLogOutput {
public:
    bool matches(const LogParameters& params) const override { return params.settings.flag; }
};

class Logging : public ::testing::Test {
protected:
    void SetUp() override {
        config = LoggerConfig::initialize();
        config->addOutput(memory);
    }

    void TearDown() override { LoggerConfig::shutdown(); }

    std::shared_ptr<LoggerConfig> config;
    // This member is the owner that keeps the output alive; the config alone would let it expire.
    std::shared_ptr<MemoryLogOutput> memory = std::make_shared<MemoryLogOutput>();
    // Constructed before SetUp makes the config, so it has to find the config when it logs, not
    // when it is created.
    Logger logger{"vesk.storage", false};
};

TEST_F(Logging, RecordArrivesAsSixArgsInOrder) {
    const auto calls = std::make_shared<CallLog>();
    config->addOutput(calls);
    // Two readings around the call bracket the record's own time, which cannot be known
    // beforehand.
    const std::string before = config->generateTime();
    logger.log("openStore", 1234, ERROR, "disk full");
    const std::string after = config->generateTime();

    // That is begin, six arguments and write. It is an assert because the lines below take the
    // first and last entries and cut them off.
    ASSERT_EQ(calls->calls.size(), 8u);
    EXPECT_EQ(calls->calls.front().first, "begin");
    EXPECT_EQ(calls->calls.back().first, "write");
    const std::vector<std::pair<std::string, std::string>> args(calls->calls.begin() + 1,
                                                                calls->calls.end() - 1);
    // Copied from the record into the expected list, so the comparison checks the place and name
    // of the time, and the checks after it judge its value.
    const std::string time = args.at(4).second;
    EXPECT_EQ(args, (std::vector<std::pair<std::string, std::string>>{{LEVEL_ARG_NAME, "ERROR"},
                                                                      {DOMAIN_ARG_NAME, "vesk.storage"},
                                                                      {FUNCTION_ARG_NAME, "openStore"},
                                                                      {LINE_ARG_NAME, "1234"},
                                                                      {TIME_ARG_NAME, time},
                                                                      {MESSAGE_FMT_ARG_NAME, "disk full"}}));
    EXPECT_TRUE(std::regex_match(time, isoTime)) << time;
    // ISO-8601 texts of one length sort as the times do.
    EXPECT_LE(before, time);
    EXPECT_LE(time, after);
}

TEST_F(Logging, StreamOutputWritesOneLinePerRecord) {
    std::ostringstream stream;
    const auto output = std::make_shared<StreamLogOutput>(stream);
    config->addOutput(output);
    logger.log("openStore", -7, WARN, "slow disk");
    // A number outside the known levels, here 42, does not stop the record; it is written with the
    // name NONE.
    logger.log("closeStore", 9, 42, "odd level");

    const std::regex expected(R"(\S+ WARN \[vesk\.storage\] openStore:-7 slow disk\n)"
                              R"(\S+ NONE \[vesk\.storage\] closeStore:9 odd level\n)");
    // regex_match has to cover the whole text, so an extra line fails the test too.
    EXPECT_TRUE(std::regex_match(stream.str(), expected)) << stream.str();
}

TEST_F(Logging, DisabledLoggerWritesNothing) {
    logger.setEnabled(false);
    logger.log("f", 1, ERROR, "hidden");
    EXPECT_TRUE(memory->records().empty());

    logger.setEnabled(true);
    logger.log("f", 2, ERROR, "shown");
    // A count of one also shows that the record logged while disabled was dropped and not kept for
    // later.
    EXPECT_EQ(memory->records().size(), 1u);
}

TEST_F(Logging, NothingIsWrittenAfterShutdown) {
    // TearDown calls this a second time, so shutting down with no current config has to be
    // harmless.
    LoggerConfig::shutdown();
    EXPECT_EQ(LoggerConfig::get(), nullptr);
    logger.log("f", 1, ERROR, "through the logger");
    // A config someone still holds must stop writing too.
    EXPECT_FALSE(config->isInitialised());
    // Goes round the logger, so that only the held config itself can refuse the record.
    config->output(LogParameters{ERROR, "d", "f", 2, "through a held config", {}});
    EXPECT_TRUE(memory->records().empty());
}

// Does without the fixture, whose SetUp would already have made a config.
TEST(LoggerConfigLifetime, NoneUntilInitialisedAndFreshAfterShutdown) {
    EXPECT_EQ(LoggerConfig::get(), nullptr);
    Logger("early", false).log("f", 1, ERROR, "nowhere to go");

    const std::shared_ptr<LoggerConfig> first = LoggerConfig::initialize();
    EXPECT_TRUE(first->isInitialised());
    EXPECT_EQ(LoggerConfig::get(), first);
    EXPECT_EQ(LoggerConfig::initialize(), first);

    const auto memory = std::make_shared<MemoryLogOutput>();
    first->addOutput(memory);
    LoggerConfig::shutdown();
    const std::shared_ptr<LoggerConfig> second = LoggerConfig::initialize();
    // The first config is still held here, so the second cannot have been given its address and
    // the comparison means something.
    EXPECT_NE(second, first);
    Logger("late", false).log("f", 1, ERROR, "to the new config only");
    EXPECT_TRUE(memory->records().empty());
    // There is no TearDown to do this here, and the next test may expect to start with no config.
    LoggerConfig::shutdown();
}

TEST_F(Logging, ExpiredOutputIsSkipped) {
    // Removes memory so that it can be added again behind the expired output; delivery then has to
    // get past the dead entry to reach it.
    config->clearOutputs();
    config->addOutput(std::make_shared<MemoryLogOutput>()); // expires at once
    config->addOutput(memory);
    logger.log("f", 1, INFO, "still delivered");
    ASSERT_EQ(memory->records().size(), 1u);
    EXPECT_EQ(memory->records()[0].at(MESSAGE_FMT_ARG_NAME), "still delivered");
}

TEST_F(Logging, FiltersAndMatchesCanRefuse) {
    memory->setMinimumLevel(WARN);
    const auto flagged = std::make_shared<FlaggedOnly>();
    config->addOutput(flagged);
    const Logger flaggedLogger("vesk.flagged", true);

    // Both INFO records are below memory's minimum, so it keeps only the WARN one. The flagged
    // output has no minimum set and refuses the first two for want of the flag, so it keeps only
    // the third.
    logger.log("f", 1, INFO, "below minimum");
    logger.log("f", 2, WARN, "at minimum");
    flaggedLogger.log("f", 3, INFO, "flagged");

    ASSERT_EQ(memory->records().size(), 1u);
    EXPECT_EQ(memory->records()[0].at(MESSAGE_FMT_ARG_NAME), "at minimum");
    ASSERT_EQ(flagged->records().size(), 1u);
    EXPECT_EQ(flagged->records()[0].at(DOMAIN_ARG_NAME), "vesk.flagged");
}

TEST_F(Logging, EveryOutputGetsTheSameTexts) {
    const auto second = std::make_shared<MemoryLogOutput>();
    config->addOutput(second);
    logger.log("f", 1, INFO, "one");
    logger.log("g", 2, ERROR, "two");
    ASSERT_EQ(memory->records().size(), 2u);
    // Equal records have equal time texts too, so the time has to be made once for a record and
    // not once for each output.
    EXPECT_EQ(memory->records(), second->records());
    EXPECT_EQ(memory->records()[0].size(), 6u);
}

// A handler or an output that logs while the config is locked would hang; fail loudly instead of
// hanging CI.
void finishesWithin(std::chrono::seconds limit, const std::function<void()>& work) {
    std::packaged_task<void()> task(work);
    std::future<void> done = task.get_future();
    // Detached because a deadlocked thread could never be joined, and the time limit would then be
    // of no use.
    std::thread(std::move(task)).detach();
    if (done.wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "deadlock: the config's lock was taken again by the thread holding it\n");
        // Ends the process without unwinding, since the stuck thread may still be using the
        // caller's locals through references.
        std::_Exit(EXIT_FAILURE);
    }
    // Rethrows whatever the work threw on its own thread, so that the test fails with it.
    done.get();
}

TEST_F(Logging, FatalHandlerRunsForFatalOnlyAndMayLog) {
    std::vector<std::string> handled;
    config->setFatalHandler([&](const LogParameters& params) {
        handled.push_back(params.message);
        // Logged as INFO so that it does not run the handler again.
        logger.log("handler", 0, INFO, "after " + params.message);
    });
    finishesWithin(std::chrono::seconds(10), [&] {
        for (int level = 0; level <= 6; ++level) {
            logger.log("f", level, level, "level " + std::to_string(level));
        }
    });

    EXPECT_EQ(handled, std::vector<std::string>{"level 5"});
    // Seven records for levels 0 to 6 and one from the handler. Level 5 is at index 5 and the
    // handler's record at index 6, ahead of level 6, so the fatal record is delivered before its
    // handler runs.
    ASSERT_EQ(memory->records().size(), 8u);
    EXPECT_EQ(memory->records()[5].at(LEVEL_ARG_NAME), "FATAL");
    EXPECT_EQ(memory->records()[6].at(MESSAGE_FMT_ARG_NAME), "after level 5");
}

// An output that, while it writes, logs (as one that reports its own trouble does) or changes the
// outputs. It acts on the first record only.
class Meddling : public MemoryLogOutput {
public:
    explicit Meddling(std::function<void()> act) : act_(std::move(act)) {}
    // The record is stored before the action runs, so it comes first in this output. The flag is
    // cleared before the call, because a record logged by the action comes back to this method and
    // would otherwise act again without end.
    void write() override {
        MemoryLogOutput::write();
        if (std::exchange(first_, false))
            act_();
    }

private:
    std::function<void()> act_;
    bool first_ = true;
};

TEST_F(Logging, AnOutputMayLogAndChangeTheOutputsWhileItWrites) {
    const auto added = std::make_shared<MemoryLogOutput>();
    const Logger inner("vesk.output", false);
    const struct {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> first, second, added;
    } cases[] = {
        // The record an output logs follows the one it is writing, whole, in every output.
        {"logs",
         [&] { inner.log("write", 7, WARN, "inner"); },
         {"outer", "inner", "next"},
         {"outer", "inner", "next"},
         {}},
        // An output added while a record is written takes the records that come after it.
        {"adds an output", [&] { config->addOutput(added); }, {"outer", "next"}, {"outer", "next"}, {"next"}},
        {"clears the outputs", [&] { config->clearOutputs(); }, {"outer"}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        config->clearOutputs();
        memory->clear();
        added->clear();
        // Made anew for each case, since an earlier one has already used up its single action.
        const auto meddling = std::make_shared<Meddling>(c.act);
        // Added ahead of memory, so the action runs before memory has received the outer record.
        // When the action logs, memory must still see outer before inner, so the inner record has
        // to wait its turn. When the action clears the outputs, memory misses even the outer
        // record, which is why its expected list is empty.
        config->addOutput(meddling);
        config->addOutput(memory);
        finishesWithin(std::chrono::seconds(10), [&] {
            logger.log("f", 1, INFO, "outer");
            logger.log("f", 2, INFO, "next");
        });
        const auto messages = [](const MemoryLogOutput& output) {
            std::vector<std::string> texts;
            for (const MemoryLogOutput::Record& record : output.records()) {
                EXPECT_EQ(record.size(), 6u);
                texts.push_back(record.at(MESSAGE_FMT_ARG_NAME));
            }
            return texts;
        };
        EXPECT_EQ(messages(*meddling), c.first);
        EXPECT_EQ(messages(*memory), c.second);
        EXPECT_EQ(messages(*added), c.added);
    }
}

// An output whose writing fails, as a full disk or a closed stream would make it.
class FailingOutput : public LogOutput {
public:
    void begin() override {}
    void addArg(const std::string&, const std::string&) override {}
    void write() override { throw std::runtime_error("output failed"); }
};

// One output that fails keeps no other from its record, nor a fatal record from its handler; the
// caller still learns of the failure.
TEST_F(Logging, AFailingOutputStopsNeitherTheOthersNorTheFatalHandler) {
    const auto failing = std::make_shared<FailingOutput>();
    const auto after = std::make_shared<MemoryLogOutput>();
    config->clearOutputs();
    // The same failing output stands before each working one, so delivery has to go on after a
    // failure twice for each record. Although two outputs throw, the caller gets one exception.
    config->addOutput(failing);
    config->addOutput(memory);
    config->addOutput(failing);
    config->addOutput(after);
    int handled = 0;
    config->setFatalHandler([&](const LogParameters&) { ++handled; });

    EXPECT_THROW(logger.log("f", 1, ERROR, "error"), std::runtime_error);
    EXPECT_THROW(logger.log("f", 2, static_cast<int>(LogLevel::FATAL), "fatal"), std::runtime_error);

    // Only the fatal record counts; the ERROR one before it must not run the handler.
    EXPECT_EQ(handled, 1);
    for (const auto& output : {memory, after}) {
        ASSERT_EQ(output->records().size(), 2u);
        EXPECT_EQ(output->records()[0].at(MESSAGE_FMT_ARG_NAME), "error");
        EXPECT_EQ(output->records()[1].at(LEVEL_ARG_NAME), "FATAL");
    }
}

TEST_F(Logging, ConcurrentRecordsStayWhole) {
    constexpr int threads = 8;
    constexpr int perThread = 200;
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            const Logger worker("worker" + std::to_string(t), false);
            for (int i = 0; i < perThread; ++i) {
                worker.log("run" + std::to_string(t), i, INFO, std::to_string(t) + "/" + std::to_string(i));
            }
        });
    }
    for (std::thread& worker : workers) {
        // All workers have to be finished before the records are read below.
        worker.join();
    }

    ASSERT_EQ(memory->records().size(), static_cast<std::size_t>(threads * perThread));
    std::set<std::string> seen;
    for (const MemoryLogOutput::Record& record : memory->records()) {
        ASSERT_EQ(record.size(), 6u);
        const std::string t = record.at(DOMAIN_ARG_NAME).substr(std::string("worker").size());
        EXPECT_EQ(record.at(FUNCTION_ARG_NAME), "run" + t);
        EXPECT_EQ(record.at(MESSAGE_FMT_ARG_NAME), t + "/" + record.at(LINE_ARG_NAME));
        seen.insert(record.at(MESSAGE_FMT_ARG_NAME));
    }
    // The total of 1600 alone would not notice one record lost and another delivered twice; 1600
    // different messages rule that out.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(threads * perThread));
}

} // namespace
