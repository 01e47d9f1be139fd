// The root view: its signals and slots, the size poll, the splash announcement and host detection.

#include "wrapperlib/src/GUI/JucedViewComp.h"

#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "platform/SharedLibrary.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"
#include "wrapperlib/src/GUI/ViewActions.h"
#include "wrapperlib/src/Params/ReservedParameters.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iostream>
#include <tuple>

namespace WrapperLib
{
namespace
{
// Whether text contains word, comparing characters in upper case.
bool ContainsIgnoringCase(const std::string& text, const char* word)
{
    const std::string_view needle(word);
    // toupper is undefined for negative values other than EOF, so a char above 127 must pass
    // through unsigned char first.
    const auto upper = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
    return std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                       [&](char a, char b) { return upper(a) == upper(b); }) != text.end();
}

// One detection rule: the word is looked for in the executable's file name, or in its whole path
// when onPath is set, for hosts recognised by their folder.
struct HostRow
{
    const char* word;
    bool onPath;
    std::uint32_t code;
};

// Tested in order; the first match names the host (its code indexes PluginHostTypeNames()).
constexpr std::array kHostRows {
    HostRow {"Live 6.", false, 1},
    HostRow {"Live 7.", false, 2},
    HostRow {"Live 8.", false, 3},
    HostRow {"Live ", false, 4},
    HostRow {"Audition", false, 5},
    HostRow {"Adobe Premiere", false, 6},
    HostRow {"ProTools", false, 13},
    HostRow {"SONAR 8", true, 11},
    HostRow {"SONAR", false, 12},
    HostRow {"Cakewalk", false, 12},
    HostRow {"Logic", false, 7},
    HostRow {"Tracktion 3", true, 39},
    HostRow {"Tracktion", false, 40},
    HostRow {"reaper", false, 21},
    HostRow {"Cubase4", false, 22},
    HostRow {"Cubase5", false, 23},
    HostRow {"Cubase6", false, 25},
    HostRow {"Cubase7", false, 26},
    HostRow {"Cubase", false, 27},
    HostRow {"VSTBridgeApp", false, 24},
    HostRow {"Wavelab 5", true, 32},
    HostRow {"Wavelab 6", true, 33},
    HostRow {"Wavelab 7", true, 34},
    HostRow {"Wavelab 8", true, 35},
    HostRow {"Nuendo", true, 31},
    HostRow {"Wavelab", false, 36},
    HostRow {"TestHost", false, 37},
    HostRow {"rm-host", false, 20},
    HostRow {"FL", false, 15},
    HostRow {"Studio One", true, 38},
    HostRow {"Digital Performer", true, 14},
    HostRow {"VST_Scanner", false, 42},
    HostRow {"Merging Technologies", true, 19},
    HostRow {"Sam", false, 17},
    HostRow {"Bitwig", false, 10},
    HostRow {"Mixbus", false, 43},
    HostRow {"Reason", false, 44},
    HostRow {"Komplete Kontrol", false, 45},
    HostRow {"Maschine", false, 46},
    HostRow {"Waveform", false, 47},
    HostRow {"Zorvek", false, 9},
    HostRow {"ardour", false, 8},
};

std::string FilePart(const std::string& path)
{
    // A path without a slash is returned whole; one that ends in a slash gives an empty name.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<float> DesktopDisplayScale(juce::Rectangle<int> area)
{
    const juce::Desktop& desktop = juce::Desktop::getInstance();
    // Without a display for the area the answer is empty, and UpdateSize then keeps the scale it
    // last saw.
    const juce::Displays::Display* display = desktop.getDisplays().getDisplayForRect(area);
    if (display == nullptr)
        return std::nullopt;
    return static_cast<float>(display->scale);
}
} // namespace

// Two timers share this callback. kSettle is a delay that runs once and then starts kPoll; kPoll
// repeats, calls the root's UpdateSize and adapts its own interval to whether anything moved.
void SizeUpdaterTimer::timerCallback(int timerId)
{
    if (timerId == kPoll)
    {
        // Taken before UpdateSize and compared with the same four values afterwards, so the pace
        // learns whether this very pass changed position, size, scale or the optimize state.
        const auto before = std::make_tuple(mRoot.getScreenBounds(), mRoot.GetDisplayScale(), mRoot.GetCanOptimize(),
                                            mRoot.IsOptimizePending());
        mRoot.UpdateSize();
        // Off screen nothing the poll follows is seen; the first tick after attachment catches up.
        if (!mRoot.HasHostWindow())
        {
            // Leaves neither timer running, which is the state ResumeSizePoll looks for when it
            // starts the poll again.
            stopTimer(kPoll);
            return;
        }
        const auto after = std::make_tuple(mRoot.getScreenBounds(), mRoot.GetDisplayScale(), mRoot.GetCanOptimize(),
                                           mRoot.IsOptimizePending());
        const int next = mPace.Tick(before != after);
        // Starting a running timer resets its countdown, so it is restarted just for a different
        // interval.
        if (getTimerInterval(kPoll) != next)
            startTimer(kPoll, next);
        return;
    }
    // JUCE timers repeat until stopped, so the delay has to be ended by hand.
    stopTimer(kSettle);
    startTimer(kPoll, kPollMs);
}

void SizeUpdaterTimer::Hurry()
{
    // The pace is told even while the poll is stopped; the running timer is touched only if its
    // interval differs, as repeated calls would otherwise keep pushing the next tick back.
    const int next = mPace.Hurry();
    if (isTimerRunning(kPoll) && getTimerInterval(kPoll) != next)
        startTimer(kPoll, next);
}

JucedViewComp::JucedViewComp(const std::string& name) : ViewComp(name), mDisplayScaleQuery(DesktopDisplayScale)
{
    RegisterSignal("CurrentGuiVariation", &mCurrentGuiVariation);
    RegisterSignal("CurrentGuiBuildInvalid", &mCurrentGuiBuildInvalid);
    RegisterSignal("CurrentSlotEdited", &mCurrentSlotEdited);
    RegisterSignal("SlotLoaded", &mSlotLoaded);
    RegisterSignal("KeyPressedEchap", &mKeyPressedEchap);
    RegisterSignal("SetAudioSettingsEnabled", &mSetAudioSettingsEnabled);
    RegisterSignal("GuiLoaded", &mGuiLoaded);
    RegisterSignal("CanOptimizeSize", &mCanOptimizeSize);
    RegisterSignal("BaseViewLoaded", &mBaseViewLoaded);
    RegisterSignal("UpOrDownArrowKeyPressed", &mUpOrDownArrowKeyPressed);
    RegisterSignal("LeftOrRightArrowKeyPressed", &mLeftOrRightArrowKeyPressed);
    RegisterViewActions(*this, *this);
}

JucedViewComp::~JucedViewComp()
{
    // The timer object holds a reference to this view, so it goes first, before the members and
    // the base class it reads from.
    mSizeUpdater.reset();
}

void JucedViewComp::SetBaseView(JuceVelmoraLib::DeclarativeUI::BaseView* view)
{
    // Attaching comes first because the timer's work reaches the view through GetHostView. The old
    // timer is dropped in any case, and a new one is made just for a JucedBaseView; a null view
    // leaves none.
    AttachToHost(view);
    mSizeUpdater.reset();
    if (dynamic_cast<JucedBaseView*>(view) != nullptr)
    {
        mSizeUpdater = std::make_unique<SizeUpdaterTimer>(*this);
        // In an NKS host polling waits for the settle delay, which LayoutChildren restarts with
        // each layout; elsewhere it begins at once.
        if (mNksHost)
            mSizeUpdater->startTimer(SizeUpdaterTimer::kSettle, SizeUpdaterTimer::kSettleMs);
        else
            mSizeUpdater->startTimer(SizeUpdaterTimer::kPoll, SizeUpdaterTimer::kPollMs);
    }
    // Sent after the timer is set up, and not when the view is detached with null.
    if (view != nullptr)
        mBaseViewLoaded();
}

JucedBaseView* JucedViewComp::GetJucedBaseView() const
{
    // Null both without a host view and with one of another class, so callers have to test the
    // result.
    return dynamic_cast<JucedBaseView*>(GetHostView());
}

void JucedViewComp::ResumeSizePoll()
{
    // A running settle delay counts as active, since it starts the poll itself; starting the poll
    // here would cut the delay short.
    if (mSizeUpdater != nullptr && !mSizeUpdater->isTimerRunning(SizeUpdaterTimer::kPoll) &&
        !mSizeUpdater->isTimerRunning(SizeUpdaterTimer::kSettle))
        mSizeUpdater->startTimer(SizeUpdaterTimer::kPoll, SizeUpdaterTimer::kPollMs);
    HurrySizePoll();
}

void JucedViewComp::HurrySizePoll()
{
    if (mSizeUpdater != nullptr)
        mSizeUpdater->Hurry();
}

int JucedViewComp::SizePollInterval() const
{
    // Also answers 0 during the settle delay, when a timer object exists but the poll is not
    // running.
    return mSizeUpdater != nullptr && mSizeUpdater->isTimerRunning(SizeUpdaterTimer::kPoll)
               ? mSizeUpdater->getTimerInterval(SizeUpdaterTimer::kPoll)
               : 0;
}

bool JucedViewComp::HasHostWindow() const
{
    const JucedBaseView* view = GetJucedBaseView();
    // Being attached is not enough: the base view must also have a parent window, or the poll
    // stops itself.
    return view != nullptr && view->GetParentWindow() != 0;
}

IViewActionTarget::IHostNotifier* JucedViewComp::GetBaseViewNotifier()
{
    return dynamic_cast<IHostNotifier*>(GetHostView());
}

IViewActionTarget::IPluginView* JucedViewComp::GetPluginView()
{
    return GetJucedBaseView();
}

void JucedViewComp::ShowSlotSplash(JucedViewComp* root, const std::string& instrumentName)
{
    if (root == nullptr)
        return;
    // An empty name sends an empty path instead of a file name without a stem; "Piano" would send
    // "images/instrument_splash/Piano.jpg".
    root->mCurrentGuiVariation(instrumentName.empty() ? std::string()
                                                      : "images/instrument_splash/" + instrumentName + ".jpg");
}

bool JucedViewComp::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    // Escape from a widget that holds the keys (the learn list) ends the learn mode as it does from the view.
    if (code == juce::KeyPress::escapeKey && !key.getModifiers().isAnyModifierKeyDown())
        if (JucedBaseView* view = GetJucedBaseView(); view != nullptr && view->EndMidiLearn())
        {
            mKeyPressedEchap();
            return true;
        }
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        // Up is sent as 1 and down as 0. Returning true marks the key as used, so it does not
        // travel on to parent components.
        mUpOrDownArrowKeyPressed(code == juce::KeyPress::upKey ? 1 : 0);
        return true;
    }
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        mLeftOrRightArrowKeyPressed(code == juce::KeyPress::rightKey ? 1 : 0);
        return true;
    }
    return ViewComp::keyPressed(key);
}

