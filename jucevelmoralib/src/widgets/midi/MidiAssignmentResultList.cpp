/*
 * Lists the controller assignments of one side of a MIDI configuration, one row each with live
 * sliders and selectors, and lets the user change them. The manager's configuration is the source:
 * rows are read from it, edits are sent to it, and its notifications bring the rows up to date. A
 * notice about an unknown assignment adds a row at once, while one about a known row waits in
 * mPending for the row timer. A click hands a parameter to the host for learning, and the
 * selection comes back through OnSelectedParamChanged, which adds a placeholder row if none shows
 * that parameter. Hiding the plug-in side's list ends learning.
 */
#include "jucevelmoralib/src/widgets/midi/MidiAssignmentResultList.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/Utils/BasicShared.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"

#include <algorithm>
#include <limits>

namespace JuceVelmoraLib
{
namespace
{
constexpr std::int32_t kCentred = 36;
constexpr std::int32_t kCentredLeft = 33;
// The colour is ARGB, so this is white with alpha 0x16, or 22 of 255: a faint tint that lets the
// row behind show through.
const juce::Colour kSelectorBackground(0x16FFFFFFu);

// The values start at 1 because a JUCE popup menu answers 0 when it is dismissed; RunRowMenuChoice
// lets that fall to its default case.
enum RowMenuItem
{
    kAbsolute = 1,
    kRelative = 2,
    kDelete = 3,
    kChangeParameter = 4,
};

MidiConfigManager* ConfigManagerOf(DeclarativeUI::SShared& context)
{
    // Gives null when the context holds no manager or one of another type. The list can still be
    // built then, and RebuildRows leaves it without rows.
    return dynamic_cast<MidiConfigManager*>(context.mMidiConfigManager);
}
} // namespace

// The order is a contract: Text switches on these positions and LayoutRows places widgets by index
// 0, 1, 3 and 4. The width fractions add up to 1 (0.1 + 0.15 + 0.35 + 0.2 + 0.2), so widening one
// column means narrowing another.
const std::vector<MidiAssignmentColumn>& MidiAssignmentColumns()
{
    // Built once on the first call and kept until the program ends, so the returned reference may
    // be held.
    static const std::vector<MidiAssignmentColumn> columns = {
        {"Ch", 0.1f, kCentred, kCentred},
        {"CC", 0.15f, kCentred, kCentred},
        {"Control", 0.35f, kCentredLeft, kCentredLeft},
        {"Min", 0.2f, kCentredLeft, kCentred},
        {"Max", 0.2f, kCentredLeft, kCentred},
    };
    return columns;
}

// Gives only what has to be drawn as text. Channels are stored from 0 and shown from 1, so
// mChannel 9 reads "10", and -1 reads "-". An assigned CC and the Min and Max cells give an empty
// string because child widgets cover those cells. A column outside 0 to 4 throws.
std::string MidiAssignmentRow::Text(std::int32_t column) const
{
    switch (column)
    {
    case 0: return mChannel == -1 ? "-" : std::to_string(mChannel + 1);
    case 1: return mCC == -1 ? "-" : std::string();
    case 2: return mController != nullptr ? mController->GetDisplayName() : std::string();
    case 3:
    case 4: return {};
    default: THROW_CEXCEPTION("Out of bound column index in MidiAssignmentResultList");
    }
}

void MidiAssignmentRowStyle::InitFromXML(MidiAssignmentRowStyle& style, const rapidxml::xml_node<char>* node,
                                         const std::string& name, DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* predefined = context.GetPredefinedStyleNode(node);
    const auto colour = [&](const char* attribute) {
        return AColour::GetRequiredColourAttribute(attribute, node, predefined, context, "");
    };
    const auto number = [&](const char* attribute) {
        return XMLUtils::GetRequiredAttributeWithMax<float>(attribute, node, predefined, context.mDoubleConstants, name,
                                                            std::numeric_limits<float>::max());
    };
    style.mSliderMargin = XMLUtils::GetRequiredAttributeWithMax<std::int32_t>(
        "slider-margin", node, predefined, context.mDoubleConstants, name, std::numeric_limits<std::int32_t>::max());
    style.mSliderEmptyColour = colour("slider-empty-color");
    style.mSliderFillColour = colour("slider-fill-color");
    style.mSliderBorderColour = colour("slider-border-color");
    style.mSliderTextColour = colour("slider-text-color");
    style.mSliderBackgroundTransparency = number("slider-background-transparency");
    style.mSliderBorderThickness = number("slider-border-thickness");
    const rapidxml::xml_attribute<char>* edit = XMLUtils::FindAttribute("controller-edit-mode", node, predefined);
    // The one optional attribute here: without it the list shows the plug-in side, where rows can
    // be edited and deleted.
    style.mControllerEditMode = edit != nullptr &&
                                xml_tools::AttributeToBool(edit, name, context.mDoubleConstants,
                                                           context.mStringConstants, context.mDollarSyntax);
}

// ---------------------------------------------------------------------------------------------------------
// Construction
MidiAssignmentResultList::MidiAssignmentResultList(const std::string& name, const ResultListStyle& style,
                                                   const MidiAssignmentRowStyle& rowStyle, MidiConfigManager* manager,
                                                   IPresetManager* presets,
                                                   DeclarativeUI::IParameterControllerGenerator* generator,
                                                   ParamList params)
    : ResultList(name, style, nullptr, ""), IViewControlled(generator, std::vector<std::int32_t> {}, this),
      ISmartComponentListener(name + "_Listener"), mRowStyle(rowStyle), mManager(manager), mPresets(presets),
      mGenerator(generator), mParams(std::move(params))
{
    BindAssignmentRecord();
    // The list is its own row model, so the base class asks this object for rows and cell texts.
    mRowModel = this;
    mRightClickEnabled = true;
    mExtraRows = 0;
    if (mManager != nullptr)
        mManager->AddListener(this);
    if (mPresets != nullptr)
        mPresets->AddListener(this);
    for (const MidiAssignmentColumn& definition : MidiAssignmentColumns())
    {
        ResultListColumn column;
        column.mTitle = definition.mTitle;
        column.mWidthFraction = definition.mWidth;
        column.mJustification = definition.mCellJustification;
        mColumns.push_back(column);
    }
    // Controller-edit mode forbids deletion. DeleteSelectedAssignments relies on this when it
    // passes a fixed side of 0.
    mDeletable = !mRowStyle.mControllerEditMode;
    mDeleteEnabled = mDeletable;
    // A control chosen for learning hands the keys to the list: Delete forgets it, the arrows scroll.
    setWantsKeyboardFocus(true);
}

// Describes the rows that lie wholly inside the visible area, for example "1 7 Cutoff; 2 -
// Volume". The CC number is taken from mCC because Text(1) is empty for an assigned row.
std::string MidiAssignmentResultList::GetText() const
{
    const int h = RowHeight();
    juce::Rectangle<int> view = getLocalBounds();
    if (ZoomableComponent* container = GetScrollContainer())
        view = container->GetViewport().getViewArea();
    std::string text;
    for (size_t i = 0; i < mRows.size(); ++i)
    {
        const int top = static_cast<int>(i) * h;
        // A row cut by either edge is left out. With h = 20 and a view from 30 to 100, row 1 (20
        // to 40) is skipped and rows 2 to 4 (40 to 100) are reported. A row height of zero or less
        // reports nothing.
        if (h <= 0 || top < view.getY() || top + h > view.getBottom())
            continue;
        const MidiAssignmentRow& row = mRows[i];
        if (!text.empty())
            text += "; ";
        text += row.Text(0) + " " + (row.mCC == -1 ? std::string("-") : std::to_string(row.mCC)) + " " + row.Text(2);
    }
    return text;
}

// Undoes the registrations made in the constructor and in InitAfterAllGUILoaded, so that no sender
// keeps a pointer to a dead list. The timer goes first, so no queued update can run any more.
MidiAssignmentResultList::~MidiAssignmentResultList()
{
    stopTimer(kRowUpdateTimer);
    if (mAssignFromList != nullptr)
        mAssignFromList->RemoveListener(this);
    if (mPresets != nullptr)
        mPresets->RemoveListener(this);
    if (mManager != nullptr)
        mManager->RemoveListener(this);
    // The rows hold child widgets and controllers that were given a pointer to this list. Clearing
    // them here destroys them while the other members still exist.
    mRows.clear();
}

MidiAssignmentResultList* MidiAssignmentResultList::Create(const rapidxml::xml_node<char>* element,
                                                           const std::string& name, DeclarativeUI::SShared& context,
                                                           IPresetManager* presets)
{
    ResultListStyle style;
    ResultListStyle::InitFromXML(style, element, name, context);
    MidiAssignmentRowStyle rowStyle;
    MidiAssignmentRowStyle::InitFromXML(rowStyle, element, name, context);
    // The list of ids is asked for anew each time a parameter menu is built, not stored here. The
    // lambda keeps the bare presets pointer, so the preset manager must outlive the list. Without
    // one, or if the call throws, the menu simply has no entries.
    ParamList params = [presets] {
        std::vector<std::int32_t> ids;
        if (presets == nullptr)
            return ids;
        try
        {
            PresetParamIdList list;
            presets->GetPartMidiAssignableParamIds(list, 0);
            for (const PresetParamId id : list)
                ids.push_back(static_cast<std::int32_t>(id));
        }
        catch (const std::exception& e)
        {
            CLOG("gui", LogLevel::Error, "MidiAssignmentResultList: no parameter list: ", e.what());
        }
        return ids;
    };
    return new MidiAssignmentResultList(name, style, rowStyle, ConfigManagerOf(context), presets,
                                        context.mParamControllerGenerator, std::move(params));
}

IMidiAssignmentManager* MidiAssignmentResultList::Host() const
{
    return mManager != nullptr ? mManager->GetAssignmentHost() : nullptr;
}

// Watches the parameter the host names as its record of assignment changes. Without a generator or
// host, or if the host throws, the list works on with the manager's notifications alone.
void MidiAssignmentResultList::BindAssignmentRecord()
{
    IMidiAssignmentManager* host = Host();
    if (mGenerator == nullptr || host == nullptr)
        return;
    std::int32_t id = -1;
    try
    {
        id = host->GetMidiAssignmentChangedParamId();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "MidiAssignmentResultList: no assignment record parameter: ", e.what());
        return;
    }
    // -1 stands for none; the plug-in's internal ids read as negative numbers.
    if (id != -1)
        InitParamControllers({id});
}

