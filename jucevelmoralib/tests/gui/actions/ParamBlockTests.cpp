// Parameter blocks: the block modifier's reset, copy, cut and swap of equally spaced blocks (one undo step
// each, signals around the pastes and swaps, ignore lists, refused indexes, template errors), and the block
// selector's rebinding of its views to block k, which keeps the current block when block k names a missing id.
#include "jucevelmoralib/src/actions/ParamBlockModifier.h"
#include "jucevelmoralib/src/actions/ParamBlockSelector.h"

#include "ActionTestSupport.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/gui/BuilderFakes.h"
#include "testkit/gui/NullUndoSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::ParamBlockModifier;
using JuceVelmoraLib::ParamBlockSelector;
using namespace actiontest;

namespace
{
// Counts the steps: a transaction opened while none is open is one step.
class CountingHistory : public testkit::gui::NullUndoSystem
{
public:
    // Nested transactions are counted by depth, and their names are recorded too, so mNames can
    // grow by more than one for a single step.
    void BeginTransaction(const std::string& name, bool) override
    {
        ++mDepth;
        mNames.push_back(name);
    }
    void EndTransaction(bool) override
    {
        // Only the end of the outermost transaction makes a step: begin, begin, end, end counts
        // one.
        if (--mDepth == 0)
            ++mSteps;
    }
    bool IsInTransaction() const override { return mDepth > 0; }
    int mDepth = 0;
    int mSteps = 0;
    std::vector<std::string> mNames;
};

// A component bound to a list of parameter ids. GetParamIdFromIdx(i) tells which id the i-th
// binding has now, which is how the tests see a rebinding.
class View : public SmartComponent, public IViewControlled
{
public:
    View(const std::string& name, IParameterControllerGenerator* generator, std::vector<std::int32_t> ids)
        : SmartComponent(name), IViewControlled(generator, ids, this)
    {
    }
    // The tests look at the bound ids and not at what a view shows, so an update has nothing to
    // do.
    void UpdateViewFromModel(std::int32_t) override {}
};

// Three oscillators of four parameters with ids in one unbroken row, which is the layout that
// blocks need. The block indexes passed to the slots count from 0, while the parameter names count
// from 1: index 2 is Osc3.
class Blocks : public ActionFixture
{
protected:
    Blocks()
    {
        // Turns on the ${...} form of macros that the block templates are written in.
        context.mDollarSyntax = true;
        generator.mUndoSystem = &history;
        // Osc1 ids 10..13, Osc2 14..17, Osc3 18..21; values block + letter / 100.
        for (int block = 1; block <= 3; ++block)
            for (int k = 0; k < 4; ++k)
            {
                // Block 2 with k = 1 gives id 10 + 4 + 1 = 15, named Osc2_B, with the value 0.21.
                auto& p = generator.mParameters[10 + (block - 1) * 4 + k];
                p.name = "Osc" + std::to_string(block) + "_" + std::string(1, static_cast<char>('A' + k));
                p.value = static_cast<float>(block * 10 + k) / 100.0f;
                // The default differs from each starting value, which run from 0.10 to 0.33, so a
                // reset parameter can be told from an untouched one.
                p.defaultValue = 0.5f;
            }
    }

    // Builds a modifier over the three blocks. Without a block-size attribute the size is the
    // distance between the first parameters of two blocks, 14 - 10 = 4. The extra attributes
    // follow a closing quote directly, so they have to begin with a space.
    std::unique_ptr<ParamBlockModifier> Modifier(const std::string& extra = "", const std::string& children = "")
    {
        auto modifier = ParamBlockModifier::Create(
            Parse(R"(<param_block_modifier block-start-param="Osc${BLOCK_IDX}_A" max-block="3")" + extra + ">" +
                  children + "</param_block_modifier>"),
            "blocks", context);
        // All four signals go to the same slot, so the journal tells how many were sent but not
        // which ones.
        for (const char* signal : {"BeforePaste", "AfterPaste", "BeforeSwap", "AfterSwap"})
            SignalConnector(*modifier, marks).Connect(signal, "Void");
        return modifier;
    }

