// The copy block: its menu items and labels, one named undo step per copy, the block order of its parameter,
// and the refusals of descriptions that do not fit the blocks.
#include "jucevelmoralib/src/widgets/buttons/CopyBlockComponent.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/NullUndoSystem.h"
#include "testkit/gui/ScriptedModalRunner.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using JuceVelmoraLib::CopyBlockComponent;
using testkit::gui::ScriptedModalRunner;

namespace
{
// Stands in for the undo system and keeps the name of each step begun. The open state is a plain
// flag, not a depth, so one end closes the step however many were begun.
class RecordingUndo : public testkit::gui::NullUndoSystem
{
public:
    void BeginTransaction(const std::string& name, bool) override
    {
        mSteps.push_back(name);
        mOpen = true;
    }
    void EndTransaction(bool) override { mOpen = false; }
    bool IsInTransaction() const override { return mOpen; }
    std::vector<std::string> mSteps;
    bool mOpen = false;
};

struct Block
{
    // The order matters: the undo system and the parameters added by setup must be in place before
    // Build, because the description refers to parameters by name. A failed build is not asserted
    // here, so the refusal tests can read the error.
    explicit Block(const std::string& attributes, const std::function<void(testkit::gui::WidgetFromXml&)>& setup = {})
    {
        gui.mParameters.mUndoSystem = &undo;
        if (setup)
            setup(gui);
        built = gui.Build(R"(<copyblockcomp title="c" x="0" y="0" w="20" h="20" )" + attributes + "/>");
        block = gui.Find<CopyBlockComponent>("c");
        // After a refused description there may be no block to connect to.
        if (block != nullptr)
            block->mPerformCopyPaste.connect([this](int a, int b) { copies.emplace_back(a, b); });
    }
    // Opens the menu with a press on the block and returns the items of the latest one. The block
    // must exist, and the menu stays unanswered until AnswerMenu is called.
    std::vector<ScriptedModalRunner::MenuItem> Menu()
    {
        testkit::gui::MouseDown(*block, {5.0f, 5.0f});
        return ScriptedModalRunner::ItemsOf(runner.mMenus.back().mMenu);
    }
    ScriptedModalRunner runner;
    // Declared before gui, so it is destroyed after it and the pointer stored in gui.mParameters
    // stays valid for the widgets' whole life.
    RecordingUndo undo;
    testkit::gui::WidgetFromXml gui;
    bool built = false;
    CopyBlockComponent* block = nullptr;
    std::vector<std::pair<int, int>> copies;
};
} // namespace

TEST(CopyBlockComponent, CopiesOneBlockIntoAnotherInOneNamedUndoStep)
{
    Block b(R"(index="2" nb-blocks="4" block-name="Slot")");
    ASSERT_TRUE(b.built) << b.gui.Error();
    const auto items = b.Menu();
    // Block 2 is not offered as its own target, so the items are slots 1, 3 and 4, and an item's
    // id is the number of its target.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].mText, "Copy to Slot 1");
    EXPECT_EQ(items[1].mId, 3);
    EXPECT_EQ(items[2].mText, "Copy to Slot 4");
    int clicked = 0;
    b.block->mCopyItemClicked.connect([&] { ++clicked; });
    ASSERT_TRUE(b.runner.AnswerMenu(3));
    EXPECT_EQ(b.undo.mSteps, std::vector<std::string> {"Copy Slot 2 into Slot 3"});
    EXPECT_FALSE(b.undo.mOpen) << "the step closes after the copy";
    // Labels and menu ids count from 1, but the signal counts from 0: slot 2 into slot 3 arrives
    // as (1, 2).
    EXPECT_EQ(b.copies, (std::vector<std::pair<int, int>> {{1, 2}}));
    EXPECT_EQ(clicked, 1);

    b.Menu();
    ASSERT_TRUE(b.runner.AnswerMenu(0));
    EXPECT_EQ(b.copies.size(), 1u) << "a dismissed menu copies nothing";
    EXPECT_EQ(b.undo.mSteps.size(), 1u);
}