void JucedViewComp::SetScaleContextFromParent()
{
    // Forgetting the last seen scale makes the next UpdateSize treat any nonzero display scale as
    // new and pass it to the base view again.
    mDisplayScale = 0.0f;
    ViewComp::SetScaleContextFromParent();
}

void JucedViewComp::LayoutChildren()
{
    // The base layout runs for all hosts. In an NKS host each layout then stops the poll and
    // restarts the settle delay, so a burst of layouts keeps postponing the poll until the size
    // has been quiet for kSettleMs.
    ViewComp::LayoutChildren();
    if (!mNksHost || mSizeUpdater == nullptr)
        return;
    if (mSizeUpdater->isTimerRunning(SizeUpdaterTimer::kPoll))
        mSizeUpdater->stopTimer(SizeUpdaterTimer::kPoll);
    else if (mSizeUpdater->isTimerRunning(SizeUpdaterTimer::kSettle))
        mSizeUpdater->stopTimer(SizeUpdaterTimer::kSettle);
    mSizeUpdater->startTimer(SizeUpdaterTimer::kSettle, SizeUpdaterTimer::kSettleMs);
}

int JucedViewComp::GetAvailableHeight()
{
    // The lower bound for the answer, scaled with the GUI, so that a window placed near the
    // screen's bottom edge still gets a usable height.
    int floor = static_cast<int>(GetScaleFactor() * static_cast<float>(kMinimumMaxHeight));
    const JucedBaseView* view = GetJucedBaseView();
    if (view == nullptr || !view->isVisible())
        return std::max(floor, ViewComp::GetAvailableHeight());
    const JuceVelmoraLib::DeclarativeUI::IDisplayQuery* displays =
        JuceVelmoraLib::DeclarativeUI::GetGuiServices().mDisplay;
    const auto area = displays != nullptr ? displays->GetUserAreaAt(getScreenPosition()) : std::nullopt;
    // With no known display area there is nothing to limit against, and INT_MAX leaves the height
    // free in the callers' std::min.
    if (!area)
        return INT_MAX;
    // Measured from the base view's top edge: an area ending at 1040 with the view at 300 leaves
    // 740.
    int available = area->getBottom() - view->getScreenY();
    if (mNksHost)
    {
        available -= kNksBottomMargin;
        // Inside an NKS host the scaled minimum does not apply; the zero just keeps a view below
        // the area's end from giving a negative height.
        floor = 0;
    }
    return std::max(floor, available);
}

