/*
 * Puts a component built of message, rows and buttons into a temporary window and reports how the
 * user left it. ShowDialog opens a modal run, tracked by mModalRunning and the number mRun, or a
 * non-modal window. A button, Hide, the modal runner and the destructor all end a run through
 * FinishModal, which collects the values, closes the window and calls the callback, in that order.
 * A non-modal window closes in two steps: hiding it collects the values and posts a message, and
 * handling that message destroys it. Callers read the collected values with GetAttributeValue.
 */
#include "jucevelmoralib/src/widgets/dialogs/VelmoraDialog.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/xml_tools.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

namespace
{
// The leading digits of the text; none gives 0.
int LeadingInteger(const char* text)
{
    // A unit after the digits is ignored, so "30px" gives 30. A leading sign is accepted, so "-4"
    // gives -4.
    return static_cast<int>(std::strtol(text, nullptr, 10));
}
} // namespace

// ---- TempDialog ----

VelmoraDialog::TempDialog::TempDialog(VelmoraDialog& owner, juce::Colour background)
    : juce::DialogWindow("", background, true, true, 1.0f), mOwner(owner)
{
}

void VelmoraDialog::TempDialog::paint(juce::Graphics& g)
{
    juce::DialogWindow::paint(g);
    const juce::Rectangle<int> bar = getTitleBarArea();
    // The title bar is drawn again over the one from the base class, with the title on the left. A
    // bar 300 wide gives the title 288 from x 6; the lower bound of 1 keeps the width positive on
    // a very narrow window.
    getLookAndFeel().drawDocumentWindowTitleBar(*this, g, bar.getWidth(), bar.getHeight(), 6,
                                                std::max(bar.getWidth() - 12, 1), nullptr, true);
}

void VelmoraDialog::TempDialog::closeButtonPressed()
{
    // During a modal run Hide destroys this window before it returns, so nothing may use the
    // window after this call.
    mOwner.Hide();
}

// ---- VelmoraDialog ----

VelmoraDialog::VelmoraDialog(const std::string& name, int width, int height, juce::Component* centreAround,
                             bool alwaysOnTop)
    : SmartComponent(name), mWindowTitle(name), mInitialWidth(width), mInitialHeight(height),
      mCentreAround(centreAround), mTransparentPanel(std::make_unique<SmartComponent>(name + "_TransparentPanel")),
      mAlwaysOnTop(alwaysOnTop)
{
    RegisterSignal<void()>("ButtonClosePressed", &mClosePressed);
    setBounds(getX(), getY(), width, height);
    addAndMakeVisible(mDescriptionLabel);
}

VelmoraDialog::~VelmoraDialog()
{
    // The caller of an open modal run hears -1; nothing is collected from a dialog going away.
    if (mModalRunning)
        FinishModal(-1, mRun, false);
    // FinishModal has already closed the window of a modal run; this catches a non-modal one,
    // whether shown or hidden and waiting for its message.
    if (mWindow != nullptr)
        CloseWindow();
    if (mTransparentPanel->getParentComponent() != nullptr)
        mTransparentPanel->getParentComponent()->removeChildComponent(mTransparentPanel.get());
    for (ButtonRow& row : mButtonRows)
        row.mButton->removeListener(this);
    for (ToggleRow& row : mToggleRows)
        row.mButton->removeListener(this);
    for (auto& combo : mComboBoxes)
        combo->removeListener(this);
    for (EditorRow& row : mEditorRows)
        row.mEditor->removeListener(this);
}

