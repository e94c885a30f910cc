/*
 * Tests one hop of a traversal, an item, a relationship and the item beyond it, against a list of
 * follow steps. The constructor turns each step into three checks through checkOf; matches()
 * answers from them through holds(), or at once if some step accepts anything. The checks point at
 * the steps' expressions, which must outlive the matcher. An empty list matches nothing.
 */
#include "StepMatcher.hpp"

#include "ExpressionImpl.hpp"
#include "ItemKind.hpp"

#include <typeinfo>

namespace vesk::qrv {

StepMatcher::StepMatcher(const std::vector<FollowExpression>& followSteps) {
    steps.reserve(followSteps.size());
    for (const FollowExpression& step : followSteps) {
        steps.push_back(Step{checkOf(*step.getThisExpression()), checkOf(*step.getRelationshipExpression()),
                             checkOf(*step.getNextExpression())});
        const Step& s = steps.back();
        always = always ||
                 (s.self.test == Test::ANY && s.relationship.test == Test::ANY && s.next.test == Test::ANY);
    }
}

// The class is compared exactly, so a type derived from ExpressionImpl is also asked through its
// own matchElement.
StepMatcher::Check StepMatcher::checkOf(const IExpression& expression) {
    // Only the node class of the plain kinds: other classes reuse some of their codes.
    if (typeid(expression) != typeid(ExpressionImpl))
        return {Test::EXPRESSION, &expression};
    switch (expression.getType()) {
    case ExpressionType::ANY:
        return {Test::ANY, &expression};
    case ExpressionType::ARTIFACT:
        return {Test::ARTIFACT, &expression};
    case ExpressionType::TASK_EVIDENCE:
        return {Test::TASK_EVIDENCE, &expression};
    case ExpressionType::SLOT:
        return {Test::SLOT, &expression};
    default:
        return {Test::KIND, &expression};
    }
}

bool StepMatcher::holds(const Check& check, const rk::ixo::ModelElement& element) {
    switch (check.test) {
    case Test::ANY:
        return true;
    case Test::KIND:
        return ExpressionImpl::matchesKind(check.expression->getType(), element);
    case Test::ARTIFACT:
        return itemKindOf(element) == ItemKind::ARTIFACT;
    case Test::TASK_EVIDENCE:
        return itemKindOf(element) == ItemKind::TASK_EVIDENCE;
    case Test::SLOT:
        return itemKindOf(element) == ItemKind::SLOT;
    case Test::EXPRESSION:
        break;
    }
    return check.expression->matchElement(element);
}

bool StepMatcher::matches(const vesk::Item& item, const vesk::Relationship& relationship,
                          const vesk::Item& other) const {
    if (always)
        return true;
    // One step must hold in all three places: an item that fits one step and a relationship that
    // fits another do not add up to a match.
    for (const Step& step : steps)
        if (holds(step.self, item) && holds(step.relationship, relationship) && holds(step.next, other))
            return true;
    return false;
}

} // namespace vesk::qrv
