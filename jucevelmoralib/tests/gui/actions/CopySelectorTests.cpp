// The copy selector over four copy icons: two clicks copy one block onto another under one named undo step
// while the icons flash and change their texts, the selection parameters follow the clicks, a paste with
// nothing selected addresses no icon, a transaction left open is closed when the selector goes away, and the
// declaration errors.
#include "jucevelmoralib/src/actions/CopySelector.h"
#include "jucevelmoralib/src/actions/ParamBlockModifier.h"
#include "jucevelmoralib/src/widgets/misc/CopyIcon.h"

#include "ActionTestSupport.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/gui/BuilderFakes.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/NullUndoSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::CopyIcon;
using JuceVelmoraLib::CopySelector;
using JuceVelmoraLib::ParamBlockModifier;
using namespace actiontest;

namespace
{
constexpr std::int32_t kSelected = 70;

class History : public testkit::gui::NullUndoSystem
{
public:
    void BeginTransaction(const std::string& name, bool reverse) override
    {
        ++mDepth;
        mNames.push_back(name + (reverse ? " (reversed)" : ""));
    }
    void EndTransaction(bool) override
    {
        if (--mDepth == 0)
            ++mSteps;
    }
    bool IsInTransaction() const override { return mDepth > 0; }
    int mDepth = 0;
    int mSteps = 0;
    std::vector<std::string> mNames;
};

class Icons : public ActionFixture
{
protected:
    Icons()
    {
        context.mDollarSyntax = true;
        generator.mUndoSystem = &history;
        generator.mParameters[kSelected] = testkit::gui::Items({"none", "1", "2", "3", "4"}, 0);
        generator.mParameters[kSelected].name = "Slot";
        for (int i = 1; i <= 8; ++i)
            generator.mParameters[kSelected + i].name = "P" + std::to_string(i);
        for (int i = 1; i <= 4; ++i)
        {
            icons.push_back(std::make_unique<CopyIcon>("icon" + std::to_string(i), i, false, true));
            context.mComponents[icons.back()->GetNameUtf8()] = icons.back().get();
        }
        // Four blocks of two parameters for the paste: Lane1_A 10, Lane1_B 11, ... Lane4_B 17.
        for (int block = 1; block <= 4; ++block)
            for (int k = 0; k < 2; ++k)
            {
                auto& p = generator.mParameters[10 + (block - 1) * 2 + k];
                p.name = "Lane" + std::to_string(block) + "_" + std::string(1, static_cast<char>('A' + k));
                p.value = static_cast<float>(block) / 10.0f;
            }
    }

    static std::string Params(int count)
    {
        std::string xml = R"(<multiple_params param="Slot"/>)";
        for (int i = 1; i <= count; ++i)
            xml += R"(<multiple_params param="P)" + std::to_string(i) + R"("/>)";
        return xml;
    }

    std::unique_ptr<CopySelector> Make(const std::string& attributes, int params = 8, int count = 4)
    {
        std::string components;
        for (int i = 1; i <= count; ++i)
            components += "<component name=\"icon" + std::to_string(i) + "\"/>";
        auto selector = CopySelector::Create(Parse("<copyselector nb-components=\"4\"" + attributes + ">" +
                                                   Params(params) + components + "</copyselector>"),
                                             "copier", context);
        for (const char* signal : {"TrigCopy", "TrigPaste"})
            SignalConnector(*selector, marks).Connect(signal, "Void");
        return selector;
    }

    void Click(CopySelector& selector, int icon)
    {
        CopyIcon& target = *icons[static_cast<size_t>(icon - 1)];
        selector.onSmartComponentClicked(&target, testkit::gui::MakeMouseEvent(target, {1, 1}));
    }

    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (const auto& icon : icons)
            texts.push_back(icon->GetText());
        return texts;
    }

    History history;
    Recorder marks {"marks", journal};
    std::vector<std::unique_ptr<CopyIcon>> icons;
};
} // namespace