    // The edits of the journals, the signals as "|".
    std::vector<std::string> Edits()
    {
        std::vector<std::string> edits;
        // Keeps only the writes of values and of data, and drops any other line of the generator's
        // journal.
        for (const std::string& line : generator.mJournal)
            if (line.rfind("set ", 0) == 0 || line.rfind("data ", 0) == 0)
                edits.push_back(line);
        // Clearing makes each call return what was written since the one before. The tests
        // therefore call it once after building and ignore the answer.
        generator.mJournal.clear();
        return edits;
    }
    float Value(std::int32_t id) { return generator.mParameters[id].value; }

    CountingHistory history;
    Recorder marks {"marks", journal};
};
} // namespace

TEST_F(Blocks, CopyWritesTheDestinationBlockFromTheSourceInOneStepBetweenItsSignals)
{
    auto modifier = Modifier();
    Edits();
    // Index 0 is the source and index 2 the destination: ids 10 to 13 are written to 18 to 21.
    Call<void(std::int32_t, std::int32_t)>(*modifier, "CopyPasteBlock", 0, 2);
    EXPECT_EQ(Edits(), (std::vector<std::string> {"set Osc3_A 0.1000 notify", "set Osc3_B 0.1100 notify",
                                                  "set Osc3_C 0.1200 notify", "set Osc3_D 0.1300 notify"}));
    // One signal before the paste and one after it.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"marks.Void", "marks.Void"}));
    EXPECT_EQ(history.mSteps, 1);

    // Cut: the copy, then the source reset; no paste signals.
    Call<void(std::int32_t, std::int32_t)>(*modifier, "CutPasteBlock", 1, 0);
    // Index 1 is the source, so Osc1 now has the values of Osc2 and Osc2 has the default of 0.5.
    // The copy and the reset share one transaction, so the step count rises by one only.
    EXPECT_FLOAT_EQ(Value(10), 0.2f);
    EXPECT_FLOAT_EQ(Value(13), 0.23f);
    EXPECT_FLOAT_EQ(Value(14), 0.5f);
    EXPECT_FLOAT_EQ(Value(17), 0.5f);
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_EQ(history.mSteps, 2);

    // Reset writes the defaults of resetable parameters only.
    generator.mParameters[19].resettable = false;
    Edits();
    Call<void(std::int32_t)>(*modifier, "ResetBlock", 2);
    EXPECT_EQ(Edits(), (std::vector<std::string> {"set Osc3_A 0.5000 notify", "set Osc3_C 0.5000 notify",
                                                  "set Osc3_D 0.5000 notify"}));
    EXPECT_EQ(history.mSteps, 3);
}

TEST_F(Blocks, APasteSignalMadeAgainKeepsItsObjectAndTakesNewConnections)
{
    auto modifier = Modifier();
    // Made again, the signal comes back without its connections; one made now through the registry is heard.
    ASSERT_TRUE(modifier->CreateSignal("BeforePaste"));
    Recorder again {"again", journal};
    SignalConnector(*modifier, again).Connect("BeforePaste", "Void");
    Call<void(std::int32_t, std::int32_t)>(*modifier, "CopyPasteBlock", 0, 2);
    // The new recorder hears the signal before the paste. The old one hears only the signal after
    // it, whose connections were not touched.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"again.Void", "marks.Void"}));
}

TEST_F(Blocks, SwapExchangesValuesAndBlobsWithoutNotifyingAndIgnoreListsHold)
{
    // Ids 13 and 21 are the D parameters of Osc1 and Osc3. With a data size they are exchanged as
    // blobs, so the journal shows "data" lines for them instead of "set" lines.
    generator.mParameters[13].dataSize = 4;
    generator.mParameters[13].data = "left";
    generator.mParameters[21].dataSize = 4;
    generator.mParameters[21].data = "rght";
    // An ignore list names parameters of the first block, and the entry holds for the same place
    // in each block: Osc1_B takes the B parameters out of swaps, and Osc1_C takes the C parameters
    // out of copies.
    auto modifier = Modifier(
        "", R"(<swap_ignore block-start-param="Osc${BLOCK_IDX}_A"><multiple_params param="Osc1_B"/></swap_ignore>)"
            R"(<copy_ignore block-start-param="Osc${BLOCK_IDX}_A"><multiple_params param="Osc1_C"/></copy_ignore>)");
    Edits();
    Call<void(std::int32_t, std::int32_t)>(*modifier, "SwapBlock", 0, 2);
    // No B parameter is written on either side, and C is exchanged, as it is on the copy list
    // only. The writes carry no "notify", unlike those of a copy.
    EXPECT_EQ(Edits(), (std::vector<std::string> {"set Osc3_A 0.1000", "set Osc1_A 0.3000", "set Osc3_C 0.1200",
                                                  "set Osc1_C 0.3200", "data Osc3_D 4", "data Osc1_D 4"}));
    EXPECT_EQ(generator.mParameters[13].data, "rght");
    EXPECT_EQ(generator.mParameters[21].data, "left");
    EXPECT_EQ(history.mSteps, 1);

    // The copy-ignored parameter keeps its destination value but is still reset at the source on a cut.
    Call<void(std::int32_t, std::int32_t)>(*modifier, "CutPasteBlock", 1, 2);
    EXPECT_FLOAT_EQ(Value(20), 0.12f);
    EXPECT_FLOAT_EQ(Value(16), 0.5f);
    EXPECT_FLOAT_EQ(Value(18), 0.2f);
}