int JucedViewComp::LayoutHost()
{
    JucedBaseView* view = GetJucedBaseView();
    if (view == nullptr)
        return ViewComp::LayoutHost();
    // The flag brackets setBounds, so the view can tell a resize coming from its root from one
    // coming from elsewhere. The first call passes the old height, the second the new one; keep
    // them paired.
    view->SetRootResizePending(true, view->getHeight());
    // Converts the root's bounds into the base view's coordinates, so a transform between the two
    // is included in the size.
    const juce::Rectangle<int> area = view->getLocalArea(this, getLocalBounds());
    view->setBounds(0, 0, area.getWidth(), area.getHeight());
    view->SetRootResizePending(false, view->getHeight());
    return view->getHeight();
}

void JucedViewComp::UpdateSize()
{
    JucedBaseView* view = GetJucedBaseView();
    // Until a height has been requested, the current one stands in for it.
    const int requested = GetRequestedHeight() > 0 ? GetRequestedHeight() : getHeight();
    if (mNksHost && view != nullptr)
    {
        // The limit does not fall below kNksMinimumLimit however little room is reported, and the
        // height is then kept between 1 and that limit.
        const int limit = std::max(GetMaxHeight(), kNksMinimumLimit);
        const int height = std::max(1, std::min(requested, limit));
        if (height != mAppliedHeightLimit)
            setBounds(getX(), getY(), getWidth(), height);
        if (limit != mAppliedHeightLimit)
        {
            mAppliedHeightLimit = limit;
            repaint();
        }
    }
    if (view != nullptr && mDisplayScaleQuery)
    {
        // An empty answer means the display is unknown and changes nothing. The base view is told
        // only when the scale differs from the stored one.
        const std::optional<float> scale = mDisplayScaleQuery(getScreenBounds());
        if (scale && *scale != mDisplayScale)
        {
            mDisplayScale = *scale;
            view->UpdateAfterScaleChange();
        }
    }
    // The height the GUI could have now. With 900 requested, a maximum of 700 and a current height
    // of 600, fit is 700 and optimizing is possible; at a height of 700 it no longer is. The
    // signal goes out on a change of that answer, not on every poll.
    const int fit = std::max(1, std::min(requested, GetMaxHeight()));
    const bool can = fit > getHeight();
    if (can != mCanOptimize)
    {
        mCanOptimize = can;
        mCanOptimizeSize(can ? 1 : 0);
    }
    if (mOptimizePending)
    {
        // Cleared before the work, so one request leads to one resize, even if that resize leads
        // back here.
        mOptimizePending = false;
        // Outside an NKS host a GUI taller than the room below its window's top takes the largest resolution
        // that fits there, drawn at its own proportions, rather than its height cut to the room.
        JuceVelmoraLib::DeclarativeUI::UIBuilder* builder = view != nullptr ? view->GetBuilder() : nullptr;
        // Guards the divisions below: a missing view or a scale of zero or less counts as 1.
        const float scale = view != nullptr && view->GetContentScale() > 0.0f ? view->GetContentScale() : 1.0f;
        const std::optional<int> room = RoomBelowTop();
        // The room is in screen pixels while the requested height is in the GUI's own units, hence
        // the division: 900 pixels at scale 1.5 are 600 units, too few for a requested 800, so a
        // smaller resolution is chosen. An unknown room becomes INT_MAX, which leads to the plain
        // resize.
        const int roomHeight = room ? static_cast<int>(static_cast<float>(*room) / scale) : INT_MAX;
        if (!mNksHost && builder != nullptr && roomHeight < requested)
        {
            const std::optional<std::pair<int, int>> limit = GetScreenSizeLimit();
            builder->FitResolutionWithin(limit ? limit->first : INT_MAX, roomHeight);
        }
        else
            setBounds(getX(), getY(), getWidth(), fit);
    }
}

