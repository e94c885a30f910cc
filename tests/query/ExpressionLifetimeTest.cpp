/*
 * Tests how expressions own their operands: combining stores clones, so originals can go away, an
 * empty operand is refused by name, and a failing clone passes its exception on. A probe
 * expression that counts its calls shows when the second operand is asked. The last test covers
 * expressions for shared properties, which match single elements but give no results over a graph.
 */
#include "ExpressionFixture.hpp"

#include <functional>
#include <stdexcept>

namespace vesk::qrv::test {
namespace {

// Counts the calls of every copy in one shared counter; a clone can be made to fail.
class Probe : public IExpression {
public:
    // The counter is held by reference and must outlive the probe and its clones.
    Probe(bool answers, int& counter, bool failingClone = false)
        : IExpression(ExpressionType::ANY), answer(answers), calls(counter), cloneFails(failingClone) {}
    bool matchElement(const ModelElement&) const override {
        ++calls;
        return answer;
    }
    // The caller owns the returned object. The clone gets the same counter, so its calls show up
    // in the test's variable.
    IExpression* clone() const override {
        if (cloneFails)
            throw std::runtime_error("clone failed");
        return new Probe(answer, calls);
    }

private:
    bool answer;
    int& calls;
    bool cloneFails;
};

TEST_F(EveryKind, ClonesOutliveTheirOriginalsAndOperands) {
    std::unique_ptr<IExpression> copies[4];
    {
        auto left = exprArtifact("kf_block_diagram");
        auto right = exprItem({}, {}, on(u"owner", {u"me"}));
        auto both = exprAnd(left, right);
        auto negation = exprNot(right);
        // The combined expressions must work without these two, so dropping them before cloning
        // shows that they hold operands of their own.
        left.reset();
        right.reset();
        copies[0].reset(both->clone());
        copies[1].reset(negation->clone());
        copies[2].reset(exprOr(both, negation)->clone());
        copies[3].reset(exprArtifact(on(u"Type", {u"kf_subsystem"}), {}, {})->clone());
    }
    // The block has ended, so all originals are gone and just the clones are left to answer.
    EXPECT_EQ(copies[0]->getType(), ExpressionType::AND);
    EXPECT_TRUE(copies[0]->matchElement(diagram));
    EXPECT_FALSE(copies[0]->matchElement(otherDiagram));
    EXPECT_FALSE(copies[1]->matchElement(diagram));
    EXPECT_TRUE(copies[1]->matchElement(otherDiagram));
    // This is (left and right) or not right. The diagram has the owner "me" and matches the first
    // part; the other live items have no such owner and match the negation. The result lists them
    // in the order the fixture creates them.
    EXPECT_EQ(elements(copies[2]->matchGraph(graph)),
              (std::vector<ModelElement>{file, diagram, task, subsystem, otherFile, otherDiagram, slot}));
    EXPECT_EQ(elements(copies[3]->matchGraph(graph)), (std::vector<ModelElement>{subsystem}));
}

TEST(Combining, RefusesAnEmptyOperandByNameAndLeavesTheOperandsAlone) {
    const std::unique_ptr<IExpression> empty;
    const std::unique_ptr<IExpression> operand = exprSlot();
    const IExpression* const before = operand.get();
    const struct {
        std::function<void()> make;
        const char* message;
    } cases[] = {
        {[&] { exprNot(empty); }, "exprNot: empty operand"},
        {[&] { exprAnd(operand, empty); }, "exprAnd: empty second operand"},
        {[&] { exprAnd(empty, operand); }, "exprAnd: empty first operand"},
        {[&] { exprOr(operand, empty); }, "exprOr: empty second operand"},
    };
    for (const auto& c : cases) {
        try {
            c.make();
            ADD_FAILURE() << "no error: " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // The operand was passed to several failing calls, so an unchanged pointer shows that none of
    // them took it over.
    EXPECT_EQ(operand.get(), before);
    EXPECT_EQ(operand->getType(), ExpressionType::SLOT);
}

TEST(Combining, AsksTheSecondOperandOnlyWhenTheFirstDoesNotDecide) {
    const struct {
        const char* name;
        bool conjunction;
        bool first;
        bool expected;
        int secondCalls;
    } cases[] = {
        {"and, first rejects", true, false, false, 0},
        {"and, first accepts", true, true, true, 1},
        {"or, first accepts", false, true, true, 0},
        {"or, first rejects", false, false, true, 1},
    };
    for (const auto& c : cases) {
        int firstCalls = 0;
        int secondCalls = 0;
        const std::unique_ptr<IExpression> first = std::make_unique<Probe>(c.first, firstCalls);
        // Answers true throughout, so a false result can come only from the first operand.
        const std::unique_ptr<IExpression> second = std::make_unique<Probe>(true, secondCalls);
        const auto node = c.conjunction ? exprAnd(first, second) : exprOr(first, second);
        // The probe ignores its argument, so an empty element will do. The node asks its clones,
        // and their calls are counted in the two local variables.
        EXPECT_EQ(node->matchElement(ModelElement()), c.expected) << c.name;
        EXPECT_EQ(firstCalls, 1) << c.name;
        EXPECT_EQ(secondCalls, c.secondCalls) << c.name;
    }
}

TEST(Combining, AFailingSecondCloneReleasesTheFirstAndPassesOn) {
    int calls = 0;
    const std::unique_ptr<IExpression> first = std::make_unique<Probe>(true, calls);
    // Its clone throws, so exprAnd and exprOr fail after the first operand could already have been
    // cloned.
    const std::unique_ptr<IExpression> failing = std::make_unique<Probe>(true, calls, true);
    // The sanitizer's leak check tells whether the first clone was released.
    EXPECT_THROW(exprAnd(first, failing), std::runtime_error);
    EXPECT_THROW(exprOr(first, failing), std::runtime_error);
    EXPECT_THROW(exprNot(failing), std::runtime_error);
}

TEST_F(EveryKind, SharedPropertyKindsAcceptLiveSharedPropertiesButNeverStart) {
    const auto any = exprSharedProperty();
    // Asks for the property's own value: owner has "me" and unlinked has "you". Whether the
    // property is linked to an item plays no part, as the unlinked one matching above shows.
    const auto named = exprSharedProperty(on(u"Value", {u"me"}), {});
    EXPECT_TRUE(any->matchElement(owner));
    EXPECT_TRUE(any->matchElement(unlinked));
    EXPECT_FALSE(any->matchElement(deadProperty));
    EXPECT_TRUE(named->matchElement(owner));
    EXPECT_FALSE(named->matchElement(unlinked));
    // The graph holds live shared properties that match one by one, yet both results must be
    // empty.
    EXPECT_TRUE(any->matchGraph(graph).empty());
    EXPECT_TRUE(named->matchGraph(graph).empty());
}

} // namespace
} // namespace vesk::qrv::test
