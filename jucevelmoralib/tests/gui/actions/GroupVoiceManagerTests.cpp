// The group voice manager: edit buttons follow the edited group, a combo box's menu assigns its voice to a
// group in use or to a new one copied from the edited group, answers arriving late are dropped, and the
// errors of a malformed element.
#include "jucevelmoralib/src/actions/GroupVoiceManager.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/combos/Combobox.h"

#include "ActionTestSupport.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/LogCapture.h"
#include "testkit/gui/BuilderFakes.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/ScriptedModalRunner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::Button;
using JuceVelmoraLib::Combobox;
using JuceVelmoraLib::GroupVoiceManager;
using namespace actiontest;
using testkit::gui::ScriptedModalRunner;

namespace
{
// Records each requested copy as source and destination and reports success without copying, so a
// test can check which group was copied where.
class CopyingPresets : public testkit::gui::FakePresetManager
{
public:
    bool CopyInstanceValues(int source, int destination) override
    {
        mCopies.emplace_back(source, destination);
        return true;
    }
    std::vector<std::pair<int, int>> mCopies;
};

// Four values with no entry for "no group": a voice is in one of the groups 0 to 3, and the
// parameter holds index / 3.
const std::vector<std::string> kFour {"1", "2", "3", "4"};

// Fixture with five combo boxes and five edit buttons, one pair more than the four voices the
// manager allows, so that a test can exceed the limit. Parameter 9 holds the edited group, 20 to
// 24 the groups of the voices. The fixture owns the components; the context holds plain pointers
// to them by name.
class Voices : public ActionFixture
{
protected:
    Voices()
    {
        generator.mParameters[9] = testkit::gui::Items(kFour, 0);
        generator.mParameters[9].name = "Edited";
        for (std::int32_t v = 0; v < 5; ++v)
        {
            const std::int32_t id = 20 + v;
            generator.mParameters[id] = testkit::gui::Items(kFour, 0);
            generator.mParameters[id].name = "Voice" + std::to_string(v);
            combos.push_back(std::make_unique<Combobox>("combo" + std::to_string(v), &generator, id));
            buttons.push_back(std::make_unique<Button>("edit" + std::to_string(v), true));
            context.mComponents[combos.back()->GetNameUtf8()] = combos.back().get();
            context.mComponents[buttons.back()->GetNameUtf8()] = buttons.back().get();
        }
    }

    std::string VoicesXml(int count)
    {
        std::string xml;
        for (int v = 0; v < count; ++v)
            xml += "<voice group_component=\"combo" + std::to_string(v) + "\" edit_component=\"edit" +
                   std::to_string(v) + "\"/>";
        return xml;
    }

    // The number of voices is given as an expression, 2*2, which has to be worked out to 4.
    std::unique_ptr<GroupVoiceManager> Make(int count = 4)
    {
        return GroupVoiceManager::Create(Parse(R"X(<groupvoicemanager nb-voices="2*2" param="Edited">)X" +
                                               VoicesXml(count) + "</groupvoicemanager>"),
                                         "voices", &presets, context);
    }

    void SetGroup(int voice, int group) { combos[static_cast<size_t>(voice)]->SwitchToIdx(group); }

    void ClickCombo(GroupVoiceManager& manager, int voice)
    {
        auto& combo = *combos[static_cast<size_t>(voice)];
        manager.onSmartComponentClicked(&combo, testkit::gui::MakeMouseEvent(combo, {1, 1}));
    }

    // Reads the first four buttons, the ones a default Make() hands to the manager.
    std::vector<bool> EditStates()
    {
        std::vector<bool> states;
        for (size_t v = 0; v < 4; ++v)
            states.push_back(buttons[v]->GetToggleState());
        return states;
    }

    ScriptedModalRunner runner;
    CopyingPresets presets;
    std::vector<std::unique_ptr<Combobox>> combos;
    std::vector<std::unique_ptr<Button>> buttons;
};
} // namespace

TEST_F(Voices, NewGroupCopiesTheEditedOneAndBecomesEdited)
{
    auto manager = Make();
    // Brings the buttons into line with the groups: the edited group is 0 and so is the group of
    // each voice, so all four are on.
    manager->onAllGUILoaded();
    EXPECT_EQ(manager->GetEditedGroup(), 0);
    EXPECT_EQ(EditStates(), (std::vector<bool> {true, true, true, true}));

    ClickCombo(*manager, 2);
    ASSERT_EQ(runner.mMenus.size(), 1u);
    const auto items = ScriptedModalRunner::ItemsOf(runner.mMenus[0].mMenu);
    std::vector<std::string> texts;
    for (const auto& item : items)
        if (item.mId > 0)
            texts.push_back(item.mText + "=" + std::to_string(item.mId));
    // A group's item id is its index plus one, and only groups in use are listed, so G1 has id 1
    // and stands alone. The new group has id 5, one past the ids of the four groups.
    EXPECT_EQ(texts, (std::vector<std::string> {"G1=1", "Create New group=5"}));

    // Group 1 is the lowest one not in use, so it receives a copy of the edited group 0. Voice 2
    // then moves to it and it becomes the edited group, which leaves only that voice's button on.
    ASSERT_TRUE(runner.AnswerMenu(5));
    EXPECT_EQ(presets.mCopies, (std::vector<std::pair<int, int>> {{0, 1}}));
    EXPECT_EQ(combos[2]->GetParamIdxDisplayed(), 1);
    EXPECT_EQ(manager->GetEditedGroup(), 1);
    EXPECT_EQ(EditStates(), (std::vector<bool> {false, false, true, false}));

    // An edit button edits its voice's group.
    manager->onSmartComponentClicked(buttons[0].get(), testkit::gui::MakeMouseEvent(*buttons[0], {1, 1}));
    EXPECT_EQ(manager->GetEditedGroup(), 0);
}

