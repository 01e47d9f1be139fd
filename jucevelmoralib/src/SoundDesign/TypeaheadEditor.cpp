/*
 * Keeps a list of parameter names and shows those that match the typed text in a separate desktop
 * window below the editor. A click fetches the names from the preset manager, provided the presets
 * share one instrument, and UpdateSuggestions filters them on that click and on every text change,
 * creating the popup when needed. A choice in the list travels back through mOnChoice into the
 * editor. The popup is a window of its own, so a global mouse listener and a timer that polls the
 * focus decide when it closes.
 */
#include "jucevelmoralib/src/SoundDesign/TypeaheadEditor.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include <algorithm>
#include <cctype>

namespace JuceVelmoraLib::SoundDesignManager
{
namespace
{
std::string Lower(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// True for the container itself and for descendants at any depth; null on either side gives false,
// which callers use for "no focused component".
bool IsInside(const juce::Component* component, const juce::Component* container)
{
    return component != nullptr && container != nullptr && (component == container || container->isParentOf(component));
}
} // namespace

TypeaheadPopupMenu::TypeaheadPopupMenu(const std::string& message) : mMessage(message)
{
    setAlwaysOnTop(true);
    setOpaque(true);
    mListBox.setModel(this);
    mListBox.setColour(juce::ListBox::backgroundColourId, juce::Colour(0x00000000));
    addAndMakeVisible(mListBox);
}

void TypeaheadPopupMenu::resized()
{
    mListBox.setBounds(getLocalBounds());
}

int TypeaheadPopupMenu::getNumRows()
{
    return static_cast<int>(mItems.size());
}

void TypeaheadPopupMenu::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (row < 0 || row >= getNumRows())
        return;
    g.fillAll(selected ? juce::Colour(0xFFFFFFFF) : juce::Colour(0xFF000000));
    g.setColour(selected ? juce::Colour(0xFF000000) : juce::Colour(0xFFFFFFFF));
    g.drawText(juce::String::fromUTF8(mItems[static_cast<size_t>(row)].c_str()), 0, 0, width, height,
               juce::Justification::left, true);
}

void TypeaheadPopupMenu::listBoxItemClicked(int row, const juce::MouseEvent&)
{
    // mMessage is an instruction to the user and not a parameter name, so clicking it chooses
    // nothing.
    if (mOnChoice && row >= 0 && row < getNumRows() && mItems[static_cast<size_t>(row)] != mMessage)
        mOnChoice(mItems[static_cast<size_t>(row)]);
}

void TypeaheadPopupMenu::returnKeyPressed(int lastRowSelected)
{
    if (mOnChoice && lastRowSelected >= 0 && lastRowSelected < getNumRows())
        mOnChoice(mItems[static_cast<size_t>(lastRowSelected)]);
}

TypeaheadEditor::TypeaheadEditor(SoundDesignerModeController* controller) : mController(controller)
{
    if (mController != nullptr)
        mController->AddObserver(this);
    addAndMakeVisible(mEditor);
    mEditor.addListener(this);
    mEditor.addMouseListener(this, true);
    mEditor.addKeyListener(this);
    mEditor.setTextToShowWhenEmpty("Parameters", juce::Colour(0xFFFFFFFF));
}

TypeaheadEditor::~TypeaheadEditor()
{
    if (mController != nullptr)
        mController->RemoveObserver(this);
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    // The popup holds this object as key listener and in mOnChoice, so it goes while the editor is
    // still intact.
    mPopup.reset();
    stopTimer();
}

void TypeaheadEditor::resized()
{
    mEditor.setBounds(getLocalBounds());
}

void TypeaheadEditor::UpdateSuggestions()
{
    mSuggestions.clear();
    const std::string text = Lower(mEditor.getText().toStdString());
    // Matches anywhere in the name and ignores case, so "cut" finds "Filter Cutoff". Empty text is
    // found in every name, so an empty field offers the whole list.
    for (const std::string& name : mSourceNames)
        if (Lower(name).find(text) != std::string::npos)
            mSuggestions.push_back(name);
    if (mSuggestions.empty())
    {
        HidePopup();
        return;
    }
    if (mPopup == nullptr)
    {
        mPopup = std::make_unique<TypeaheadPopupMenu>(mCheckMessage);
        mPopup->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        mPopup->setVisible(true);
        mPopup->mOnChoice = [this](const std::string& choice) {
            // Passing false suppresses the change notification, which would otherwise run
            // UpdateSuggestions again for the chosen text.
            mEditor.setText(juce::String::fromUTF8(choice.c_str()), false);
            // The popup is deleted after the list box's handler has returned.
            juce::Component::SafePointer<TypeaheadEditor> self(this);
            // The popup also owns the function now running, a second reason to delay the reset.
            // The SafePointer turns null if the editor is destroyed before the message is handled.
            juce::MessageManager::callAsync([self] {
                if (self != nullptr)
                    self->mPopup.reset();
            });
            mPopup->setVisible(false);
        };
        mPopup->addKeyListener(this);
        juce::Desktop::getInstance().addGlobalMouseListener(this);
        mListening = true;
        startTimer(kTimerPeriodMs);
    }
    const juce::Point<int> origin = mEditor.getScreenPosition().translated(0, mEditor.getHeight());
    // Longer lists scroll: 20 matches give a popup 15 rows high, 3 matches one of 3 rows.
    const int rows = std::min(static_cast<int>(mSuggestions.size()), kMaxVisibleRows);
    mPopup->setBounds(origin.x, origin.y, static_cast<int>(mEditor.getWidth() * 2.5),
                      mPopup->mListBox.getRowHeight() * rows);
    // The items must be in place before updateContent(), which asks getNumRows() for the new
    // count.
    mPopup->mItems = mSuggestions;
    mPopup->mListBox.updateContent();
    mPopup->repaint();
}

void TypeaheadEditor::HidePopup()
{
    mPopup.reset();
    stopTimer();
    if (mListening)
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
    mListening = false;
}

void TypeaheadEditor::mouseDown(const juce::MouseEvent& event)
{
    try
    {
        if (mController != nullptr && !mController->mAllPresetsSameInstrument)
        {
            mSourceNames.push_back(mCheckMessage);
            mController->SetStatus(Error, mCheckMessage);
            mController->ShowProgress();
        }
        else if (mController != nullptr)
        {
            mController->SetStatus(Warning, "Retrieving parameters");
            // The names are read afresh on each such click. Without a manager the list stays empty
            // and UpdateSuggestions closes the popup.
            mSourceNames.clear();
            if (IPresetManager* manager = mController->GetPresetManager())
            {
                PresetParamIdList ids;
                manager->GetPartParamIds(ids, static_cast<unsigned>(mPart));
                for (const PresetParamId id : ids)
                    mSourceNames.push_back(manager->GetParamNameById(id));
            }
            UpdateSuggestions();
        }
    }
    catch (const std::exception& error)
    {
        CLOG("gui", LogLevel::Error, "Typeahead: ", error.what());
    }
    // While the popup is open the global listener also reports clicks outside this field, so the
    // clicked component has to be examined.
    if (!IsInside(event.eventComponent, this))
        HidePopup();
}

bool TypeaheadEditor::keyPressed(const juce::KeyPress& key, juce::Component* origin)
{
    if (origin == &mEditor)
    {
        // Only a plain Down key is taken, to move the focus to the first suggestion; returning
        // false leaves other keys to the editor.
        if (key.getKeyCode() != juce::KeyPress::downKey || key.getModifiers().isAnyModifierKeyDown())
            return false;
        if (mPopup != nullptr)
        {
            mPopup->toFront(true);
            mPopup->mListBox.grabKeyboardFocus();
            mPopup->mListBox.selectRow(0);
        }
        return true;
    }
    if (mPopup != nullptr && IsInside(origin, mPopup.get()))
    {
        // Keys the list did not use return the focus to the editor and are replayed there, so
        // typing can go on while the list has the focus.
        mEditor.toFront(true);
        mEditor.grabKeyboardFocus();
        return mEditor.keyPressed(key);
    }
    return false;
}

void TypeaheadEditor::timerCallback()
{
    if (mIsForeground && !mIsForeground())
        HidePopup();
    const juce::Component* focused = mFocusedComponent();
    if (IsInside(focused, this) || (mPopup != nullptr && IsInside(focused, mPopup.get())))
        return;
    HidePopup();
}

void TypeaheadEditor::focusLost(FocusChangeType)
{
    // A popup that now holds the focus is kept; with the focus elsewhere, or nowhere, it is
    // discarded.
    if (mPopup != nullptr && !IsInside(mFocusedComponent(), mPopup.get()))
        mPopup.reset();
}

void TypeaheadEditor::textEditorTextChanged(juce::TextEditor&)
{
    UpdateSuggestions();
}

void TypeaheadEditor::OnTaskFinished(const int& activeTab)
{
    try
    {
        if (mController == nullptr || activeTab != 1 || !mController->mAllPresetsSameInstrument)
            return;
        const std::vector<PresetDataId> presets = mController->GetPackPresets();
        IPresetManager* manager = mController->GetPresetManager();
        if (presets.empty() || manager == nullptr)
            return;
        // The cast gives null both for a missing controller and for one of another type, so one
        // test covers both.
        auto* browser = dynamic_cast<PresetBrowserController*>(manager->FindPresetBrowserController());
        if (browser == nullptr)
            throw std::runtime_error("The preset Browser Controller hasn't been created yet");
        const std::string path = browser->GetPresetFilePath(presets.front(), true);
        // Names are compared so that a preset already loaded is not loaded again after each task.
        if (presets.front().mName != manager->GetCurrentPreset().mId.mName)
            browser->LoadPresetFromPath(0, 0, path, 3);
    }
    catch (const std::exception& error)
    {
        CLOG("gui", LogLevel::Error, "Typeahead: ", error.what());
    }
}
} // namespace JuceVelmoraLib::SoundDesignManager
