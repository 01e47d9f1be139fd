/*
 * Builds and lays out the page's rows and turns clicks and combo changes into work for the
 * controller. buttonClicked forwards to Act, which copies the row's control values into a lambda,
 * so a task works from its own copies and not from the widgets. Comparing and setting share one
 * row: the chosen operator's text decides both the button caption and, in RunParameterSequence,
 * which task starts. That sequence refreshes the browser's result list first and stops if there is
 * no browser. Problems noticed here are reported through the controller's status.
 */
#include "jucevelmoralib/src/SoundDesign/TabUtils.h"

#include "basictools/CLog.h"
#include "basictools/stlutils.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"

#include <algorithm>
#include <locale>
#include <set>
#include <sstream>

namespace JuceVelmoraLib::SoundDesignManager
{
namespace
{
// These two ids repeat the literal 2 given to Suffix and Remove in the constructor's addItem
// calls, so a change there must be made here as well.
constexpr int kSuffix = 2;
constexpr int kRemove = 2;

// The button stores the address of lookAndFeel without owning it, so the object must stay alive
// until the pointer is replaced, which the destructor does with null.
void Colour(juce::TextButton& button, juce::uint32 colour, SDLookAndFeel& lookAndFeel)
{
    button.setColour(juce::TextButton::buttonColourId, juce::Colour(colour));
    button.setColour(juce::TextButton::textColourOffId, juce::Colour(0xFFFFFFFF));
    button.setLookAndFeel(&lookAndFeel);
}

bool IsSetOperator(const juce::String& text)
{
    // The test goes by item text, not id, so renaming either item in the constructor would make it
    // count as a comparison.
    return text == "=" || text == "New";
}

float ReadFloat(const std::string& text)
{
    std::istringstream in(text);
    // The classic locale makes the point the decimal separator whatever the global locale is, so
    // "0.5" gives 0.5 where decimals are written with a comma too. Empty text leaves the initial
    // 0.
    in.imbue(std::locale::classic());
    float value = 0.0f;
    in >> value;
    return value;
}
} // namespace

std::optional<unsigned> TabUtils::MacroOf(size_t button)
{
    // Captions count from 1 and macros from 0, hence the shift: button 1 gives macro 0 and button
    // 4 gives macro 3. Index 0 has to be caught first, because 0 - 1 would wrap round in size_t.
    if (button == 0)
        return std::nullopt;
    return static_cast<unsigned>(button - 1);
}

TabUtils::TabUtils(SoundDesignerModeController& controller) : mController(controller), mParameterName(&controller)
{
    mController.AddObserver(this);

    mPositionCombo.addItem("Prefix", 1);
    mPositionCombo.addItem("Suffix", 2);
    mPositionCombo.setSelectedId(1, juce::dontSendNotification);
    mActionCombo.addItem("Add", 1);
    mActionCombo.addItem("Remove", 2);
    mActionCombo.setSelectedId(1, juce::dontSendNotification);

    mInstrumentCombo.setTextWhenNothingSelected("Instrument");
    for (uint32_t id = 0; id < InstrumentCatalog::Size; ++id)
    {
        // Item ids are the catalogue id plus one, because JUCE reserves id 0 for nothing selected.
        // An id without a name is left out, which leaves a gap but does not shift the later items.
        const std::string name = InstrumentCatalog::GetName(id);
        if (!name.empty())
            mInstrumentCombo.addItem(juce::String::fromUTF8(name.c_str()), static_cast<int>(id + 1));
    }
    // Catalogue id 0 may have no name; then item 1 does not exist and the placeholder text stays.
    if (mInstrumentCombo.indexOfItemId(1) >= 0)
        mInstrumentCombo.setSelectedId(1, juce::dontSendNotification);

    for (size_t k = 0; k < mResetButtons.size(); ++k)
    {
        const juce::String text = k == 0 ? juce::String("All") : juce::String(static_cast<int>(k));
        mResetButtons[k].setButtonText(text);
        mRenameButtons[k].setButtonText(text);
    }

    mParameterName.mPart = 0;
    mOperatorCombo.addSectionHeading("Get");
    // The comparisons take ids 1 to 6 in this order; headings and the separator take none, so the
    // setters continue at 7 and 8.
    int id = 1;
    for (const char* text : {"==", ">=", "<=", ">", "<", "!="})
        mOperatorCombo.addItem(text, id++);
    mOperatorCombo.addSeparator();
    mOperatorCombo.addSectionHeading("Set");
    mOperatorCombo.addItem("=", 7);
    mOperatorCombo.addItem("New", 8);
    mOperatorCombo.addListener(this);
    // This notification arrives later through the message queue, so SetGetMode is also called
    // directly to have the caption and value filter right from the start.
    mOperatorCombo.setSelectedId(1, juce::sendNotificationAsync);
    SetGetMode(true);

    // Shown only for an effect whose variations the browser does not show.
    const auto& variations = InstrumentVariations();
    const auto entry = variations.find(static_cast<int32_t>(InstrumentCatalog::ProductId));
    const bool variationRow = PresetCatalog::GetCategory(static_cast<int32_t>(InstrumentCatalog::ProductId)) == 9 &&
                              entry != variations.end() && !entry->second.enabled;
    if (variationRow)
    {
        int item = 1;
        for (const std::string& name : entry->second.values)
            mVariationCombo.addItem(juce::String::fromUTF8(name.c_str()), item++);
    }

    std::set<std::string> designers;
    for (const PresetDataId& preset : mController.GetAllPresets())
        designers.insert(preset.mSoundDesigner);
    mDesignerCombo.addItem("ALL", 1);
    mDesignerCombo.addSeparator();
    int designerId = 2;
    for (const std::string& name : designers)
    {
        if (!name.empty())
            mDesignerCombo.addItem(juce::String::fromUTF8(name.c_str()), designerId);
        // The id advances for an empty name too. The set sorts such a name first, so it uses up id
        // 2 and the next designer gets 3; the filter works from the item's text, not from these
        // ids.
        ++designerId;
    }
    mDesignerCombo.addListener(this);

    for (juce::ComboBox* combo : {&mPositionCombo, &mActionCombo, &mInstrumentCombo, &mOperatorCombo})
        combo->setJustificationType(juce::Justification::centred);
    for (juce::TextButton* button :
         {&mAffixButton, &mFormatButton, &mInstrumentButton, &mReformatButton, &mParameterButton})
        Colour(*button, 0xFF008000, mLookAndFeel);
    for (size_t k = 0; k < mResetButtons.size(); ++k)
    {
        Colour(mResetButtons[k], 0xFF008000, mLookAndFeel);
        Colour(mRenameButtons[k], 0xFF008000, mLookAndFeel);
    }
    Colour(mCheckButton, 0xFF47464D, mLookAndFeel);
    Colour(mRefreshButton, 0xFFFFA500, mLookAndFeel);

    std::vector<juce::Component*> shown {
        &mAffixLabel,      &mAffixEditor,     &mPositionCombo,   &mActionCombo,      &mAffixButton,   &mFormatLabel,
        &mFormatButton,    &mInstrumentLabel, &mInstrumentCombo, &mInstrumentButton, &mResetLabel,    &mRenameLabel,
        &mReformatButton,  &mParameterLabel,  &mCheckButton,     &mParameterName,    &mOperatorCombo, &mValueEditor,
        &mParameterButton, &mRefreshButton,   &mDesignerLabel,   &mDesignerCombo};
    for (size_t k = 0; k < mResetButtons.size(); ++k)
    {
        shown.push_back(&mResetButtons[k]);
        shown.push_back(&mRenameButtons[k]);
    }
    // Without the variation row its three components never become children of the page, although
    // they still get bounds in resized() and the button its listener.
    if (variationRow)
        for (juce::Component* component :
             {static_cast<juce::Component*>(&mVariationLabel), static_cast<juce::Component*>(&mVariationCombo),
              static_cast<juce::Component*>(&mVariationButton)})
            shown.push_back(component);
    for (juce::Component* component : shown)
        addAndMakeVisible(component);
    for (juce::Button* button :
         std::initializer_list<juce::Button*> {&mAffixButton, &mFormatButton, &mInstrumentButton, &mReformatButton,
                                               &mCheckButton, &mParameterButton, &mRefreshButton, &mVariationButton})
        button->addListener(this);
    for (size_t k = 0; k < mResetButtons.size(); ++k)
    {
        mResetButtons[k].addListener(this);
        mRenameButtons[k].addListener(this);
    }
}

TabUtils::~TabUtils()
{
    mController.RemoveObserver(this);
    // Clears the buttons' pointers to mLookAndFeel while that member still exists.
    for (juce::Component* child : getChildren())
        child->setLookAndFeel(nullptr);
}

// The editor takes ownership of each filter passed in. A filter checks text as it is inserted and
// leaves existing text alone, so something typed in set mode can remain after the switch to get
// mode; RunParameterSequence therefore tests the value again. In set mode, -1 and the empty
// character list lift both limits.
void TabUtils::SetGetMode(bool get)
{
    mParameterButton.setButtonText(get ? "GET" : "SET");
    if (get)
        mValueEditor.setInputFilter(new juce::TextEditor::LengthAndCharacterRestriction(10, "0123456789."), true);
    else
        mValueEditor.setInputFilter(new juce::TextEditor::LengthAndCharacterRestriction(-1, {}), true);
}

void TabUtils::paint(juce::Graphics& g)
{
    g.fillAll(mBackgroundColour);
    g.setColour(juce::Colour(0xFFFFFFFF));
    // An eighth of the height matches the top of the instrument row, which resized() puts at 4 *
    // (H / 32): with H = 640 both give 80.
    const float y = 0.125f * static_cast<float>(getHeight());
    g.drawLine(0.0f, y, static_cast<float>(getWidth()), y, static_cast<float>(mLineThickness));
}

void TabUtils::resized()
{
    const int W = getWidth();
    const int H = getHeight();
    // The first row adds up to the full width: label c, editor c + f, two boxes of c and a button
    // of f. With W = 1000, c is 200 and f is 100, so it ends at exactly 1000.
    const int c = W / 5;
    const int f = W / 10;
    const int q = W / 4;
    const int t = W / 20;
    const int d = H / 32;
    // Everything is clipped to what remains of the tab.
    const auto place = [W, H](juce::Component& component, int x, int y, int w, int h) {
        // A component that starts beyond the edge gets size 0 instead of a negative one.
        component.setBounds(x, y, std::max(0, std::min(w, W - x)), std::max(0, std::min(h, H - y)));
    };
    int y = 0;
    place(mAffixLabel, 0, y, c, d);
    place(mAffixEditor, c, y, f + c, d);
    place(mPositionCombo, 2 * c + f, y, c, d);
    place(mActionCombo, 3 * c + f, y, c, d);
    place(mAffixButton, 4 * c + f, y, f, d);
    y = 2 * d;
    place(mFormatLabel, 0, y, c, d);
    place(mFormatButton, 2 * c + f, y, f, d);
    y = 4 * d;
    place(mInstrumentLabel, 0, y, c, d);
    place(mInstrumentCombo, 2 * c + f, y, 2 * c, d);
    place(mInstrumentButton, 4 * c + f, y, f, d);
    y = 8 * d;
    place(mResetLabel, 10, y, q, d);
    // Halving after the multiplication keeps rounding from adding up along the row. With W = 1000
    // the buttons start at 250, 300, 350, 400 and 450 and are 50 wide, so they touch without
    // overlapping.
    for (size_t k = 0; k < mResetButtons.size(); ++k)
        place(mResetButtons[k], q + (static_cast<int>(k) * f) / 2, y, t, d);
    y = 10 * d;
    place(mRenameLabel, 10, y, q, d);
    for (size_t k = 0; k < mRenameButtons.size(); ++k)
        place(mRenameButtons[k], q + (static_cast<int>(k) * f) / 2, y, t, d);
    place(mReformatButton, q + 3 * f, y, (3 * f) / 2, d);
    y = 12 * d;
    place(mParameterLabel, 0, y, W, d + 2 * mLineThickness);
    y = 13 * d + 2 * mLineThickness;
    place(mCheckButton, 0, y, f, d);
    place(mParameterName, f, y, c, d);
    place(mOperatorCombo, f + c, y, c, d);
    place(mValueEditor, f + 2 * c, y, c, d);
    place(mParameterButton, f + 3 * c, y, f, d);
    place(mRefreshButton, 2 * f + 3 * c, y, f, d);
    y = 17 * d + 2 * mLineThickness;
    place(mVariationLabel, 0, y, c, d);
    place(mVariationCombo, c, y, f + c, d);
    place(mVariationButton, 2 * c + f, y, c, d);
    y = 19 * d + 2 * mLineThickness;
    place(mDesignerLabel, 0, y, c, d);
    place(mDesignerCombo, c, y, c, d);
}

void TabUtils::comboBoxChanged(juce::ComboBox* box)
{
    if (box == &mOperatorCombo)
        SetGetMode(!IsSetOperator(mOperatorCombo.getText()));
    else if (box == &mDesignerCombo)
    {
        const std::string designer = mDesignerCombo.getText().toStdString();
        StartTask([designer](SoundDesignerModeController& c) { c.FilterBySoundDesigner(designer); });
    }
}

void TabUtils::StartTask(std::function<void(SoundDesignerModeController&)> task)
{
    SoundDesignerModeController* controller = &mController;
    // The wrapper hands the task its controller when it runs, so no task has to capture a pointer
    // to this page.
    controller->StartTask([controller, task = std::move(task)] { task(*controller); }, true);
}

bool TabUtils::RefreshResultList()
{
    IPresetManager* manager = mController.GetPresetManager();
    IPresetBrowserController* browser = manager != nullptr ? manager->FindPresetBrowserController() : nullptr;
    if (browser == nullptr)
    {
        mController.SetStatus(Error, "The preset Browser Controller hasn't been created yet");
        mController.ShowProgress();
        return false;
    }
    browser->RefreshPresetList(false, false);
    return true;
}

void TabUtils::RunParameterSequence()
{
    if (!RefreshResultList())
        return;
    const juce::String op = mOperatorCombo.getText();
    const std::string name = mParameterName.mEditor.getText().toStdString();
    const std::string value = mValueEditor.getText().toStdString();
    if (IsSetOperator(op))
    {
        const bool createMissing = op == "New";
        StartTask([name, value, createMissing](SoundDesignerModeController& c) {
            c.SetParameterOnAllPresets(name, value, createMissing);
        });
        return;
    }
    if (value.empty() || !stlutils::IsNumber(value))
    {
        mController.SetStatus(Error, "Wrong value");
        mController.ShowProgress();
        // No task starts on this path, so the end is announced from here.
        mController.NotifyTaskFinished();
        return;
    }
    // "==" has no branch of its own and keeps this initial value. As an example, ">=" with "0.5"
    // filters by GreaterOrEqual and 0.5f.
    ParameterComparison comparison = Equal;
    if (op == "<=")
        comparison = LessOrEqual;
    else if (op == ">=")
        comparison = GreaterOrEqual;
    else if (op == "<")
        comparison = Less;
    else if (op == ">")
        comparison = Greater;
    else if (op == "!=")
        comparison = NotEqual;
    const float threshold = ReadFloat(value);
    StartTask([name, comparison, threshold](SoundDesignerModeController& c) {
        c.FilterByParameterValue(name, comparison, threshold);
    });
}

void TabUtils::buttonClicked(juce::Button* button)
{
    try
    {
        Act(button);
    }
    catch (const std::exception& error)
    {
        mController.SetStatus(Error, error.what());
        mController.ShowProgress();
        CLOG("gui", LogLevel::Error, "Utilities page: ", error.what());
    }
}

void TabUtils::Act(juce::Button* button)
{
    if (button == &mAffixButton)
    {
        // Testing for the second item makes any other selection, including none, mean prefix and
        // add.
        const bool isPrefix = mPositionCombo.getSelectedId() != kSuffix;
        const bool isAdd = mActionCombo.getSelectedId() != kRemove;
        const std::string affix = mAffixEditor.getText().toStdString();
        StartTask([isPrefix, isAdd, affix](SoundDesignerModeController& c) { c.SetAffix(isPrefix, isAdd, affix); });
    }
    else if (button == &mFormatButton)
        StartTask([](SoundDesignerModeController& c) { c.CapitalizeNames(); });
    else if (button == &mInstrumentButton)
    {
        const std::string name = mInstrumentCombo.getText().toStdString();
        const InstrumentChoice instrument {static_cast<int32_t>(InstrumentCatalog::FindIdByName(name)), name};
        StartTask([instrument](SoundDesignerModeController& c) { c.SetInstrumentId(instrument); });
    }
    else if (button == &mReformatButton)
        StartTask([](SoundDesignerModeController& c) { c.ReformatMacroNames(); });
    else if (button == &mVariationButton)
    {
        const std::string variation = mVariationCombo.getText().toStdString();
        StartTask([variation](SoundDesignerModeController& c) { c.ConvertToVariation(variation); });
    }
    else if (button == &mCheckButton)
    {
        // The flag is read after the check has run; the same flag decides in TypeaheadEditor
        // whether a click loads parameter names.
        mController.CheckPackInstrument();
        if (mController.mAllPresetsSameInstrument)
            mController.SetStatus(Success, "All presets shared the same instrument");
        else
            mController.SetStatus(Error, "All presets doesnt share the same instrument");
    }
    else if (button == &mRefreshButton)
        RefreshResultList();
    else if (button == &mParameterButton)
        RunParameterSequence();
    else
        for (size_t k = 0; k < mResetButtons.size(); ++k)
        {
            const std::optional<unsigned> macro = MacroOf(k);
            if (button == &mResetButtons[k])
            {
                // Goes to the controller's StartTask directly because this task passes false where
                // the helper passes true.
                SoundDesignerModeController* controller = &mController;
                mController.StartTask([controller, macro] { controller->ResetMacros(macro); }, false);
            }
            else if (button == &mRenameButtons[k])
                StartTask([macro](SoundDesignerModeController& c) { c.RenameMacros(macro); });
        }
}
} // namespace JuceVelmoraLib::SoundDesignManager
