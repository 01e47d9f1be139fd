/*
 * Turns bound parameter values into the look of a list of rows, and turns the list's selection
 * back into parameter values. Create reads the description and builds the selector; the two
 * loading hooks then remember the rows' colours and fill the selection from the parameters, in
 * that order. From then on UpdatePartial is where a row's state is worked out, whether the cause
 * is a parameter change, the mouse, a slot or the end of a blink. It relies on mAnyExclusive and
 * mHoveredRow, so callers refresh those first. SetLastActive goes the other way and writes the
 * parameters, while a timer counts down one blink counter per slot.
 */
#include "jucevelmoralib/src/widgets/containers/PartialSelector.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/misc/ComponentFlasher.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;
using Node = rapidxml::xml_node<char>;

namespace
{
constexpr std::uint32_t kTransparentWhite = 0x00FFFFFFu;
// Length and tick of a requested blink, then of a blink of the active row: 800 / 200 gives four
// ticks, 900 / 300 gives three.
constexpr int kBlinkMs = 800;
constexpr int kBlinkPeriodMs = 200;
constexpr int kBlinkActiveMs = 900;
constexpr int kBlinkActivePeriodMs = 300;

// The decimal integer of the text's leading digits, 0 when there are none.
int LeadingDigits(const std::string& text)
{
    // "12px" gives 12, while "-3" and "x12" give 0. The cap of 1048576 is applied after each
    // digit, so a long run of digits can't overflow the sum.
    long long value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            break;
        value = std::min<long long>(value * 10 + (c - '0'), 1 << 20);
    }
    return static_cast<int>(value);
}
} // namespace

// The caller owns the returned selector. The parameter list is positional: the selection first,
// then nb "on", nb disable and nb exclusive parameters. With nb = 12 these are positions 0, 1 to
// 12, 13 to 24 and 25 to 36.
PartialSelector* PartialSelector::Create(const Node* element, const std::string& name, DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(element);
    const DeclarativeUI::ParametersAttributes parameters(element, name, context);

    Settings settings;
    const auto* folder = XMLUtils::FindAttribute("partial-img-path", element, style);
    settings.mImageMode = folder != nullptr;
    if (settings.mImageMode)
        settings.mImageFolder = XMLUtils::ResolveConstants(context, folder->value());
    const auto* count = XMLUtils::FindAttribute("nb-partial", element, style);
    // A missing attribute means 12 partials, but one that is present without leading digits means
    // 0.
    const int nb = count == nullptr ? 12 : LeadingDigits(count->value());
    const auto flag = [&](const char* attribute, bool fallback, const Node* fallbackNode) {
        return XMLUtils::GetOptionalBoolAttribute(attribute, element, fallbackNode, fallback, context.mDoubleConstants);
    };
    const bool usesAlphas = flag("uses-alphas", false, style);

    if (settings.mImageMode)
    {
        const auto* defaultImage = XMLUtils::FindAttribute("partial-default-img", element, style);
        if (defaultImage == nullptr)
            THROW_CEXCEPTION("Partial Editor - Missing default image suffix");
        settings.mDefaultSuffix = defaultImage->value();
        // The other states fall back to the default suffix, which therefore has to be read before
        // this is called. A state without its own image looks like the default one.
        const auto suffix = [&](const char* attribute) {
            return XMLUtils::GetOptionalAttribute(attribute, element, style, settings.mDefaultSuffix);
        };
        settings.mSelectedSuffix = suffix("partial-selected-img");
        settings.mDisabledSuffix = suffix("partial-disabled-img");
        settings.mActiveSuffix = suffix("partial-active-img");
    }
    else
    {
        const auto colour = [&](const char* attribute) {
            return AColour::GetOptionalColourAttribute(attribute, element, style, context, juce::Colour(0u));
        };
        settings.mSelectedColour = colour("partial-selected-color");
        settings.mDefaultColour = colour("partial-default-color");
        settings.mActiveColour = colour("partial-active-color");
        settings.mHoverColour = colour("partial-hover-color");
    }
    settings.mFlashPartial = flag("flash-partial", false, style);

    // Only the selection and the "on" parameters are mandatory: 12 partials need at least 13 ids.
    // Disable and exclusive parameters may be absent because ValueAt reads a missing position as
    // 0.
    if (parameters.mParamIds.size() < static_cast<size_t>(nb) + 1)
        THROW_CEXCEPTION(name + ": partialselector needs 1 + nb-partial parameters, got " +
                         std::to_string(parameters.mParamIds.size()));

    // Held by a unique_ptr until the end, so an exception while the remaining flags are read frees
    // the selector.
    auto selector = std::make_unique<PartialSelector>(name, parameters.mGenerator, parameters.mParamIds,
                                                      settings.mImageMode, usesAlphas, nb);
    selector->mSettings = settings;
    selector->mAllowEmptySelection = flag("allow-empty-selection", selector->mAllowEmptySelection, style);
    // Passes no style node, unlike the other flags here.
    selector->mAllowMultipleSelection = flag("allow-multiple-selection", selector->mAllowMultipleSelection, nullptr);
    selector->mMultiSelectOrder = flag("multi-select-order", selector->mMultiSelectOrder, style);
    return selector.release();
}