TEST_F(Blocks, StrayOrEqualIndexesWriteNothing)
{
    auto modifier = Modifier(R"( block-size="2")");
    Edits();
    // Equal indexes, a negative one, and index 3, which is one past the last of the three blocks.
    // The refusal has to come before the signals and the transaction, since no signal and no undo
    // step may result either.
    for (const auto& [a, b] : std::vector<std::pair<int, int>> {{0, 0}, {-1, 1}, {1, 3}})
    {
        Call<void(std::int32_t, std::int32_t)>(*modifier, "CopyPasteBlock", a, b);
        Call<void(std::int32_t, std::int32_t)>(*modifier, "SwapBlock", a, b);
    }
    Call<void(std::int32_t)>(*modifier, "ResetBlock", 3);
    EXPECT_TRUE(Edits().empty());
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_EQ(history.mSteps, 0);
    // block-size 2 moves only the first two parameters of each block.
    Call<void(std::int32_t, std::int32_t)>(*modifier, "CopyPasteBlock", 0, 1);
    EXPECT_EQ(Edits(), (std::vector<std::string> {"set Osc2_A 0.1000 notify", "set Osc2_B 0.1100 notify"}));
}

TEST_F(Blocks, TemplateErrorsNameTheirCause)
{
    struct Case
    {
        std::string xml;
        std::string message;
    };
    // The texts are parts of the messages. A start one parameter too late is noticed because
    // Osc1_A lies before Osc1_B and would belong to no block. A start value of 3 compares Osc3_A
    // with Osc4_A, and the latter names no parameter.
    const std::vector<Case> cases {
        {R"(<param_block_modifier block-start-param="Osc${BLOCK_IDX}_B" max-block="3"/>)",
         "blocks: block-start-param 'Osc${BLOCK_IDX}_B' is not the first param of the block. There's at least one "
         "parameter before: 'Osc1_A'"},
        {R"(<param_block_modifier block-start-param="Osc${BLOCK_IDX}_A" start-value="9" max-block="3"/>)",
         "blocks: can't have a start value greater than 8 (the code needs to be changed)."},
        {R"(<param_block_modifier block-start-param="Osc${BLOCK_IDX}_A,,Osc${BLOCK_IDX}_A" max-block="3"/>)",
         "blocks: block-start-param attribute MUST contain the BLOCK_IDX macro. It's required to compute the block size."},
        {R"(<param_block_modifier block-start-param="Osc${BLOCK_IDX}_${BLOCK_IDX}" max-block="3"/>)",
         "blocks: block-start-param attribute must contain the BLOCK_IDX macro ONLY ONCE."},
        {R"(<param_block_modifier block-start-param="Nope${BLOCK_IDX}_A" max-block="3"/>)",
         "blocks: bad parameter. 'Nope1_A' is greater than 'Nope2_A'"},
        // Block 0 exists, block 1 does not.
        {R"(<param_block_modifier block-start-param="Osc${BLOCK_IDX}_A" start-value="3" max-block="3"/>)",
         "blocks: bad parameter. 'Osc3_A' is greater than 'Osc4_A'"},
        {R"(<param_block_modifier block-start-param="Osc${BLOCK_IDX}_A" max-block="3">)"
         R"(<group first-param-block-1="Nope_A"/></param_block_modifier>)",
         "blocks: first-param-block-1 'Nope_A' names no parameter"},
    };
    for (const Case& c : cases)
    {
        const std::string message = testkit::MessageOf(
            [&] { ParamBlockModifier::Create(Parse(c.xml), "blocks", context); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // The macro is defined in the shared context while a template is expanded. It has to be
        // removed on the error path too, or it would reach the next description built with the
        // same context.
        EXPECT_EQ(context.mStringConstants.count("BLOCK_IDX"), 0u);
    }
}

TEST_F(Blocks, GroupsSelectTheirOwnBlocksAndAnIndexPastTheGroupsWritesNothing)
{
    // Each group stands for one block, in the order of the description: index 0 is Osc1 and index
    // 1 is Osc3. Osc2 belongs to no group, so no index reaches it.
    auto modifier = Modifier("", R"(<group first-param-block-1="Osc1_A"/><group first-param-block-1="Osc3_A"/>)");
    ASSERT_EQ(modifier->GetGroups().size(), 2u);
    Edits();
    Call<void(std::int32_t, std::int32_t)>(*modifier, "CopyPasteBlock", 0, 1);
    EXPECT_EQ(Edits(), (std::vector<std::string> {"set Osc3_A 0.1000 notify", "set Osc3_B 0.1100 notify",
                                                  "set Osc3_C 0.1200 notify", "set Osc3_D 0.1300 notify"}));
    // max-block allows index 2, but there is no third group.
    TakeJournal();
    // The count of groups, two, limits the index as well as max-block does. The swap is refused as
    // a whole, without signals, although its first index is valid.
    Call<void(std::int32_t, std::int32_t)>(*modifier, "SwapBlock", 0, 2);
    Call<void(std::int32_t)>(*modifier, "ResetBlock", 2);
    EXPECT_TRUE(Edits().empty());
    EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(Blocks, GroupsAreFoundAfterLoopsAndConditionsAreExpanded)
{
    // With the value 1 the first condition below holds, and "WITH_THIRD - 1" gives 0, so the group
    // in the second branch is left out.
    context.mDoubleConstants["WITH_THIRD"] = 1;
    // Each case pairs the children with the oscillators expected from them. The loop keeps the
    // order of its list, so "3,2" makes Osc3 block 0 and Osc2 block 1.
    const std::vector<std::pair<std::string, std::vector<std::uint32_t>>> cases {
        {R"(<group first-param-block-1="Osc1_A"/><group first-param-block-1="Osc3_A"/>)", {1, 3}},
        {R"(<for src="N" in="3,2"><group first-param-block-1="Osc${N}_A"/></for>)", {3, 2}},
        {R"(<if constant="WITH_THIRD"><group first-param-block-1="Osc2_A"/><group first-param-block-1="Osc3_A"/></if>)"
         R"(<if constant="WITH_THIRD - 1"><group first-param-block-1="Osc1_A"/></if>)",
         {2, 3}},
    };
    for (const auto& [children, oscillators] : cases)
    {
        auto modifier = Modifier("", children);
        const auto& groups = modifier->GetGroups();
        ASSERT_EQ(groups.size(), oscillators.size()) << children;
        for (size_t g = 0; g < groups.size(); ++g)
        {
            // Each group covers one run of ids here. For oscillator 3 its start is 10 + 2 x 4 =
            // 18.
            ASSERT_EQ(groups[g].size(), 1u) << children;
            // OscN_A is id 10 + (N - 1) * 4.
            EXPECT_EQ(groups[g][0].start, 10 + (oscillators[g] - 1) * 4) << children << " group " << g;
        }
        EXPECT_EQ(context.mStringConstants.count("N"), 0u) << "the loop's variable is gone afterwards";
    }
}

TEST_F(Blocks, AlphabeticalIgnoreListsNameBlockAByItsLetter)
{
    // LfoA_1..3 ids 40..42, LfoB_1..3 ids 43..45.
    for (int k = 0; k < 6; ++k)
    {
        // For k = 4 the id is 44, the name LfoB_2 and the value 0.4.
        auto& p = generator.mParameters[40 + k];
        p.name = std::string("Lfo") + (k < 3 ? "A" : "B") + "_" + std::to_string(k % 3 + 1);
        p.value = static_cast<float>(k) / 10.0f;
    }
    // With the alphabetical index the macro becomes A and B instead of 1 and 2, so the block size
    // is 43 - 40 = 3. The macro within the ignore list has to expand in the same way, to LfoA_2,
    // or it would name no parameter.
    auto modifier = ParamBlockModifier::Create(
        Parse(R"(<param_block_modifier block-start-param="Lfo${BLOCK_IDX}_1" max-block="2" )"
              R"(use-alphabetical-index="1"><copy_ignore block-start-param="Lfo${BLOCK_IDX}_1">)"
              R"(<multiple_params param="Lfo${BLOCK_IDX}_2"/></copy_ignore></param_block_modifier>)"),
        "blocks", context);
    Edits();
    Call<void(std::int32_t, std::int32_t)>(*modifier, "CopyPasteBlock", 0, 1);
    // The second parameter is ignored, so LfoB_2 is not written; the other two take the 0.0 and
    // 0.2 of LfoA.
    EXPECT_EQ(Edits(), (std::vector<std::string> {"set LfoB_1 0.0000 notify", "set LfoB_3 0.2000 notify"}));
    EXPECT_EQ(context.mStringConstants.count("BLOCK_IDX"), 0u);
}

TEST_F(Blocks, TheSelectorRebindsItsViewsToBlockKAndKeepsTheBlockWhenAnIdIsMissing)
{
    // The selecting parameter has four items for three blocks, so its last item leads to a block
    // without parameters.
    generator.mParameters[40] = testkit::gui::Items({"1", "2", "3", "4"}, 0);
    generator.mParameters[40].name = "OscSel";
    // Osc blocks of four: 10..13, 14..17, 18..21; a fourth block would start at 22, which names nothing.
    View view("editor", &generator, {11, 13});
    View outside("outside", &generator, {40});
    context.mComponents["editor"] = &view;
    context.mComponents["outside"] = &outside;
    auto selector = ParamBlockSelector::Create(
        Parse(R"(<param_block_selector param="OscSel" block-start-param="Osc${BLOCK_IDX}_A">)"
              R"(<smartcomponent title="editor"/></param_block_selector>)"),
        "select", context);
    SignalConnector(*selector, marks).Connect("BlockUpdating", "Int");
    SignalConnector(*selector, marks).Connect("BlockUpdated", "Void");

    // The view was bound to 11 and 13, places 1 and 3 of the first block. Block 2 starts at 18, so
    // the bindings become 19 and 21. The updating signal sends 1 and then 0 around the change, and
    // the updated signal follows.
    selector->SetValueOf(40, 0.5f, true); // item 2: block 2
    EXPECT_EQ(view.GetParamIdFromIdx(0), 19);
    EXPECT_EQ(view.GetParamIdFromIdx(1), 21);
    EXPECT_EQ(selector->GetCurrentBlock(), 2);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"marks.Int 1", "marks.Int 0", "marks.Void"}));

    // The whole change is refused: the bindings and the current block stay as they were, and no
    // signal is sent that would announce an update.
    selector->SetValueOf(40, 0.75f, true); // item 3: block 3 has no parameters
    EXPECT_EQ(selector->GetCurrentBlock(), 2);
    EXPECT_EQ(view.GetParamIdFromIdx(0), 19);
    EXPECT_TRUE(TakeJournal().empty());

    // The way back is computed from the block now bound, 19 - 8 = 11, so the place within the
    // block survives each change.
    selector->SetValueOf(40, 0.0f, true);
    EXPECT_EQ(view.GetParamIdFromIdx(0), 11);

    // A target bound outside every block fails the build unless that is allowed.
    const std::string message = testkit::MessageOf([&] {
        ParamBlockSelector::Create(
            Parse(R"(<param_block_selector param="OscSel" block-start-param="Osc${BLOCK_IDX}_A">)"
                  R"(<smartcomponent title="outside"/></param_block_selector>)"),
            "select", context);
    });
    EXPECT_NE(message.find("ParamBlockSelector 'select': Bad parameter in target \"outside\""), std::string::npos)
        << message;
    // The same description with the attribute that lets a target lie outside the blocks. "<no
    // exception>" is what MessageOf returns when nothing is thrown.
    EXPECT_EQ(
        testkit::MessageOf([&] {
            ParamBlockSelector::Create(
                Parse(
                    R"(<param_block_selector param="OscSel" block-start-param="Osc${BLOCK_IDX}_A")"
                    R"( ignore-params-outside-block-range="1"><smartcomponent title="outside"/></param_block_selector>)"),
                "select", context);
        }),
        "<no exception>");
}

