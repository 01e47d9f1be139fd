/*
 * Turns clicks in the two strips into controller calls and shows the controller's status and
 * progress. Choosing a pack loads it and then starts validation, while the refresh button starts
 * validation alone. The controller calls ShowProgressArea, which starts the info bar's timer. Each
 * tick then copies the status into the label, hands over a finished task and, once nothing runs,
 * fades the status colour and stops the timer. Label and buttons are thus updated from the timer
 * and not from the worker thread.
 */
#include "jucevelmoralib/src/SoundDesign/SoundDesignerBars.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/ALookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib::SoundDesignManager
{
namespace
{
// LoadPack recognises the two special sources by these exact texts, so they must stay equal to the
// constants in the controller's source.
constexpr const char* kFullResultList = "Full Result List";
constexpr const char* kFromSelection = "From Selection";

// Validation belongs to tab 0; on another tab the call does nothing. The task runs on the worker
// thread, and StartTask itself turns down a second one while the first is running.
void StartValidation(SoundDesignerModeController* controller)
{
    if (controller != nullptr && controller->mActiveTab.load() == 0)
        controller->StartTask([controller] { controller->ValidatePack(); }, true);
}
} // namespace

void ComboBoxSoundDesigner::mouseDown(const juce::MouseEvent&)
{
    // The list is rebuilt at each click, so packs added since the last one appear before the popup
    // opens.
    RefreshItems();
    showPopup();
}

void ComboBoxSoundDesigner::RefreshItems()
{
    // Cleared silently, as a notification here would reach comboBoxChanged and load a pack nobody
    // chose.
    clear(juce::dontSendNotification);
    if (mController == nullptr)
        return;
    std::vector<std::string> names;
    try
    {
        names = mController->GetPackNames();
    }
    catch (const std::exception& error)
    {
        // GetPackNames throws while there is no browser controller. The names then stay empty and
        // the two special entries are still offered.
        CLOG("gui", LogLevel::Error, "Pack selector: ", error.what());
    }
    // Ids start at 1 because JUCE keeps 0 for "nothing selected". A skipped empty name still uses
    // up its id: with three names the packs have 1 to 3 and the special entries 4 and 5.
    for (size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty())
            addItem(juce::String::fromUTF8(names[i].c_str()), static_cast<int>(i + 1));
    addSeparator();
    addItem(kFullResultList, static_cast<int>(names.size() + 1));
    addItem(kFromSelection, static_cast<int>(names.size() + 2));
}

ToolbarSoundDesigner::ToolbarSoundDesigner(SoundDesignerModeController* controller)
    : mController(controller), mBankSelector(controller)
{
    mBankSelector.setTextWhenNothingSelected("Select Bank");
    mBankSelector.setJustificationType(juce::Justification::centred);
    mRefreshButton.setButtonText("Refresh Validation");
    mRefreshButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF008000));
    mRefreshButton.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xFF0000FF));
    mRefreshButton.setColour(juce::TextButton::textColourOffId, juce::Colour(0xFFFFFFFF));
    mRefreshButton.addListener(this);
    mBankSelector.addListener(this);
    addAndMakeVisible(mRefreshButton);
    addAndMakeVisible(mBankSelector);
    mRefreshButton.setLookAndFeel(&mLookAndFeel);
    // This look and feel is obtained from ALookAndFeel and not owned by the toolbar, unlike the
    // refresh button's.
    mBankSelector.setLookAndFeel(ALookAndFeel::GetInstance());
}

ToolbarSoundDesigner::~ToolbarSoundDesigner()
{
    // JUCE components hold a look and feel without owning it, so both are detached before the
    // members go.
    mRefreshButton.setLookAndFeel(nullptr);
    mBankSelector.setLookAndFeel(nullptr);
}

void ToolbarSoundDesigner::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::transparentBlack);
}

