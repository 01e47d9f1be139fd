/*
 * Runs every registered view action against four combinations of present and absent objects and
 * compares the calls that result. The recording classes all append text to one shared list, Rows
 * gives the calls and needs of each action, and Trigger finds an action by its slot name and runs
 * it. Registration happens while the root's pointers are still null; they are filled in
 * afterwards, so an action that fetched its objects too early would record nothing.
 */
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"
#include "wrapperlib/src/GUI/IViewActionTarget.h"
#include "wrapperlib/src/GUI/ViewActions.h"

#include "wrapperlib/tests/RecordingMappings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
using JuceVelmoraLib::DeclarativeUI::Slots;
using WrapperLib::IParamMappingMgr;
using WrapperLib::IViewActionTarget;
using WrapperLib::ParamId;
using WrapperLib::ParamValue;
using Calls = std::vector<std::string>;

using wrappertest::RecordingMappings;

class RecordingBuilder : public IViewActionTarget::IUIBuilder
{
public:
    // Keeps a reference, so the list has to outlive the builder; the same holds for the other
    // recording classes.
    explicit RecordingBuilder(Calls& calls) : mCalls(calls) {}
    void OpenAboutBox() override { mCalls.push_back("OpenAboutBox"); }
    bool SetNextResolution() override
    {
        mCalls.push_back("SetNextResolution");
        return false;
    }
    bool SetPreviousResolution() override
    {
        mCalls.push_back("SetPreviousResolution");
        return false;
    }

private:
    Calls& mCalls;
};

class RecordingView : public IViewActionTarget::IPluginView
{
public:
    // Either pointer may be null, which stands for a view without a builder or without a
    // controller. The view owns neither.
    RecordingView(Calls& calls, IViewActionTarget::IUIBuilder* builder, IParamMappingMgr* mappings)
        : mCalls(calls), mBuilder(builder), mMappings(mappings)
    {
    }
    IViewActionTarget::IUIBuilder* GetUIBuilder() override { return mBuilder; }
    IParamMappingMgr* GetParamMappingMgr() override { return mMappings; }
    bool keyPressed(const juce::KeyPress& key) override
    {
        // Logs key code, raw modifier flags and text character in that order, which is how the
        // "FocusSearchBar" row is to be read.
        mCalls.push_back("keyPressed " + std::to_string(key.getKeyCode()) + " " +
                         std::to_string(key.getModifiers().getRawFlags()) + " " +
                         std::to_string(static_cast<int>(key.getTextCharacter())));
        return true;
    }

private:
    Calls& mCalls;
    IViewActionTarget::IUIBuilder* mBuilder;
    IParamMappingMgr* mMappings;
};

class RecordingNotifier : public IViewActionTarget::IHostNotifier
{
public:
    explicit RecordingNotifier(Calls& calls) : mCalls(calls) {}
    void SendStandaloneNotification(int32_t type, const void* data, size_t length) override
    {
        // Only the presence of data is logged, because an address would differ from run to run.
        mCalls.push_back("SendStandaloneNotification " + std::to_string(type) + " " +
                         (data == nullptr ? "null" : "data") + " " + std::to_string(length));
    }

private:
    Calls& mCalls;
};

// The root view component; which of its views exist is set per case, after the actions are registered.
class RecordingRoot : public IViewActionTarget
{
public:
    explicit RecordingRoot(Calls& calls) : mCalls(calls) {}
    void SetOptimizeSizePending() override { mCalls.push_back("SetOptimizeSizePending"); }
    void UpdateSize() override { mCalls.push_back("UpdateSize"); }
    IHostNotifier* GetBaseViewNotifier() override { return mNotifier; }
    IPluginView* GetPluginView() override { return mView; }

    // Public and null at first, so that the test can set them after registration.
    IHostNotifier* mNotifier = nullptr;
    IPluginView* mView = nullptr;

private:
    Calls& mCalls;
};

// Which objects around the root view exist.
struct Views
{
    const char* name;
    bool notifier;
    bool pluginView;
    bool builder;
    bool mappings;
};

struct Row
{
    // Slot name under which RegisterViewActions must have stored the action.
    const char* action;
    // The calls made with every object present.
    Calls calls;
    // Objects the action needs besides the root view.
    bool needsNotifier;
    // The builder and the mappings are reached through the plug-in view, so rows that need either
    // of them set this flag too.
    bool needsView;
    bool needsBuilder;
    bool needsMappings;
};

const std::vector<Row>& Rows()
{
    // The order inside a call list matters, since vectors compare element by element:
    // "OptimizeSize" must mark the pending state before it updates the size.
    static const std::vector<Row> rows = {
        {"OpenAudioSettings", {"SendStandaloneNotification 0 null 0"}, true, false, false, false},
        {"OpenAbout", {"OpenAboutBox"}, false, true, true, false},
        {"OptimizeSize", {"SetOptimizeSizePending", "UpdateSize"}, false, false, false, false},
        {"Automap", {"LoadCurrentSlot 2 110 0 none"}, false, true, false, true},
        {"FocusSearchBar", {"keyPressed 102 2 102"}, false, true, false, false},
        {"ZoomIn", {"SetNextResolution"}, false, true, true, false},
        {"ZoomOut", {"SetPreviousResolution"}, false, true, true, false},
    };
    return rows;
}

void Trigger(Slots& slots, const std::string& name)
{
    SignalSlotEntry entry;
    EXPECT_TRUE(slots.GetSlot(name, entry)) << name;
    const auto* callable = entry.GetSlotCallable<void()>();
    EXPECT_NE(callable, nullptr) << name;
    // EXPECT_NE records a failure but carries on, so the call still needs its own null check.
    if (callable != nullptr)
        (*callable)();
}

TEST(ViewActionsTests, EachActionReachesOnlyTheObjectsThatExist)
{
    const Views setups[] = {
        {"editor view in the standalone host", true, true, true, true},
        // The base view is another view: only "OptimizeSize" acts.
        {"no plug-in view", false, false, true, true},
        {"another base view that is a notifier", true, false, true, true},
        {"plug-in view without builder or controller", false, true, false, false},
    };
    for (const auto& setup : setups)
    {
        for (const auto& row : Rows())
        {
            SCOPED_TRACE(std::string(setup.name) + ": " + row.action);
            // Declared before the objects that refer to it and therefore destroyed after them; a
            // fresh list per case keeps the cases independent.
            Calls calls;
            RecordingMappings mappings(calls);
            RecordingBuilder builder(calls);
            RecordingNotifier notifier(calls);
            RecordingView view(calls, setup.builder ? &builder : nullptr, setup.mappings ? &mappings : nullptr);
            RecordingRoot root(calls);
            Slots slots;
            // Must stay ahead of the two assignments below, or the late lookup would go untested.
            WrapperLib::RegisterViewActions(slots, root);
            // The actions look the views up when they run.
            root.mNotifier = setup.notifier ? &notifier : nullptr;
            root.mView = setup.pluginView ? &view : nullptr;

            Trigger(slots, row.action);

            // For "ZoomIn" without a plug-in view the builder flag is true but the view flag is
            // false, so the action must do nothing.
            const bool acts = (!row.needsNotifier || setup.notifier) && (!row.needsView || setup.pluginView) &&
                              (!row.needsBuilder || setup.builder) && (!row.needsMappings || setup.mappings);
            // When an object is missing, the list must be empty: a partial sequence of calls fails
            // as well.
            EXPECT_EQ(calls, acts ? row.calls : Calls {});
        }
    }
}
} // namespace