TEST_F(Blocks, IncludedChildrenAreTheDeclaredOnesMinusTheExcludedBranches)
{
    generator.mParameters[40] = testkit::gui::Items({"1", "2", "3", "4"}, 0);
    generator.mParameters[40].name = "OscSel";
    // A widget's own inner component bound outside the blocks is no target: it neither fails the build nor moves.
    View inner("inner", &generator, {40});
    SmartComponent panel("panel");
    // Added as a plain JUCE child and not through AddNamedChild, which is what keeps it from being
    // a target.
    panel.addChildComponent(inner);
    auto* knob = new View("knob", &generator, {11});
    auto* skipped = new View("skipped", &generator, {40});
    auto* under = new View("under", &generator, {40});
    auto* box = new SmartComponent("box");
    auto* deep = new View("deep", &generator, {13});
    panel.AddNamedChild(knob);
    panel.AddNamedChild(skipped);
    // Excluding a component takes its whole branch out. This view is bound outside the blocks, so
    // the build would fail if the selector went on below the excluded one.
    skipped->AddNamedChild(under);
    panel.AddNamedChild(box);
    // The box has no bindings itself, but the search has to continue through it to reach this
    // view.
    box->AddNamedChild(deep);
    context.mComponents["panel"] = &panel;
    // Declared outside the lambda, so the selector survives the check of its message and can be
    // used below.
    std::unique_ptr<ParamBlockSelector> selector;
    EXPECT_EQ(testkit::MessageOf([&] {
                  selector = ParamBlockSelector::Create(
                      Parse(R"(<param_block_selector param="OscSel" block-start-param="Osc${BLOCK_IDX}_A">)"
                            R"(<smartcomponent title="panel" include-children="1" exclude="skipped"/>)"
                            R"(</param_block_selector>)"),
                      "select", context);
              }),
              "<no exception>");
    ASSERT_NE(selector, nullptr);
    // Both targets move by two blocks of four: 11 to 19 and 13 to 21. The others keep id 40.
    selector->SetValueOf(40, 0.5f, true); // item 2: block 2
    EXPECT_EQ(knob->GetParamIdFromIdx(0), 19);
    EXPECT_EQ(deep->GetParamIdFromIdx(0), 21);
    EXPECT_EQ(skipped->GetParamIdFromIdx(0), 40);
    EXPECT_EQ(under->GetParamIdFromIdx(0), 40);
    EXPECT_EQ(inner.GetParamIdFromIdx(0), 40);
    selector.reset();
}

