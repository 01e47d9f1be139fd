/*
 * Turns the controller's two validation reports into a page of foldable groups and writes the same
 * findings out as CSV text. When a task finishes on the first tab, the page drops its groups,
 * builds new ones from the error and warning reports and lays them out again. Each group is the
 * model of its own list box and supplies that list with line components, which hold a raw pointer
 * back to the group and reach the controller through it. Folding a group changes its height, and a
 * callback then makes the page stack the groups anew. Fixes and preset loading go out through the
 * controller, and the page learns of new results by observing it.
 */
#include "jucevelmoralib/src/Preset/UserDataFolders.h"
#include "jucevelmoralib/src/SoundDesign/TabPresetValidator.h"

#include "basictools/AtomicFile.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

namespace JuceVelmoraLib::SoundDesignManager
{
namespace
{
// Highest issue code for which BuildGroups offers fixes: code 16 still makes a fixable candidate,
// code 17 does not.
constexpr int kLastFixableCode = 16;

juce::String Text(const std::string& text)
{
    // The text is decoded explicitly as UTF-8, because juce::String's plain char constructor
    // expects ASCII and would garble accented preset names or messages.
    return juce::String::fromUTF8(text.c_str());
}

std::string LocalTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    // localtime_r fills the caller's own struct, so the result does not depend on the static
    // buffer that localtime shares between callers.
    localtime_r(&now, &local);
    std::ostringstream out;
    // The classic locale fixes the form that %c prints, whatever global locale the host process
    // has set.
    out.imbue(std::locale::classic());
    out << std::put_time(&local, "%c");
    return out.str();
}
} // namespace

std::optional<juce::Rectangle<int>> MainDisplayUserArea()
{
    const juce::Displays::Display* main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // JUCE returns null when no display is marked as the main one, for instance on a headless
    // machine; the page then stacks its panels.
    if (main == nullptr)
        return std::nullopt;
    return main->userArea;
}

// Serves both the group headings and the "Error Type" column of the CSV, so a finding carries the
// same title in both places.
std::string IssueTitle(int32_t code)
{
    const auto& titles = PresetValidationMessages();
    const auto it = titles.find(code);
    return it != titles.end() ? it->second : "Code " + std::to_string(code);
}

std::string RemoveCommas(std::string text)
{
    // std::remove moves the kept characters forward in their order and erase cuts the leftover
    // tail, so "a, b,c" becomes "a bc". The space after a comma stays.
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return text;
}

// ---------------------------------------------------------------------------------------------------------
void CustomLabelListener::mouseDown(const juce::MouseEvent& event)
{
    if (mGroup == nullptr)
        return;
    // The label covers its whole row and takes the mouse press itself, so it has to pass the
    // selection on to the list box. The final false marks this as a press rather than a release.
    mGroup->mList.selectRowsBasedOnModifierKeys(mRow, event.mods, false);
    // The first press of a double click has a count of 1 and only selects; the second has 2 and
    // goes on to load. A third quick press counts 3 and does not load again.
    if (event.getNumberOfClicks() != 2 || mGroup->mController == nullptr)
        return;
    SoundDesignerModeController& controller = *mGroup->mController;
    IPresetManager* manager = controller.GetPresetManager();
    // A missing manager and a browser controller of another type both end as null here, and so
    // share the status message below.
    auto* browser = manager != nullptr ? dynamic_cast<PresetBrowserController*>(manager->FindPresetBrowserController())
                                       : nullptr;
    if (browser == nullptr)
    {
        controller.SetStatus(Error, "The preset Browser Controller hasn't been created yet");
        controller.ShowProgress();
        return;
    }
    try
    {
        browser->LoadPresetFromPath(0, 0, mPresetPath, 3);
    }
    catch (const std::exception& error)
    {
        // The exception is caught and logged here so that a preset that fails to load does not
        // throw into the JUCE message loop.
        CLOG("gui", LogLevel::Error, "Validation page: loading ", mPresetPath, " failed: ", error.what());
    }
}