// Unlike GetAvailableHeight this applies no minimum and no NKS margin, and an unknown room stays
// empty rather than becoming a number. The result is negative if the view's top lies below the
// usable area.
std::optional<int> JucedViewComp::RoomBelowTop() const
{
    const JucedBaseView* view = GetJucedBaseView();
    const JuceVelmoraLib::DeclarativeUI::IDisplayQuery* displays =
        JuceVelmoraLib::DeclarativeUI::GetGuiServices().mDisplay;
    if (view == nullptr || !view->isVisible() || displays == nullptr)
        return std::nullopt;
    const auto area = displays->GetUserAreaAt(view->getScreenPosition());
    if (!area)
        return std::nullopt;
    return area->getBottom() - view->getScreenY();
}

std::optional<std::pair<int, int>> JucedViewComp::GetScreenSizeLimit() const
{
    const JuceVelmoraLib::DeclarativeUI::IDisplayQuery* displays =
        JuceVelmoraLib::DeclarativeUI::GetGuiServices().mDisplay;
    if (displays == nullptr)
        return std::nullopt;
    const JucedBaseView* view = GetJucedBaseView();
    const juce::Component& anchor = view != nullptr ? static_cast<const juce::Component&>(*view) : *this;
    // Picks the screen to measure: the centre of the view if it is showing, otherwise the centre
    // of the primary display, otherwise the origin when no display is reported. This lets the
    // limit be asked for before the view is on screen.
    const juce::Point<int> at =
        anchor.isShowing() ? anchor.getScreenBounds().getCentre()
        : juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr
            ? juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getCentre()
            : juce::Point<int>();
    const std::optional<juce::Rectangle<int>> area = displays->GetUserAreaAt(at);
    if (!area)
        return std::nullopt;
    const float scale = view != nullptr && view->GetContentScale() > 0.0f ? view->GetContentScale() : 1.0f;
    // The result is in GUI units: a usable width of 1920 at scale 1.5 gives 1280. The frame
    // allowance is in screen pixels and so comes off the height before the division.
    return std::pair<int, int> {
        static_cast<int>(static_cast<float>(area->getWidth()) / scale),
        static_cast<int>(static_cast<float>(area->getHeight() - kWindowFrameAllowance) / scale)};
}

