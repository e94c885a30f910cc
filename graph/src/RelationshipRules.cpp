/*
 * Tests a proposed relationship against the kinds of its two ends and the relationships already
 * around them. Control goes from checkRelationshipRules to one check per type; containment is
 * settled from the parent links alone, while derivation walks the graph in up to three directions.
 * Nothing is changed on the way, and the first broken rule ends the check by throwing. The order
 * of the tests therefore decides which rule a caller is told about.
 */
#include "RelationshipRules.hpp"

#include <vesk/qrvmsg/Messages.hpp>

#include <corvel/core/except/Exception.hpp>

#include <deque>
#include <unordered_set>

namespace vesk::qrv {
namespace {

using vesk::RelationshipType;

constexpr const char* kOutputTasksRule =
    "DERIVES_2 (additional constraint that output tasks shall not have artifact outputs yet)";

[[noreturn]] void violated(const char* rule) {
    corvel::core::except::throwMessage(vesk::qrvmsg::RuleViolation(rule));
}

// The ends are live and not null, so the class tests need only the class.
bool isA(const ItemImpl* item, const rk::ixo::meta::MetaClass& c) {
    // A null item belongs to no class, so relationship ends can be tested here without a null
    // check of their own.
    return item != nullptr && item->metaClass().isSameOrDerivedFrom(c);
}
bool isArtifact(const ItemImpl* item) {
    return isA(item, Artifact::metaClass());
}
bool isTaskEvidence(const ItemImpl* item) {
    return isA(item, TaskEvidence::metaClass());
}

// An unchecked cast: call it only after isArtifact has said yes.
const ArtifactImpl* asArtifact(const ItemImpl* item) {
    return static_cast<const ArtifactImpl*>(item);
}

// A file stands for itself and an element for its parent, so artifacts can be compared by file.
// The result is null for an element without a parent.
const ArtifactImpl* fileOf(const ArtifactImpl* a) {
    return a->getIsFile() ? a : a->getParentArtifact().get();
}

// A stack walk that expands each item once, so that it ends on graphs with cycles too.
class Walk {
public:
    explicit Walk(const ItemImpl* start) { push(start); }
    const ItemImpl* next() {
        if (stack_.empty())
            return nullptr;
        const ItemImpl* top = stack_.back();
        stack_.pop_back();
        return top;
    }
    // Items are marked when pushed, not when taken, so one reachable by two paths enters the stack
    // once. Null is ignored, which lets callers push relationship ends unchecked.
    void push(const ItemImpl* item) {
        if (item != nullptr && seen_.insert(item).second)
            stack_.push_back(item);
    }

private:
    std::deque<const ItemImpl*> stack_;
    std::unordered_set<const ItemImpl*> seen_;
};

// A file can't be contained, and both ends must belong to the same file.
void checkContains(const ItemImpl* source, const ItemImpl* destination) {
    if (!isArtifact(source) || !isArtifact(destination))
        violated("CONTAINS_1");
    const ArtifactImpl* s = asArtifact(source);
    const ArtifactImpl* d = asArtifact(destination);
    if (d->getIsFile())
        violated("CONTAINS_2");
    const ArtifactImpl* parent = d->getParentArtifact().get();
    // Take file F with elements A and B. F to A passes because A's parent is F, and A to B passes
    // because both have parent F. A to an element of another file fails.
    if (s->getIsFile() ? parent != s : parent != s->getParentArtifact().get())
        violated("CONTAINS_3");
}

// Walk A: everything downstream of an output task evidence must be a task evidence.
void checkOutputTasks(const ItemImpl* destination) {
    Walk walk(destination);
    while (const ItemImpl* item = walk.next()) {
        // Relationships of every type are followed, not just DERIVES, so a single artifact reached
        // in any way breaks the rule.
        for (const Relationship& r : item->getOutgoingRelationships()) {
            const ItemImpl* next = r.get()->getDestinationItem().get();
            if (next == nullptr)
                continue;
            if (!isTaskEvidence(next))
                violated(kOutputTasksRule);
            walk.push(next);
        }
    }
}

// Walk B: the task evidence must not be fed, through task evidences, by an artifact of the file.
void checkUpstreamArtifacts(const ItemImpl* source, const ArtifactImpl* file) {
    Walk walk(source);
    while (const ItemImpl* item = walk.next()) {
        for (const Relationship& r : item->getIncomingRelationships()) {
            const ItemImpl* from = r.get()->getSourceItem().get();
            // Only task evidences are walked further; an artifact is compared and then left. If an
            // element of F feeds T0 and T0 feeds T1, then T1 may not derive F or another element
            // of F.
            if (isTaskEvidence(from))
                walk.push(from);
            else if (isArtifact(from) && fileOf(asArtifact(from)) == file)
                violated("DERIVES_2");
        }
    }
}

// A derivation by the same source is no conflict, so one task evidence may derive both a container
// and its contents.
void checkDerivedBySource(const Relationship& r, const ItemImpl* source) {
    if (r.get()->getSourceItem().get() != source)
        violated("DERIVES_3");
}

// Walk C: nothing the destination contains is derived by another task evidence.
void checkContents(const ItemImpl* destination, const ItemImpl* source) {
    Walk walk(destination);
    while (const ItemImpl* item = walk.next()) {
        for (const Relationship& r : item->getOutgoingRelationships())
            if (r.get()->getType() == RelationshipType::CONTAINS)
                walk.push(r.get()->getDestinationItem().get());
        // Runs for the destination itself too, as it is the first item of the walk.
        for (const Relationship& r : item->getIncomingRelationships())
            if (r.get()->getType() == RelationshipType::DERIVES)
                checkDerivedBySource(r, source);
    }
}

// Walk D: nothing that contains the destination is derived by another task evidence.
void checkContainers(const ItemImpl* destination, const ItemImpl* source) {
    Walk walk(destination);
    while (const ItemImpl* item = walk.next()) {
        // Only climbs: the containers are tested, but not the other things they contain.
        for (const Relationship& r : item->getIncomingRelationships()) {
            if (r.get()->getType() == RelationshipType::CONTAINS)
                walk.push(r.get()->getSourceItem().get());
            else if (r.get()->getType() == RelationshipType::DERIVES)
                checkDerivedBySource(r, source);
        }
    }
}

// Allows task to task, artifact to task and task to artifact. Two artifacts can't derive one
// another directly; a task evidence has to stand between them.
void checkDerives(const ItemImpl* source, const ItemImpl* destination) {
    const bool sourceIsTask = isTaskEvidence(source);
    const bool destinationIsTask = isTaskEvidence(destination);
    if (!sourceIsTask && !destinationIsTask)
        violated("DERIVES_1");
    if (!sourceIsTask && !isArtifact(source))
        violated("DERIVES_1");
    if (!destinationIsTask && !isArtifact(destination))
        violated("DERIVES_1");
    // After the tests above, a destination that is no artifact is a task evidence, and only the
    // output rule applies to it.
    if (!isArtifact(destination)) {
        checkOutputTasks(destination);
        return;
    }
    // From here on the destination is an artifact, so the source is a task evidence. The walks
    // below rely on that.
    checkUpstreamArtifacts(source, fileOf(asArtifact(destination)));
    checkContents(destination, source);
    checkContainers(destination, source);
}

} // namespace

void checkRelationshipRules(const vesk::Item& source, const vesk::RelationshipType& type,
                            const vesk::Item& destination) {
    const ItemImpl* s = source.get();
    const ItemImpl* d = destination.get();
    switch (type) {
    case RelationshipType::CONTAINS:
        checkContains(s, d);
        break;
    case RelationshipType::DERIVES:
        checkDerives(s, d);
        break;
    // REQUIRES and TRACES bar a task evidence at either end and look at nothing else.
    case RelationshipType::REQUIRES:
        if (isTaskEvidence(s) || isTaskEvidence(d))
            violated("REQUIRES_1");
        break;
    case RelationshipType::TRACES:
        if (isTaskEvidence(s) || isTaskEvidence(d))
            violated("TRACES_1");
        break;
    default:
        break;
    }
}

} // namespace vesk::qrv