void ToolbarSoundDesigner::resized()
{
    const int half = getWidth() / 2;
    mBankSelector.setBounds(0, 0, half, getHeight());
    mRefreshButton.setBounds(half, 0, half, getHeight());
}

void ToolbarSoundDesigner::buttonClicked(juce::Button* button)
{
    if (button == &mRefreshButton)
        StartValidation(mController);
}

void ToolbarSoundDesigner::comboBoxChanged(juce::ComboBox* box)
{
    if (box != &mBankSelector || mController == nullptr)
        return;
    try
    {
        // The shown text is passed and not the item id, since LoadPack works by name.
        mController->LoadPack(mBankSelector.getText().toStdString());
    }
    catch (const std::exception& error)
    {
        // A pack that failed to load is not validated; the early return leaves the error as the
        // status.
        mController->SetStatus(Error, error.what());
        CLOG("gui", LogLevel::Error, "Pack selector: ", error.what());
        return;
    }
    StartValidation(mController);
}

BottomInfoBar::BottomInfoBar(SoundDesignerModeController* controller, const std::atomic<double>* progress,
                             const std::atomic<int>* taskState)
    : mController(controller), mProgressSource(progress), mTaskStateSource(taskState)
{
    mStatusLabel.setText("Please select a Pack and press Validate", juce::dontSendNotification);
    mStatusLabel.setJustificationType(juce::Justification::centred);
    mStatusLabel.setFont(juce::Font(20.0f, juce::Font::plain));
    addAndMakeVisible(mStatusLabel);
    addAndMakeVisible(mCancelButton);
    mCancelButton.setButtonText("CANCEL");
    mCancelButton.setVisible(false);
    mCancelButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF03BCFA));
    mCancelButton.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xFF03BCFA));
    mCancelButton.setColour(juce::TextButton::textColourOnId, juce::Colour(0xFFFFFFFF));
    mCancelButton.setLookAndFeel(&mLookAndFeel);
    mCancelButton.addListener(this);
    // From here on the controller reaches the bar through mInfoBar, until the destructor takes the
    // pointer back.
    if (mController != nullptr)
        mController->mInfoBar = this;
}

BottomInfoBar::~BottomInfoBar()
{
    stopTimer();
    mCancelButton.setLookAndFeel(nullptr);
    // Cleared only if it still points here, so that a bar registered later keeps its place.
    if (mController != nullptr && mController->mInfoBar == this)
        mController->mInfoBar = nullptr;
}

void BottomInfoBar::ShowStatus(int kind, const std::string& text)
{
    mStatusLabel.setText(juce::String::fromUTF8(text.c_str()), juce::dontSendNotification);
    switch (kind)
    {
    case Error: mStatusColour = juce::Colour(0xFFFF0000); break;
    case Success: mStatusColour = juce::Colour(0xFF008000); break;
    case Warning: mStatusColour = juce::Colour(0xFFFF8C00); break;
    case Busy: mStatusColour = juce::Colour(0xFF0000FF); break;
    case Hint: mStatusColour = juce::Colour(0xFFDAA520); break;
    // An unknown kind changes the text and keeps the colour already set.
    default: break;
    }
}

void BottomInfoBar::RestoreStatus(juce::Colour colour, const std::string& text)
{
    mStatusLabel.setText(juce::String::fromUTF8(text.c_str()), juce::dontSendNotification);
    mStatusColour = colour;
}

void BottomInfoBar::ShowHint(const std::string& text)
{
    // Colour and text are saved before ShowStatus overwrites them. Calls must pair with EndHint: a
    // second ShowHint in between would save the first hint as the status to bring back.
    mSavedStatusColour = mStatusColour;
    mSavedText = mStatusLabel.getText().toStdString();
    ShowStatus(Hint, text);
    mHelpShown = true;
    repaint();
}

void BottomInfoBar::EndHint()
{
    mHelpShown = false;
    RestoreStatus(mSavedStatusColour, mSavedText);
    repaint();
}

