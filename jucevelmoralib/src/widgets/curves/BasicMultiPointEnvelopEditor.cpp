/*
 * Connects the multi-point envelope editor to a list of host parameters. Entries are found by
 * position for point coordinates and tensions, and by name for the count, selection, grid, random
 * and playback roles; -1 marks a role without a parameter. Edits in the view leave through the
 * Send methods and SetEntry, while host changes arrive in UpdateViewFromModel and are sorted by
 * UpdateFromEntry. Both directions share the cached arrays such as mX, mY and mTensions, which
 * hold values from 0 to 1 except where pixels are converted. InitParams must run before entries
 * can be mapped, and opened gestures stay in one set until they are ended together.
 */
#include "jucevelmoralib/src/widgets/curves/BasicMultiPointEnvelopEditor.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/InterpolateCurve.h"

#include <stdexcept>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <memory>
#include <string_view>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

namespace
{
// NaN is handled first because std::clamp would hand it back unchanged.
float Clamp01(float value)
{
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

// The negated test also catches NaN. Both ends are settled before the cast, so it cannot wrap.
juce::uint8 RoundAlpha(double alpha)
{
    if (!(alpha > 0.0))
        return 0;
    return alpha >= 255.0 ? 255 : static_cast<juce::uint8>(std::lround(alpha));
}

// The index after a name prefix such as "RandX": the decimal number that follows it, 0 when none does.
int NumberAfter(const std::string& name, const std::string& prefix)
{
    if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size())
        return 0;
    int value = 0;
    for (size_t i = prefix.size(); i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i)
    {
        value = value * 10 + (name[i] - '0');
        // Stops long digit runs before the int can overflow; such a name counts as having no
        // number. "RandX12" gives 12.
        if (value > 100000)
            return 0;
    }
    return value;
}
} // namespace

// Stands in for a bendable segment when there is no tension. It ignores the mouse, so clicks on it
// reach what lies behind.
BasicMultiPointEnvelopEditor::NotBendableSegment::NotBendableSegment(const std::string& name,
                                                                     IMultiPointEnvelopeEditor* editor, int index)
    : BendableSegment(name, editor, index)
{
    setInterceptsMouseClicks(false, false);
}

// A missing controller yields an empty name rather than being skipped, so a name's position stays
// equal to its entry index, which is what InitParams takes it for.
std::vector<std::string> BasicMultiPointEnvelopEditor::EntryNames(DeclarativeUI::IViewControlled& view)
{
    std::vector<std::string> names;
    for (const auto& entry : view.GetEntries())
        names.push_back(entry.mController != nullptr ? entry.mController->GetName() : std::string());
    return names;
}

BasicMultiPointEnvelopEditor* BasicMultiPointEnvelopEditor::Create(const Node* node, const std::string& title,
                                                                   DeclarativeUI::SShared& context)
{
    return CreateFromAttributes<BasicMultiPointEnvelopEditor>(node, title, context);
}

BasicMultiPointEnvelopEditor::BasicMultiPointEnvelopEditor(const std::string& name,
                                                           DeclarativeUI::IParameterControllerGenerator* generator,
                                                           const std::vector<std::int32_t>& paramIds)
    : IMultiPointEnvelopeEditor(name), IViewControlled(generator, paramIds, this)
{
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
    RegisterSlot<void(std::int32_t)>("ShowRandom", std::function<void(std::int32_t)>([this](std::int32_t value) {
                                         const bool show = value != 0;
                                         if (show != mShowRandom)
                                         {
                                             mShowRandom = show;
                                             BuildChildren(false);
                                         }
                                     }));
    RegisterSlot<void()>("LastPtPositionAsked", std::function<void()>([this] { SendLastPointPosition(); }));
    RegisterSlot<void(std::int32_t, std::int32_t)>(
        "Status", std::function<void(std::int32_t, std::int32_t)>([this](std::int32_t index, std::int32_t status) {
            // The signal counts editors from 0 and mIndex from 1, so index 0 addresses the editor
            // whose mIndex is 1.
            if (mIndex == index + 1)
                SetStatus(status);
        }));
    RegisterSlot<void(double, double)>("SetGridSize", std::function<void(double, double)>([this](double size, double) {
                                           // Splits 0 to 1 into thirds: 0.2 gives 128 columns, 0.4
                                           // gives int(1.2) = 1 and so 64, and 1.0 gives 3,
                                           // limited to 2, and so 32.
                                           const int choice = std::clamp(static_cast<int>(size * 3.0), 0, 2);
                                           mGridColumns = choice == 0 ? 128 : (choice == 1 ? 64 : 32);
                                           repaint();
                                       }));
    // Slot selections pass true, so the choice is also written to the edited-point parameter and
    // announced.
    RegisterSlot<void()>("ResetEditedPoint", std::function<void()>([this] { SelectPoint(0, true); }));
    RegisterSlot<void(std::int32_t)>(
        "SetEditedPoint", std::function<void(std::int32_t)>([this](std::int32_t i) { SelectPoint(i, true); }));
    RegisterSlot<void(std::int32_t)>(
        "UpdatingParamBlock",
        std::function<void(std::int32_t)>([this](std::int32_t value) { mUpdatingParamBlock = value > 0; }));
    RegisterSignal<void(double)>("SendLastPtPosition", &mLastPointSignal);
    RegisterSignal<void(int)>("IsFirstPointSelected", &mFirstSelectedSignal);
    RegisterSignal<void(int)>("IsLastPointSelected", &mLastSelectedSignal);
    SetStatus(3);
}

BasicMultiPointEnvelopEditor::~BasicMultiPointEnvelopEditor()
{
    // Gestures still open at this point get their EndEdit, so the host is not left with an edit
    // that never finishes.
    EndAllGestures();
}

// ---- Entries ----

float BasicMultiPointEnvelopEditor::EntryValue(int entry) const
{
    // An entry of -1, an index past the end and a null controller read as 0, so callers can pass
    // an unmapped role without testing it.
    const auto& entries = GetEntries();
    if (entry < 0 || entry >= static_cast<int>(entries.size()) || entries[size_t(entry)].mController == nullptr)
        return 0.0f;
    return entries[size_t(entry)].mController->GetValue();
}