// ---------------------------------------------------------------------------------------------------------
LinePresetToValidate::LinePresetToValidate(const PresetValidationIssue& issue, GroupPresetToValidate* group,
                                           bool fixable, int row)
    : mIssue(issue), mGroup(group), mFixable(fixable), mLabel(group, row, issue.mPath)
{
    // The issue is copied into the line and its path into the label, so neither refers back to the
    // group's vector. A line that is reused for another row must have both replaced, as
    // refreshComponentForRow does.
    mLabel.setText(Text(mIssue.mMessage), juce::dontSendNotification);
    mLabel.setColour(juce::Label::textColourId, juce::Colour(0xFFFFFFFF));
    addAndMakeVisible(mLabel);
    mFixButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF47464D));
    mFixButton.setColour(juce::TextButton::textColourOffId, juce::Colour(0xFFFFFFFF));
    mFixButton.setLookAndFeel(&mLookAndFeel);
    if (mFixable)
    {
        mFixButton.setButtonText("Fix");
        mFixButton.addListener(this);
        addAndMakeVisible(mFixButton);
    }
}

LinePresetToValidate::~LinePresetToValidate()
{
    // The look-and-feel is a member of this same line and was set whether or not the line is
    // fixable, so it is detached in every case. JUCE expects no component to refer to a
    // look-and-feel that is being destroyed.
    mFixButton.setLookAndFeel(nullptr);
}

void LinePresetToValidate::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The label spans the full width and the button, added after it, lies on top of its right end.
    // With a width of 400 and the row height of 25, the button sits at x 370, y 1 and is 30 wide
    // and 22 high.
    mLabel.setBounds(0, 0, w, h);
    if (mFixable)
        mFixButton.setBounds(w - static_cast<int>(mFixWidth), h / 16, static_cast<int>(mFixWidth), h - h / 8);
}

void LinePresetToValidate::buttonClicked(juce::Button* button)
{
    if (button != &mFixButton || mGroup == nullptr || mGroup->mController == nullptr)
        return;
    try
    {
        // The page is rebuilt after this handler has returned, so the line may go then.
        mGroup->mController->FixPreset(mIssue);
    }
    catch (const std::exception& error)
    {
        // A failed fix is shown to the user through the controller's status as well as logged;
        // nothing is thrown out of the click handler.
        mGroup->mController->SetStatus(Error, error.what());
        CLOG("gui", LogLevel::Error, "Validation page: ", error.what());
    }
}

// ---------------------------------------------------------------------------------------------------------
GroupPresetToValidate::GroupPresetToValidate(int32_t code, std::vector<PresetValidationIssue> issues,
                                             bool fixableCandidate, SoundDesignerModeController* controller,
                                             float width, float height, TabPresetValidator* page)
    : mPage(page), mController(controller), mIssues(std::move(issues))
{
    mList.setModel(this);
    const std::string title = IssueTitle(code);
    const auto& help = PresetValidationFixTexts();
    if (const auto it = help.find(code); it != help.end())
        mHelpText = "[HELP] " + it->second;
    IPresetManager* manager = mController != nullptr ? mController->GetPresetManager() : nullptr;
    // Three things must hold: the code is within the fixable range, there is a preset manager, and
    // that manager reports sound design mode as available. A null controller counts as no manager.
    mFixable = fixableCandidate && manager != nullptr && manager->IsSoundDesignModeAvailable();
    if (mFixable && !mIssues.empty())
    {
        mFixAllButton.addListener(this);
        // Clicks arrive through the button listener, while hovering needs this separate mouse
        // listener; it feeds mouseEnter and mouseExit, which show the help text.
        mFixAllButton.addMouseListener(this, false);
        mFixAllButton.setName(Text(title));
        mFixAllButton.setButtonText("Fix All");
        mFixAllButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF008000));
        mFixAllButton.setColour(juce::TextButton::textColourOffId, juce::Colour(0xFFFFFFFF));
        mFixAllButton.setLookAndFeel(&mLookAndFeel);
        addAndMakeVisible(mFixAllButton);
    }
    mFoldToggle.setLookAndFeel(&mLookAndFeel);
    mFoldToggle.addListener(this);
    addAndMakeVisible(mFoldToggle);
    mTitle.setFont(juce::Font(20.0f, juce::Font::plain));
    mTitle.setColour(juce::Label::textColourId, juce::Colour(0xFFFFFFFF));
    // The number in brackets is the count of findings, so three findings of an untitled code 17
    // read "Code 17 (3) ".
    mTitle.setText(Text(title + " (" + std::to_string(mIssues.size()) + ") "), juce::dontSendNotification);
    addAndMakeVisible(mTitle);
    mList.setColour(juce::ListBox::outlineColourId, juce::Colour(0xFF808080));
    mList.setColour(juce::ListBox::backgroundColourId, juce::Colour(0xFF27272D));
    mList.setOutlineThickness(1);
    mList.setMultipleSelectionEnabled(false);
    mList.setRowHeight(std::max(1, mRowHeight));
    mList.updateContent();
    mList.getViewport()->setScrollBarThickness(10);
    addAndMakeVisible(mList);
    // BuildGroups passes half the page height as the limit. On a page 600 high the limit is 300: 4
    // findings need 100 and give a group of 100 + 20 + 5 = 125, while 12 findings need 300, reach
    // the limit and give 5 + 150 = 155, so their list scrolls. Of the size set here only the
    // height lasts, because BuildGroups sets its own width right after.
    const int rows = static_cast<int>(mIssues.size()) * mRowHeight;
    const int w = static_cast<int>(std::floor(width)) - 20;
    if (static_cast<float>(rows) >= height)
        setSize(w, mBottomMargin + static_cast<int>(std::floor(height / 2.0f)));
    else
        setSize(w, rows + mHeaderHeight + mBottomMargin);
}