PartialSelector::PartialSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<std::int32_t>& paramIds, bool imageMode, bool usesAlphas, int nb)
    : SCList(name), IViewControlled(generator, paramIds, this), mUsesAlphas(usesAlphas), mNb(std::max(nb, 0))
{
    mSettings.mImageMode = imageMode;
    setWantsKeyboardFocus(false);
    if (mUsesAlphas)
    {
        // Sized to mNb at once, so that an index below mNb is valid even before the children have
        // loaded and their real colours are stored.
        mForegroundColours.assign(static_cast<size_t>(mNb), juce::Colour(0u));
        mBackgroundColours.assign(static_cast<size_t>(mNb), juce::Colour(0u));
    }
    RegisterSignal<void(std::int32_t, std::int32_t)>("PartialSelect_ItemStatus", &mItemStatus);
    RegisterSignal<void(std::int32_t)>("PartialSelect_LastActiveSignal", &mLastActiveSignal);
    RegisterSlot<void(const std::string&, std::int32_t)>(
        "PartialSelect_LastActive", std::function<void(const std::string&, std::int32_t)>(
                                        [this](const std::string&, std::int32_t row) { SetLastActive(row); }));
    // The status sent along is ignored; the row's state is worked out again from the parameters.
    RegisterSlot<void(std::int32_t, std::int32_t)>("PartialSelect_UpdateItemStatus",
                                                   std::function<void(std::int32_t, std::int32_t)>(
                                                       [this](std::int32_t row, std::int32_t) { UpdatePartial(row); }));
    RegisterSlot<void()>("PartialSelect_SendAllStatus", std::function<void()>([this] {
                             for (int i = 0; i < mNb; ++i)
                                 UpdatePartial(i);
                         }));
    RegisterSlot<void(std::int32_t)>("PartialSelect_Blink",
                                     std::function<void(std::int32_t)>([this](std::int32_t row) { Blink(row); }));
    RegisterSlot<void()>("PartialSelect_BlinkActive", std::function<void()>([this] { BlinkActive(); }));
}

PartialSelector::~PartialSelector()
{
    // The timer and the connections are shut down here, while the members their callbacks use
    // still exist.
    stopTimer();
    DisconnectAll();
    mFlasher.reset();
}

// Returns null for an index outside the list, including the -1 that SelectionIndex() - 1 yields
// when no partial is active. Callers rely on this instead of checking the range themselves.
SmartComponent* PartialSelector::Row(int row) const
{
    const auto& items = GetItems();
    if (row < 0 || row >= static_cast<int>(items.size()))
        return nullptr;
    return items[static_cast<size_t>(row)].mComponent;
}

float PartialSelector::ValueAt(size_t position) const
{
    if (!HasAt(position))
        return 0.0f;
    const auto& entry = GetEntries()[position];
    return entry.mController == nullptr ? 0.0f : entry.mController->GetValue();
}

// Without a controller this gives 0, which reads as no active partial.
int PartialSelector::SelectionIndex() const
{
    if (GetEntries().empty() || GetEntries()[0].mController == nullptr)
        return 0;
    return GetEntries()[0].mController->GetItemIndex();
}

void PartialSelector::WriteAt(size_t position, float value)
{
    if (!HasAt(position) || GetEntries()[position].mController == nullptr)
        return;
    // Writing what the parameter already holds would only mark the host's project as changed.
    if (GetEntries()[position].mController->GetValue() == value)
        return;
    SetValueOf(GetEntries()[position].mParamId, value, true);
}

int PartialSelector::GetBlinkCounter(int row) const
{
    return row >= 0 && row < kBlinkSlots ? mBlinkCounters[static_cast<size_t>(row)] : 0;
}