int BasicMultiPointEnvelopEditor::EntryIndex(int entry) const
{
    const auto& entries = GetEntries();
    if (entry < 0 || entry >= static_cast<int>(entries.size()) || entries[size_t(entry)].mController == nullptr)
        return 0;
    return entries[size_t(entry)].mController->GetItemIndex();
}

int BasicMultiPointEnvelopEditor::EntryItemCount(int entry) const
{
    const auto& entries = GetEntries();
    if (entry < 0 || entry >= static_cast<int>(entries.size()) || entries[size_t(entry)].mController == nullptr)
        return 0;
    return entries[size_t(entry)].mController->GetItemCount();
}

// Writes to the parameters go through here. Unmapped entries are ignored, and the value is limited
// to 0 to 1.
void BasicMultiPointEnvelopEditor::SetEntry(int entry, float value)
{
    const auto& entries = GetEntries();
    if (entry < 0 || entry >= static_cast<int>(entries.size()) || entries[size_t(entry)].mController == nullptr)
        return;
    // Checked before the clamp, which would let NaN through to the host.
    if (!std::isfinite(value))
    {
        CLOG("gui", LogLevel::Error, "[MultiSegment] ", GetNameUtf8(), ": value that is not a number dropped for ",
             entries[size_t(entry)].mController->GetName());
        return;
    }
    // Set during a point insertion, so that each parameter it touches is opened as a gesture
    // before its value changes.
    if (mGestureEveryEdit)
        BeginEntryGesture(entry);
    entries[size_t(entry)].mController->SetValue(std::clamp(value, 0.0f, 1.0f), false);
}

bool BasicMultiPointEnvelopEditor::IsLoading() const
{
    // The first entry with a controller answers for the whole editor; without one the editor
    // counts as not loading.
    for (const auto& entry : GetEntries())
        if (entry.mController != nullptr)
            return entry.mController->IsControllerBusy();
    return false;
}

bool BasicMultiPointEnvelopEditor::IsBusy() const
{
    for (const auto& entry : GetEntries())
        if (entry.mController != nullptr)
            return entry.mController->QueryPresetManagerValue(0);
    return false;
}

// The set makes BeginEdit happen once per entry until EndAllGestures, however often an edit asks
// for it.
void BasicMultiPointEnvelopEditor::BeginEntryGesture(int entry)
{
    const auto& entries = GetEntries();
    if (entry < 0 || entry >= static_cast<int>(entries.size()) || entries[size_t(entry)].mController == nullptr ||
        mOpenGestures.count(entry) != 0)
        return;
    entries[size_t(entry)].mController->BeginEdit();
    mOpenGestures.insert(entry);
}

void BasicMultiPointEnvelopEditor::EndAllGestures()
{
    const auto& entries = GetEntries();
    // The set is emptied before the first EndEdit, so a call that comes back into the editor finds
    // no gesture to end twice. The clear is needed because a moved-from set has no specified
    // content.
    const std::set<int> open = std::move(mOpenGestures);
    mOpenGestures.clear();
    for (const int entry : open)
        if (entry < static_cast<int>(entries.size()) && entries[size_t(entry)].mController != nullptr)
            entries[size_t(entry)].mController->EndEdit();
}

// Opens both coordinates, since a drag can change either. Without levels the second entry is -1
// and is ignored.
void BasicMultiPointEnvelopEditor::PointGestureStarted(int i)
{
    BeginEntryGesture(PointEntry(i, false));
    BeginEntryGesture(PointEntry(i, true));
}

// The index does not matter: the release ends whatever is open, including gestures begun when the
// press inserted the point.
void BasicMultiPointEnvelopEditor::PointGestureEnded(int)
{
    EndAllGestures();
}

void BasicMultiPointEnvelopEditor::SegmentGestureStarted(int i)
{
    BeginEntryGesture(SegmentEntry(i));
}

void BasicMultiPointEnvelopEditor::SegmentGestureEnded(int)
{
    EndAllGestures();
}

// Several entries may carry the same parameter id, so all matches are returned in entry order.
std::vector<int> BasicMultiPointEnvelopEditor::EntriesOf(std::int32_t paramId) const
{
    std::vector<int> found;
    const auto& entries = GetEntries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].mParamId == paramId)
            found.push_back(static_cast<int>(i));
    return found;
}

int BasicMultiPointEnvelopEditor::PointEntry(int point, bool level) const
{
    if (point < 0 || (level && !mHasLevel))
        return -1;
    // With levels, x and level alternate: point 3 has its x at place 6 and its level at place 7.
    // Without them it is place 3.
    const size_t place = mHasLevel ? size_t(2 * point + (level ? 1 : 0)) : size_t(point);
    return place < mPointParams.size() ? mPointParams[place] : -1;
}

int BasicMultiPointEnvelopEditor::SegmentEntry(int segment) const
{
    return segment >= 0 && size_t(segment) < mSegmentParams.size() ? mSegmentParams[size_t(segment)] : -1;
}

// ---- Attributes ----

