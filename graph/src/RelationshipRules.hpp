#pragma once

#include <vesk/ArtifactModel.hpp>

namespace vesk::qrv {

// Whether a relationship of this type may join these ends, judged by their kinds and by the
// relationships already there. Throws vesk::qrvmsg::RuleViolation naming the first rule that fails.
// The ends are live items of one model; other type codes pass unchecked.
void checkRelationshipRules(const vesk::Item& source, const vesk::RelationshipType& type,
                            const vesk::Item& destination);

} // namespace vesk::qrv
