/*
 * Gathers the arguments of one log record by name and prints them as a single line in a fixed
 * field order, whatever order they came in. write() leaves the arguments in place, so begin() must
 * come before the next record.
 */
#include "vesk/utils/StreamLogOutput.hpp"

#include "vesk/utils/LogArgNames.hpp"

namespace vesk::utils {

StreamLogOutput::StreamLogOutput(std::ostream& stream) : stream_(stream) {}

void StreamLogOutput::begin() {
    pending_.clear();
}

void StreamLogOutput::addArg(const std::string& name, const std::string& text) {
    pending_[name] = text;
}

void StreamLogOutput::write() {
    // Built whole first so one record is one write to the stream.
    const std::string line = pending_[TIME_ARG_NAME] + " " + pending_[LEVEL_ARG_NAME] + " [" +
                             pending_[DOMAIN_ARG_NAME] + "] " + pending_[FUNCTION_ARG_NAME] + ":" +
                             pending_[LINE_ARG_NAME] + " " + pending_[MESSAGE_FMT_ARG_NAME] + "\n";
    stream_ << line;
    stream_.flush();
}

} // namespace vesk::utils