GroupPresetToValidate::~GroupPresetToValidate()
{
    // The list, the buttons and the look-and-feel are members that point to this group or to each
    // other, so the links are cut here while all of them still exist.
    mFixAllButton.removeMouseListener(this);
    mFixAllButton.setLookAndFeel(nullptr);
    mFoldToggle.setLookAndFeel(nullptr);
    mList.setModel(nullptr);
}

int GroupPresetToValidate::getNumRows()
{
    return static_cast<int>(mIssues.size());
}

void GroupPresetToValidate::paintListBoxItem(int, juce::Graphics& g, int, int, bool selected)
{
    // The white fill pairs with the black text that refreshComponentForRow gives a selected line;
    // change one and the other becomes unreadable.
    if (selected)
        g.fillAll(juce::Colour(0xFFFFFFFF));
}

// By the JUCE contract this method owns the component passed in and must either return it or
// delete it; otherwise it leaks or is used after deletion.
juce::Component* GroupPresetToValidate::refreshComponentForRow(int row, bool selected, juce::Component* existing)
{
    // A list box may ask for rows past the end while it fills its visible area, so this range
    // check also guards the vector access below.
    if (row < 0 || row >= getNumRows())
    {
        delete existing;
        return nullptr;
    }
    const PresetValidationIssue& issue = mIssues[static_cast<size_t>(row)];
    auto* line = dynamic_cast<LinePresetToValidate*>(existing);
    if (line != nullptr)
    {
        // A line is recycled for whichever row scrolls into view, so the issue, text, row number
        // and path must change together. A stale path would load the wrong preset, and a stale
        // issue would fix the wrong one.
        line->mIssue = issue;
        line->mLabel.setText(Text(issue.mMessage), juce::dontSendNotification);
        line->mLabel.mRow = row;
        line->mLabel.mPresetPath = issue.mPath;
    }
    else
    {
        delete existing;
        line = new LinePresetToValidate(issue, this, mFixable, row);
    }
    line->mLabel.setColour(juce::Label::textColourId, juce::Colour(selected ? 0xFF000000 : 0xFFFFFFFF));
    // Each group has its own list, so one selection for the whole page has to be enforced by hand.
    // Clearing another list refreshes its rows with selected false, which does not come back
    // through this branch, so there is no endless loop.
    if (selected && mPage != nullptr)
        mPage->DeselectOtherGroups(this);
    return line;
}

void GroupPresetToValidate::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    mFoldToggle.setBounds(0, 4, 12, 12);
    mFixAllButton.setBounds(w - mFixAllWidth, 0, mFixAllWidth, mHeaderHeight);
    mTitle.setBounds(mIndent, 0, w - 80, mHeaderHeight);
    // While folded, the list keeps the empty bounds that buttonClicked gave it; laying it out here
    // would undo that.
    if (!mList.isVisible())
        return;
    const int rows = getNumRows() * mRowHeight;
    // The 2 extra pixels make room for the 1 pixel outline above and below. With 4 rows and a
    // height of 125, 100 is less than 105 and the list gets 102; with 12 rows and a height of 155
    // it gets the remaining 135 and scrolls.
    const int listHeight = rows < h - mHeaderHeight ? rows + 2 : h - mHeaderHeight;
    mList.setBounds(mIndent, mHeaderHeight, w - mIndent, listHeight);
}