TEST_F(Voices, FullGroupsOfferNoNewOneAndDismissalChangesNothing)
{
    auto manager = Make();
    // One voice in each group leaves no group free.
    for (int v = 0; v < 4; ++v)
        SetGroup(v, v);
    manager->onAllGUILoaded();
    ClickCombo(*manager, 1);
    ASSERT_EQ(runner.mMenus.size(), 1u);
    for (const auto& item : ScriptedModalRunner::ItemsOf(runner.mMenus[0].mMenu))
        EXPECT_NE(item.mText, "Create New group");
    testkit::LogCapture log("gui debug\n");
    // Answer 0 means the menu was dismissed; less one it becomes group -1, which is logged but not
    // assigned.
    ASSERT_TRUE(runner.AnswerMenu(0));
    EXPECT_TRUE(log.Contains("Assign Voice 1 to group -1"));
    EXPECT_EQ(combos[1]->GetParamIdxDisplayed(), 1);
    EXPECT_TRUE(presets.mCopies.empty());
}

TEST_F(Voices, EditedParameterAndLateAnswers)
{
    auto manager = Make();
    manager->onAllGUILoaded();
    std::vector<std::int32_t> sent;
    SignalSlotEntry entry;
    ASSERT_TRUE(manager->GetSignal("CurrentEditedGroupChanged", entry));
    GetSignalObject<void(std::int32_t)>(entry)->connect([&](std::int32_t g) { sent.push_back(g); });
    manager->UpdateViewFromModel(9); // already group 0
    EXPECT_TRUE(sent.empty());
    // Only a change is signalled, and 1.0 on four values is index 3.
    generator.mParameters[9].value = 1.0f;
    manager->UpdateViewFromModel(9);
    EXPECT_EQ(sent, std::vector<std::int32_t> {3});

    // A menu answered after the action is gone does nothing.
    ClickCombo(*manager, 0);
    // The menu stays pending in the runner beyond the action's life, so the answer comes when
    // there is no manager left to act on it.
    manager.reset();
    ASSERT_TRUE(runner.AnswerMenu(1));
    EXPECT_EQ(combos[0]->GetParamIdxDisplayed(), 0);
}

TEST_F(Voices, OutOfRangeGroupsReadAsZero)
{
    // With eight values, index 7 is valid for the combo box but not for a manager of four groups,
    // so it reads as group 0 and the value is logged.
    generator.mParameters[30] = testkit::gui::Items({"a", "b", "c", "d", "e", "f", "g", "h"}, 7);
    generator.mParameters[30].name = "Wide";
    Combobox wide("wide", &generator, 30);
    context.mComponents["wide"] = &wide;
    auto manager = GroupVoiceManager::Create(
        Parse(R"X(<groupvoicemanager nb-voices="4" param="Edited"><v group_component="wide" edit_component="edit0"/>
              </groupvoicemanager>)X"),
        "voices", &presets, context);
    testkit::LogCapture log("parameters debug\n");
    EXPECT_EQ(manager->GetVoiceGroupIdx(0), 0);
    EXPECT_TRUE(log.Contains("GroupVoiceManager : Invalid Value for GroupID recorded for combobox wide : 7"));
    // Voices count from 0, so 4 is the first index past the last of four.
    EXPECT_EQ(manager->GetVoiceGroupIdx(4), 0);
    EXPECT_TRUE(log.Contains("GroupVoiceManager : Invalid Voice Idx : 4"));
    // The manager goes first, before the log capture and the local combo box it reads from.
    manager.reset();
}

// Five children exceed the four voices. For a single child, each name has to be found and then be
// of the right kind: edit0 is a button where a combo box is needed, and combo1 the reverse.
TEST_F(Voices, MalformedElementsFail)
{
    EXPECT_EQ(testkit::MessageOf([&] { Make(5); }), "Too many children [5] for component voices[Max=4]");
    auto failure = [&](const std::string& voice) {
        return testkit::MessageOf([&] {
            GroupVoiceManager::Create(
                Parse(R"X(<groupvoicemanager nb-voices="4" param="Edited">)X" + voice + "</groupvoicemanager>"),
                "voices", &presets, context);
        });
    };
    EXPECT_EQ(failure(R"X(<v group_component="nope" edit_component="edit0"/>)X"),
              "Child component nope not found for GroupVoiceManager voices");
    EXPECT_EQ(failure(R"X(<v group_component="edit0" edit_component="edit0"/>)X"),
              "Child component edit0 should be a combobox for GroupVoiceManager voices");
    EXPECT_EQ(failure(R"X(<v group_component="combo0" edit_component="combo1"/>)X"),
              "Child component combo1 should be a button for GroupVoiceManager voices");
    EXPECT_EQ(failure(R"X(<v group_component="combo0"/>)X"), "Attribute (edit_component) required not defined");
}
