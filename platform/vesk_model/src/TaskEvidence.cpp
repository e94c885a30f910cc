/*
 * Records a piece of task evidence with a custom id and a time, reporting each change through
 * changed() after the value is stored.
 */
#include "Hooks.hpp"

#include <vesk/TaskEvidence.hpp>

namespace vesk {

namespace {
const rk::ixo::meta::Property& customIdProperty() {
    static const auto p = detail::property(TaskEvidence::metaClass(), u"CustomId");
    return p;
}
const rk::ixo::meta::Property& timeProperty() {
    static const auto p = detail::property(TaskEvidence::metaClass(), u"Time");
    return p;
}
} // namespace

void TaskEvidenceImpl::setCustomId(const std::string& customId) {
    customId_ = customId;
    changed(customIdProperty());
}

// The time is stored as given, with no check of its range or against earlier values.
void TaskEvidenceImpl::setTime(std::uint64_t time) {
    time_ = time;
    changed(timeProperty());
}

TaskEvidence TaskEvidenceImpl::copyInto(const rk::ixo::Model& model) const {
    return detail::copyPlain<TaskEvidence>(*this, model);
}

TaskEvidence TaskEvidence::Builder::create() {
    // Setters are used throughout, so creation follows the same path as later edits.
    return detail::createIn<TaskEvidence>(model_, "task evidence", [&](TaskEvidenceImpl& e) {
        e.setId(id_);
        e.setType(type_);
        e.setCustomId(customId_);
        e.setTime(time_);
        e.replaceNamedProperties(namedProperties_);
    });
}

} // namespace vesk
