/*
 * Builds the desktop window of the tutorial editor and ties it to the GUI being edited. Opening
 * creates the controller, gives it to the window, whose content is built on it, and only then
 * registers it as listener on the named components of the GUI. Inside the window, clicks become
 * controller calls by step id, and Refresh rebuilds the rows from the controller's steps. Closing
 * goes the other way: the listener is detached first, then the content is destroyed, then the
 * controller it refers to.
 */
#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoEditorWindow.h"

#include "jucevelmoralib/src/DeclarativeUI/DeveloperModes.h"
#include "jucevelmoralib/src/DeclarativeUI/IGuiBuilder.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoEditorController.h"
#include "jucevelmoralib/src/Tutorials/TutoZoneSelection.h"

#include <algorithm>

namespace JuceVelmoraLib::TutoEditor
{
namespace
{
const juce::Colour kGreen(0xFF008000);
const juce::Colour kDarkBlue(0xFF00008B);
const juce::Colour kDarkRed(0xFF8B0000);
} // namespace

// ---- step row ----

TutoStepItem::TutoStepItem(TutoEditorController& controller, int position, const juce::String& title, int stepId,
                           bool selected)
    : mController(controller), mStepId(stepId), mSelected(selected)
{
    // paintButton does not draw this text; what the user reads in the row is the number label.
    setButtonText("Step " + juce::String(position));
    mNumberLabel.setText("Step " + juce::String(position) + ": ", juce::dontSendNotification);
    // The cut comes before the line breaks are removed, so a long title with two breaks in its
    // first 50 characters shows 48.
    mTitleLabel.setText(title.substring(0, 50).removeCharacters("\n"), juce::dontSendNotification);
    mRemove.setColour(juce::TextButton::buttonColourId, kDarkRed);
    mRemove.setColour(juce::TextButton::buttonOnColourId, kDarkRed);
    mRemove.setLookAndFeel(&mLook);
    for (juce::Component* child : std::initializer_list<juce::Component*> {&mNumberLabel, &mTitleLabel, &mRemove})
        addAndMakeVisible(child);
    // The labels lie on top of the row and would otherwise take the clicks meant to select the
    // step.
    mNumberLabel.setInterceptsMouseClicks(false, false);
    mTitleLabel.setInterceptsMouseClicks(false, false);
    // The row listens to itself as well as to "Remove", so both clicks arrive in buttonClicked,
    // which tells them apart by the pointer.
    addListener(this);
    mRemove.addListener(this);
}

TutoStepItem::~TutoStepItem()
{
    mRemove.setLookAndFeel(nullptr);
}

void TutoStepItem::resized()
{
    // In a row 340 wide and 35 high, the title starts at 90 and is 170 wide, so it ends at 260,
    // before "Remove" at 270. The top edge is (35 - 20) / 2 = 7.
    const int w = getWidth();
    const int y = (getHeight() - 20) / 2;
    mNumberLabel.setBounds(20, y, 50, 20);
    mTitleLabel.setBounds(90, y, std::min(w / 2, 400), 20);
    mRemove.setBounds(w - 70, y, 50, 20);
}

void TutoStepItem::paintButton(juce::Graphics& g, bool, bool)
{
    g.fillAll(mBackground);
    // The hover colour is opaque, so it replaces the background; the frame of the selected step is
    // drawn last to stay visible on either.
    if (mHovered)
        g.fillAll(mHover);
    if (mSelected)
    {
        g.setColour(mCurrentFrame);
        g.drawRect(getLocalBounds(), 2);
    }
    g.setColour(juce::Colours::white);
}

void TutoStepItem::mouseEnter(const juce::MouseEvent& e)
{
    // The base class keeps the button's own over and down state here; without this call clicks
    // would not be tracked properly.
    juce::ToggleButton::mouseEnter(e);
    mHovered = true;
    repaint();
}

void TutoStepItem::mouseExit(const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseExit(e);
    mHovered = false;
    repaint();
}

void TutoStepItem::buttonClicked(juce::Button* button)
{
    TutoEditorController& controller = mController;
    const int id = mStepId;
    // Both rebuild the step list, which replaces this row: nothing of it is used afterwards.
    GuardedEditorCall("TutoStepItem::buttonClicked", [&] {
        if (button == &mRemove)
            controller.RemoveStep(id);
        else if (button == this)
            controller.SelectStep(id);
    });
}

// ---- content ----

ContentWindow::ContentWindow(TutoEditorController& controller)
    : mController(controller), mToolbar(controller, this), mStepEditor(controller)
{
    mListViewport.setScrollBarThickness(5);
    mListViewport.setViewedComponent(&mListContainer, false);
    addAndMakeVisible(mListContainer);
    addAndMakeVisible(mToolbar);
    addAndMakeVisible(mListViewport);
    // The step editor and the three buttons start hidden; Refresh shows them once a tutorial is
    // loaded.
    addChildComponent(mStepEditor);
    mNewStep.setColour(juce::TextButton::buttonColourId, kGreen);
    mNewStep.setColour(juce::TextButton::buttonOnColourId, kGreen);
    mMoveUp.setColour(juce::TextButton::buttonColourId, kDarkBlue);
    mMoveDown.setColour(juce::TextButton::buttonColourId, kDarkBlue);
    for (juce::TextButton* button : {&mNewStep, &mMoveUp, &mMoveDown})
    {
        addChildComponent(button);
        button->addListener(this);
        button->setLookAndFeel(&mLook);
    }
    // Registered last, when all children are set up, because Refresh works on them.
    mController.AddObserver(this);
}

ContentWindow::~ContentWindow()
{
    // Deregistered before anything is torn down, so that no Refresh can reach a half-destroyed
    // component. The controller must therefore still be alive here.
    mController.RemoveObserver(this);
    for (juce::TextButton* button : {&mNewStep, &mMoveUp, &mMoveDown})
        button->setLookAndFeel(nullptr);
}

// The pointers stay owned by mRows and are good only until the next Refresh, which retires every
// row; do not store them.
std::vector<TutoStepItem*> ContentWindow::GetRows() const
{
    std::vector<TutoStepItem*> rows;
    for (const auto& row : mRows)
        rows.push_back(row.get());
    return rows;
}

void ContentWindow::Refresh()
{
    // A row may be rebuilt from inside its own click: old rows leave the list now and are deleted later.
    if (!mRows.empty())
    {
        // The shared pointer makes the lambda copyable, which callAsync needs and a vector of
        // unique pointers is not. It also keeps the rows alive until the message loop runs the
        // lambda, after the current click has returned.
        auto retired = std::make_shared<std::vector<std::unique_ptr<TutoStepItem>>>(std::move(mRows));
        mRows.clear();
        for (auto& row : *retired)
            mListContainer.removeChildComponent(row.get());
        juce::MessageManager::callAsync([retired] { retired->clear(); });
    }
    // Null when no step is current; then no row gets the frame.
    const StepController* current = mController.CurrentStep();
    int position = 1;
    for (const StepController& step : mController.Steps())
    {
        // The position is only the number shown, counted from 1 in list order. Clicks use the
        // step's id: if the second step has id 7, the row reads "Step 2" but removes or selects 7.
        auto row = std::make_unique<TutoStepItem>(mController, position++, juce::String::fromUTF8(step.title.c_str()),
                                                  step.id, current != nullptr && step.id == current->id);
        mListContainer.addAndMakeVisible(*row);
        mRows.push_back(std::move(row));
    }
    const bool loaded = mController.IsLoaded();
    for (juce::Component* child :
         std::initializer_list<juce::Component*> {&mStepEditor, &mNewStep, &mMoveUp, &mMoveDown})
        child->setVisible(loaded);
    // Called directly because the window's size has not changed, so nothing else would place the
    // new rows or fit the list to their number.
    resized();
}

void ContentWindow::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The steps come from the controller but the rows from the last Refresh. A resize between a
    // change and its Refresh can find the two counts different, hence both limits in the loop
    // below.
    const int n = static_cast<int>(mController.Steps().size());
    mStepCount = n;
    mToolbar.setBounds(0, 0, w / 3, 30);
    mListViewport.setBounds(0, 30, w / 3 - 20, h - 60);
    mListContainer.setBounds(0, 30, w / 3 - 40, 35 * n);
    for (int i = 0; i < n && i < static_cast<int>(mRows.size()); ++i)
        mRows[static_cast<size_t>(i)]->setBounds(20, 35 * i, w / 3 - 60, 35);
    // With a width of 1200, the left third is 400 and each button is 1200 / 9 - 20 = 113 wide, at
    // 20, 133 and 246. The last one ends at 359, left of the step editor at 400.
    const int b = w / 9 - 20;
    mNewStep.setBounds(20, h - 30, b, 30);
    mMoveUp.setBounds(20 + b, h - 30, b, 30);
    mMoveDown.setBounds(20 + 2 * b, h - 30, b, 30);
    mStepEditor.setBounds(w / 3, 0, (2 * w) / 3, h);
}

