#pragma once

#include <vesk/qrv/FollowExpression.hpp>

#include <vesk/Handles.hpp>

#include <cstdint>
#include <vector>

namespace vesk::qrv {

class IExpression;

// A list of follow steps as a traversal tests them, worked out once per run: an expression of a
// plain kind (any, a class, a relationship type) is answered here, without a virtual call or a
// handle made for it; any other through its matchElement. The answer is that of trying the steps
// in order, as Query::match does.
class StepMatcher {
public:
    explicit StepMatcher(const std::vector<FollowExpression>& steps);

    bool empty() const { return steps.empty(); }
    bool matches(const vesk::Item& item, const vesk::Relationship& relationship,
                 const vesk::Item& other) const;

private:
    enum class Test : std::uint8_t { ANY, KIND, ARTIFACT, TASK_EVIDENCE, SLOT, EXPRESSION };
    struct Check {
        Test test;
        const IExpression* expression;
    };
    struct Step {
        Check self;
        Check relationship;
        Check next;
    };

    static Check checkOf(const IExpression& expression);
    static bool holds(const Check& check, const rk::ixo::ModelElement& element);

    std::vector<Step> steps;
    // A step that accepts anything decides the list: the steps before it cannot answer otherwise.
    bool always = false;
};

} // namespace vesk::qrv