void GroupPresetToValidate::buttonClicked(juce::Button* button)
{
    if (button == &mFoldToggle)
    {
        // The height is saved before the list is hidden, as it is about to shrink to the header.
        // The list starts out visible, so the first click always folds and mSavedHeight is set
        // before it is ever restored.
        if (mList.isVisible())
            mSavedHeight = getHeight();
        mList.setVisible(!mList.isVisible());
        int height = mSavedHeight;
        if (!mList.isVisible())
        {
            mList.setBounds(mIndent, mHeaderHeight, 0, 0);
            height = mHeaderHeight;
        }
        // Visibility has already been switched, so when this unfolds the group, the resized call
        // it triggers sees a visible list and gives it its bounds back.
        setBounds(getX(), getY(), getWidth(), height);
        // Only the page can move the groups below this one. The callback is empty until
        // BuildGroups sets it, and calling an empty std::function would throw.
        if (mOnResize)
            mOnResize();
        repaint();
    }
    else if (button == &mFixAllButton && mController != nullptr)
    {
        try
        {
            mController->FixPresets(mIssues);
        }
        catch (const std::exception& error)
        {
            mController->SetStatus(Error, error.what());
            CLOG("gui", LogLevel::Error, "Validation page: ", error.what());
        }
    }
}

void GroupPresetToValidate::mouseEnter(const juce::MouseEvent& event)
{
    // The group also receives these events for its own area, so the source is checked to show the
    // help only over the Fix All button.
    if (event.eventComponent == &mFixAllButton && !mHelpText.empty() && mController != nullptr &&
        mController->mInfoBar != nullptr)
        mController->mInfoBar->ShowHint(mHelpText);
}

void GroupPresetToValidate::mouseExit(const juce::MouseEvent& event)
{
    if (event.eventComponent == &mFixAllButton && !mHelpText.empty() && mController != nullptr &&
        mController->mInfoBar != nullptr)
        mController->mInfoBar->EndHint();
}

// ---------------------------------------------------------------------------------------------------------
void PresetValidatorContainer::DeleteGroups()
{
    // Each group leaves the component tree before it is destroyed. On an empty container this does
    // nothing, so the page destructor and the container's own destructor can both call it.
    for (auto& group : mGroups)
        removeChildComponent(group.get());
    mGroups.clear();
}

// ---------------------------------------------------------------------------------------------------------
TabPresetValidator::TabPresetValidator(SoundDesignerModeController* controller, int width, int height)
    : mController(controller)
{
    for (juce::GroupComponent* box : {&mWarningsBox, &mErrorsBox})
    {
        box->setColour(juce::GroupComponent::outlineColourId, juce::Colour(0xFF808080));
        box->setColour(juce::GroupComponent::textColourId, juce::Colour(0xFFFFFFFF));
        box->setTextLabelPosition(juce::Justification::centred);
    }
    // The false tells the viewport not to delete its content, since both containers are members of
    // the page.
    mWarningsViewport.setViewedComponent(&mWarningsContainer, false);
    mErrorsViewport.setViewedComponent(&mErrorsContainer, false);
    for (juce::Viewport* viewport : {&mWarningsViewport, &mErrorsViewport})
    {
        viewport->setScrollBarThickness(10);
        viewport->setLookAndFeel(&mLookAndFeel);
    }
    mExportButton.addListener(this);
    addAndMakeVisible(mWarningsBox);
    addAndMakeVisible(mErrorsBox);
    addAndMakeVisible(mExportButton);
    addAndMakeVisible(mWarningsViewport);
    addAndMakeVisible(mErrorsViewport);
    // This runs resized while both containers are still empty, which hides the two panels and
    // places only the export button.
    setSize(width, height);
    // Registration comes last, so a notification can only reach a page whose viewports and buttons
    // are set up.
    if (mController != nullptr)
        mController->AddObserver(this);
}

TabPresetValidator::~TabPresetValidator()
{
    // The page leaves the observer list first, so no finished task can rebuild groups while they
    // are being torn down. The groups go next, while the page they point to still exists.
    if (mController != nullptr)
        mController->RemoveObserver(this);
    mErrorsContainer.DeleteGroups();
    mWarningsContainer.DeleteGroups();
    mWarningsViewport.setLookAndFeel(nullptr);
    mErrorsViewport.setLookAndFeel(nullptr);
}

void TabPresetValidator::paint(juce::Graphics& g)
{
    g.fillAll(mBackgroundColour);
}