// Returns the first match in list order, or -1. Positions shift whenever rows are added, erased or
// rebuilt, so a result must not be kept across a call that can change mRows; delayed code searches
// again instead.
std::int32_t MidiAssignmentResultList::FindRow(const std::function<bool(const MidiAssignmentRow&)>& test) const
{
    for (size_t i = 0; i < mRows.size(); ++i)
        if (test(mRows[i]))
            return static_cast<std::int32_t>(i);
    return -1;
}

// Runs once the whole interface exists, because the button it looks up may be built after the
// list. A context that is not an SShared skips the button but still gets its rows.
void MidiAssignmentResultList::InitAfterAllGUILoaded(BasicShared& context)
{
    ResultList::InitAfterAllGUILoaded(context);
    auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context);
    if (shared != nullptr)
    {
        DeclarativeUI::SmartComponent* found = shared->GetRequiredComponent("Midi Assign From List",
                                                                            "MidiAssignmentResultList", "");
        mAssignFromList = dynamic_cast<Button*>(found);
        if (mAssignFromList == nullptr)
            THROW_CEXCEPTION("Mandatory component Midi Assign From List has wrong type.");
        mAssignFromList->AddListener(this);
    }
    RebuildRows();
    repaint();
    EmitListChanged();
    // The rows were just read from the configuration, so updates queued before this point have
    // nothing left to add.
    mPending.clear();
}

