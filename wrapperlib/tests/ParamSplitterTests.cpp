/*
 * Checks how ParamSplitter matches the bits of a list index against patterns, drives other
 * parameters from them and merges changes back. In a pattern, 0 and 1 must match, a question mark
 * accepts either bit, and a letter captures bits for the value expression. Edits to "Src" test the
 * forward direction, and edits to a target whose case has merge="1" test the way back. The write
 * log shows that neither direction sets off the other again.
 */
#include "wrapperlib/src/actions/ParamSplitter.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/tests/ActionsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace actiontest;

namespace
{
struct SplitterTest : ActionTest
{
    SplitterTest()
    {
        // Eight items need exactly three bits, matching the three-character patterns below. Index
        // i has the normalized value i / 7.
        source = manager.AddList("Src", Internal(1), {"0", "1", "2", "3", "4", "5", "6", "7"});
        target = manager.AddList("Tgt", Internal(2), {"a", "b", "c", "d"});
        two = manager.AddList("Two", Internal(3), {"x", "y"});
        three = manager.AddList("Three", Internal(4), {"x", "y", "z"});
        plain = manager.AddFloat("Plain", Internal(5), 0.25f);
    }
    std::unique_ptr<ParamSplitter> Make(const std::string& cases)
    {
        Xml xml("<param_splitter param=\"Src\">" + cases + "</param_splitter>");
        return ParamSplitter::Create(xml.Root(), "", resolve, &manager, context);
    }
    ParamId source, target, two, three, plain;
};

TEST_F(SplitterTest, ForwardCasesInDocumentOrder)
{
    auto splitter = Make(
        R"(<case bit_pattern="1aa" param="Tgt" value="_a_"/><case bit_pattern="1??" param="Plain" value="1"/>)");
    // Index 6 is 110, so "1aa" matches with a = 2, and item 2 of four is 2/3. The second pattern
    // would match as well but is not reached.
    manager.Edit(source, 6.0f / 7.0f);
    EXPECT_FLOAT_EQ(manager.Get(target), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(manager.Get(plain), 0.25f) << "only the first matching case";
    manager.ClearLog();
    // Index 2 is 010, and both patterns need a leading 1, so the log holds nothing beyond the
    // edit.
    manager.Edit(source, 2.0f / 7.0f);
    EXPECT_EQ(manager.mWrites.size(), 1u) << "no case matches index 2";
}

TEST_F(SplitterTest, InvertAndMerge)
{
    auto splitter = Make(
        R"(<case bit_pattern="1?a" param="Two" value="_a_" merge="1"/><case bit_pattern="0??" param="Plain" value="INV"/>)");
    manager.Edit(source, 0.0f);
    // INV flips the target's current value: 1 - 0.25 = 0.75, and the next matching edit brings it
    // back to 0.25.
    EXPECT_FLOAT_EQ(manager.Get(plain), 0.75f);
    manager.Edit(source, 1.0f / 7.0f);
    EXPECT_FLOAT_EQ(manager.Get(plain), 0.25f);

    manager.ClearLog();
    manager.Edit(two, 1.0f);
    // The source is at index 1, or 001. Merging a = 1 into "1?a" sets the first bit, keeps the
    // middle 0 from the current index and gives 101, which is 5.
    EXPECT_FLOAT_EQ(manager.Get(source), 5.0f / 7.0f);
    ASSERT_EQ(manager.mWrites.size(), 2u) << "the merge write does not come back forward";
    EXPECT_EQ(manager.mWrites[1].mSource, splitter->GetChangeSource());

    manager.ClearLog();
    manager.Edit(two, 0.0f, 4);
    manager.Edit(two, 0.0f, 5);
    // The two logged writes are the two edits themselves; a merge would have added more.
    EXPECT_EQ(manager.mWrites.size(), 2u) << "sources 4 and 5 are not merged back";
}

TEST_F(SplitterTest, AMergeTargetMergesThroughItsMergingCaseWhateverComesFirst)
{
    // The target's first case only drives it; the second one merges it back.
    auto splitter = Make(R"(<case bit_pattern="0?a" param="Two" value="_a_"/>)"
                         R"(<case bit_pattern="1?a" param="Two" value="_a_" merge="1"/>)");
    manager.ClearLog();
    manager.Edit(two, 1.0f);
    // Merging through the first pattern would give 001, or 1/7. The merging case forces the
    // leading 1 and gives 101, or 5/7.
    EXPECT_FLOAT_EQ(manager.Get(source), 5.0f / 7.0f);
    ASSERT_EQ(manager.mWrites.size(), 2u);
    EXPECT_EQ(manager.mWrites[1].mSource, splitter->GetChangeSource());
}

TEST_F(SplitterTest, PatternAndCreationErrors)
{
    // One character more than the longest pattern accepted; the 32-character one at the end of
    // this test parses.
    const std::string long33(33, '1');
    EXPECT_EQ(ErrorOf([&] { ParamSplitter::ParseBitPattern(long33); }),
              "[param_splitter] bit_pattern is too long: " + long33);
    // A variable must occupy adjacent bits, and here a fixed 1 splits it in two.
    EXPECT_EQ(ErrorOf([&] { ParamSplitter::ParseBitPattern("a1a"); }),
              "[param_splitter] pattern for variable a is not continguous: a1a");
    // The captured part is one bit wide and holds 0 or 1, whereas "Three" has an item 2 that could
    // not be merged back.
    EXPECT_EQ(ErrorOf([&] { Make(R"(<case bit_pattern="1?a" param="Three" value="_a_" merge="1"/>)"); }),
              "The value does not fit in the bit pattern");
    EXPECT_EQ(ErrorOf([&] { Make(R"(<cases/>)"); }), "[param_splitter] unknown node 'cases'");
    // A malformed expression fails the load instead of a later notification.
    EXPECT_NE(ErrorOf([&] {
                  Make(R"(<case bit_pattern="1aa" param="Tgt" value="_a_ _a_"/>)");
              }).find("Unknown character or missing operator"),
              std::string::npos);
    // A 32-bit variable is computed in 64 bits.
    const auto wide = ParamSplitter::ParseBitPattern(std::string(32, 'a'));
    EXPECT_EQ(wide.mVariables.at('a'), std::make_pair(0, 32));
}
} // namespace