void TabPresetValidator::OnTaskFinished(const int& activeTab)
{
    if (activeTab != 0 || mController == nullptr)
        return;
    // Groups hold copies of their findings and are replaced rather than updated, so fold states
    // and the selection do not survive a new result.
    mErrorsContainer.DeleteGroups();
    mWarningsContainer.DeleteGroups();
    const bool warnings = !mController->mWarnings.Empty();
    const bool errors = !mController->mErrors.Empty();
    if (warnings)
        BuildGroups(mController->mWarnings, mWarningsContainer);
    if (errors)
        BuildGroups(mController->mErrors, mErrorsContainer);
    if (warnings || errors)
        resized();
}

void TabPresetValidator::BuildGroups(const PresetValidationReport& report, PresetValidatorContainer& container)
{
    const int w = getWidth();
    const int h = getHeight();
    int y = 0;
    for (const auto& [code, issues] : report.Issues())
    {
        auto group = std::make_unique<GroupPresetToValidate>(code, issues, code <= kLastFixableCode, mController,
                                                             static_cast<float>(w - 30), static_cast<float>(h) * 0.5f,
                                                             this);
        group->setBounds(0, y, w - 30, group->getHeight());
        // The callback is stored in the group and holds a safe pointer, which turns null when the
        // page is destroyed, so a late call does nothing.
        juce::Component::SafePointer<TabPresetValidator> self(this);
        group->mOnResize = [self] {
            if (self != nullptr)
                self->resized();
        };
        y += group->getHeight();
        // The group is added to the container while the local pointer still owns it; after the
        // move below, that pointer is null and must not be dereferenced.
        container.addAndMakeVisible(*group);
        container.mGroups.push_back(std::move(group));
    }
    container.setSize(w, y);
}

void TabPresetValidator::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const size_t errors = mErrorsContainer.mGroups.size();
    const size_t warnings = mWarningsContainer.mGroups.size();
    // The query is a replaceable member; an empty one is treated like a missing display.
    const std::optional<juce::Rectangle<int>> display = mMainDisplay ? mMainDisplay() : std::nullopt;
    // The panels go side by side once the page is at least half as wide as the main display: on
    // one 1920 wide, a page of 960 is wide and one of 959 is stacked. Without a display they are
    // stacked.
    const bool wide = display.has_value() && w >= display->getWidth() / 2;
    for (const bool isErrors : {true, false})
    {
        const bool empty = (isErrors ? errors : warnings) == 0;
        juce::GroupComponent& box = isErrors ? mErrorsBox : mWarningsBox;
        juce::Viewport& viewport = isErrors ? mErrorsViewport : mWarningsViewport;
        PresetValidatorContainer& container = isErrors ? mErrorsContainer : mWarningsContainer;
        box.setVisible(!empty);
        viewport.setVisible(!empty);
        container.setVisible(!empty);
        // The second argument says that the other panel has no groups, in which case this one
        // takes all the space above the export button.
        if (!empty)
            LayoutPanel(isErrors, (isErrors ? warnings : errors) == 0, wide);
    }
    mExportButton.setBounds(0, h - 40, w, 40);
}

void TabPresetValidator::LayoutPanel(bool errors, bool onlyOne, bool wide)
{
    // Every case leaves the bottom 40 pixels to the export button. With a page of 1000 by 640, a
    // lone panel gets 1000 by 600, side by side each gets 500 by 600, and stacked each gets 1000
    // by 300, the warnings starting at y 300.
    const int W = getWidth();
    const int H = getHeight();
    juce::Rectangle<int> area;
    if (onlyOne)
        area = {0, 0, W, H - 40};
    else if (wide)
        area = errors ? juce::Rectangle<int>(0, 0, W / 2, H - 40) : juce::Rectangle<int>(W / 2, 0, W / 2, H - 40);
    else
        area = errors ? juce::Rectangle<int>(0, 0, W, H / 2 - 20) : juce::Rectangle<int>(0, H / 2 - 20, W, H / 2 - 20);
    juce::GroupComponent& box = errors ? mErrorsBox : mWarningsBox;
    juce::Viewport& viewport = errors ? mErrorsViewport : mWarningsViewport;
    PresetValidatorContainer& container = errors ? mErrorsContainer : mWarningsContainer;
    box.setBounds(area);
    viewport.setBounds(area.getX() + 15, area.getY() + 15, area.getWidth() - 15, area.getHeight() - 30);
    int top = 0;
    for (auto& group : container.mGroups)
    {
        // Only position and width change here. The height stays the group's own, so a folded group
        // keeps its 20 pixels and those below it move up.
        group->setBounds(0, top, area.getWidth() - 30, group->getHeight());
        top += group->getHeight();
    }
    container.setBounds(15, 15, area.getWidth() - 30, top);
}