TEST_F(Blocks, SelectorItemsChooseBlocksWithinTheSelectorsLimits)
{
    generator.mParameters[40] = testkit::gui::Items({"1", "2", "3", "4"}, 0);
    generator.mParameters[40].name = "OscSel";
    struct Case
    {
        std::string attributes;
        int item;
        int block;
    };
    // With param-first-item-none the items are moved by one: item 0 chooses nothing and leaves
    // block 0, item 1 is block 0, and item 3 is block 2. With max-block 2 only blocks 0 and 1 can
    // be chosen, so item 2 is refused and block 0 stays.
    const std::vector<Case> cases {
        {"", 2, 2},
        {R"( param-first-item-none="1")", 0, 0},
        {R"( param-first-item-none="1")", 1, 0},
        {R"( param-first-item-none="1")", 3, 2},
        {R"( max-block="2")", 2, 0},
        {R"( max-block="2")", 1, 1},
    };
    for (const Case& c : cases)
    {
        // Each case starts from item 0, so the item chosen by the case before cannot carry over
        // into the new selector.
        generator.mParameters[40].value = 0.0f;
        View view("editor", &generator, {11});
        context.mComponents["editor"] = &view;
        auto selector = ParamBlockSelector::Create(
            Parse(R"(<param_block_selector param="OscSel" block-start-param="Osc${BLOCK_IDX}_A")" + c.attributes +
                  R"(><smartcomponent title="editor"/></param_block_selector>)"),
            "select", context);
        SignalConnector(*selector, marks).Connect("BlockUpdated", "Void");
        // Drops what building the selector may have journalled, so only the change below is
        // counted.
        TakeJournal();
        // Aims at the middle of the item's range, away from the limits between items: item 2 of 4
        // gives 2.5 / 4 = 0.625.
        selector->SetValueOf(40, (static_cast<float>(c.item) + 0.5f) / 4.0f, true);
        EXPECT_EQ(selector->GetCurrentBlock(), c.block) << c.attributes << " item " << c.item;
        EXPECT_EQ(view.GetParamIdFromIdx(0), 11 + 4 * c.block) << c.attributes << " item " << c.item;
        // The signal is sent only if the block changes. All selectors here start at block 0, so a
        // choice that ends there sends nothing.
        EXPECT_EQ(TakeJournal().size(), c.block == 0 ? 0u : 1u) << c.attributes << " item " << c.item;
    }
}

