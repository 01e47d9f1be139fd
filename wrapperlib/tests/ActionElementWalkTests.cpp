/*
 * Runs the element walker over small XML texts and checks which action elements reach the
 * callback, and with which constants. The walker and the callback share one ActionsContext: a loop
 * stores its current value there under the src name before the callback runs, so the callback
 * reads the loop's state from the context. The tests also check that outer constants come back
 * after a loop and that listed numbers do not depend on the locale. The last one checks that the
 * number of passes is limited across nested loops and nested walks.
 */
#include "wrapperlib/src/actions/ActionCommon.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/tests/ActionsFixture.h"

#include "testkit/ScopedDecimalComma.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace actiontest;

namespace
{
TEST(ActionWalkerTest, LoopsShadowConstantsAndConditionsSelect)
{
    ActionsContext context;
    context.mStringConstants["N"] = "outer";
    context.mDoubleConstants["FLAG"] = 1;
    // With FLAG at 1, "FLAG - 1" is 0 and drops d, while "FLAG + 1" is 2 and passes e through its
    // extra attribute. The empty item in "x,,y" makes no pass, and group adds nothing of its own
    // but lets f through.
    Xml xml(R"(<root><for src="N" from="1" to="3" inc="1"><a/></for><for src="N" in="x,,y"><b/></for>
        <if constant="FLAG"><c/></if><if constant="FLAG - 1"><d/></if><if constant="FLAG + 1" positive_or_negative=""><e/></if>
        <group><f/></group></root>)");
    std::vector<std::string> seen;
    ForEachActionElement(xml.Root(), context, "", [&](const ActionNode& node) {
        seen.push_back(NodeName(node) + context.mStringConstants["N"]);
    });
    EXPECT_EQ(seen, (std::vector<std::string> {"a1", "a2", "a3", "bx", "by", "couter", "eouter", "fouter"}));
    EXPECT_EQ(context.mStringConstants["N"], "outer");
    // The context held no number N before the walk, so the counting loop must not leave one
    // behind.
    EXPECT_EQ(context.mDoubleConstants.count("N"), 0u);
}

// Many Linux hosts set a locale with a decimal comma; a listed loop value "0.5" must still be the number 0.5.
TEST(ActionWalkerTest, ListedLoopNumbersReadTheSameInAHostLocaleWithADecimalComma)
{
    testkit::ScopedDecimalComma comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    ActionsContext context;
    Xml xml(R"(<root><for src="N" in="0.5,2.25,x"><a/></for></root>)");
    std::vector<double> numbers;
    ForEachActionElement(xml.Root(), context, "", [&](const ActionNode&) {
        const auto found = context.mDoubleConstants.find("N");
        // -1.0 marks a pass without a number. The third item "x" must give it, which also shows
        // that 2.25 from the pass before has been cleared.
        numbers.push_back(found != context.mDoubleConstants.end() ? found->second : -1.0);
    });
    EXPECT_EQ(numbers, (std::vector<double> {0.5, 2.25, -1.0}));
}

TEST(ActionWalkerTest, NestedLoopsShareOneBudgetSoTheyCannotHangTheLoad)
{
    // Each loop alone was within its limit; nested, they ran for 10^10 passes.
    ActionsContext context;
    size_t seen = 0;
    const auto count = [&](const ActionNode&) { ++seen; };
    Xml nested(R"(<root><for src="I" from="1" to="99999"><for src="J" from="1" to="99999"><a/></for></for></root>)");
    EXPECT_EQ(ErrorOf([&] { ForEachActionElement(nested.Root(), context, "", count); }), "for: too many iterations");

    // Walks started from the callback draw on the same budget; a new walk starts with a full one.
    Xml inner(R"(<root><for src="J" from="1" to="1000"><b/></for></root>)");
    Xml outer(R"(<root><for src="I" from="1" to="1000"><a/></for></root>)");
    // One inner walk makes just 1000 passes, but the outer loop starts up to 1000 of them, a
    // million in all. The error therefore comes only if the inner walks count against the outer
    // one's budget.
    EXPECT_EQ(ErrorOf([&] {
                  ForEachActionElement(outer.Root(), context, "", [&](const ActionNode&) {
                      ForEachActionElement(inner.Root(), context, "", count);
                  });
              }),
              "for: too many iterations");
    seen = 0;
    Xml big(R"(<root><for src="I" from="1" to="300"><for src="J" from="1" to="300"><a/></for></for></root>)");
    // The same context has just seen two walks end in an exception, and this one still gets
    // through its 300 * 300 passes.
    ForEachActionElement(big.Root(), context, "", count);
    EXPECT_EQ(seen, 90000u);
    seen = 0;
    ForEachActionElement(big.Root(), context, "", count);
    EXPECT_EQ(seen, 90000u);
}
} // namespace