void TabPresetValidator::DeselectOtherGroups(GroupPresetToValidate* group)
{
    // Both containers are searched, so picking an error also clears a selected warning.
    for (PresetValidatorContainer* container : {&mErrorsContainer, &mWarningsContainer})
        for (auto& other : container->mGroups)
            if (other.get() != group && other->mList.getNumSelectedRows() > 0)
                other->mList.deselectAllRows();
}

void TabPresetValidator::buttonClicked(juce::Button* button)
{
    if (button == &mExportButton)
        ExportResults();
}

void TabPresetValidator::ExportResults()
{
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr || mController == nullptr)
        return;
    const int flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                      juce::FileBrowserComponent::warnAboutOverwriting;
    // The dialog's answer may come after the page has closed; the safe pointer lets the callback
    // notice that and stop.
    juce::Component::SafePointer<TabPresetValidator> self(this);
    runner->ChooseFiles({"Export validation results", juce::File(), "*.csv", flags},
                        [self](const std::vector<juce::File>& files) {
                            // An empty list or an empty path means that no file was chosen, and
                            // nothing is written.
                            if (self == nullptr || files.empty() || files.front().getFullPathName().isEmpty())
                                return;
                            const std::string path = files.front().getFullPathName().toStdString();
                            NoteWrittenFolder(path);
                            // The text is built only now, from the reports the controller holds
                            // once the file has been chosen, and not from those at the time of the
                            // click.
                            if (!WriteFileAtomically(path, self->ResultsCsv(LocalTimeText())))
                                CLOG("gui", LogLevel::Warning, "Validation results: cannot open ", path);
                        });
}

std::string TabPresetValidator::ResultsCsv(const std::string& when) const
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << "Validation of bank " << (mController != nullptr ? mController->mPackName : std::string()) << " on " << when
        << "\n";
    out << "\n"
        << "Preset"
        << ","
        << "Designer"
        << ","
        << "Bank"
        << ","
        << "Instrument"
        << ","
        << "Type"
        << ","
        << "Comment,"
        << "Error Type,"
        << "Error Message"
        << ","
        << "Styles"
        << "\n";
    // Without a controller the text ends after the header line. Otherwise a blank line follows
    // each report, even an empty one.
    if (mController != nullptr)
    {
        WriteReportRows(out, mController->mErrors);
        out << "\n";
        WriteReportRows(out, mController->mWarnings);
        out << "\n";
    }
    return out.str();
}

void TabPresetValidator::WriteReportRows(std::ostream& out, const PresetValidationReport& report)
{
    for (const auto& [code, issues] : report.Issues())
        for (const PresetValidationIssue& issue : issues)
        {
            const PresetDataId& id = issue.mPreset.mId;
            // The id is checked against both ends of the catalog before the lookup. An id such as
            // -1 leaves the cell empty, while its comma is still written, so the later columns
            // stay in place.
            const std::string instrument = id.mInstrumentId >= 0 &&
                                                   id.mInstrumentId < static_cast<int32_t>(InstrumentCatalog::Size)
                                               ? InstrumentCatalog::GetName(static_cast<uint32_t>(id.mInstrumentId))
                                               : std::string();
            out << id.mName << "," << id.mSoundDesigner << "," << id.mPackName << "," << instrument << "," << id.mType;
            // Comment, title and message are free text, and cells are written without quotes, so a
            // comma inside them would push the rest of the row one column to the right.
            out << "," << RemoveCommas(id.mComment);
            out << "," << RemoveCommas(IssueTitle(code));
            out << "," << RemoveCommas(issue.mMessage);
            // The category names are not written. Each category adds ", " and then its values
            // joined by ", ", so one holding a and b yields ", a, b" and the styles take as many
            // cells as there are values.
            for (const auto& [category, values] : id.mCharacteristics)
            {
                out << ", ";
                for (size_t i = 0; i < values.size(); ++i)
                    out << (i == 0 ? "" : ", ") << values[i];
            }
            out << "\n";
        }
}
} // namespace JuceVelmoraLib::SoundDesignManager