TEST_F(Blocks, SelectorBuildErrorsNameTheirCause)
{
    generator.mParameters[40] = testkit::gui::Items({"1", "2", "3", "4"}, 0);
    generator.mParameters[40].name = "OscSel";
    View view("editor", &generator, {11});
    context.mComponents["editor"] = &view;
    // An action and not a component, with one binding to id 11. It passes no component to its base
    // and is found through the context's actions.
    class Bound : public JuceVelmoraLib::DeclarativeUI::ISmartComponentListener, public IViewControlled
    {
    public:
        explicit Bound(IParameterControllerGenerator* generator)
            : ISmartComponentListener("bound"), IViewControlled(generator, std::int32_t {11}, nullptr)
        {
        }
        void UpdateViewFromModel(std::int32_t) override {}
    } bound(&generator);
    context.mActions["bound"] = &bound;
    struct Case
    {
        std::string inner;
        std::string message;
    };
    // The closing quote is left out on purpose, so a case can either add a second template to the
    // attribute or close it.
    const std::string macro = "block-start-param=\"Osc${BLOCK_IDX}_A";
    // Each entry continues the tag right after the param attribute and must close it itself. Two
    // templates joined by one comma are both read, and being equal they overlap. With two commas,
    // the empty part between them contains no macro.
    const std::vector<Case> cases {
        {macro + ",,Osc${BLOCK_IDX}_C\">",
         "select: block-start-param attribute MUST contain the BLOCK_IDX macro. It's required to compute the block "
         "size."},
        {"block-start-param=\"Osc${BLOCK_IDX}_B\">",
         "select: block-start-param 'Osc${BLOCK_IDX}_B' is not the first param of the block. There's at least one "
         "parameter before: 'Osc1_A'"},
        {">", "select: param_block_selector needs at least one block-start-param attribute."},
        {macro + "\" start-value=\"-1\">", "select: invalid start value."},
        {macro + ",Osc${BLOCK_IDX}_A\"><smartcomponent title=\"editor\"/>",
         "select: blocks managed by the same param_block_selector can't overlap !"},
        {macro + "\"><smartcomponent title=\"nope\"/>", "select: smartcomponent nope not found."},
        {macro + "\"><smartcomponent title=\"editor\" exclude=\"x\"/>",
         "select: exclude is accepted only if include-children is true"},
        {macro + "\"><action title=\"bound\" include-children=\"1\"/>",
         "select: include-children is not accepted on actions."},
        {macro + "\"><action title=\"nope\"/>", "select: action nope not found."},
    };
    for (const Case& c : cases)
    {
        const std::string message = testkit::MessageOf([&] {
            ParamBlockSelector::Create(
                Parse("<param_block_selector param=\"OscSel\" " + c.inner + "</param_block_selector>"), "select",
                context);
        });
        EXPECT_NE(message.find(c.message), std::string::npos) << c.inner << "\n" << message;
        // As with the modifier, a failed build must leave no macro in the shared context, and the
        // next case expands its template there again.
        EXPECT_EQ(context.mStringConstants.count("BLOCK_IDX"), 0u);
    }
    // An action bound inside the blocks is a target.
    auto selector = ParamBlockSelector::Create(
        Parse(R"(<param_block_selector param="OscSel" block-start-param="Osc${BLOCK_IDX}_A">)"
              R"(<action title="bound"/></param_block_selector>)"),
        "select", context);
    // 0.3 x 4 = 1.2 falls into item 1, so the binding moves by one block, from 11 to 15.
    selector->SetValueOf(40, 0.3f, true);
    EXPECT_EQ(bound.GetParamIdFromIdx(0), 15);
}
