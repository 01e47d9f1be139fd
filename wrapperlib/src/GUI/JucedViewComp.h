#pragma once

// The root component of the plug-in's built GUI. It publishes the plug-in-level signals and slots that GUI
// files connect to, keeps the GUI's height within the screen below the editor, follows the display's scale,
// announces the instrument splash while a slot loads, and detects the host application it runs in.

#include "jucevelmoralib/src/Builder/ViewComp.h"
#include "wrapperlib/src/GUI/IViewActionTarget.h"
#include "platform/runloop/QuietPace.h"

#include <juce_events/juce_events.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace JuceVelmoraLib::Performance
{
class IPerformanceManager;
}

namespace JuceVelmoraLib::DeclarativeUI
{
class BaseView;
}

namespace WrapperLib
{
class JucedBaseView;
class JucedViewComp;

// The size poll (timer 0, 100 ms) and the settle delay after a layout in NKS hosts (timer 1, 1000 ms). The
// poll rests after a tick that finds the editor view without a host window, until the view is attached; in a
// host window it slows to a second after a second of ticks that found nothing changed, until the user acts
// in the editor's windows or the host calls the view (Hurry).
class SizeUpdaterTimer : public juce::MultiTimer
{
public:
    static constexpr int kPoll = 0;
    static constexpr int kSettle = 1;
    static constexpr int kPollMs = 100;
    static constexpr int kSettleMs = 1000;

    explicit SizeUpdaterTimer(JucedViewComp& root) : mRoot(root) {}
    void timerCallback(int timerId) override;
    // The short pace again, when the poll runs.
    void Hurry();

private:
    JucedViewComp& mRoot;
    // A second of quiet polls slows the poll to one a second.
    platform::QuietPace mPace {kPollMs, 1000, 10};
};

class JucedViewComp : public JuceVelmoraLib::DeclarativeUI::ViewComp, public IViewActionTarget
{
public:
    static constexpr const char* kName = "JUCED_VIEW_COMP";
    static constexpr int kMinimumMaxHeight = 1150;
    static constexpr int kNksMinimumLimit = 500;
    static constexpr int kNksBottomMargin = 68;
    static constexpr std::uint32_t kLastHostCode = 47;
    // The host window's title bar and borders, which a display's user area does not leave out.
    static constexpr int kWindowFrameAllowance = 40;

    explicit JucedViewComp(const std::string& name = kName);
    ~JucedViewComp() override;

    // Places this root in the view (or takes it out with null): a size updater runs while the view is the
    // plug-in's editor view; "BaseViewLoaded" is emitted when a view is given.
    void SetBaseView(JuceVelmoraLib::DeclarativeUI::BaseView* view);
    SizeUpdaterTimer* GetSizeUpdater() const { return mSizeUpdater.get(); }
    // Starts the size poll again when it rests (the editor view got a host window).
    void ResumeSizePoll();
    // The size poll takes its short pace again (the user acts, the host called the view).
    void HurrySizePoll();
    // The running size poll's interval, or 0.
    int SizePollInterval() const;
    // The editor view holding this root sits in a host window.
    bool HasHostWindow() const;

    // Fits the GUI to the screen when asked to (a resolution that does not fit gives way to the largest that
    // does; the panel is never squashed), reports whether it could grow, follows the display scale.
    void UpdateSize() override;
    // The largest GUI size the display under the editor takes (the main display before it shows): its user
    // area less the host window's frame, divided by the host's content scale; none without a display.
    std::optional<std::pair<int, int>> GetScreenSizeLimit() const;
    // The height from the editor's top on screen to the bottom of its display's user area; none while the
    // editor is not on screen.
    std::optional<int> RoomBelowTop() const;
    void SetOptimizeSizePending() override { mOptimizePending = true; }
    bool IsOptimizePending() const { return mOptimizePending; }
    IHostNotifier* GetBaseViewNotifier() override;
    IPluginView* GetPluginView() override;

    // Emits "CurrentGuiVariation" with the instrument's splash image, or an empty text for an empty name.
    static void ShowSlotSplash(JucedViewComp* root, const std::string& instrumentName);

    bool keyPressed(const juce::KeyPress& key) override;
    void SetScaleContextFromParent() override;
    void LayoutChildren() override;
    // The height the GUI may take on screen.
    int GetAvailableHeight() override;
    int GetMaxHeight() { return GetAvailableHeight(); }
    // Sizes the editor view to this root; answers the view's resulting height (0 without an editor view).
    int LayoutHost() override;

    // Set by the GUI loading in hosts that offer the NKS callbacks.
    void SetNksHost(bool nks) { mNksHost = nks; }
    bool IsNksHost() const { return mNksHost; }
    // The controller's performance recorder; null when there is none.
    void SetPerformanceManager(JuceVelmoraLib::Performance::IPerformanceManager* recorder) { mPerformance = recorder; }
    JuceVelmoraLib::Performance::IPerformanceManager* GetPerformanceManager() const { return mPerformance; }
    float GetDisplayScale() const { return mDisplayScale; }
    bool GetCanOptimize() const { return mCanOptimize; }
    // The scale of the display holding the screen area; empty when none does. Replaceable for tests.
    std::function<std::optional<float>(juce::Rectangle<int>)> mDisplayScaleQuery;

    // The host application, from the executable's path (0 when nothing matches).
    static std::uint32_t DetectHost();
    static std::uint32_t DetectHostFromPath(const std::string& path);
    // The table's name for 1 to 47; for 0 the executable's file name.
    static std::string GetHostName(std::uint32_t hostCode);
    static bool IsAbletonLive(std::uint32_t hostCode) { return hostCode >= 1 && hostCode <= 4; }

    JuceVelmoraLib::DeclarativeUI::Signal<void(const std::string&)> mCurrentGuiVariation;
    JuceVelmoraLib::DeclarativeUI::Signal<void()> mCurrentGuiBuildInvalid;
    JuceVelmoraLib::DeclarativeUI::Signal<void(int32_t)> mCurrentSlotEdited;
    JuceVelmoraLib::DeclarativeUI::Signal<void()> mSlotLoaded;
    JuceVelmoraLib::DeclarativeUI::Signal<void()> mKeyPressedEchap;
    JuceVelmoraLib::DeclarativeUI::Signal<void(int32_t)> mSetAudioSettingsEnabled;
    JuceVelmoraLib::DeclarativeUI::Signal<void()> mGuiLoaded;
    JuceVelmoraLib::DeclarativeUI::Signal<void(int32_t)> mCanOptimizeSize;
    JuceVelmoraLib::DeclarativeUI::Signal<void()> mBaseViewLoaded;
    JuceVelmoraLib::DeclarativeUI::Signal<void(int32_t)> mUpOrDownArrowKeyPressed;
    JuceVelmoraLib::DeclarativeUI::Signal<void(int32_t)> mLeftOrRightArrowKeyPressed;

private:
    JucedBaseView* GetJucedBaseView() const;

    std::unique_ptr<SizeUpdaterTimer> mSizeUpdater;
    JuceVelmoraLib::Performance::IPerformanceManager* mPerformance = nullptr;
    int mAppliedHeightLimit = INT_MAX;
    float mDisplayScale = 0.0f;
    bool mOptimizePending = false;
    bool mCanOptimize = false;
    bool mNksHost = false;
};
} // namespace WrapperLib