namespace
{
// A name under an instrument's own prefix: "Function1" followed by the suffix.
bool IsPrefixedName(const std::string& name, std::string_view suffix)
{
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool IsPrefixedCountName(const std::string& name)
{
    return IsPrefixedName(name, "_LastActivePointIndex");
}
} // namespace

void BasicMultiPointEnvelopEditor::InitParams(const std::vector<std::string>& paramNames, const Node* node,
                                              DeclarativeUI::SShared& context)
{
    // The base call comes first because the code below builds on what it leaves in the shared
    // members. The two wanted flags keep the configured choice, since SetStatus turns mDrawGlow
    // and mDrawAlpha off and on with the status.
    IMultiPointEnvelopeEditor::InitParams(paramNames, node, context);
    mGlowWanted = mDrawGlow;
    mFillWanted = mDrawAlpha;
    mDrawGlow = mGlowWanted && mStatus == 3;
    mDrawAlpha = mFillWanted && mStatus != 0;
    const int places = mHasLevel ? 2 : 1;
    for (size_t i = 0; i < paramNames.size(); ++i)
    {
        const std::string& name = paramNames[i];
        const int entry = static_cast<int>(i);
        // The first matching test wins, so the order of the chain is part of the rule: a name that
        // contains two of these texts takes the earlier role.
        const auto has = [&name](const char* text) { return name.find(text) != std::string::npos; };
        // The count is also found under an instrument's own prefix ("Function1_LastActivePointIndex").
        if (name == "EnvelopLastActivePointIndex" || IsPrefixedCountName(name))
            mCountParam = entry;
        else if (has("Edited Point"))
            mEditedPointParam = entry;
        else if (has("Edited X"))
            mEditedXParam = entry;
        else if (has("Edited Y"))
            mEditedYParam = entry;
        // The playing point and its place in the segment, also under an instrument's own prefix.
        else if (has("Feedback Current Phase") || IsPrefixedName(name, "_FeedbackNextPoint"))
            mPhaseIndexParam = entry;
        else if (has("Current Phase Position") || IsPrefixedName(name, "_FeedbackPositionInSegment"))
            mPhasePositionParam = entry;
        else if (has("Bipolar"))
            mBipolarParam = entry;
        else if (has("Added Point"))
            mAddedPointParam = entry;
        else if (has("Removed Point"))
            mRemovedPointParam = entry;
        else if (has("LinkFirstAndLast"))
            mLinkParam = entry;
        else if (has("Scale"))
            mScaleParam = entry;
        else if (has("Snap To Grid"))
        {
            mSnapParam = entry;
            const Node* style = context.GetPredefinedStyleNode(node);
            // A snap parameter is useless without a column count, so the description is rejected
            // when neither the element nor its style has one.
            if (XMLUtils::FindAttribute("grid-size", node, style) == nullptr)
                THROW_CEXCEPTION("Attribute (grid-size) required not defined");
        }
        else
        {
            const bool randX = name.rfind("RandX", 0) == 0;
            const bool randY = name.rfind("RandY", 0) == 0 && mHasLevel;
            if (!randX && !randY)
                continue;
            // Names count from 1 and the table from 0. With levels, "RandX3" lands at (3 - 1) * 2
            // = 4 and "RandY3" at 5. Numbers outside 1 to mMaxPoints are ignored.
            const int k = NumberAfter(name, randX ? "RandX" : "RandY");
            if (k < 1 || k > mMaxPoints)
                continue;
            // Allocated when the first random parameter turns up and filled with -1, so points
            // without one are recognised later.
            if (mRandParams.empty())
                mRandParams.assign(size_t(std::max(mMaxPoints, 0) * places), -1);
            mRandParams[size_t((k - 1) * places + (randY ? 1 : 0))] = entry;
        }
    }
    const Node* style = context.GetPredefinedStyleNode(node);
    const auto& constants = context.mDoubleConstants;
    const auto flag = [&](const char* name, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(name, node, style, fallback, constants);
    };
    mIndex = XMLUtils::GetOptionalAttributeWithMax<int>("index", node, style, 1, constants, INT_MAX);
    mSustainPointImage = XMLUtils::GetOptionalStringAttribute(context, "sustain-point-img", node, style, "");
    mHasTension = flag("has-tension", true);
    mDisplayColour = AColour::GetOptionalColourAttribute("display-color", node, style, context, juce::Colour(0u));
    mHighlightColour = AColour::GetOptionalColourAttribute("hl-color", node, style, context, juce::Colour(0u));
    mLinkFirstAndLast = flag("link-first-last", false);
    mZeroFirstLast = flag("zero-first-last", false);
    mZeroLastY = flag("zero-last-y", false);
    mShowRandom = flag("show-random", false);
    mDisplayGrid = flag("display-grid", true);
    const float magnetism = XMLUtils::GetOptionalAttributeWithMax<float>("magnetism", node, style, 0.2f, constants,
                                                                         FLT_MAX);
    // Measured in grid cells. No position is further than 0.5 from its nearest line, so larger
    // values have no meaning; these, negative values and NaN leave the member as it was.
    if (magnetism >= 0.0f && magnetism <= 0.5f)
        mMagnetism = magnetism;
    mDisplayFeedbackLine = flag("display-feedback-line", false);
    if (mSnapParam >= 0)
    {
        mGridColumns = XMLUtils::GetOptionalAttributeWithMax<int>("grid-size", node, style, -1, constants, INT_MAX);
        mGridRows = XMLUtils::GetOptionalAttributeWithMax<int>("grid-size-y", node, style, -1, constants, INT_MAX);
    }
    mGridAlpha = static_cast<float>(
        XMLUtils::GetAttributeWithMax("grid-color-alpha", node, style, 0.08, constants, DBL_MAX));
    mSnapGridFactor = static_cast<float>(
        XMLUtils::GetAttributeWithMax("grid-color-alpha-snap-to-grid-factor", node, style, 2.5, constants, DBL_MAX));
    mQuarterLineFactor = static_cast<float>(
        XMLUtils::GetAttributeWithMax("grid-color-alpha-quarter-line-factor", node, style, 2.8, constants, DBL_MAX));
    mInvertLinkParam = flag("invert-link-param", false);
    // SetStatus overwrites mSegmentColour in the other states and returns to this copy when the
    // editor becomes active again.
    mActiveColour = mSegmentColour;
    BuildParamIndexTables();
}

// Maps by position alone, not by name, so the parameter list has to begin with the points and have
// the tensions at 2 * mMaxPoints. With levels and 16 points, entries 0 to 31 are coordinates and
// 32 to 46 the 15 tensions.
void BasicMultiPointEnvelopEditor::BuildParamIndexTables()
{
    mPointParams.clear();
    const int perPoint = mHasLevel ? 2 : 1;
    for (int i = 0; i < std::max(mMaxPoints, 0) * perPoint; ++i)
        mPointParams.push_back(i);
    // Fewer than two points cannot form a segment, so the setup fails here instead of later during
    // use.
    if (static_cast<int>(mPointParams.size()) < 2 * perPoint)
        throw std::logic_error("BasicMultiPointEnvelopEditor needs at least 2 points");
    mSegmentParams.clear();
    if (mHasTension)
    {
        for (int j = 0; j + 1 < mMaxPoints; ++j)
            mSegmentParams.push_back(2 * mMaxPoints + j);
        if (mSegmentParams.empty())
            throw std::logic_error("BasicMultiPointEnvelopEditor needs at least 1 segment");
    }
}

// ---- Model ----

float BasicMultiPointEnvelopEditor::GetXParamValue(std::int32_t id)
{
    // The first entry with this id decides; an unknown id gives 0.
    for (const int entry : EntriesOf(id))
        return EntryValue(entry);
    return 0.0f;
}

float BasicMultiPointEnvelopEditor::GetYParamValue(std::int32_t id)
{
    return GetXParamValue(id);
}

int BasicMultiPointEnvelopEditor::GetNumPoints()
{
    // The parameter stores the index of the last active point, so item 4 means 5 points. An
    // unmapped count gives 1.
    return EntryIndex(mCountParam) + 1;
}

float BasicMultiPointEnvelopEditor::GetPointX(int i)
{
    return EntryValue(PointEntry(i, false));
}

float BasicMultiPointEnvelopEditor::GetPointY(int i)
{
    // Without levels the points sit on the middle line.
    return mHasLevel ? EntryValue(PointEntry(i, true)) : 0.5f;
}

float BasicMultiPointEnvelopEditor::GetSegmentTension(int i)
{
    // A stored 0.5 is a straight segment, because 2 * mMaxTension * 0.5 - mMaxTension is 0.
    return mHasTension ? EntryValue(SegmentEntry(i)) : 0.5f;
}

float BasicMultiPointEnvelopEditor::GetRandX(int i)
{
    // The table is empty when no random parameter exists and holds -1 for single gaps; both read
    // as no randomness.
    const size_t place = size_t(mHasLevel ? 2 * i : i);
    return i >= 0 && place < mRandParams.size() && mRandParams[place] >= 0 ? EntryValue(mRandParams[place]) : 0.0f;
}

float BasicMultiPointEnvelopEditor::GetRandY(int i)
{
    const size_t place = size_t(2 * i + 1);
    return mHasLevel && i >= 0 && place < mRandParams.size() && mRandParams[place] >= 0 ? EntryValue(mRandParams[place])
                                                                                        : 0.0f;
}

float BasicMultiPointEnvelopEditor::XFromPixel(int x, int previousIndex)
{
    const float w = float(getWidth());
    if (w < 1.0f)
        return 0.0f;
    // Snapping uses positions across the full width and is decided before the relative mode. At
    // width 400 with 4 columns and magnetism 0.2, x = 290 lies at 2.9 cells, snaps to 3 and gives
    // 0.75, while x = 250 lies at 2.5 and stays 0.625.
    if (mSnapOn && mGridColumns > 0)
    {
        const float e = float(x) / w * float(mGridColumns);
        const float r = std::round(e);
        return (std::abs(r - e) < mMagnetism ? r : e) / float(mGridColumns);
    }
    if (!(mXRelative && mUsingRates))
        return float(x) / w;
    // In relative mode x is the distance from the previous point, measured in equal shares of the
    // width. With width 300 and at most 4 points a share is 100, so x = 90 after a point at 50
    // gives 0.4, or 0.6 when rates are inverted.
    const int step = mMaxPoints > 1 ? getWidth() / (mMaxPoints - 1) : 0;
    if (step < 1)
        return 0.0f;
    // Previous index 0 measures from the left border without asking for the point.
    const int previous = previousIndex == 0 || GetPoint(previousIndex) == nullptr
                             ? 0
                             : GetPoint(previousIndex)->GetCentre().x;
    float v = float(x - previous) / float(step);
    if (mInvertedRates)
        v = 1.0f - v;
    return Clamp01(v);
}

// The range is inset by half a point at the top and bottom, so a point at either limit stays fully
// visible. With height 220 and size 20, y = 60 gives 1 - 50 / 200 = 0.75.
float BasicMultiPointEnvelopEditor::YFromPixel(int y)
{
    const float p = float(GetPointSize());
    const float span = float(getHeight()) - p;
    if (span < 1.0f)
        return 0.0f;
    return 1.0f - (float(y) - p / 2.0f) / span;
}

int BasicMultiPointEnvelopEditor::GetPointPixelX(int i)
{
    if (i < 0 || size_t(i) >= mX.size())
        return 0;
    if (!(mXRelative && mUsingRates))
        return static_cast<int>(float(getWidth()) * mX[size_t(i)]);
    // A relative position needs the current centre of the point before it, so points have to be
    // placed from left to right. The first point is at 0.
    if (i < 1 || i >= mNumPoints || GetPoint(i - 1) == nullptr)
        return 0;
    const int step = mMaxPoints > 1 ? getWidth() / (mMaxPoints - 1) : 0;
    const float v = mInvertedRates ? 1.0f - mX[size_t(i)] : mX[size_t(i)];
    // Reverses the relative branch of XFromPixel: share 100, previous centre 50 and value 0.4 lead
    // back to 90.
    return GetPoint(i - 1)->GetCentre().x + static_cast<int>(float(step) * v);
}

int BasicMultiPointEnvelopEditor::GetPointPixelY(int i)
{
    if (i < 0 || size_t(i) >= mY.size())
        return 0;
    const int p = GetPointSize();
    // Reverses YFromPixel: 0.75 at height 220 and size 20 gives 10 + 0.25 * 200 = 60.
    return static_cast<int>(float(p) / 2.0f + (1.0f - mY[size_t(i)]) * float(getHeight() - p));
}

void BasicMultiPointEnvelopEditor::SendPointValues(int i)
{
    if (i < 0 || size_t(i) >= mX.size())
        return;
    SetEntry(PointEntry(i, false), mX[size_t(i)]);
    if (mHasLevel)
        SetEntry(PointEntry(i, true), mY[size_t(i)]);
    // The edited X and Y parameters mirror the selected point, so they have to follow when that
    // point is the one being sent.
    if (i == mSelectedPoint)
    {
        SetEntry(mEditedXParam, mX[size_t(i)]);
        SetEntry(mEditedYParam, mY[size_t(i)]);
    }
}

void BasicMultiPointEnvelopEditor::SendNumPoints()
{
    // Sends the last index over the highest possible one, matching GetNumPoints: 5 of at most 16
    // points go out as 4 / 15.
    SetEntry(mCountParam, mMaxPoints > 1 ? float(mNumPoints - 1) / float(mMaxPoints - 1) : 0.0f);
}

void BasicMultiPointEnvelopEditor::SendSegmentTension(int i)
{
    const BendableSegment* segment = GetSegment(i);
    if (segment == nullptr || size_t(i) >= mTensions.size())
        return;
    // Maps -mMaxTension to mMaxTension onto 0 to 1: with a maximum of 10, tension 5 gives 15 / 20
    // = 0.75. A maximum of 0 would divide by zero, so it yields 0.
    mTensions[size_t(i)] = mMaxTension == 0.0f ? 0.0f : (segment->GetTension() + mMaxTension) / (2.0f * mMaxTension);
    if (mHasTension)
        SetEntry(SegmentEntry(i), mTensions[size_t(i)]);
}

void BasicMultiPointEnvelopEditor::SendRandValues(int i)
{
    if (i < 0 || size_t(i) >= mRandX.size())
        return;
    // Sends x and, with levels, the y stored next to it. A place holding -1 has no parameter, and
    // SetEntry ignores it.
    const size_t place = size_t(mHasLevel ? 2 * i : i);
    if (place < mRandParams.size())
        SetEntry(mRandParams[place], mRandX[size_t(i)]);
    if (mHasLevel && place + 1 < mRandParams.size())
        SetEntry(mRandParams[place + 1], mRandY[size_t(i)]);
}

void BasicMultiPointEnvelopEditor::SendAddedPoint(int i)
{
    // The index goes out plus one: with at most 16 points, index 2 is sent as 3 / 15 = 0.2, so 0
    // never stands for a point that was added.
    SetEntry(mAddedPointParam, mMaxPoints > 1 ? float(i + 1) / float(mMaxPoints - 1) : 0.0f);
}

void BasicMultiPointEnvelopEditor::SendRemovedPoint(int i)
{
    SetEntry(mRemovedPointParam, mMaxPoints > 1 ? float(i + 1) / float(mMaxPoints - 1) : 0.0f);
}

void BasicMultiPointEnvelopEditor::OnPointAdded(int i)
{
    // The transaction lives until the method returns, so the writes of one insertion belong to one
    // undo step.
    const ScopedUndoTransaction step(GetGenerator() != nullptr ? GetGenerator()->GetUndoSystem() : nullptr,
                                     GetNameUtf8() + " : Adding Point", false, false);
    // The insertion's values go to the host inside gestures: those of a press stay open for the drag that
    // follows it and end with its release.
    mGestureEveryEdit = true;
    try
    {
        IMultiPointEnvelopeEditor::OnPointAdded(i);
    }
    catch (...)
    {
        // Without this reset a failed insertion would leave the flag on, and each later write
        // would open a gesture.
        mGestureEveryEdit = false;
        EndAllGestures();
        throw;
    }
    mGestureEveryEdit = false;
    // With no button down, no release will follow to end the gestures, so they end here.
    if (!isMouseButtonDown())
        EndAllGestures();
}

void BasicMultiPointEnvelopEditor::OnPointRemoved(int i)
{
    const ScopedUndoTransaction step(GetGenerator() != nullptr ? GetGenerator()->GetUndoSystem() : nullptr,
                                     GetNameUtf8() + " : Removing Point", false, false);
    IMultiPointEnvelopeEditor::OnPointRemoved(i);
}

// The last point has to stay while any rule is tied to it: a fixed position, a level shared with
// the first point or a forced zero.
bool BasicMultiPointEnvelopEditor::CanRemoveLastPoint()
{
    return !mConstrainedLastPoint && !mLinkFirstAndLast && !mZeroFirstLast && !mZeroLastY;
}

void BasicMultiPointEnvelopEditor::MovePoint(int x, int y, int i, bool sendValues, bool shift)
{
    const int last = mNumPoints - 1;
    // With this flag both ends are pinned completely; neither position nor level can be dragged.
    if (mZeroFirstLast && (i == 0 || i == last))
        return;
    IMultiPointEnvelopeEditor::MovePoint(x, y, i, sendValues, shift);
    if (mHasLevel && mLinkFirstAndLast && last > 0 && (i == 0 || i == last))
    {
        const int other = i == 0 ? last : 0;
        // The partner is changed directly instead of through MovePoint, which would link back to
        // this point and recurse. The copy comes after the base call because that sets the new
        // level.
        mY[size_t(other)] = mY[size_t(i)];
        SetEntry(PointEntry(other, true), mY[size_t(other)]);
        UpdatePoint(other);
    }
    if (mHasLevel && mZeroLastY && i == last)
    {
        // The base call has already taken the dragged level, so it is put back to 0 here while the
        // x movement is kept.
        mY[size_t(i)] = 0.0f;
        SetEntry(PointEntry(i, true), 0.0f);
        UpdatePoint(i);
    }
}

void BasicMultiPointEnvelopEditor::SetBipolar(bool bipolar)
{
    IMultiPointEnvelopeEditor::SetBipolar(bipolar);
    if (!mZeroFirstLast || mNumPoints < 1)
        return;
    for (const int i : {0, mNumPoints - 1})
    {
        // The resting level depends on the polarity: the middle for a bipolar envelope, the bottom
        // otherwise. Pinned ends therefore move when the polarity changes.
        mY[size_t(i)] = bipolar ? 0.5f : 0.0f;
        SendPointValues(i);
        UpdatePoint(i);
        NotifyPointMoved(i);
    }
}

void BasicMultiPointEnvelopEditor::SendEditedPoint()
{
    if (mEditedPointParam >= 0)
    {
        // Normalised by the parameter's own item count, not by the number of points: with 17
        // items, point 4 is 4 / 16 = 0.25.
        const int values = EntryItemCount(mEditedPointParam);
        const float v = values > 1 ? float(mSelectedPoint) / float(values - 1) : 0.0f;
        if (EntryValue(mEditedPointParam) != v)
            SetEntry(mEditedPointParam, v);
    }
    // Emitted even when the parameter already had this value.
    EmitDiscreteParameterValueChanged(mSelectedPoint);
}

void BasicMultiPointEnvelopEditor::SelectPoint(int i, bool notify)
{
    IMultiPointEnvelopeEditor::SelectPoint(i, notify);
    // Both signals are cleared before one is set, so listeners do not keep the previous end
    // marked. A single point counts as the first one.
    mFirstSelectedSignal(0);
    mLastSelectedSignal(0);
    if (i == 0)
        mFirstSelectedSignal(1);
    else if (i == mNumPoints - 1)
        mLastSelectedSignal(1);
    // Callers pass false when the selection came from the parameter itself, which avoids writing
    // it straight back.
    if (notify)
        SendEditedPoint();
    // A hidden editor leaves the shared X and Y parameters alone.
    if (isShowing() && mSelectedPoint >= 0 && size_t(mSelectedPoint) < mX.size())
    {
        SetEntry(mEditedXParam, mX[size_t(mSelectedPoint)]);
        SetEntry(mEditedYParam, mY[size_t(mSelectedPoint)]);
    }
}

std::unique_ptr<IMultiPointEnvelopeEditor::BendableSegment>
BasicMultiPointEnvelopEditor::CreateSegment(const std::string& name, int i)
{
    if (mHasTension)
        return std::make_unique<BendableSegment>(name, this, i);
    return std::make_unique<NotBendableSegment>(name, this, i);
}

int BasicMultiPointEnvelopEditor::ConstrainPointX(int i, int x, bool push)
{
    const int w = getWidth();
    // Snaps in pixels first and then applies the base limits, so those have the last word even
    // over a grid line. At width 400 with 4 columns and magnetism 0.2, x = 290 becomes 300.
    if (mSnapOn && mGridColumns > 0 && w > 0)
    {
        const float e = float(x) / float(w) * float(mGridColumns);
        const float r = std::round(e);
        const float s = std::abs(r - e) < mMagnetism ? r : e;
        x = static_cast<int>(float(w) * s / float(mGridColumns));
    }
    return IMultiPointEnvelopeEditor::ConstrainPointX(i, x, push);
}

int BasicMultiPointEnvelopEditor::ConstrainPointY(int, int y)
{
    const int h = getHeight();
    if (!mHasLevel || !mSnapOn || mGridRows <= 0 || h <= 0)
        return y;
    // Rows divide the full height, unlike YFromPixel, which leaves out half a point at both
    // borders.
    const float e = float(y) / float(h) * float(mGridRows);
    const float r = std::round(e);
    const float s = std::abs(r - e) < mMagnetism ? r : e;
    return static_cast<int>(float(h) * s / float(mGridRows));
}

void BasicMultiPointEnvelopEditor::UpdateTensionFromSegment(int i)
{
    IMultiPointEnvelopeEditor::UpdateTensionFromSegment(i);
    // Bending a segment selects the point with the same index, which is the one at its left end.
    mRememberedSelection = i;
    SelectPoint(i, true);
}

void BasicMultiPointEnvelopEditor::UpdatePoint(int i)
{
    IMultiPointEnvelopeEditor::UpdatePoint(i);
    const int segments = mNumPoints - 1;
    // One point has no segment on either side.
    if (segments < 1 || i < 0 || i >= mNumPoints)
        return;
    // Moving a point moves the segments on both sides. The indices wrap round: of 5 points with 4
    // segments, point 2 updates segments 1 and 2, and point 0 updates 3 and 0.
    PositionSegment((i - 1 + segments) % segments);
    PositionSegment(i % segments);
}

void BasicMultiPointEnvelopEditor::NotifyPointMoved(int i)
{
    // The count may have dropped since the caller worked out the index.
    if (i >= 0 && i < mNumPoints)
        IMultiPointEnvelopeEditor::NotifyPointMoved(i);
}

void BasicMultiPointEnvelopEditor::PointDoubleClicked(DraggablePoint& point, int index, const juce::MouseEvent& e)
{
    IMultiPointEnvelopeEditor::PointDoubleClicked(point, index, e);
    const int last = mNumPoints - 1;
    // The base handler may have changed the level, so the linked end takes it over and is sent as
    // well.
    if (mLinkFirstAndLast && last > 0 && (index == 0 || index == last))
    {
        const int other = index == 0 ? last : 0;
        mY[size_t(other)] = mY[size_t(index)];
        SendPointValues(other);
        UpdatePoint(other);
        NotifyPointMoved(other);
    }
}

void BasicMultiPointEnvelopEditor::SetStatus(int status)
{
    mStatus = status;
    if (status != 0)
        toFront(false);
    else
        toBack();
    // Status 3 is the active editor. In the other states clicks pass through to whatever lies
    // behind, so stacked editors do not block each other.
    const bool active = status == 3;
    SetEditable(active);
    mDrawGlow = mGlowWanted && active;
    mDrawAlpha = mFillWanted && status != 0;
    switch (status)
    {
    // Alpha 51 is a fifth of 255, which leaves an editor in the back as a faint outline.
    case 0: mSegmentColour = mHighlightColour.withAlpha(static_cast<juce::uint8>(51)); break;
    case 1:
        mSegmentColour = mDisplayColour;
        mFillAlpha = mAlphaMultiplier * 0.2f;
        break;
    case 2:
        mSegmentColour = mHighlightColour;
        mFillAlpha *= 0.2f;
        break;
    default:
        mSegmentColour = mActiveColour;
        mFillAlpha = mAlphaMultiplier * 0.1f;
        break;
    }
    setInterceptsMouseClicks(active, active);
    repaint();
}

void BasicMultiPointEnvelopEditor::SendLastPointPosition()
{
    // Statuses 0 and 1 stay silent, and a width of 0 would make the division below meaningless.
    if ((mStatus != 2 && mStatus != 3) || !isVisible() || getWidth() <= 0 || mNumPoints < 1)
        return;
    const DraggablePoint* last = GetPoint(mNumPoints - 1);
    if (last == nullptr)
        return;
    // Reports the point's right edge, not its centre, as a share of the width, so it can exceed 1:
    // a point of size 20 centred at 400 in a width of 400 gives 410 / 400 = 1.025.
    mLastPointSignal(double(last->getX() + last->getWidth()) / double(getWidth()));
}

// ---- Model changes ----

void BasicMultiPointEnvelopEditor::UpdateViewFromModel(std::int32_t paramId)
{
    // One id may stand for several entries, and each has its own role to update.
    for (const int entry : EntriesOf(paramId))
        UpdateFromEntry(entry);
}

void BasicMultiPointEnvelopEditor::UpdateFromEntry(int entry)
{
    // While the controller is busy loading, several branches below skip the corrections they would
    // otherwise write back, so that incoming values are not answered with edits.
    const bool loading = IsLoading();
    const int last = mNumPoints - 1;
    if (entry == mCountParam)
    {
        SetNumPoints(GetNumPoints());
        repaint();
        return;
    }
    if (entry == mEditedPointParam)
    {
        if (loading)
            return;
        int k = EntryIndex(entry);
        if (k < 0 || k >= mNumPoints)
        {
            // An index past the last point is replaced by the last one, or by 0 when it is below
            // 2, and sent back to the parameter. With 5 points, index 7 becomes min(6, 4) = 4.
            k = k >= 2 ? k - 1 : 0;
            SelectPoint(std::min(k, std::max(last, 0)), false);
            mRememberedSelection = mSelectedPoint;
            SendEditedPoint();
        }
        else
        {
            SelectPoint(k, false);
            mRememberedSelection = k;
        }
        return;
    }
    if (entry == mEditedXParam || entry == mEditedYParam)
    {
        const int i = mSelectedPoint;
        // These two parameters act on the selected point, so they mean nothing while the selection
        // is out of range. A hidden editor ignores them too.
        if (loading || !isShowing() || i < 0 || i > last)
            return;
        const float v = Clamp01(EntryValue(entry));
        if (entry == mEditedXParam)
        {
            float x = v;
            // The first point stays at the left border and a constrained last one at the right.
            // Others must remain between their neighbours, except with relative rates, where x is
            // a distance and not a position.
            if (i == 0)
                x = 0.0f;
            else if (i == last && mConstrainedLastPoint)
                x = 1.0f;
            else if (!(mUsingRates && mXRelative))
            {
                const float low = mX[size_t(i - 1)];
                const float high = i == last ? 1.0f : mX[size_t(i + 1)];
                if (x < low || x > high)
                {
                    SetEntry(mEditedXParam, mX[size_t(i)]);
                    x = std::clamp(x, low, std::max(low, high));
                }
            }
            mX[size_t(i)] = x;
            UpdatePoint(i);
            NotifyPointMoved(i);
            SetEntry(PointEntry(i, false), x);
            // With relative rates, later points start from this one and have to be placed again.
            if (mUsingRates && mXRelative)
                UpdatePointsFrom(i + 1);
        }
        else
        {
            float y = v;
            // A pinned end keeps its resting level whatever the parameter asks for.
            if (mZeroFirstLast && (i == 0 || i == last))
                y = mBipolar ? 0.5f : 0.0f;
            mY[size_t(i)] = y;
            UpdatePoint(i);
            NotifyPointMoved(i);
            SetEntry(PointEntry(i, true), y);
        }
        return;
    }
    if (entry == mPhaseIndexParam || entry == mPhasePositionParam)
    {
        repaint();
        if (entry == mPhaseIndexParam)
            mPhaseIndex = static_cast<std::uint64_t>(std::max(EntryIndex(entry), 0));
        else
            mPhasePosition = Clamp01(EntryValue(entry));
        repaint();
        return;
    }
    if (entry == mBipolarParam)
    {
        SetBipolar(EntryValue(entry) > 0.0f);
        return;
    }
    if (entry == mLinkParam)
    {
        bool linked = EntryValue(entry) > 0.0f;
        // Some parameters mean "unlinked" when they are on; the flag turns them round.
        if (mInvertLinkParam)
            linked = !linked;
        // Acts on the change to linked alone. The first point wins: its level and random level are
        // copied to the last one, and equal values are not sent again.
        if (linked && !mLinkFirstAndLast && last > 0)
        {
            if (mRandY[size_t(last)] != mRandY[0])
            {
                mRandY[size_t(last)] = mRandY[0];
                SendRandValues(last);
            }
            if (mY[size_t(last)] != mY[0])
            {
                mY[size_t(last)] = mY[0];
                SendPointValues(last);
                UpdatePoint(last);
                NotifyPointMoved(last);
            }
        }
        mLinkFirstAndLast = linked;
        return;
    }
    if (entry == mSnapParam)
    {
        mSnapOn = EntryValue(entry) > 0.0f;
        repaint();
        return;
    }
    if (entry == mScaleParam)
    {
        // Maps 0 to 1 onto -1 to 1, so 0.5 is neutral and 0.75 gives 0.5.
        const float scale = 2.0f * Clamp01(EntryValue(entry)) - 1.0f;
        if (scale != mScale)
        {
            mScale = scale;
            UpdateSegmentsFrom(0);
            RebuildCurvePath();
        }
        return;
    }
    const auto segment = std::find(mSegmentParams.begin(), mSegmentParams.end(), entry);
    if (segment != mSegmentParams.end())
    {
        const int j = static_cast<int>(segment - mSegmentParams.begin());
        BendableSegment* handle = GetSegment(j);
        if (handle == nullptr || size_t(j) >= mTensions.size())
            return;
        const float value = Clamp01(EntryValue(entry));
        mTensions[size_t(j)] = value;
        // Reverses SendSegmentTension: with a maximum of 10, the value 0.75 gives 15 - 10 = 5.
        handle->SetTension(2.0f * mMaxTension * value - mMaxTension);
        PositionSegment(j);
        RebuildCurvePath();
        return;
    }
    const auto point = std::find(mPointParams.begin(), mPointParams.end(), entry);
    if (point != mPointParams.end())
    {
        const int j = static_cast<int>(point - mPointParams.begin());
        // With levels, two places belong to each point, so place 7 is the level of point 3 and
        // place 6 its x.
        const int d = mHasLevel ? j / 2 : j;
        if (d < 0 || d > last)
            return;
        const bool levelChange = mHasLevel && j % 2 == 1;
        // The old values are kept to tell a real change from the echo of the editor's own write.
        const float oldX = mX[size_t(d)];
        const float oldY = mY[size_t(d)];
        mX[size_t(d)] = Clamp01(GetXParamValue(GetParamIdFromIdx(PointEntry(d, false))));
        mY[size_t(d)] = Clamp01(GetPointY(d));
        if (!loading)
        {
            // In absolute mode an inner point may not lie left of the one before it. It is moved
            // onto that point, and the parameter is corrected.
            if (!mXRelative && !mUsingRates && mConstrainedLastPoint && d > 0 && d < last &&
                mX[size_t(d)] < mX[size_t(d - 1)])
            {
                mX[size_t(d)] = mX[size_t(d - 1)];
                SetEntry(PointEntry(d, false), mX[size_t(d)]);
            }
            if (mHasLevel && mZeroLastY && d == last && mY[size_t(d)] != 0.0f)
            {
                mY[size_t(d)] = 0.0f;
                SetEntry(PointEntry(d, true), 0.0f);
            }
        }
        // The partner's level is stored before it is sent, so if that write comes back here no
        // change is found and the two ends do not keep updating each other.
        if (mLinkFirstAndLast && last > 0 && (d == 0 || d == last) && mY[size_t(d)] != oldY)
        {
            const int other = d == 0 ? last : 0;
            mY[size_t(other)] = mY[size_t(d)];
            SendPointValues(other);
            UpdatePoint(other);
            NotifyPointMoved(other);
        }
        UpdatePoint(d);
        NotifyPointMoved(d);
        if (mUsingRates || mXRelative)
            UpdatePointsFrom(d + 1);
        // Mirrors a change of the selected point into the edited X and Y parameters. Block
        // updates, loading and a busy preset manager are left out, and a value that is already
        // there is not written again.
        if (!mUpdatingParamBlock && d == mSelectedPoint && !loading && !IsBusy())
        {
            if (!levelChange && mX[size_t(d)] != oldX && EntryValue(mEditedXParam) != mX[size_t(d)])
                SetEntry(mEditedXParam, mX[size_t(d)]);
            if (levelChange && mY[size_t(d)] != oldY && EntryValue(mEditedYParam) != mY[size_t(d)])
                SetEntry(mEditedYParam, mY[size_t(d)]);
        }
        repaint();
        return;
    }
    const auto random = std::find(mRandParams.begin(), mRandParams.end(), entry);
    if (random != mRandParams.end())
    {
        const int j = static_cast<int>(random - mRandParams.begin());
        const int d = mHasLevel ? j / 2 : j;
        if (d < 0 || d > last)
            return;
        mRandX[size_t(d)] = Clamp01(GetRandX(d));
        const float oldY = mRandY[size_t(d)];
        mRandY[size_t(d)] = Clamp01(GetRandY(d));
        // Linked ends share the random level as well. Comparing with the old value stops the
        // exchange after one round.
        if (mHasLevel && j % 2 == 1 && mLinkFirstAndLast && last > 0 && (d == 0 || d == last) &&
            mRandY[size_t(d)] != oldY)
        {
            const int other = d == 0 ? last : 0;
            mRandY[size_t(other)] = mRandY[size_t(d)];
            SendRandValues(other);
            UpdatePoint(other);
        }
        // The first point, and the last one if constrained, has a fixed x, so random movement
        // there is set to 0 and the parameter corrected.
        if ((d == 0 || (d == last && mConstrainedLastPoint)) && mRandX[size_t(d)] != 0.0f)
        {
            mRandX[size_t(d)] = 0.0f;
            SendRandValues(d);
        }
        UpdatePoint(d);
    }
}

// ---- Painting ----

void BasicMultiPointEnvelopEditor::PaintComponent(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const juce::Colour border = BorderStroke().GetColour();
    // A snapping grid shows more strongly. Border alpha 255, grid alpha 0.08 and snap factor 2.5
    // give 51; a quarter line with factor 2.8 then gets 142.8, rounded to 143.
    double baseAlpha = double(border.getAlpha()) * mGridAlpha * (mSnapOn ? mSnapGridFactor : 1.0f);
    baseAlpha = std::min(std::round(baseAlpha), 255.0);
    if (mDisplayGrid && mGridColumns > 0)
        for (int i = 1; i <= mGridColumns; ++i)
        {
            // Each fourth line is stronger, except the one at the far border.
            const bool quarter = i % 4 == 0 && i != mGridColumns;
            g.setColour(border.withAlpha(RoundAlpha(baseAlpha * (quarter ? mQuarterLineFactor : 1.0f))));
            g.fillRect(static_cast<int>(float(i) * (float(w) / float(mGridColumns))), 0, 1, h);
        }
    if (mDisplayGrid && mGridRows > 0)
        for (int i = 1; i <= mGridRows; ++i)
        {
            const bool quarter = i % 4 == 0 && i != mGridRows;
            g.setColour(border.withAlpha(RoundAlpha(baseAlpha * (quarter ? mQuarterLineFactor : 1.0f))));
            g.fillRect(0, static_cast<int>(float(i) * (float(h) / float(mGridRows))), w, 1);
        }
    // The order sets the layers: grid at the bottom, then the envelope, then the playing marker on
    // top.
    IMultiPointEnvelopeEditor::PaintComponent(g);
    PaintPhaseMarker(g);
}

void BasicMultiPointEnvelopEditor::PaintPhaseMarker(juce::Graphics& g)
{
    // The index names the point at the right end of the playing segment, so 0 has no segment and
    // shows no marker, as does an index beyond the active points.
    if (mPhaseIndex == 0 || mPhaseIndex >= static_cast<std::uint64_t>(std::max(mNumPoints, 0)))
        return;
    const int r = static_cast<int>(mPhaseIndex);
    const DraggablePoint* left = GetPoint(r - 1);
    const DraggablePoint* right = GetPoint(r);
    if (left == nullptr || right == nullptr)
        return;
    const float lx = float(left->GetCentre().x);
    const float rx = float(right->GetCentre().x);
    const float ly = DisplayY(float(left->GetCentre().y));
    const float ry = DisplayY(float(right->GetCentre().y));
    const float x = lx + (rx - lx) * mPhasePosition;
    // The right level is the default and also serves a vertical segment, where both ends share one
    // x. The curve is calculated strictly between the ends, so its formula never sees a zero
    // width.
    float y = ry;
    if (x == lx && rx != lx)
        y = ly;
    else if (rx != lx && x < rx)
    {
        // Turns the stored value back into a tension as in UpdateFromEntry. The absolute value
        // keeps the lower limit below the upper one even for a negative maximum.
        const float t = std::clamp(2.0f * mMaxTension * mTensions[size_t(r - 1)] - mMaxTension, -std::abs(mMaxTension),
                                   std::abs(mMaxTension));
        y = WrapperLib::InterpolateCurve(lx, ly, rx, ry, x, t);
    }
    g.setColour(mSegmentColour.withAlpha(static_cast<juce::uint8>(mDrawGlow ? 255 : 102)));
    // The marker follows the point size: a point 50 pixels high gives a diameter of 20.
    const float d = float(GetPoint(0)->getHeight()) * 0.4f;
    if (mDisplayFeedbackLine)
        g.fillRect(juce::Rectangle<float>(x - d / 2.0f, y, 1.0f, float(getHeight())));
    else
        g.fillEllipse(x - d / 2.0f, y - d / 2.0f, d, d);
}
} // namespace JuceVelmoraLib