// ---------------------------------------------------------------------------------------------------------
// Rows
MidiAssignmentRow MidiAssignmentResultList::BuildRow(std::int32_t paramId, std::int32_t channel, std::int32_t cc,
                                                     const MidiAssignmentConfig& config)
{
    MidiAssignmentRow row;
    row.mParamId = paramId;
    row.mChannel = channel;
    row.mCC = cc;
    // The sliders get a bare pointer to this controller, so it has to be created before them and
    // live in the same row. Moving a row is harmless to them, as the controller itself stays where
    // it is in memory.
    if (mGenerator != nullptr)
        row.mController = mGenerator->CreateParamController(paramId, this, nullptr);
    const bool controllerSide = mRowStyle.mControllerEditMode;
    row.mMinSlider = std::make_unique<MidiMinMaxSlider>(paramId, 0, mManager, row.mController.get(), cc, channel,
                                                        controllerSide);
    row.mMaxSlider = std::make_unique<MidiMinMaxSlider>(paramId, 1, mManager, row.mController.get(), cc, channel,
                                                        controllerSide);
    row.mChannelSelector = std::make_unique<MidiAssignementChannel>(paramId, mManager, cc, channel, controllerSide);
    row.mCCSelector = std::make_unique<MidiAssignementCC>(paramId, mManager, cc, channel, controllerSide);
    row.mMinSlider->TextElement().SetJustification(kCentredLeft);
    row.mMaxSlider->TextElement().SetJustification(kCentredLeft);
    row.mMin = config.GetMin(cc, channel);
    row.mMax = config.GetMax(cc, channel);
    return row;
}

// Reads the whole configuration, channel by channel and then by CC, so the rows come out in that
// order. Rows added later by a notification go to the end and fall into place at the next rebuild.
// Placeholders and lost rows disappear here, since only assigned slots produce a row.
void MidiAssignmentResultList::RebuildRows()
{
    std::vector<MidiAssignmentRow> rows;
    if (mManager != nullptr)
    {
        const MidiAssignmentConfig& config = mManager->GetCurrentMidiConfig(mRowStyle.mControllerEditMode);
        for (std::int32_t channel = 0; channel < MidiAssignmentConfig::kNbChannels; ++channel)
            for (std::int32_t cc = 0; cc < MidiAssignmentConfig::kNbControllersPerChannel; ++cc)
            {
                if (!config.IsAssigned(cc, channel))
                    continue;
                // In controller-edit mode, assignments that are not marked editable stay hidden.
                if (mRowStyle.mControllerEditMode && !config.IsEditable(cc, channel))
                    continue;
                rows.push_back(BuildRow(config.GetAssignedParamId(cc, channel), channel, cc, config));
            }
    }
    mRows = std::move(rows);
    OnRowsChanged();
}

void MidiAssignmentResultList::OnRowsChanged()
{
    LayoutChildren();
    repaint();
}

void MidiAssignmentResultList::LayoutChildren()
{
    // Placing or adding child components can call back into layout. The flag cuts such a nested
    // call short, so one pass finishes before another starts.
    if (mLayingOut)
        return;
    mLayingOut = true;
    // The base goes first: LayoutRows reads mX and mWidth of the columns, which this class never
    // sets itself.
    ResultList::LayoutChildren();
    LayoutRows();
    mLayingOut = false;
}

