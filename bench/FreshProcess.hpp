#pragma once

// Figures measured each in a process of its own, so that one figure's memory and warm caches do
// not reach the next: the program runs itself with arguments that name the figure, and reads the
// first line it prints. The figures go out as Google Benchmark's JSON, for scripts/bench.py.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace bench {

// --name=value arguments; others are ignored.
inline std::map<std::string, std::string> namedArguments(int argc, char** argv) {
    std::map<std::string, std::string> args;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* eq = std::strchr(a, '=');
        if (std::strncmp(a, "--", 2) == 0 && eq != nullptr)
            args.emplace(std::string(a + 2, eq), std::string(eq + 1));
    }
    return args;
}

// Runs `run` on the --name=value arguments (Google Benchmark's own flags among them are ignored);
// an exception ends the program with its message as the first line and status 1.
template <class Run> int guardedMain(int argc, char** argv, Run run) {
    try {
        return run(namedArguments(argc, argv));
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
        return 1;
    }
}

// Where the figures' JSON goes: --benchmark_out, or `fallback`.
inline std::string jsonOut(const std::map<std::string, std::string>& args, const char* fallback) {
    const auto it = args.find("benchmark_out");
    return it != args.end() ? it->second : fallback;
}

// The first line `self arguments` prints; throws when it fails.
inline std::string runSelf(const char* self, const std::string& arguments) {
    const std::string command = std::string(self) + " " + arguments;
    FILE* pipe = ::popen(command.c_str(), "r");
    char line[256] = {};
    const bool read = pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = pipe != nullptr ? ::pclose(pipe) : -1;
    if (!read || status != 0)
        throw std::runtime_error(arguments + " failed: " + line);
    return line;
}

// The least of `runs` numbers printed by fresh runs.
inline double bestOf(const char* self, const std::string& arguments, int runs) {
    double best = -1;
    for (int run = 0; run < runs; ++run) {
        const double v = std::strtod(runSelf(self, arguments).c_str(), nullptr);
        best = best < 0 ? v : std::min(best, v);
    }
    return best;
}

inline std::string entry(const std::string& name, std::size_t n, double ns,
                         const std::string& counters = "") {
    std::ostringstream s;
    s << "    {\"name\": \"" << name << "/" << n << "\", \"run_type\": \"iteration\", \"iterations\": 1, "
      << "\"real_time\": " << ns << ", \"cpu_time\": " << ns << ", \"time_unit\": \"ns\"" << counters << "}";
    return s.str();
}

inline void writeJson(const char* self, const std::string& out, const std::vector<std::string>& entries) {
    std::ofstream json(out);
    json << "{\n  \"context\": {\"date\": \"\", \"host_name\": \"\", \"executable\": \"" << self
         << "\", \"num_cpus\": " << std::thread::hardware_concurrency()
         << ", \"library_build_type\": \"release\"},\n  \"benchmarks\": [\n";
    for (std::size_t i = 0; i < entries.size(); ++i)
        json << entries[i] << (i + 1 < entries.size() ? ",\n" : "\n");
    json << "  ]\n}\n";
}

} // namespace bench