// The original colours have to be taken here, before UpdatePartial starts to overwrite them. The
// foreground is then made transparent and comes back only on the active row; the background colour
// is used again for rows that are on.
void PartialSelector::UpdateAfterChildrenLoading()
{
    SCList::UpdateAfterChildrenLoading();
    if (mUsesAlphas)
    {
        for (int i = 0; i < mNb; ++i)
        {
            SmartComponent* row = Row(i);
            if (row == nullptr)
                continue;
            mForegroundColours[static_cast<size_t>(i)] = row->Foreground().GetColour();
            mBackgroundColours[static_cast<size_t>(i)] = row->Background().GetColour();
            if (row->Foreground().GetColour() != juce::Colour(kTransparentWhite))
            {
                row->Foreground().SetColour(juce::Colour(kTransparentWhite));
                row->repaint();
            }
        }
    }
    if (mSettings.mFlashPartial)
    {
        mFlasher = std::make_unique<ComponentFlasher>("flash-box-opt-" + GetNameUtf8(), 20, 100.0, 0.0, 200.0,
                                                      juce::Colour(0xFFFFFFFFu), true);
        mFlasher->mFadeInSteps = 2;
        mFlasher->mHoldSteps = 0;
        mFlasher->mFadeOutSteps = 4;
        // Only rows present at this point are handed to the flasher.
        for (const Item& item : GetItems())
            if (item.mComponent != nullptr)
                mFlasher->AddComponent(item.mComponent, "bg-color", juce::Colour(ComponentFlasher::kNoColour));
    }
}

void PartialSelector::InitAfterAllGUILoaded(BasicShared& context)
{
    SCList::InitAfterAllGUILoaded(context);
    // The active partial is left out of the loop and set last, so that it ends up as the last
    // active row. With selection index 3 and partials 0 and 4 on, the calls are made for 0, 4 and
    // then 2.
    const int sel = SelectionIndex() - 1;
    ClearSelection();
    // The list starts with the partials that are on, so that writing the "on" parameters back from the
    // selection keeps them as the preset left them.
    for (int i = 0; i < mNb; ++i)
        if (i != sel && Row(i) != nullptr && ValueAt(static_cast<size_t>(1 + i)) != 0.0f)
            SCList::SetLastActive(i, false);
    if (sel >= 0 && Row(sel) != nullptr)
        SCList::SetLastActive(sel, true);
    // This is the one-argument overload, which sends the signal and writes the parameters. It also
    // runs with -1, which writes 0 to the selection parameter.
    SetLastActive(sel);
    // UpdatePartial reads this flag, so it must be current before the rows are drawn.
    RefreshAnyExclusive();
    for (int i = 0; i < static_cast<int>(GetItems().size()); ++i)
        UpdatePartial(i);
}

// Caches whether some partial claims exclusivity, since that decides the availability of all the
// others. Only a value of exactly 1 counts here.
void PartialSelector::RefreshAnyExclusive()
{
    mAnyExclusive = false;
    for (int i = 0; i < mNb; ++i)
        if (HasAt(static_cast<size_t>(ExclusivePosition(i))) &&
            ValueAt(static_cast<size_t>(ExclusivePosition(i))) == 1.0f)
            mAnyExclusive = true;
}

void PartialSelector::ShowImage(SmartComponent& row, int partial, const std::string& suffix)
{
    // File names count from 1: folder "img", partial 0 and suffix "_on" give "img/1_on.png". An
    // image that can't be set is only logged.
    const std::string file = mSettings.mImageFolder + "/" + std::to_string(partial + 1) + suffix + ".png";
    if (!row.SetImagePath("bg-image", file, false))
        CLOG("gui", LogLevel::Warning, GetNameUtf8(), ": partial image not found ", file);
}