// Puts the widgets of each row over its cells. It can run any number of times: it moves existing
// widgets and adds only those that are not yet children of the list, such as the ones of a row
// just built.
void MidiAssignmentResultList::LayoutRows()
{
    const int rowHeight = RowHeight();
    const auto& columns = mColumns;
    if (columns.size() < 5)
        return;
    for (size_t r = 0; r < mRows.size(); ++r)
    {
        MidiAssignmentRow& row = mRows[r];
        const int y = static_cast<int>(r) * rowHeight;
        const auto placeSlider = [&](MidiMinMaxSlider* slider, const ResultListColumn& column) {
            // Placeholders and lost rows have no sliders.
            if (slider == nullptr)
                return;
            // The margin is taken off both sides: a column 80 wide with a margin of 4 gives a
            // slider 72 wide. The clamp to 0 covers columns narrower than two margins, and the
            // missing pixel of height leaves a gap between rows.
            slider->setBounds(column.mX + mRowStyle.mSliderMargin, y,
                              std::max(0, column.mWidth - 2 * mRowStyle.mSliderMargin), std::max(0, rowHeight - 1));
            slider->SetTextColour(mRowStyle.mSliderTextColour);
            slider->SetFont(ListFontNamed(mFontName, static_cast<float>(rowHeight) / 2.0f), true);
            // An alpha of 0 makes the fill fully transparent.
            slider->SetFillColour(juce::Colour(0x00FFFFFFu));
            slider->setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
            if (slider->getParentComponent() != this)
                addAndMakeVisible(slider);
        };
        placeSlider(row.mMinSlider.get(), columns[3]);
        placeSlider(row.mMaxSlider.get(), columns[4]);
        if (MidiAssignementChannel* channel = row.mChannelSelector.get())
        {
            channel->setBounds(columns[0].mX, y, columns[0].mWidth, std::max(0, rowHeight - 1));
            channel->SetBgColour(kSelectorBackground);
            channel->setEnabled(!mRowStyle.mControllerEditMode);
            if (channel->getParentComponent() != this)
                addAndMakeVisible(channel);
        }
        if (MidiAssignementCC* cc = row.mCCSelector.get())
        {
            cc->setBounds(columns[1].mX, y, columns[1].mWidth, rowHeight);
            cc->SetFont(ListFont(), true);
            cc->SetBgColour(kSelectorBackground);
            cc->SetTextColour(GetTextColour());
            // Three digits are enough for the highest MIDI controller number, 127.
            cc->SetInputRestrictions(3, "0123456789");
            cc->GetEditor().setColour(juce::TextEditor::backgroundColourId, kSelectorBackground);
            cc->SetEditable(!mRowStyle.mControllerEditMode);
            cc->setEnabled(!mRowStyle.mControllerEditMode);
            cc->setMouseCursor(mRowStyle.mControllerEditMode ? juce::MouseCursor::NormalCursor
                                                             : juce::MouseCursor::IBeamCursor);
            if (cc->getParentComponent() != this)
                addAndMakeVisible(cc);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// The manager's notifications
void MidiAssignmentResultList::OnMidiConfigChanged()
{
    // Only the rows are read again; updates still waiting in mPending are checked against the new
    // configuration when the timer fires.
    RebuildRows();
}

void MidiAssignmentResultList::OnFallbackConfigChanged()
{
    if (mRowStyle.mControllerEditMode)
        RebuildRows();
}

// Makes the list follow the parameter chosen for learning. Rows are sorted out in a fixed order:
// note which selected rows to keep, drop the old placeholders while renumbering, then find or add
// the row for paramId. A paramId of -1 ends with nothing selected and no placeholder.
void MidiAssignmentResultList::OnSelectedParamChanged(std::int32_t paramId, bool isController)
{
    if (isController != mRowStyle.mControllerEditMode)
        return;
    const std::vector<std::int32_t> before = mSelectedRows;
    std::vector<std::int32_t> keep;
    // Only a multiple selection survives; a single selected row gives way to the new parameter.
    // The row of paramId itself is left out because it is added again below.
    if (before.size() >= 2)
        for (const std::int32_t position : before)
            if (position >= 0 && position < static_cast<std::int32_t>(mRows.size()) &&
                mRows[static_cast<size_t>(position)].mParamId != paramId)
                keep.push_back(position);
    ClearSelection();
    // Placeholders go; kept positions follow the rows that stay.
    std::vector<std::int32_t> renumbered;
    std::vector<MidiAssignmentRow> rows;
    for (size_t i = 0; i < mRows.size(); ++i)
    {
        if (mRows[i].IsPlaceholder())
            continue;
        // The new position is the number of rows kept so far. With rows A, B, placeholder, C and
        // positions 1 and 3 to keep, C moves from 3 to 2, so the result is 1 and 2.
        if (std::find(keep.begin(), keep.end(), static_cast<std::int32_t>(i)) != keep.end())
            renumbered.push_back(static_cast<std::int32_t>(rows.size()));
        rows.push_back(std::move(mRows[i]));
    }
    mRows = std::move(rows);
    if (paramId != -1)
    {
        std::int32_t shown = FindRow([paramId](const MidiAssignmentRow& row) { return row.mParamId == paramId; });
        if (shown == -1)
        {
            // A parameter without an assignment still needs a row to show that it is waiting for a
            // controller. It gets a controller object for its name but no sliders or selectors.
            MidiAssignmentRow placeholder;
            placeholder.mParamId = paramId;
            if (mGenerator != nullptr)
                placeholder.mController = mGenerator->CreateParamController(paramId, this, nullptr);
            mRows.push_back(std::move(placeholder));
            shown = static_cast<std::int32_t>(mRows.size()) - 1;
        }
        renumbered.push_back(shown);
        SetSelectedRows(renumbered, false);
        // During a click the row is already under the mouse, and scrolling would move it away.
        // Scrolling and taking the focus are for selections made elsewhere.
        if (!mInClick)
        {
            ScrollToRow(shown);
            if (IsShownInTree())
                grabKeyboardFocus();
        }
    }
    OnRowsChanged();
}

// Tells three cases apart: a slot that was emptied (paramId -1), an assignment that no row shows
// yet, and a change to a row already there.
void MidiAssignmentResultList::OnMIDICCAssignmentChanged(std::int32_t paramId, std::int32_t cc, std::int32_t channel,
                                                         float, float, bool isController)
{
    if (isController != mRowStyle.mControllerEditMode)
        return;
    if (paramId == -1)
    {
        const std::int32_t found = FindRow(
            [&](const MidiAssignmentRow& row) { return row.mCC == cc && row.mChannel == channel; });
        if (found == -1)
            return;
        // The position is dropped from the selection, but the row stays in the list and still
        // names the parameter that lost its controller.
        RemoveFromSelection(found);
        MarkLost(mRows[static_cast<size_t>(found)]);
        OnRowsChanged();
        return;
    }
    const std::int32_t found = FindRow([&](const MidiAssignmentRow& row) {
        return row.mParamId == paramId || (row.mCC == cc && row.mChannel == channel);
    });
    if (found == -1)
    {
        // The range comes from the list's own side: in controller-edit mode the plug-in side's range at the same
        // controller belongs to another assignment.
        const MidiAssignmentConfig& config = mManager->GetCurrentMidiConfig(mRowStyle.mControllerEditMode);
        mRows.push_back(BuildRow(paramId, channel, cc, config));
        const auto row = static_cast<std::int32_t>(mRows.size()) - 1;
        SetSelectedRows({row}, false);
        ScrollToRow(row);
    }
    else
    {
        // Applying the change means replacing the row and destroying its widgets, one of which may
        // be the selector the user is working in. The update is therefore left to the timer,
        // outside this call.
        mPending.push_back({paramId, channel, cc});
        // The row timer runs only while an update waits: an idle list wakes nothing.
        if (!isTimerRunning(kRowUpdateTimer))
            startTimer(kRowUpdateTimer, kRowUpdateMs);
    }
    OnRowsChanged();
}

void MidiAssignmentResultList::MarkLost(MidiAssignmentRow& row)
{
    // Both fields are set to -1 so that the row matches no slot in later searches, shows "-" for
    // both, and is removed by EndLearning.
    row.mCC = -1;
    row.mChannel = -1;
    row.mMinSlider.reset();
    row.mMaxSlider.reset();
    // Selectors in the middle of their own move stay, without a slot; the others go.
    const bool editing = (row.mChannelSelector != nullptr &&
                          row.mChannelSelector->MidiAssignementWidgetBase::mEditing) ||
                         (row.mCCSelector != nullptr && row.mCCSelector->MidiAssignementWidgetBase::mEditing);
    // A selector in the middle of an edit may have code of its own still running, so it cannot be
    // destroyed here. Setting its mCC to -1 cuts its tie to the old slot; the timer's rebuild of
    // the row later replaces it.
    if (editing)
    {
        if (row.mChannelSelector != nullptr)
            row.mChannelSelector->mCC = -1;
        if (row.mCCSelector != nullptr)
            row.mCCSelector->mCC = -1;
    }
    else
    {
        row.mChannelSelector.reset();
        row.mCCSelector.reset();
    }
    row.mLostAssignment = true;
}

void MidiAssignmentResultList::timerCallback(int timerId)
{
    if (timerId != kRowUpdateTimer)
        return ResultList::timerCallback(timerId);
    // Makes the timer fire once per batch. The next change to a known row starts it again.
    stopTimer(kRowUpdateTimer);
    if (mPending.empty() || mManager == nullptr)
        return;
    // The queue is emptied before any row is touched, so a notice that arrives during the loop
    // joins the next batch and does not disturb this one.
    const std::vector<PendingRow> pending = std::move(mPending);
    mPending.clear();
    // The list's own side, as for a new row.
    const MidiAssignmentConfig& config = mManager->GetCurrentMidiConfig(mRowStyle.mControllerEditMode);
    for (const PendingRow& update : pending)
    {
        // Found again by what it showed: rows may have gone or moved since the notice.
        const std::int32_t position = FindRow([&update](const MidiAssignmentRow& candidate) {
            return candidate.mParamId == update.mParamId ||
                   (candidate.mCC == update.mCC && candidate.mChannel == update.mChannel);
        });
        if (position == -1)
            continue;
        MidiAssignmentRow& row = mRows[static_cast<size_t>(position)];
        // A slot that changed again since the notice: the row shows what the configuration holds now.
        if (config.GetAssignedParamId(update.mCC, update.mChannel) != update.mParamId)
        {
            // Example: a notice said that parameter 5 took a slot, but parameter 6 holds it by
            // now. The row found is marked lost only if its own slot no longer holds its own
            // parameter; otherwise it is still right and stays.
            if (!row.mLostAssignment && config.GetAssignedParamId(row.mCC, row.mChannel) != row.mParamId)
                MarkLost(row);
            continue;
        }
        // Replacing the row destroys the old widgets, which also removes them from the list.
        // OnRowsChanged after the loop adds and places the new ones.
        row = BuildRow(update.mParamId, update.mChannel, update.mCC, config);
        // An existing selection is left alone, so a background update does not pull it away from
        // the user.
        if (mSelectedRows.empty())
            SetSelectedRows({position}, false);
    }
    OnRowsChanged();
}

void MidiAssignmentResultList::OnMinMaxChanged(std::int32_t cc, std::int32_t channel, float min, float max,
                                               bool isController)
{
    if (isController != mRowStyle.mControllerEditMode)
        return;
    const std::int32_t found = FindRow(
        [&](const MidiAssignmentRow& row) { return row.mCC == cc && row.mChannel == channel; });
    if (found == -1)
        return;
    MidiAssignmentRow& row = mRows[static_cast<size_t>(found)];
    row.mMin = min;
    row.mMax = max;
    // The slider is refreshed only for a real difference: 0.505 against 0.50 is left alone, 0.52
    // is not. This keeps a slider that caused the change from being reset over rounding. The
    // stored range is updated either way.
    if (row.mMinSlider != nullptr && std::abs(row.mMinSlider->GetValue() - min) > 0.01f)
        row.mMinSlider->Refresh();
    if (row.mMaxSlider != nullptr && std::abs(row.mMaxSlider->GetValue() - max) > 0.01f)
        row.mMaxSlider->Refresh();
    OnRowsChanged();
}

// Keeps the rows as they are and only drops the highlight and lays them out again; changed
// assignments come through the manager's own notifications.
void MidiAssignmentResultList::OnPresetLoaded()
{
    mHighlightedRow = -1;
    mUpdatingRows = true;
    LayoutChildren();
    mUpdatingRows = false;
    repaint();
    EmitListChanged();
}

void MidiAssignmentResultList::visibilityChanged()
{
    ResultList::visibilityChanged();
    FollowShownState();
}

void MidiAssignmentResultList::ShowingChanged(bool showing)
{
    // The base call can run code that deletes this list, so the pointer is checked before any
    // member is used again.
    const juce::Component::SafePointer<MidiAssignmentResultList> self(this);
    ResultList::ShowingChanged(showing);
    if (self != nullptr)
        FollowShownState();
}

void MidiAssignmentResultList::parentHierarchyChanged()
{
    ResultList::parentHierarchyChanged();
    // Only records the state. Being moved under a hidden parent is thus not taken for the user
    // hiding the list, and learning goes on.
    mShown = IsShownInTree();
}

// Checks the visible flag of the list and each of its parents. Unlike JUCE's isShowing, it does
// not ask for a window on the desktop.
bool MidiAssignmentResultList::IsShownInTree() const
{
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (!c->isVisible())
            return false;
    return true;
}

void MidiAssignmentResultList::FollowShownState()
{
    // Only a change from shown to hidden counts: a call while the list is being built, shown again or hidden
    // once more is not one.
    const bool shown = IsShownInTree();
    const bool hidden = mShown && !shown;
    mShown = shown;
    if (hidden && !mEndingLearning && !mRowStyle.mControllerEditMode)
        EndLearning();
}

// Switches the host's assign mode off, clears its chosen parameter and removes the rows that have
// no controller. Each host call can lead to this list being deleted, hence the check after each
// one; on those early returns there is no flag left to reset.
void MidiAssignmentResultList::EndLearning()
{
    // Ending the mode may hide the list's panel again, which comes back here.
    mEndingLearning = true;
    const juce::Component::SafePointer<MidiAssignmentResultList> self(this);
    if (IMidiAssignmentManager* host = Host())
    {
        if (host->IsMidiAssignModeOn())
            host->SetMidiAssignMode(false);
        if (self == nullptr)
            return;
        if (host->GetCurrentParamIdSelectedForMidiCCAssignment() != -1)
            host->SetCurrentParamIdSelectedForMidiCCAssignment(-1, false);
        if (self == nullptr)
            return;
    }
    // The selection goes before the rows do, since its positions would point at other rows
    // afterwards. A CC of -1 covers both placeholders and lost rows.
    ClearSelection();
    mRows.erase(std::remove_if(mRows.begin(), mRows.end(), [](const MidiAssignmentRow& row) { return row.mCC == -1; }),
                mRows.end());
    OnRowsChanged();
    mEndingLearning = false;
}

// ---------------------------------------------------------------------------------------------------------
// Mouse and keys
void MidiAssignmentResultList::mouseDown(const juce::MouseEvent& e)
{
    const bool right = e.mods.isRightButtonDown() || e.mods.isPopupMenu();
    const std::int32_t row = GetRowAtY(e.y);
    // Worked out before the base class handles the press, because that may change the selection
    // being tested.
    mRightPressOnSelection = right && row >= 0 && row < static_cast<std::int32_t>(mRows.size()) &&
                             !CellText(row, 0).empty() &&
                             std::find(mSelectedRows.begin(), mSelectedRows.end(), row) != mSelectedRows.end();
    ResultList::mouseDown(e);
}

void MidiAssignmentResultList::mouseUp(const juce::MouseEvent& e)
{
    // A right click on a selected row keeps the whole selection, so that its menu acts on every selected row.
    const bool frozen = mSelectionFrozen;
    // The earlier value is saved and put back, so a freeze that was already in force outlasts this
    // click.
    mSelectionFrozen = frozen || mRightPressOnSelection;
    ResultList::mouseUp(e);
    mSelectionFrozen = frozen;
    mRightPressOnSelection = false;
}

void MidiAssignmentResultList::OnRowClicked(std::int32_t clickType, std::int32_t row, int x,
                                            juce::ModifierKeys modifiers)
{
    // Clears both flags on every way out of the method, including the early returns and an
    // exception.
    struct ClickScope
    {
        bool& flag;
        bool& right;
        ~ClickScope()
        {
            flag = false;
            right = false;
        }
    } scope {mInClick, mRightPressOnSelection};
    mInClick = true;
    ResultList::OnRowClicked(clickType, row, x, modifiers);
    // The click may lie below the last row, and the base call may have changed the rows, so the
    // position is checked only now.
    if (row < 0 || row >= static_cast<std::int32_t>(mRows.size()))
        return;
    if (clickType == 2)
    {
        ShowRowMenu(row);
        return;
    }
    if ((clickType == 1 && mRightPressOnSelection) || clickType > 2)
    {
        const MidiAssignmentRow& clicked = mRows[static_cast<size_t>(row)];
        IMidiAssignmentManager* host = Host();
        const std::int32_t selected = host != nullptr ? host->GetCurrentParamIdSelectedForMidiCCAssignment() : -1;
        // Works as a toggle. Clicking the assigned row whose parameter is already being learned
        // stops learning; any other row is selected and learned. A row without a controller never
        // toggles off, as it is still waiting for one.
        if (selected != clicked.mParamId || clicked.mCC == -1 || clicked.mChannel == -1)
        {
            AddToSelection(row);
            SelectForLearning(clicked.mParamId);
        }
        else
        {
            RemoveFromSelection(row);
            SelectForLearning(-1);
        }
    }
}

bool MidiAssignmentResultList::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if ((code == 'A' || code == 'a') && key.getModifiers().isCtrlDown())
    {
        // Ctrl+A toggles too: with all rows selected it clears the selection, otherwise it selects
        // every row.
        if (static_cast<std::int32_t>(mSelectedRows.size()) == static_cast<std::int32_t>(mRows.size()))
            ClearSelection();
        else
        {
            std::vector<std::int32_t> all;
            for (size_t i = 0; i < mRows.size(); ++i)
                all.push_back(static_cast<std::int32_t>(i));
            SetSelectedRows(all, false);
        }
        return true;
    }
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        // A list that cannot delete still swallows the key, while an empty one that could delete
        // returns false and lets the key travel on.
        if (!mDeletable)
            return true;
        if (mRows.empty())
            return false;
        DeleteSelectedAssignments();
        return true;
    }
    if (code == juce::KeyPress::escapeKey)
    {
        ClearSelection();
        repaint();
    }
    // Escape also ends up here, so the base class sees it after the selection is cleared.
    return ResultList::keyPressed(key);
}

void MidiAssignmentResultList::SelectForLearning(std::int32_t paramId)
{
    if (IMidiAssignmentManager* host = Host())
        host->SetCurrentParamIdSelectedForMidiCCAssignment(paramId, mRowStyle.mControllerEditMode);
}

// ---------------------------------------------------------------------------------------------------------
// Editing
void MidiAssignmentResultList::DeleteSelectedAssignments()
{
    if (!mDeletable || mManager == nullptr)
        return;
    // Works on a sorted copy, highest position first and without repeats: 1, 4, 1 becomes 4, 1.
    // Erasing from the end keeps the positions still to come valid, and a repeated one would
    // delete a neighbour.
    std::vector<std::int32_t> positions = mSelectedRows;
    std::sort(positions.rbegin(), positions.rend());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    for (const std::int32_t position : positions)
    {
        if (position < 0 || position >= static_cast<std::int32_t>(mRows.size()))
            continue;
        const MidiAssignmentRow& row = mRows[static_cast<size_t>(position)];
        // A CC of -1 takes the assignment away. The call comes before the erase because it reads
        // its arguments from the row.
        mManager->SetMIDICCAssigned(row.mParamId, -1, row.mChannel, 0, true);
        mRows.erase(mRows.begin() + position);
    }
    ClearSelection();
    OnRowsChanged();
}

// Needs a valid row, which OnRowClicked has checked. Without a modal runner no menu appears.
void MidiAssignmentResultList::ShowRowMenu(std::int32_t row)
{
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    const MidiAssignmentRow& clicked = mRows[static_cast<size_t>(row)];
    const bool relative =
        clicked.mCC != -1 && mManager != nullptr &&
        mManager->GetCurrentMidiConfig(mRowStyle.mControllerEditMode).IsRelative(clicked.mCC, clicked.mChannel);
    juce::PopupMenu menu;
    menu.addItem(kAbsolute, "Absolute", true, !relative);
    menu.addItem(kRelative, "Relative", true, relative);
    menu.addItem(kDelete, "Delete", !mRowStyle.mControllerEditMode);
    // Changing the parameter makes sense for one assigned row only, so the entry is missing for a
    // multiple selection or a row without a controller.
    if (mSelectedRows.size() == 1 && clicked.mCC != -1 && clicked.mChannel != -1)
        menu.addItem(kChangeParameter, "Change Parameter");
    // The menu opens at the row's Min slider, or at the list itself for a row that has none.
    juce::Component* target = clicked.mMinSlider != nullptr ? static_cast<juce::Component*>(clicked.mMinSlider.get())
                                                            : static_cast<juce::Component*>(this);
    const std::int32_t paramId = clicked.mParamId;
    runner->ShowMenu(std::move(menu), juce::PopupMenu::Options().withTargetComponent(target).withMinimumWidth(200),
                     DeclarativeUI::WhileAlive(this, [paramId](MidiAssignmentResultList& self, int choice) {
                         // The row is found again: the list may have changed while the menu was open.
                         const std::int32_t now = self.FindRow(
                             [paramId](const MidiAssignmentRow& candidate) { return candidate.mParamId == paramId; });
                         if (now != -1)
                             self.RunRowMenuChoice(now, choice);
                     }));
}

void MidiAssignmentResultList::RunRowMenuChoice(std::int32_t row, int choice)
{
    if (mManager == nullptr)
        return;
    switch (choice)
    {
    case kAbsolute:
    case kRelative:
        CLOG("gui", LogLevel::Info, "Right-Click - Set Absolute/Relative");
        // Applies to the whole selection, not just the clicked row, and skips rows without a
        // controller.
        for (const std::int32_t position : mSelectedRows)
        {
            if (position < 0 || position >= static_cast<std::int32_t>(mRows.size()))
                continue;
            const MidiAssignmentRow& selected = mRows[static_cast<size_t>(position)];
            if (selected.mCC != -1)
                mManager->SetMIDICCRelative(choice == kRelative, selected.mCC, selected.mChannel,
                                            mRowStyle.mControllerEditMode);
        }
        break;
    case kDelete:
    {
        const bool clearAfter = !mSelectedRows.empty() && mSelectedRows.front() == row;
        DeleteSelectedAssignments();
        if (clearAfter)
            ClearSelection();
        OnRowsChanged();
        break;
    }
    case kChangeParameter:
    {
        const std::int32_t paramId = mRows[static_cast<size_t>(row)].mParamId;
        // The second menu is open for a while too, so the row is looked up once more by its
        // parameter when the answer comes.
        ShowParameterMenu(
            [this, paramId](std::int32_t chosen) {
                const std::int32_t now = FindRow(
                    [paramId](const MidiAssignmentRow& candidate) { return candidate.mParamId == paramId; });
                if (now != -1)
                    ChangeRowParameter(now, chosen);
            },
            this);
        break;
    }
    default: break;
    }
}

// Fills ids in step with the menu, so that item n stands for ids[n - 1]. With parameters 10, 11
// and 12, where 11 is not assignable, ids holds 10 and 12 and item 2 means 12. The controllers
// exist only long enough to be asked for name and assignability.
juce::PopupMenu MidiAssignmentResultList::BuildParameterMenu(std::vector<std::int32_t>& ids)
{
    juce::PopupMenu menu;
    ids.clear();
    const std::vector<std::int32_t> params = mParams ? mParams() : std::vector<std::int32_t>();
    for (const std::int32_t id : params)
    {
        std::unique_ptr<IParameterController> controller = mGenerator != nullptr
                                                               ? mGenerator->CreateParamController(id, this, nullptr)
                                                               : nullptr;
        if (controller == nullptr || !controller->IsMidiAssignable())
            continue;
        ids.push_back(id);
        const std::string text = controller->GetName() + " " + controller->GetDisplayName();
        menu.addItem(static_cast<int>(ids.size()), juce::String::fromUTF8(text.c_str()));
    }
    return menu;
}

void MidiAssignmentResultList::ShowParameterMenu(std::function<void(std::int32_t)> onChosen, juce::Component* target,
                                                 std::function<void()> afterwards)
{
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    std::vector<std::int32_t> ids;
    juce::PopupMenu menu = BuildParameterMenu(ids);
    // The callback owns copies of ids and both functions, because this method has returned by the
    // time the user answers.
    runner->ShowMenu(
        std::move(menu), juce::PopupMenu::Options().withTargetComponent(target),
        DeclarativeUI::WhileAlive(this, [ids, onChosen = std::move(onChosen),
                                         afterwards = std::move(afterwards)](MidiAssignmentResultList&, int choice) {
            // A dismissed menu answers 0 and chooses nothing, yet afterwards is still called so
            // that the caller can tidy up.
            if (choice >= 1 && choice <= static_cast<int>(ids.size()))
                onChosen(ids[static_cast<size_t>(choice - 1)]);
            if (afterwards)
                afterwards();
        }));
}

void MidiAssignmentResultList::ChangeRowParameter(std::int32_t row, std::int32_t newParam)
{
    if (mManager == nullptr || row < 0 || row >= static_cast<std::int32_t>(mRows.size()))
        return;
    const std::int32_t side = mRowStyle.mControllerEditMode ? 1 : 0;
    // Copied out before anything is changed, since erasing another row shifts the positions and
    // moves the row objects.
    const std::int32_t oldParam = mRows[static_cast<size_t>(row)].mParamId;
    const std::int32_t cc = mRows[static_cast<size_t>(row)].mCC;
    const std::int32_t channel = mRows[static_cast<size_t>(row)].mChannel;
    const std::int32_t other = FindRow(
        [newParam](const MidiAssignmentRow& candidate) { return candidate.mParamId == newParam; });
    if (other != -1 && other != row)
    {
        // The new parameter already has a row of its own, so that assignment is taken away first
        // and the list does not show the parameter twice.
        mManager->SetMIDICCAssigned(newParam, -1, channel, side, false);
        mRows.erase(mRows.begin() + other);
        if (other < row)
            --row;
    }
    else
        mRows[static_cast<size_t>(row)].mParamId = newParam;
    // The old parameter gives up the controller before the new one takes it, so the slot is free
    // at that moment.
    mManager->SetMIDICCAssigned(oldParam, -1, channel, side, false);
    mManager->SetMIDICCAssigned(newParam, cc, channel, side, false);
    OnRowsChanged();
}

// ---------------------------------------------------------------------------------------------------------
// "Midi Assign From List"
void MidiAssignmentResultList::onSmartComponentClicked(DeclarativeUI::SmartComponent* component,
                                                       const juce::MouseEvent& e)
{
    // The null test matters: mAssignFromList is itself null once the button is gone, and a null
    // component would then count as a match.
    if (component == nullptr || component != mAssignFromList)
        return;
    ShowParameterMenu([this](std::int32_t chosen) { SelectForLearning(chosen); }, component,
                      [self = juce::Component::SafePointer<MidiAssignmentResultList>(this),
                       exit = e.withNewPosition(juce::Point<float>(-1.0f, -1.0f))] {
                          // The button's hover look is cleared, whatever the menu's answer.
                          if (self != nullptr && self->mAssignFromList != nullptr)
                              self->mAssignFromList->mouseExit(exit);
                      });
}

void MidiAssignmentResultList::onComponentBeingDeleted(DeclarativeUI::SmartComponent* component)
{
    // Forgetting the button here keeps the destructor from calling RemoveListener on a deleted
    // object.
    if (component == mAssignFromList)
        mAssignFromList = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// The header
MidiAssignmentResultListHeader::MidiAssignmentResultListHeader(const std::string& name, const ResultListStyle& style)
    : ResultListHeader(name, style)
{
    // Any columns from the base class are replaced with those of MidiAssignmentColumns, the same
    // table the list uses, so that titles and cells share their width fractions.
    mColumns.clear();
    for (const MidiAssignmentColumn& definition : MidiAssignmentColumns())
    {
        ResultListColumn column;
        column.mTitle = definition.mTitle;
        column.mWidthFraction = definition.mWidth;
        column.mJustification = definition.mHeaderJustification;
        mColumns.push_back(column);
    }
}

MidiAssignmentResultListHeader* MidiAssignmentResultListHeader::Create(const rapidxml::xml_node<char>* element,
                                                                       const std::string& name,
                                                                       DeclarativeUI::SShared& context)
{
    ResultListStyle style;
    ResultListStyle::InitFromXML(style, element, name, context);
    return new MidiAssignmentResultListHeader(name, style);
}
} // namespace JuceVelmoraLib