VelmoraDialog* VelmoraDialog::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                     DeclarativeUI::SShared& context)
{
    const auto* title = element->first_attribute("window-title");
    XMLUtils::CheckRequiredAttribute(title, __FILE__, __LINE__, "window-title", "");
    auto dialog = std::make_unique<VelmoraDialog>(name, 0, 0, context.mRootComponent, !context.mStandaloneHost);
    dialog->mWindowTitle = title->value();
    if (const auto* padding = element->first_attribute("padding-w"))
        dialog->mRowMargin = LeadingInteger(padding->value());
    if (const auto* height = element->first_attribute("comp-h"))
        dialog->mComponentHeight = static_cast<float>(LeadingInteger(height->value()));
    if (const auto* length = element->first_attribute("edit-length"))
        dialog->mEditLength = LeadingInteger(length->value());
    // The colours are ARGB: half-transparent black darkens the parent, while alpha 0 leaves the
    // panel invisible.
    if (const auto* darkening = element->first_attribute("darkening-parent"))
        dialog->mTransparentPanel->SetBgColour(xml_tools::AttributeToBool(darkening, name, context.mDoubleConstants,
                                                                          context.mStringConstants,
                                                                          context.mDollarSyntax)
                                                   ? juce::Colour(0x80000000u)
                                                   : juce::Colour(0x00FFFFFFu));
    if (const auto* modal = element->first_attribute("modal"))
        dialog->mModal = xml_tools::AttributeToBool(modal, name, context.mDoubleConstants, context.mStringConstants,
                                                    context.mDollarSyntax);
    // Until here the unique_ptr owns the dialog, so an exception from an attribute conversion
    // destroys it.
    return dialog.release();
}

void VelmoraDialog::SetMessage(const std::string& text, int height)
{
    mDescriptionLabel.setText(juce::String::fromUTF8(text.c_str()), juce::dontSendNotification);
    // A height of -1 fills the space above the buttons: a dialog 200 high with a button area of 40
    // and a gap of 5 gives 155.
    const int h = height == -1 ? getHeight() - mButtonAreaHeight - mVerticalGap : height;
    // An empty message still gets a position, because LayoutChildren starts the rows below the
    // label's bottom edge.
    if (text.empty())
        mDescriptionLabel.setBounds(mMarginX, mVerticalGap, 0, 0);
    else
        mDescriptionLabel.setBounds(mMarginX, mVerticalGap, getWidth() - 2 * mMarginX, h);
    LayoutChildren();
}

void VelmoraDialog::ShowError(const std::string& text)
{
    SetMessage(text, 30);
    juce::Font font = mDescriptionLabel.getFont();
    if (!font.isBold())
    {
        font.setBold(true);
        mDescriptionLabel.setFont(font);
        mDescriptionLabel.repaint();
    }
    // The red colour and the bold font stay in place for later messages, since SetMessage changes
    // only text and bounds.
    mDescriptionLabel.setColour(juce::Label::textColourId, juce::Colour(0xFFFF0000u));
    mDescriptionLabel.setVisible(true);
}

void VelmoraDialog::OnEditorEvent(juce::TextEditor& editor)
{
    for (EditorRow& row : mEditorRows)
        if (row.mEditor.get() == &editor)
        {
            // The action runs from a copy, because it may add an editor and so move the rows in
            // memory. Its result is not used here.
            const Action action = row.mAction;
            if (action)
                action(this);
            return;
        }
}

void VelmoraDialog::AddTextEditor(const std::string& name, const std::string& labelText, const std::string& initialText,
                                  int height, int maximumLength, Action action)
{
    auto editor = std::make_unique<juce::TextEditor>(juce::String::fromUTF8(name.c_str()));
    addAndMakeVisible(*editor);
    editor->setWantsKeyboardFocus(true);
    mEditLength = maximumLength;
    editor->setInputRestrictions(maximumLength, {});
    editor->addListener(this);
    editor->setText(juce::String::fromUTF8(initialText.c_str()), true);
    editor->setBounds(editor->getX(), editor->getY(), getWidth() - 2 * mRowMargin, height);
    editor->setSelectAllWhenFocused(true);
    const juce::String labelName = juce::String::fromUTF8(labelText.c_str());
    auto label = std::make_unique<juce::Label>(labelName, labelName);
    // The label follows the editor and sits to its left, in the space that mRowMargin leaves free.
    label->attachToComponent(editor.get(), true);
    addAndMakeVisible(*label);
    mEditorLabels.push_back(std::move(label));
    // The raw pointer has to be taken before the next line moves the editor away. It stays valid,
    // because the move changes the owner and not the object.
    mLayoutRows.push_back(editor.get());
    mEditorRows.push_back({std::move(editor), std::move(action)});
    mEditorExempt.push_back(false);
    LayoutChildren();
}