void BottomInfoBar::ShowProgressArea()
{
    // Sets the split layout directly and not through LayOut, which splits only while a task runs.
    // LoadPack also comes here with no task running; the next tick then hides the button and
    // widens the label again.
    mCancelButton.setVisible(true);
    const int w = getWidth();
    mStatusLabel.setBounds(0, 0, static_cast<int>(0.75 * w), getHeight());
    mCancelButton.setBounds(static_cast<int>(0.75 * w), 0, static_cast<int>(0.25 * w), getHeight());
    // Zero shows the status colour at full strength, so each new message starts its fade afresh.
    mFade = 0.0f;
    startTimer(kTimerIntervalMs);
}

void BottomInfoBar::LayOut()
{
    const int w = getWidth();
    if (IsRunning())
    {
        mStatusLabel.setBounds(0, 0, static_cast<int>(0.75 * w), getHeight());
        mCancelButton.setBounds(static_cast<int>(0.75 * w), 0, static_cast<int>(0.25 * w), getHeight());
    }
    else
        mStatusLabel.setBounds(0, 0, w, getHeight());
}

void BottomInfoBar::resized()
{
    LayOut();
}

void BottomInfoBar::paint(juce::Graphics& g)
{
    if (IsRunning())
    {
        g.fillAll(juce::Colour(0xFF000000));
        // The fill stops where the cancel button begins. At a width of 400 the limit is 300, and a
        // progress of 0.5 fills 150 pixels.
        const int limit = static_cast<int>(std::lround(0.75 * getWidth()));
        const double progress = mProgressSource != nullptr ? mProgressSource->load() : 0.0;
        const double fill = progress * 0.75 * getWidth();
        // Converting a NaN or an infinity to int is undefined, so such a progress draws no fill.
        const int width = std::isfinite(fill) ? static_cast<int>(std::clamp<double>(std::round(fill), 0.0, limit)) : 0;
        g.setColour(mBarColour);
        g.fillRect(0, 0, width, getHeight());
        return;
    }
    // The fade becomes the opacity of a cover over the status colour: 0 shows the colour alone,
    // 0.5 gives 128, and 1 leaves just the cover, which is gold during a hint and black otherwise.
    const juce::uint8 alpha = mFade <= 0.0f   ? 0
                              : mFade >= 1.0f ? 255
                                              : static_cast<juce::uint8>(std::lround(mFade * 255.0f));
    const juce::Colour base = (mHelpShown ? juce::Colour(0xFFDAA520) : juce::Colour(0xFF000000)).withAlpha(alpha);
    g.fillAll(mStatusColour.overlaidWith(base));
}

void BottomInfoBar::buttonClicked(juce::Button* button)
{
    if (button == &mCancelButton && mController != nullptr)
        mController->RequestCancel();
}

void BottomInfoBar::timerCallback()
{
    if (mController != nullptr)
    {
        // The controller's status may be set from the worker thread; GetStatus returns a copy made
        // under its mutex.
        const Status status = mController->GetStatus();
        ShowStatus(status.mKind, status.mText);
    }
    const int state = mTaskStateSource != nullptr ? mTaskStateSource->load() : Idle;
    // The observers are called here, on the message thread. The hand-over returns the state to
    // Idle, so the fade begins with the next tick.
    if (state == Finished && mController != nullptr)
        mController->DeliverFinishedTask();
    else if (state == Idle || state == CancelRequested)
    {
        mCancelButton.setVisible(false);
        mStatusLabel.setBounds(0, 0, getWidth(), getHeight());
        // About 100 ticks of 3 ms bring the fade to 0.75, roughly a third of a second; it then
        // jumps to 1 and the timer stops.
        mFade += 0.0075f;
        if (mFade >= 0.75f)
        {
            mFade = 1.0f;
            stopTimer();
        }
    }
    repaint();
}
} // namespace JuceVelmoraLib::SoundDesignManager
