#pragma once

#include "vesk/utils/LogOutput.hpp"

#include <map>
#include <ostream>
#include <string>

namespace vesk::utils {

// One line per record: "<time> <LEVEL> [<domain>] <function>:<line> <message>".
class StreamLogOutput : public LogOutput {
public:
    explicit StreamLogOutput(std::ostream& stream);

    void begin() override;
    void addArg(const std::string& name, const std::string& text) override;
    void write() override;

private:
    std::ostream& stream_;
    std::map<std::string, std::string> pending_;
};

} // namespace vesk::utils