void ContentWindow::paint(juce::Graphics& g)
{
    g.fillAll(mBackground);
}

void ContentWindow::buttonClicked(juce::Button* button)
{
    GuardedEditorCall("ContentWindow::buttonClicked", [&] {
        if (button == &mNewStep)
        {
            mController.AddStep();
            Refresh();
        }
        else if (button == &mMoveUp)
            mController.MoveCurrentStep(-1);
        else if (button == &mMoveDown)
            mController.MoveCurrentStep(1);
    });
}

// ---- window ----

TutoEditorWindow::TutoEditorWindow(std::unique_ptr<TutoEditorController> controller)
    : juce::DocumentWindow("Tutorial Editor", juce::Colour(0xFFF0F0F0), juce::DocumentWindow::allButtons),
      mController(std::move(controller))
{
    // The window only refers to the content, and mContent owns it. The false keeps the window from
    // taking the content's size; the opener sets the bounds.
    mContent = std::make_unique<ContentWindow>(*mController);
    setContentNonOwned(mContent.get(), false);
    setAlwaysOnTop(false);
    setResizable(true, true);
}

TutoEditorWindow::~TutoEditorWindow()
{
    // The order matters: the window drops its pointer to the content, then the content goes, which
    // still calls the controller to deregister, and the controller goes last.
    clearContentComponent();
    mContent.reset();
    mController.reset();
}