// The first matching state wins: active, on, available (where hover may show), then disabled.
// Disabled has no status value of its own, so listeners receive kNormal for it, and outside image
// mode it keeps the default colour.
void PartialSelector::UpdatePartial(int i)
{
    SmartComponent* row = Row(i);
    if (row == nullptr)
        return;
    const int sel = SelectionIndex() - 1;
    const bool on = ValueAt(static_cast<size_t>(1 + i)) != 0.0f;
    const float dis = ValueAt(static_cast<size_t>(DisablePosition(i)));
    const float exc = ValueAt(static_cast<size_t>(ExclusivePosition(i)));
    juce::Colour colour = mSettings.mDefaultColour;
    std::string suffix = mSettings.mDefaultSuffix;
    // The list may hold more rows than mNb, and those have no remembered colours.
    const bool remembered = mUsesAlphas && i < static_cast<int>(mForegroundColours.size());

    if (mUsesAlphas && i != sel)
    {
        if (row->Foreground().GetUseGradient())
            row->Foreground().SetUseGradient(false);
        if (row->Foreground().GetColour() != juce::Colour(kTransparentWhite))
            row->Foreground().SetColour(juce::Colour(kTransparentWhite));
    }

    int status = kNormal;
    if (i == sel)
    {
        status = kActive;
        if (!mUsesAlphas)
        {
            colour = mSettings.mActiveColour;
            suffix = mSettings.mActiveSuffix;
        }
        else if (remembered)
        {
            const juce::Colour foreground = mForegroundColours[static_cast<size_t>(i)];
            row->Foreground().SetColour(foreground);
            row->Foreground().SetUseGradient(true);
            Gradient gradient;
            gradient.mDirection = {0.0f, 0.0f, 0.0f, 1.0f};
            // The gradient uses three quarters of the foreground's alpha: 200 becomes 150.
            const int alpha = std::min(255, static_cast<int>(std::lround(foreground.getAlpha() * 0.75)));
            gradient.mStops = {{1.0f, foreground.withAlpha(static_cast<juce::uint8>(alpha)).getARGB()}};
            gradient.mSize = 1.0f;
            // An unchanged gradient is not set again, which spares a repaint on repeated updates.
            if (!row->Background().HasOwnGradient() || row->Background().GetGradient() != gradient)
            {
                row->Background().SetOwnGradient(gradient);
                row->repaint();
            }
        }
    }
    else if (on)
    {
        status = kSelected;
        colour = remembered ? mBackgroundColours[static_cast<size_t>(i)] : mSettings.mSelectedColour;
        suffix = mSettings.mSelectedSuffix;
    }
    else if (exc != 0.0f || (!mAnyExclusive && dis == 0.0f))
    {
        if (mHoveredRow == i)
        {
            status = kHovered;
            colour = mSettings.mHoverColour;
        }
    }
    else
        suffix = mSettings.mDisabledSuffix;

    // Receivers run before the row is drawn and may change the list. The pointer is therefore
    // looked up again, and compared without being dereferenced, before the row is touched.
    mItemStatus(i, status);
    if (Row(i) != row)
        return;
    if (mSettings.mImageMode)
        ShowImage(*row, i, suffix);
    else
        row->SetBgColour(colour);
    row->repaint();
}

// The list's selection must be up to date before this call, because the "on" parameters are copied
// from it. A negative row passes the check and means no active partial.
void PartialSelector::SetLastActive(int i)
{
    if (i >= mNb)
        return;
    // Sent before the parameters are written, so a receiver that reads them still sees the old
    // values.
    mLastActiveSignal(i);
    if (HasAt(0) && GetEntries()[0].mController != nullptr)
    {
        const int steps = GetEntries()[0].mController->GetItemCount();
        // Maps the item index to the range 0 to 1. With 13 items, partial 0 gives 1 / 12 and
        // partial 11 gives 12 / 12 = 1; row -1 gives 0. A single item would divide by zero, and
        // the clamp covers a parameter with fewer items than partials.
        const float value = steps <= 1
                                ? 0.0f
                                : std::clamp(static_cast<float>(i + 1) / static_cast<float>(steps - 1), 0.0f, 1.0f);
        WriteAt(0, value);
    }
    const std::vector<int>& selection = GetSelection();
    for (int j = 0; j < mNb; ++j)
    {
        const bool selected = std::find(selection.begin(), selection.end(), j) != selection.end();
        WriteAt(static_cast<size_t>(1 + j), selected ? 1.0f : 0.0f);
    }
}