void VelmoraDialog::AddButton(const std::string& text, Action action)
{
    auto button = std::make_unique<juce::TextButton>(juce::String::fromUTF8(text.c_str()));
    button->addListener(this);
    addAndMakeVisible(*button);
    // The position in this list is the result a modal run reports, so the button added first
    // answers 0.
    mButtonRows.push_back({std::move(button), std::move(action)});
    LayoutChildren();
}

juce::TextButton* VelmoraDialog::GetButton(size_t index) const
{
    return index < mButtonRows.size() ? mButtonRows[index].mButton.get() : nullptr;
}

juce::TextEditor* VelmoraDialog::GetEditor(size_t index) const
{
    return index < mEditorRows.size() ? mEditorRows[index].mEditor.get() : nullptr;
}

void VelmoraDialog::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    if (mExtraComponent.mComponent != nullptr)
        setBounds(getX(), getY(), mInitialWidth, mExtraComponent.mComponent->getHeight() + mInitialHeight);
    const int n = static_cast<int>(mButtonRows.size());
    const int W = getWidth();
    const int H = getHeight();
    if (n > 0)
    {
        // Buttons are 80 wide if they fit. With W 300 and a gap of 10, three need 270 and keep 80,
        // but four would need 360 and shrink to 300 / 4 - 10 = 65.
        const int w = W < (mButtonGap + 80) * n ? W / n - mButtonGap : 80;
        // The row is aligned to the right: in the case of three buttons they start at 30, 120 and
        // 210, leaving one gap at the right edge.
        for (int i = 0; i < n; ++i)
            mButtonRows[static_cast<size_t>(i)].mButton->setBounds(W - (w + mButtonGap) * (n - i),
                                                                   H + mVerticalGap - mButtonAreaHeight, w,
                                                                   mButtonAreaHeight - 2 * mVerticalGap);
    }
    // Rows are stacked from the label down with their own heights, and the extra component goes
    // below the last one.
    int y = mDescriptionLabel.getBottom() + mVerticalGap;
    for (juce::Component* row : mLayoutRows)
    {
        row->setBounds(mRowMargin, y, W - 2 * mRowMargin, row->getHeight());
        y += row->getHeight() + mVerticalGap;
    }
    if (mExtraComponent.mComponent != nullptr)
        mExtraComponent.mComponent->setTopLeftPosition(mMarginX, y);
    if (getParentComponent() != nullptr)
        setCentreRelative(0.5f, 0.5f);
}

void VelmoraDialog::childBoundsChanged(juce::Component* child)
{
    if (child != nullptr && child == mExtraComponent.mComponent)
        setSize(getWidth(), child->getHeight() + (mButtonRows.empty() ? 0 : 30));
}

void VelmoraDialog::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    if (mExtraComponent.mComponent != nullptr)
        mExtraComponent.mComponent->setVisible(isVisible());
    repaint();
}

void VelmoraDialog::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // The parent is remembered now because opening a window later makes this dialog the child of
    // that window. The panel is added to the original parent, which it covers while the dialog is
    // open.
    mParentComponent = dynamic_cast<SmartComponent*>(getParentComponent());
    if (mParentComponent == nullptr)
        THROW_CEXCEPTION("The parent component of toplevel " + GetNameUtf8() + " should be a smartcomponent");
    mParentComponent->addChildComponent(mTransparentPanel.get());
}

void VelmoraDialog::ShowDialog(ResultCallback onResult)
{
    if (mModal)
        OpenTempDialog(std::move(onResult));
    else
    {
        // There is no run to wait for here, so the callback hears -1 at once, while the window
        // stays open.
        OpenNonModalTempDialog();
        if (onResult)
            onResult(-1);
    }
}