TEST_F(Icons, TwoClicksCopyABlockUnderOneNamedStepWhileTheIconsFlash)
{
    auto modifier = ParamBlockModifier::Create(
        Parse(R"(<param_block_modifier block-start-param="Lane${BLOCK_IDX}_A" max-block="4"/>)"), "lanes", context);
    auto selector = Make(
        R"( show-on-copy="1" transaction_name="Paste to lane @" copy-text="C" copied-text="X" paste-text="P")");
    EXPECT_EQ(Texts(), (std::vector<std::string> {"C", "C", "C", "C"}));

    Click(*selector, 1);
    EXPECT_EQ(selector->GetMode(), 1);
    EXPECT_FLOAT_EQ(generator.mParameters[kSelected].value, 0.25f);
    EXPECT_FLOAT_EQ(generator.mParameters[kSelected + 1].value, 1.0f);
    EXPECT_FLOAT_EQ(generator.mParameters[kSelected + 2].value, 0.0f);
    EXPECT_TRUE(icons[0]->mFlashing);
    EXPECT_EQ(Texts(), (std::vector<std::string> {"X", "P", "P", "P"}));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"marks.Void"}));

    Click(*selector, 3);
    EXPECT_EQ(history.mNames, (std::vector<std::string> {"Paste to lane 3 (reversed)"}));
    EXPECT_TRUE(history.IsInTransaction());
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"marks.Void"}));
    // The paste the selector waits for: the modifier's own step merges into the selector's.
    Call<void(std::int32_t, std::int32_t)>(*modifier, "CopyPasteBlock", 0, 2);
    Call<void()>(*selector, "PasteDone");
    EXPECT_EQ(history.mSteps, 1);
    EXPECT_FALSE(history.IsInTransaction());
    EXPECT_FLOAT_EQ(generator.mParameters[14].value, 0.1f);
    EXPECT_FLOAT_EQ(generator.mParameters[15].value, 0.1f);
    EXPECT_TRUE(icons[2]->mFlashing);
    EXPECT_FALSE(icons[1]->isVisible());
    EXPECT_EQ(selector->GetMode(), 0);
    EXPECT_FLOAT_EQ(generator.mParameters[kSelected].value, 0.0f);
    EXPECT_EQ(Texts(), (std::vector<std::string> {"C", "C", "C", "C"}));
}

TEST_F(Icons, APasteWithNothingSelectedAndAnOpenStepAtTheEndAreHandled)
{
    {
        auto selector = Make(R"( reset-to-first-index="0")");
        Call<void()>(*selector, "PasteDone"); // nothing selected: no icon addressed
        EXPECT_EQ(selector->GetMode(), 0);
        for (const auto& icon : icons)
            EXPECT_FALSE(icon->mFlashing);
        Click(*selector, 2);
        Click(*selector, 4);
        Click(*selector, 3); // a second paste click opens no second step
        EXPECT_EQ(history.mDepth, 1);
        EXPECT_EQ(history.mNames, (std::vector<std::string> {"copier (reversed)"}));
        Call<void()>(*selector, "PasteDone"); // the step opened by the first paste click ends here
        EXPECT_EQ(history.mDepth, 0);
        Click(*selector, 2);
        Click(*selector, 4);
        Click(*selector, 3);
    }
    // The selector went away with its step open: it closed it.
    EXPECT_EQ(history.mDepth, 0);

    // An outer step is left alone.
    auto selector = Make("");
    history.BeginTransaction("outer", false);
    Click(*selector, 1);
    Click(*selector, 2);
    Call<void()>(*selector, "PasteDone");
    EXPECT_EQ(history.mDepth, 1);
}

TEST_F(Icons, DeclarationErrorsNameTheirCause)
{
    EXPECT_EQ(testkit::MessageOf([&] { Make("", 2); }), "[Copy Selector] copier: not enough parameters for 4 icons");
    EXPECT_EQ(testkit::MessageOf([&] {
                  CopySelector::Create(Parse(R"(<copyselector param="Slot"><component name="nope"/></copyselector>)"),
                                       "copier", context);
              }),
              "[Copy Selector] Component nope does not exist.");
    EXPECT_EQ(testkit::MessageOf([&] {
                  CopySelector::Create(Parse(R"(<copyselector param="Slot"><component/></copyselector>)"), "copier",
                                       context);
              }),
              "[Copy Selector] Component without name.");
}