// An id of -1 refreshes everything, and an id that isn't bound is ignored. Otherwise the position
// in the list tells which rows to update: position 5 is the "on" parameter of partial 4.
void PartialSelector::UpdateViewFromModel(std::int32_t p)
{
    if (p == -1)
    {
        RefreshAnyExclusive();
        for (int i = 0; i < mNb; ++i)
            UpdatePartial(i);
        repaint();
        return;
    }
    const auto& entries = GetEntries();
    int position = -1;
    for (size_t k = 0; k < entries.size(); ++k)
        if (entries[k].mParamId == p)
        {
            position = static_cast<int>(k);
            break;
        }
    if (position < 0)
        return;
    if (position == 0)
        UpdatePartial(SelectionIndex() - 1);
    else if (position <= mNb)
        UpdatePartial(position - 1);
    else
    {
        // A disable or exclusive parameter changed. An exclusive one can alter the availability of
        // every partial, so all rows are worked out again.
        RefreshAnyExclusive();
        for (int i = 0; i < mNb; ++i)
            UpdatePartial(i);
    }
    repaint();
}

void PartialSelector::onMouseEnter(SmartComponent* component, const juce::MouseEvent& e)
{
    SCList::onMouseEnter(component, e);
    for (int i = 0; i < static_cast<int>(GetItems().size()); ++i)
        if (component != nullptr && Row(i) == component)
        {
            // Set before the update, which reads it. The last active row is not updated on hover.
            mHoveredRow = i;
            if (i != GetLastActive())
                UpdatePartial(i);
            return;
        }
}

void PartialSelector::onMouseExit(SmartComponent* component, const juce::MouseEvent& e)
{
    SCList::onMouseExit(component, e);
    for (int i = 0; i < static_cast<int>(GetItems().size()); ++i)
        if (component != nullptr && Row(i) == component)
        {
            // Cleared only if this row is still the hovered one, so an exit that arrives after the
            // next row's enter doesn't wipe the new hover.
            if (mHoveredRow == i)
                mHoveredRow = -1;
            if (i != GetLastActive())
                UpdatePartial(i);
            return;
        }
}

void PartialSelector::Blink(int row)
{
    if (row < 0 || row >= kBlinkSlots)
    {
        CLOG("gui", LogLevel::Warning, GetNameUtf8(), ": no blink for row ", row);
        return;
    }
    // Blinking a row again restarts its countdown. A timer that is already running keeps its
    // interval, so at 300 ms the 800 lasts three ticks rather than four.
    mBlinkCounters[static_cast<size_t>(row)] = kBlinkMs;
    if (!isTimerRunning())
        startTimer(kBlinkPeriodMs);
}

void PartialSelector::BlinkActive()
{
    // With no active partial no counter is set, yet the timer still starts; if nothing else is
    // blinking, its first tick updates the rows and stops it.
    const int index = SelectionIndex();
    for (int i = 0; i < kBlinkSlots; ++i)
        if (i + 1 == index)
            mBlinkCounters[static_cast<size_t>(i)] = kBlinkActiveMs;
    if (!isTimerRunning())
        startTimer(kBlinkActivePeriodMs);
}

void PartialSelector::timerCallback()
{
    // The real interval is used because either blink may have started the timer. The lower bound
    // of 1 keeps the modulo below from dividing by zero.
    const int period = std::max(getTimerInterval(), 1);
    // Taken before the countdown, so the timer runs for one more tick after the last counter
    // reaches 0. That tick puts the normal look back through UpdatePartial. From 800 at 200 ms,
    // four ticks blink and the fifth restores and stops.
    const bool allIdle = std::all_of(mBlinkCounters.begin(), mBlinkCounters.end(), [](int c) { return c < 1; });
    // UpdatePartial sends a signal whose receiver may delete this selector, so the loop and the
    // final stop check that it still exists before using members.
    const SafePointer<PartialSelector> self(this);
    for (int i = 0; i < kBlinkSlots && self != nullptr; ++i)
    {
        int& counter = mBlinkCounters[static_cast<size_t>(i)];
        if (counter < 1)
        {
            UpdatePartial(i);
            continue;
        }
        SmartComponent* row = Row(i);
        if (row != nullptr)
        {
            if (mFlasher != nullptr)
                mFlasher->FlashComponent(row);
            // The image alternates from tick to tick. At 200 ms the counters 800, 600, 400 and 200
            // modulo 400 give 0, 200, 0 and 200, so the row shows disabled, active, disabled,
            // active.
            if (mSettings.mImageMode)
                ShowImage(*row, i, counter % (2 * period) != 0 ? mSettings.mActiveSuffix : mSettings.mDisabledSuffix);
            row->repaint();
        }
        // Counts down even when the slot has no row; otherwise the timer would never find all
        // counters idle.
        counter -= period;
    }
    if (allIdle && self != nullptr)
        stopTimer();
}
} // namespace JuceVelmoraLib