void VelmoraDialog::OpenTempDialog(ResultCallback onResult)
{
    // A second show never replaces a window whose run is going on.
    if (mWindow != nullptr)
    {
        // The second caller gets -1 immediately; the callback of the first stays pending and still
        // receives the real result.
        mWindow->toFront(true);
        if (onResult)
            onResult(-1);
        return;
    }
    if (mParentComponent != nullptr)
    {
        mTransparentPanel->setBounds(mTransparentPanel->getX(), mTransparentPanel->getY(), mParentComponent->getWidth(),
                                     mParentComponent->getHeight());
        mTransparentPanel->setVisible(true);
        mTransparentPanel->toFront(false);
    }
    mWindow = std::make_unique<TempDialog>(*this, juce::Colour(kModalBackground));
    if (mAlwaysOnTop)
        mWindow->setAlwaysOnTop(true);
    mWindow->addComponentListener(this);
    // The window takes its size from the dialog but does not own it, so destroying the window
    // leaves the dialog alive.
    mWindow->setContentNonOwned(this, true);
    mWindow->setName(juce::String::fromUTF8(mWindowTitle.c_str()));
    mWindow->centreAroundComponent(mCentreAround, mWindow->getWidth(), mWindow->getHeight());
    mWindow->setVisible(true);
    EmitVoid(BuiltInSignal::IsVisible);
    if (!mEditorRows.empty() && isShowing())
        grabKeyboardFocus();

    // The run's state is complete before the runner is called, since finish may be invoked before
    // ShowDialog returns.
    mPendingResult = std::move(onResult);
    mModalRunning = true;
    const std::uint64_t run = ++mRun;
    const SafePointer<VelmoraDialog> self(this);
    // The callback may arrive late. The SafePointer covers a dialog that has been destroyed, and
    // the run number makes FinishModal ignore an answer that belongs to an earlier run.
    auto finish = [self, run](int result) {
        if (self != nullptr)
            self->FinishModal(result, run);
    };
    if (DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner)
        runner->ShowDialog(*mWindow, finish);
    else
        FinishModal(-1, run);
}

void VelmoraDialog::FinishModal(int result, std::uint64_t run, bool collect)
{
    // Several paths can end the same run; the first one wins and later calls return here.
    if (!mModalRunning || run != mRun)
        return;
    // Cleared before exitModalState, which can lead back here through the runner's callback.
    mModalRunning = false;
    const ResultCallback onResult = std::move(mPendingResult);
    mPendingResult = nullptr;
    // Collected before the callback runs, so that it can already read the values with
    // GetAttributeValue.
    if (collect)
        CollectValues();
    if (mWindow != nullptr)
    {
        // The argument false also finds the window when another modal component is in front of it.
        if (mWindow->isCurrentlyModal(false))
            mWindow->exitModalState(result);
        CloseWindow();
    }
    // Called last and from a local copy, because the callback may open the dialog again or destroy
    // it; no member is used afterwards.
    if (onResult)
        onResult(result);
}

void VelmoraDialog::CloseWindow()
{
    // The caller must have checked that mWindow is set. Emptying the member first means that code
    // called during the teardown sees no open window.
    std::unique_ptr<TempDialog> window = std::move(mWindow);
    // Without this, taking the window down could call componentVisibilityChanged again.
    window->removeComponentListener(this);
    window->removeFromDesktop();
    // Detaches the dialog from the window before the window is destroyed.
    window->clearContentComponent();
    mTransparentPanel->setVisible(false);
    setVisible(false);
    window.reset();
    EmitVoid(BuiltInSignal::IsNotVisible);
}