void TutoEditorWindow::closeButtonPressed()
{
    // The opener's callback destroys this window, so no member may be used after the call.
    if (mOnClose)
        mOnClose();
}

// ---- opener ----

TutoEditorOpener::TutoEditorOpener()
    : mMainDisplay([]() -> std::optional<juce::Rectangle<int>> {
          if (const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
              return display->userArea;
          return std::nullopt;
      })
{
}

TutoEditorOpener::~TutoEditorOpener()
{
    // The view destroys its builder before the components holding this opener, so the builder is not asked
    // again: the window's controller leaves the components it watches as it goes.
    mBuilder = nullptr;
    Close();
}

bool TutoEditorOpener::Open(IPresetManager* presetManager, DeclarativeUI::IGuiBuilder* builder)
{
    if (mWindow != nullptr || builder == nullptr)
        return false;
    // An empty query counts as having no main display. All refusals come before any member is set,
    // so a failed Open leaves the opener as it was.
    const std::optional<juce::Rectangle<int>> area = mMainDisplay ? mMainDisplay() : std::nullopt;
    if (!area)
        return false;
    DeclarativeUI::SShared& registry = builder->GetContext();
    auto controller = std::make_unique<TutoEditorController>(presetManager, builder->GetTutorialAction(),
                                                             builder->GetTutorialZoneSelection(), &registry,
                                                             DeclarativeUI::IsModeEnabled("debug"));
    // Set before AttachListener below, which finds the components through it and does nothing
    // without it.
    mBuilder = builder;
    mWindow = std::make_unique<TutoEditorWindow>(std::move(controller));
    mWindow->mOnClose = [this] { Close(); };
    const int w = area->getWidth();
    const int h = area->getHeight();
    // On an area of 1600 x 1000 at the origin, the window is 1200 x 800 at x = 800 - 600 = 200 and
    // y = 500 - 437 = 63. It is centred across but sits 37 above the middle, where y would be 100.
    mWindow->setBounds(area->getX() + w / 2 - 6 * w / 16, area->getY() + h / 2 - 7 * h / 16, 6 * w / 8, 4 * h / 5);
    mWindow->setUsingNativeTitleBar(true);
    mWindow->setVisible(true);
    AttachListener(&mWindow->GetController());
    return true;
}

// Replaces the current listener: the old one leaves the components, then the new one joins every
// non-null component of the registry and is initialised. Null only detaches.
void TutoEditorOpener::AttachListener(TutoEditorController* listener)
{
    if (mBuilder == nullptr)
        return;
    DeclarativeUI::SShared& registry = mBuilder->GetContext();
    if (mListener != nullptr)
        for (const auto& [name, component] : registry.mComponents)
            // Only components it still watches are touched: the others are gone.
            if (component != nullptr && mListener->IsWatching(component))
                component->RemoveListener(mListener);
    mListener = listener;
    if (listener == nullptr)
        return;
    for (const auto& [name, component] : registry.mComponents)
        if (component != nullptr)
            component->AddListener(listener);
    listener->InitAfterAllGUILoaded(registry);
}

void TutoEditorOpener::Close()
{
    if (mWindow == nullptr)
        return;
    // The listener is the window's own controller, so it has to leave the components while both it
    // and the builder can still be used. Only then are the window and the builder pointer given
    // up.
    AttachListener(nullptr);
    // Kept until it has left the slot: closing may be asked from inside the window's own button.
    std::unique_ptr<TutoEditorWindow> window = std::move(mWindow);
    mBuilder = nullptr;
    window.reset();
}
} // namespace JuceVelmoraLib::TutoEditor