TEST(CopyBlockComponent, LabelsBlocksByLettersOrNames)
{
    Block letters(R"(index="2" nb-blocks="4" block-name="Slot" use-letters="1")");
    ASSERT_TRUE(letters.built) << letters.gui.Error();
    EXPECT_EQ(letters.Menu()[2].mText, "Copy to Slot D");
    letters.runner.AnswerMenu(3);
    EXPECT_EQ(letters.undo.mSteps.back(), "Copy Slot B into Slot C");
    // 27 lies past the 26 letters, and such a block is labelled "0".
    EXPECT_EQ(letters.block->BlockLabel(27), "0");

    // The empty entry between the commas is dropped, which leaves three names for three blocks.
    // Block 1 is Delay, so the first target offered is Reverb.
    Block names(R"(index="1" nb-blocks="3" block-name="FX" index-names="Delay,,Reverb,Chorus")");
    ASSERT_TRUE(names.built) << names.gui.Error();
    EXPECT_EQ(names.Menu()[0].mText, "Copy to FX Reverb");

    Block outside(R"(index="9" nb-blocks="3" block-name="FX")");
    ASSERT_TRUE(outside.built) << outside.gui.Error();
    EXPECT_EQ(outside.Menu().size(), 3u) << "an index outside the blocks lists every block";
}

TEST(CopyBlockComponent, TranslatesTheTargetThroughTheBlockOrder)
{
    // One byte for each of the four blocks; another size would be refused at the build.
    const auto order = [](testkit::gui::WidgetFromXml& gui) { gui.AddParameter("Order", 7).dataSize = 4; };
    Block b(R"(index="1" nb-blocks="4" block-name="Slot" param="Order")", order);
    ASSERT_TRUE(b.built) << b.gui.Error();
    EXPECT_EQ(b.block->mBlockOrder, (std::vector<std::uint8_t> {0, 1, 2, 3})) << "the identity until data arrives";
    // The length is given because the data holds a zero byte, at which a plain literal would end.
    b.gui.Parameter(7).data = std::string("\x02\x00\x01\x03", 4);
    b.block->UpdateViewFromModel(7);
    // The bytes other than 0 are 2, 1, 3; block 3 is at position 1 among them.
    b.block->PerformCopy(3, 1);
    // Byte 1 is the one at that position, so the copy goes from 0 to 1. In the identity order the
    // same call would give (0, 2).
    EXPECT_EQ(b.copies, (std::vector<std::pair<int, int>> {{0, 1}}));

    // An order byte naming a block past the blocks copies nothing.
    b.gui.Parameter(7).data = std::string("\x00\x09\x01\x03", 4);
    b.block->UpdateViewFromModel(7);
    // Without the source byte 0 the order is 9, 1, 3. Block 2 is first among them and gets 9,
    // which is outside the four blocks.
    b.block->PerformCopy(2, 1);
    EXPECT_EQ(b.copies.size(), 1u);
}

TEST(CopyBlockComponent, RefusesDescriptionsThatDoNotFitTheBlocks)
{
    const struct
    {
        const char* attributes;
        const char* message;
    } cases[] = {
        {R"(index="1" nb-blocks="4" block-name="S" index-names="a,b,c")",
         "CopyBlockComponent: index names must contain as many indexes as the number of blocks"},
        {R"(index="1" nb-blocks="4" block-name="S" param="Level")", "CopyBlockComponent: parameter should be a data."},
        {R"(index="1" nb-blocks="2" block-name="S" param="Order")",
         "CopyBlockComponent: parameter data size > number of slot. Should be 2 bytes."},
        {R"(index="1" nb-blocks="2" block-name="S" menu-item-names="x;y;z")",
         "The number of item names (3) must be the same than the number of block (2)"},
        {R"(index="1" nb-blocks="2")", "(block-name) required not defined"},
    };
    for (const auto& c : cases)
    {
        // Both parameters exist in every case, so a refusal comes from the attributes: Level has
        // no data size set, and Order has 4 bytes against 2 blocks.
        Block b(c.attributes, [](testkit::gui::WidgetFromXml& gui) {
            gui.AddParameter("Level", 1);
            gui.AddParameter("Order", 7).dataSize = 4;
        });
        EXPECT_FALSE(b.built) << c.attributes;
        EXPECT_NE(b.gui.Error().find(c.message), std::string::npos) << b.gui.Error();
    }
}