std::uint32_t JucedViewComp::DetectHost()
{
    // A failed lookup is only reported. Detection goes on with the empty path, in which no word is
    // found, and answers 0.
    const std::string path = platform::ExecutableFile();
    if (path.empty())
        std::cerr << "GetHostFullPath failed" << std::endl;
    return DetectHostFromPath(path);
}

std::uint32_t JucedViewComp::DetectHostFromPath(const std::string& path)
{
    const std::string file = FilePart(path);
    // Because of the order, "/opt/Tracktion 3/Tracktion" gives 39 through its folder before the
    // general "Tracktion" row could give 40. File name rows ignore folders: "/home/sam/bin/Reason"
    // gives 44, not the code of "Sam". New specific words belong above the general ones they
    // contain.
    for (const HostRow& row : kHostRows)
        if (ContainsIgnoringCase(row.onPath ? path : file, row.word))
            return row.code;
    return 0;
}

std::string JucedViewComp::GetHostName(std::uint32_t hostCode)
{
    // Code 0 stands for an unrecognised host, which is named after its executable file; a code
    // beyond the table gives an empty name instead of reading past its end.
    if (hostCode == 0)
        return FilePart(platform::ExecutableFile());
    const auto& names = ReservedParameters::PluginHostTypeNames();
    return hostCode < names.size() ? names[hostCode] : std::string();
}
} // namespace WrapperLib