void VelmoraDialog::OpenNonModalTempDialog()
{
    if (mWindow != nullptr)
    {
        mWindow->toFront(true);
        return;
    }
    if (mParentComponent != nullptr)
    {
        mTransparentPanel->setBounds(mTransparentPanel->getX(), mTransparentPanel->getY(), mParentComponent->getWidth(),
                                     mParentComponent->getHeight());
        mTransparentPanel->setVisible(true);
        mTransparentPanel->toFront(false);
    }
    mWindow = std::make_unique<TempDialog>(*this, AColour::GetInstance()->GetColour("window-bg"));
    if (mAlwaysOnTop)
        mWindow->setAlwaysOnTop(true);
    mWindow->addComponentListener(this);
    mWindow->setContentNonOwned(this, true);
    mWindow->setName(juce::String::fromUTF8(mWindowTitle.c_str()));
    mWindow->centreAroundComponent(mCentreAround, mWindow->getWidth(), mWindow->getHeight());
    mWindow->setVisible(true);
    mWindow->toFront(true);
    mWindow->setAlwaysOnTop(true);
    EmitVoid(BuiltInSignal::IsVisible);
    if (!mEditorRows.empty() && isShowing())
        grabKeyboardFocus();
}

void VelmoraDialog::Hide()
{
    const SafePointer<VelmoraDialog> self(this);
    mClosePressed();
    // A handler of the signal may destroy the dialog, so this is tested before any member is used.
    if (self == nullptr)
        return;
    setVisible(false);
    if (mModal)
        FinishModal(-1, mRun);
    else if (mWindow != nullptr)
    {
        // Hiding the window triggers componentVisibilityChanged, which collects the values and
        // arranges for the window to be closed.
        mWindow->setVisible(false);
        if (juce::Component* content = mWindow->getContentComponent())
            content->setVisible(false);
    }
}

void VelmoraDialog::buttonClicked(juce::Button* button)
{
    const SafePointer<VelmoraDialog> self(this);
    for (ToggleRow& row : mToggleRows)
        if (row.mButton.get() == button && row.mAction)
        {
            // A copy keeps the action alive if it changes the rows or destroys the dialog; in the
            // latter case the loop must not go on.
            const Action action = row.mAction;
            action(this);
            if (self == nullptr)
                return;
        }
    for (size_t i = 0; i < mButtonRows.size(); ++i)
    {
        if (mButtonRows[i].mButton.get() != button)
            continue;
        const Action action = mButtonRows[i].mAction;
        // A button without an action closes the dialog. If the second button's action returns
        // true, the run ends with 1; if it returns false, the dialog stays open.
        const bool close = !action || action(this);
        if (self != nullptr && close && mModalRunning)
            FinishModal(static_cast<int>(i), mRun);
        return;
    }
}

void VelmoraDialog::CollectValues()
{
    // Entries are keyed by component name, so for equal names the later write wins: combo boxes
    // replace toggles, and editors replace both.
    for (ToggleRow& row : mToggleRows)
        mValues[row.mButton->getName().toStdString()] = row.mButton->getToggleState() ? "1" : "0";
    for (auto& combo : mComboBoxes)
        mValues[combo->getName().toStdString()] = combo->getText().toStdString();
    for (EditorRow& row : mEditorRows)
        mValues[row.mEditor->getName().toStdString()] = row.mEditor->getText().toStdString();
}

std::string VelmoraDialog::GetAttributeValue(const std::string& name) const
{
    const auto found = mValues.find(name);
    // Values appear only once they have been collected, so a lookup before that also ends here
    // with an empty string.
    if (found == mValues.end())
    {
        CLOG_AT("gui", LogLevel::Error, "Attribute ", name, " not found for dialog ", GetNameUtf8());
        return {};
    }
    return found->second;
}

void VelmoraDialog::componentVisibilityChanged(juce::Component& component)
{
    if (mModal || mWindow == nullptr || &component != mWindow.get() || mWindow->isVisible())
        return;
    CollectValues();
    // The window is still in the middle of its own notification, so it is not destroyed here but
    // when the message arrives. JUCE takes ownership of the posted message.
    postMessage(new CloseNonModalMessage());
}

void VelmoraDialog::handleMessage(const juce::Message& message)
{
    // The window may have been closed between posting and delivery, and CloseWindow needs one.
    if (dynamic_cast<const CloseNonModalMessage*>(&message) == nullptr || mWindow == nullptr)
        return;
    CloseWindow();
}
} // namespace JuceVelmoraLib
