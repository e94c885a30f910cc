#pragma once

#include "vesk/utils/LogOutput.hpp"

#include <map>
#include <string>
#include <vector>

namespace vesk::utils {

// Keeps every record as arg name -> text. Read records() only while no thread is logging.
class MemoryLogOutput : public LogOutput {
public:
    using Record = std::map<std::string, std::string>;

    void begin() override;
    void addArg(const std::string& name, const std::string& text) override;
    void write() override;

    const std::vector<Record>& records() const { return records_; }
    void clear();

private:
    Record pending_;
    std::vector<Record> records_;
};

} // namespace vesk::utils
