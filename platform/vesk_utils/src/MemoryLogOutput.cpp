/*
 * Gathers the arguments of one log record by name, then moves the finished record onto an
 * in-memory list that lasts until clear().
 */
#include "vesk/utils/MemoryLogOutput.hpp"

#include <utility>

namespace vesk::utils {

void MemoryLogOutput::begin() {
    pending_.clear();
}

void MemoryLogOutput::addArg(const std::string& name, const std::string& text) {
    pending_[name] = text;
}

void MemoryLogOutput::write() {
    records_.push_back(std::exchange(pending_, Record{}));
}

void MemoryLogOutput::clear() {
    records_.clear();
}

} // namespace vesk::utils
