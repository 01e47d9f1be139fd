/*
 * Lays out a component's named children by turning their records into juce::FlexItem entries,
 * running juce::FlexBox on them and, if asked, fitting the component's own length to the result.
 * Loading, visibility, scale and child events lead to UpdateLayout, which does nothing until
 * InitAfterAllGUILoaded has set mInitialised. Two flags hold back re-entry: mInLayout while a pass
 * moves children, and mAnimating while the timer steps the length towards its target. Child events
 * arrive through mListener, so the methods that add or remove children also attach or detach it.
 */
#include "jucevelmoralib/src/widgets/containers/Flex.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/IRootView.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/Utils/Easing.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <map>
#include <numeric>
#include <string_view>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
namespace
{
using NameTable = std::map<std::string, int, std::less<>>;

// The numbers in this and the next three tables are cast straight to the juce::FlexBox enums, so
// they must keep the order of those enums. The exception is space-evenly, which juce lacks and
// ApplySpaceEvenly provides.
const NameTable kJustifyContent = {{"flex-start", 0},    {"flex-end", 1},     {"center", 2},
                                   {"space-between", 3}, {"space-around", 4}, {"space-evenly", 5}};
const NameTable kAlignContent = {{"stretch", 0}, {"flex-start", 1},    {"flex-end", 2},
                                 {"center", 3},  {"space-between", 4}, {"space-around", 5}};
const NameTable kAlignItems = {{"stretch", 0}, {"flex-start", 1}, {"flex-end", 2}, {"center", 3}};
const NameTable kWraps = {{"no-wrap", 0}, {"wrap", 1}, {"wrapReverse", 2}};

// The match is exact and case-sensitive, so "Center" throws where "center" gives 2. The attribute
// name serves the error text alone.
int Lookup(const NameTable& table, const char* attribute, const std::string& value)
{
    const auto found = table.find(value);
    if (found == table.end())
        throw Velmora::CException(std::string(attribute) + ": '" + value + "' doesn't exist.", __FILE__, __LINE__);
    return found->second;
}

// Default source for mClock. A steady clock never runs backwards, so the elapsed time in
// timerCallback can't turn negative when the system time is changed.
std::int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A limit of -1 means unset and must come through unscaled: at scale 2 it would become -2 and no
// longer read as unset. A limit of 100 at scale 1.5 gives 150.
float ScaledLimit(int value, float scale)
{
    return value == -1 ? -1.0f : static_cast<float>(value) * scale;
}

// Margins left unset (-1) on code-made children count as none.
float ScaledMargin(int value, float scale)
{
    return value < 0 ? 0.0f : static_cast<float>(value) * scale;
}
} // namespace

// Tells which axis the adapted length runs along and whether ComputeContentLength measures the
// first or the last item. The table covers all twelve pairs of direction and wrap; any other pair
// gets the same rule as Row with NoWrap.
Flex::AxisRule Flex::FlexAxisRule(int direction, int wrap)
{
    struct Entry
    {
        int direction;
        int wrap;
        AxisRule rule;
    };
    static constexpr Entry kRules[] = {
        {Row, NoWrap, {true, false}},
        {Row, WrapLines, {true, true}},
        {Row, WrapReverse, {false, true}},
        {Column, NoWrap, {true, true}},
        {Column, WrapLines, {true, false}},
        {Column, WrapReverse, {false, false}},
        {RowReverse, NoWrap, {false, false}},
        {RowReverse, WrapLines, {true, false}},
        {RowReverse, WrapReverse, {false, true}},
        {ColumnReverse, NoWrap, {false, true}},
        {ColumnReverse, WrapLines, {true, false}},
        {ColumnReverse, WrapReverse, {false, false}},
    };
    for (const Entry& entry : kRules)
        if (entry.direction == direction && entry.wrap == wrap)
            return entry.rule;
    return {true, false};
}

// A Flex made in code starts with align-items at 1, flex-start, whereas ReadAttributes falls back
// to stretch when the attribute is absent.
Flex::Flex(const std::string& name)
    : SmartComponent(name), mClock(SteadyMilliseconds), mListener(*this, name + "_Listener")
{
    SetDirection(Row);
    SetWrap(NoWrap);
    SetAlignContent(1);
    SetAlignItems(1);
    SetJustifyContent(0);
}

// The listener must come off here: mListener is a member and dies before the SmartComponent base,
// so a child that is still alive afterwards would call a destroyed object.
Flex::~Flex()
{
    stopTimer();
    for (const NamedChild& record : GetNamedChildren())
        if (record.mChild != nullptr)
            record.mChild->RemoveListener(&mListener);
    mFlexBox.items.clear();
}

Flex* Flex::Create(const rapidxml::xml_node<char>* element, const std::string& name, SShared& context, bool horizontal)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    // Held by a unique_ptr so that an exception from ReadAttributes, such as an unknown alignment
    // name, frees the half-read object. On success the caller receives a raw pointer to it.
    auto flex = std::make_unique<Flex>(name);
    flex->ReadAttributes(element, context, style, horizontal);
    return flex.release();
}

void Flex::ReadAttributes(const rapidxml::xml_node<char>* element, SShared& context,
                          const rapidxml::xml_node<char>* style, bool horizontal)
{
    // The main axis attribute depends on the orientation: a horizontal flex reads its
    // justification from horizontal-align, a vertical one from vertical-align.
    const char* mainAxis = horizontal ? "horizontal-align" : "vertical-align";
    const auto text = [&](const char* name, const char* fallback) {
        return XMLUtils::GetOptionalStringAttribute(context, name, element, style, fallback);
    };
    const auto flag = [&](const char* name, bool current) {
        return XMLUtils::GetOptionalBoolAttribute(name, element, style, current, context.mDoubleConstants);
    };
    const auto number = [&](const char* name, int fallback) {
        return XMLUtils::GetOptionalAttributeWithMax<int>(name, element, style, fallback, context.mDoubleConstants,
                                                          INT_MAX);
    };
    // The four names are looked up before the first member is written, so an unknown one throws
    // with the object still unchanged.
    const int justify = Lookup(kJustifyContent, mainAxis, text(mainAxis, "flex-start"));
    const int alignContent = Lookup(kAlignContent, "align-content", text("align-content", "flex-start"));
    const int alignItems = Lookup(kAlignItems, "align-items", text("align-items", "stretch"));
    const int wrap = Lookup(kWraps, "wrap", text("wrap", "no-wrap"));
    SetJustifyContent(justify);
    SetAlignContent(alignContent);
    SetAlignItems(alignItems);
    // Wrap and direction are written here without their setters, so the axis rule isn't refreshed;
    // InitAfterAllGUILoaded applies it before the first layout.
    mWrap = wrap;
    mFlexBox.flexWrap = static_cast<juce::FlexBox::Wrap>(wrap);
    mIgnoreVisibleState = flag("ignore-visible-state", mIgnoreVisibleState);
    mIgnoreOwnVisibleState = flag("ignore-own-visible-state", mIgnoreOwnVisibleState);
    mForceScaleResize = flag("force-scale-resize", mForceScaleResize);
    const bool reverse = flag("reverse", false);
    // Relies on each reversed direction being numbered one above its plain one, so a vertical flex
    // with reverse set becomes Column + 1, which is ColumnReverse.
    mDirection = (horizontal ? Row : Column) + (reverse ? 1 : 0);
    mFlexBox.flexDirection = static_cast<juce::FlexBox::Direction>(mDirection);
    if (const auto* adapt = XMLUtils::FindAttribute("adapt-to-children-length", element, style))
    {
        // The value is an arithmetic expression over the constants, and any non-zero result
        // switches adapting on: "3-2" enables it, "2-2" disables it. Without the attribute the
        // member keeps its value.
        const std::string expression = context.SubstituteConstants(std::string(adapt->value(), adapt->value_size()));
        mAdaptToChildrenLength = ArithmeticExpression::Evaluate(expression, context.mDoubleConstants) != 0.0;
    }
    mAnimateResize = flag("animate-resize", false);
    mAnimationDurationMs = number("animation-duration", 200);
    mEasingType = EasingTypeFromString(text("easing-type", "OutCubic"));
    mAnimationFramesPerSecond = number("animation-frames-per-second", mAnimationFramesPerSecond);
}

const AttributeTable& Flex::GetAttributeTable() const
{
    static const AttributeTable table = [this] {
        AttributeTable t(IsColumn() ? "flex-vertical" : "flex-horizontal", SmartComponent::GetAttributeTable());
        // Direction, wrap and the three alignments are registered with their setters, so a value
        // that comes in through them is clamped and passed on to mFlexBox.
        t.AddAccessors<Flex, int>("direction", &Flex::GetDirection, &Flex::SetDirection, 0);
        t.AddAccessors<Flex, int>("wrap", &Flex::GetWrap, &Flex::SetWrap, 0);
        t.AddAccessors<Flex, int>("vertical-align", &Flex::GetAlignContent, &Flex::SetAlignContent, 0);
        t.AddAccessors<Flex, int>("align-items", &Flex::GetAlignItems, &Flex::SetAlignItems, 0);
        t.AddAccessors<Flex, int>("horizontal-align", &Flex::GetJustifyContent, &Flex::SetJustifyContent, 0);
        t.AddMember("ignore-visible-state", &Flex::mIgnoreVisibleState, false);
        t.AddMember("ignore-own-visible-state", &Flex::mIgnoreOwnVisibleState, false);
        t.AddMember("force-scale-resize", &Flex::mForceScaleResize, true);
        t.AddMember("adapt-to-children-length", &Flex::mAdaptToChildrenLength, false);
        t.AddMember("animate-resize", &Flex::mAnimateResize, false);
        t.AddMember("animation-duration", &Flex::mAnimationDurationMs, 500);
        t.AddMember("easing-type", &Flex::mEasingType, 2);
        t.AddMember("animation-frames-per-second", &Flex::mAnimationFramesPerSecond, 1000);
        return t;
    }();
    return table;
}

// Out-of-range values are clamped, not rejected, so 7 becomes 3. The axis rule depends on
// direction and wrap together, which is why both setters reapply it.
void Flex::SetDirection(int direction)
{
    mDirection = std::clamp(direction, 0, 3);
    mFlexBox.flexDirection = static_cast<juce::FlexBox::Direction>(mDirection);
    ApplyAxisRule();
}

void Flex::SetWrap(int wrap)
{
    mWrap = std::clamp(wrap, 0, 2);
    mFlexBox.flexWrap = static_cast<juce::FlexBox::Wrap>(mWrap);
    ApplyAxisRule();
}

// mJustifyContent keeps the requested value while mFlexBox may hold flexStart instead, so read the
// member, not the box, to learn the real setting.
void Flex::SetJustifyContent(int value)
{
    mJustifyContent = std::clamp(value, 0, kSpaceEvenly);
    // Space-evenly starts from the line's start and is spread afterwards.
    mFlexBox.justifyContent = mJustifyContent == kSpaceEvenly
                                  ? juce::FlexBox::JustifyContent::flexStart
                                  : static_cast<juce::FlexBox::JustifyContent>(mJustifyContent);
}

void Flex::SetAlignContent(int value)
{
    mAlignContent = std::clamp(value, 0, 5);
    mFlexBox.alignContent = static_cast<juce::FlexBox::AlignContent>(mAlignContent);
}

void Flex::SetAlignItems(int value)
{
    mAlignItems = std::clamp(value, 0, 3);
    mFlexBox.alignItems = static_cast<juce::FlexBox::AlignItems>(mAlignItems);
}

// Scale for a child's limits and margins. The forced scale needs the flag on both the flex and the
// child's item; otherwise the child's layout mode decides, and a child in neither scaled mode gets
// 1.
float Flex::ChildScale(const SmartComponent& child) const
{
    if ((mForceScaleResize && child.mFlexItem.mForceScaleResize) || child.GetLayoutMode() == LayoutUsingScale)
        return GetScaleFactor();
    if (child.GetLayoutMode() == LayoutUsingDesktopScale)
        return juce::Desktop::getInstance().getGlobalScaleFactor();
    return 1.0f;
}

// The cases are tried in order, so a full-width child ignores the scale. Adding 0.5 before the
// cast rounds to nearest: scale 1.5 on an unscaled width of 33 gives 49.5 and so 50, and a
// relative width of 0.5 in a 333 wide flex gives 167.
int Flex::GetChildWidth(const NamedChild& record) const
{
    const SmartComponent& child = *record.mChild;
    if (mChildrenTakeFullWidth || (mFullSizeFromRelative && std::abs(record.mRelative[2] - 1.0) < 0.0001))
        return getWidth();
    if ((mForceScaleResize && child.mFlexItem.mForceScaleResize) || child.GetLayoutMode() == LayoutUsingScale)
        return static_cast<int>(GetScaleFactor() * record.mUnscaled[2] + 0.5);
    if (child.GetLayoutMode() == LayoutUsingDesktopScale)
    {
        const ScaleContext* context = FindScaleContext();
        const double r = context != nullptr ? context->mDisplayScale : 1.0;
        // Half the display-scaled width, rounded: with a display scale of 2 and a width of 100
        // this is (200 + 1) * 0.5 = 100.5, cut to 100. Without a scale context the display scale
        // counts as 1.
        return static_cast<int>((r * record.mUnscaled[2] + 1.0) * 0.5);
    }
    return static_cast<int>(getWidth() * record.mRelative[2] + 0.5);
}

// Same order of cases and same rounding as GetChildWidth, taken from the height entries of the
// record.
int Flex::GetChildHeight(const NamedChild& record) const
{
    const SmartComponent& child = *record.mChild;
    if (mChildrenTakeFullHeight || (mFullSizeFromRelative && std::abs(record.mRelative[3] - 1.0) < 0.0001))
        return getHeight();
    if ((mForceScaleResize && child.mFlexItem.mForceScaleResize) || child.GetLayoutMode() == LayoutUsingScale)
        return static_cast<int>(GetScaleFactor() * record.mUnscaled[3] + 0.5);
    if (child.GetLayoutMode() == LayoutUsingDesktopScale)
    {
        const ScaleContext* context = FindScaleContext();
        const double r = context != nullptr ? context->mDisplayScale : 1.0;
        return static_cast<int>((r * record.mUnscaled[3] + 1.0) * 0.5);
    }
    return static_cast<int>(getHeight() * record.mRelative[3] + 0.5);
}

juce::FlexItem Flex::MakeFlexItem(const NamedChild& record) const
{
    SmartComponent& child = *record.mChild;
    const FlexItem& settings = child.mFlexItem;
    juce::FlexItem item;
    item.flexShrink = 1.0f;
    item.flexBasis = 0.0f;
    item.order = settings.mOrder;
    item.alignSelf = static_cast<juce::FlexItem::AlignSelf>(std::clamp(settings.mAlignSelf, 0, 4));
    // A grow of 0 or more leaves the main-axis size unset, so the flex box shares out the space,
    // and fixes just the cross size. A negative grow means a fixed child with both sizes given.
    if (settings.mGrow >= 0)
    {
        item.flexGrow = static_cast<float>(settings.mGrow);
        if (IsColumn())
            item.width = static_cast<float>(GetChildWidth(record));
        else
            item.height = static_cast<float>(GetChildHeight(record));
    }
    else
    {
        item.flexGrow = 0.0f;
        item.width = static_cast<float>(GetChildWidth(record));
        item.height = static_cast<float>(GetChildHeight(record));
    }
    const float s = ChildScale(child);
    item.minWidth = ScaledLimit(settings.mMinWidth, s);
    item.maxWidth = ScaledLimit(settings.mMaxWidth, s);
    item.minHeight = ScaledLimit(settings.mMinHeight, s);
    item.maxHeight = ScaledLimit(settings.mMaxHeight, s);
    item.margin = juce::FlexItem::Margin(ScaledMargin(settings.mMarginTop, s), ScaledMargin(settings.mMarginRight, s),
                                         ScaledMargin(settings.mMarginBottom, s),
                                         ScaledMargin(settings.mMarginLeft, s));
    // A raw pointer, through which performLayout moves the child. It must be cleared when the
    // child dies, as OnChildDestroyed does.
    item.associatedComponent = &child;
    return item;
}

void Flex::ApplySpaceEvenly()
{
    if (mJustifyContent != kSpaceEvenly || mFlexBox.items.isEmpty())
        return;
    const bool column = IsColumn();
    const bool reversed = mDirection == RowReverse || mDirection == ColumnReverse;
    const float lineLength = static_cast<float>(column ? getHeight() : getWidth());
    // Items in layout order; a line ends where the next item starts no further from the start edge.
    std::vector<int> order(static_cast<size_t>(mFlexBox.items.size()));
    std::iota(order.begin(), order.end(), 0);
    // The sort is stable, so items with equal order keep their sequence in the list, as they do in
    // the flex box's own layout.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return mFlexBox.items[a].order < mFlexBox.items[b].order; });
    // Distance from the edge where the line starts, margin included. In a reversed direction that
    // is the right or bottom edge, so the distance grows along the line either way.
    const auto fromStart = [&](const juce::FlexItem& item) {
        const juce::Rectangle<float>& b = item.currentBounds;
        if (!reversed)
            return column ? b.getY() - item.margin.top : b.getX() - item.margin.left;
        return column ? lineLength - b.getBottom() - item.margin.bottom : lineLength - b.getRight() - item.margin.right;
    };
    const auto extent = [&](const juce::FlexItem& item) {
        const juce::Rectangle<float>& b = item.currentBounds;
        return column ? b.getHeight() + item.margin.top + item.margin.bottom
                      : b.getWidth() + item.margin.left + item.margin.right;
    };
    size_t begin = 0;
    while (begin < order.size())
    {
        size_t end = begin + 1;
        while (end < order.size() && fromStart(mFlexBox.items[order[end]]) > fromStart(mFlexBox.items[order[end - 1]]))
            ++end;
        float used = 0.0f;
        for (size_t k = begin; k < end; ++k)
            used += extent(mFlexBox.items[order[k]]);
        const float free = lineLength - used;
        const float n = static_cast<float>(end - begin);
        // A line that is full or overflows has nothing to share out and stays where performLayout
        // put it.
        if (free > 0.0f)
            for (size_t k = begin; k < end; ++k)
            {
                juce::FlexItem& item = mFlexBox.items.getReference(order[k]);
                // The k-th item of a line, counted from 1, moves by k shares of the free space.
                // Reversed lines start at the far edge, so their shift is negative.
                const float shift = static_cast<float>(k - begin + 1) * free / (n + 1.0f) * (reversed ? -1.0f : 1.0f);
                if (auto* component = item.associatedComponent)
                {
                    const juce::Rectangle<int> b = component->getBounds();
                    const int delta = juce::roundToInt(shift);
                    component->setBounds(column ? b.translated(0, delta) : b.translated(delta, 0));
                }
            }
        begin = end;
    }
}

// Length needed to hold the children, read from the bounds that performLayout has just given them.
// The result is one more than the far edge, and 1 when there is nothing to measure, so it doesn't
// drop to zero.
int Flex::ComputeContentLength() const
{
    const bool vertical = mAxis.mLengthAxisVertical;
    if (mFlexBox.items.isEmpty())
        return 1;
    if (mWrap == NoWrap)
    {
        // A single line is measured by one item, chosen by the axis rule. With the item at y 40,
        // 20 high and a bottom margin of 5, the length is 66.
        const juce::FlexItem& item = mAxis.mMeasureFromLastItem ? mFlexBox.items.getReference(mFlexBox.items.size() - 1)
                                                                : mFlexBox.items.getReference(0);
        const juce::Component* component = item.associatedComponent;
        if (component == nullptr)
            return 1;
        return vertical ? component->getY() + component->getHeight() + static_cast<int>(item.margin.bottom) + 1
                        : component->getX() + component->getWidth() + static_cast<int>(item.margin.right) + 1;
    }
    // With wrapping no single item marks the end, so the furthest edge of the children taking part
    // counts. The visibility test matches the one in UpdateLayout, so hidden children don't add
    // length unless mIgnoreVisibleState is set.
    int largest = -1;
    bool any = false;
    for (const NamedChild& record : GetNamedChildren())
    {
        const SmartComponent* child = record.mChild.get();
        if (child == nullptr || (!mIgnoreVisibleState && !child->isVisible()))
            continue;
        any = true;
        const int end = vertical ? child->getY() + child->getHeight() + std::max(child->mFlexItem.mMarginBottom, 0)
                                 : child->getX() + child->getWidth() + std::max(child->mFlexItem.mMarginRight, 0);
        largest = std::max(largest, end);
    }
    return any ? largest + 1 : 1;
}

// One pass: rebuild the items, let juce place the children, then fit or animate the length and
// emit the size signals. While an animation runs it returns at once, so a caller that needs a
// fresh layout must call StopAnimation first.
void Flex::UpdateLayout()
{
    if (!mInitialised || mInLayout || mAnimating || !(isVisible() || mIgnoreOwnVisibleState))
        return;
    // Moving children, resizing and emitting signals can run handlers that delete this component.
    // After a null check fails no member may be touched, not even to reset mInLayout.
    const juce::Component::SafePointer<SmartComponent> self(this);
    mInLayout = true;
    mFlexBox.items.clear();
    for (const NamedChild& record : GetNamedChildren())
    {
        if (record.mChild == nullptr || (!mIgnoreVisibleState && !record.mChild->isVisible()))
            continue;
        mFlexBox.items.add(MakeFlexItem(record));
    }
    juce::Rectangle<float> bounds(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    // When adapting, the length axis gets the large kMeasuringLength instead of the current size,
    // so the current length doesn't squeeze the children and the measured length is what they
    // need.
    if (mAdaptToChildrenLength)
    {
        if (mAxis.mLengthAxisVertical)
            bounds.setHeight(static_cast<float>(kMeasuringLength));
        else
            bounds.setWidth(static_cast<float>(kMeasuringLength));
    }
    mFlexBox.performLayout(bounds);
    if (self == nullptr)
        return;
    // Skipped when adapting, because the items were laid out in the measuring length and the free
    // space in the real length means nothing for them.
    if (!mAdaptToChildrenLength)
        ApplySpaceEvenly();
    if (mAdaptToChildrenLength)
    {
        const int needed = ComputeContentLength();
        if (needed != CurrentLength())
        {
            const auto* root = mRootView;
            // A duration or frame rate of zero or less means no animation. This also keeps zero
            // out of the two divisions below.
            const bool instant = mAnimationDurationMs <= 0 || mAnimationFramesPerSecond <= 0;
            if (mAnimateResize && root != nullptr && !root->IsChangingResolution() && !instant)
            {
                mAnimating = true;
                mProgress = 0.0;
                mStartLength = CurrentLength();
                mTargetLength = needed;
                mDelta = mTargetLength - mStartLength;
                mLastTick = mClock();
                mGrowing = mTargetLength > mStartLength;
                // Progress per millisecond: a duration of 200 gives 0.005, so a tick after 50 ms
                // adds 0.25. The timer interval is at least 1 ms even when the frame rate exceeds
                // 1000.
                mRate = 1.0 / mAnimationDurationMs;
                startTimer(std::max(1000 / mAnimationFramesPerSecond, 1));
            }
            else
            {
                SetContentLength(needed);
                if (self == nullptr)
                    return;
            }
        }
    }
    UpdateDrawableBounds();
    SetRotation(GetRotation());
    EmitInt(BuiltInSignal::HeightChanged, getHeight());
    if (self == nullptr)
        return;
    EmitInt(BuiltInSignal::WidthChanged, getWidth());
    // Cleared after the signals, so a handler that resizes a child doesn't start a nested pass
    // through OnChildResized.
    if (self != nullptr)
        mInLayout = false;
}

// Changes the length along the adapted axis and keeps the other one. The nearest SmartComponent
// ancestor, even above plain juce components, is given the new bounds before the resize itself
// happens.
void Flex::SetContentLength(int length)
{
    const bool vertical = mAxis.mLengthAxisVertical;
    for (juce::Component* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* smart = dynamic_cast<SmartComponent*>(parent))
        {
            smart->SetChildRelativeBounds(this, getX(), getY(), vertical ? getWidth() : length,
                                          vertical ? length : getHeight());
            break;
        }
    if (vertical)
        setSize(getWidth(), length);
    else
        setSize(length, getHeight());
}

// Progress follows the elapsed time, not the number of ticks, so late ticks make larger steps and
// the duration holds. From 100 to 300, an eased value of 0.5 gives a length of 200.
void Flex::timerCallback()
{
    if (!mAnimating)
    {
        stopTimer();
        return;
    }
    const std::int64_t now = mClock();
    const std::int64_t elapsed = now - mLastTick;
    mLastTick = now;
    mProgress = std::min(mProgress + static_cast<double>(elapsed) * mRate, 1.0);
    const float eased = ApplyEasing(static_cast<float>(mProgress), mEasingType);
    const int length = static_cast<int>(eased * static_cast<float>(mDelta)) + mStartLength;
    const juce::Component::SafePointer<SmartComponent> self(this);
    SetContentLength(length);
    if (self == nullptr)
        return;
    // The test follows the direction of travel: growing ends at or above the target, shrinking at
    // or below it.
    const bool reached = mGrowing ? length >= mTargetLength : length <= mTargetLength;
    // A curve that never reaches the target still ends with the progress.
    if (reached || mProgress >= 1.0)
    {
        if (!reached)
            SetContentLength(mTargetLength);
        StopAnimation();
    }
}

// Leaves the length where the animation had got to. A following UpdateLayout measures again and
// may start a new animation from there.
void Flex::StopAnimation()
{
    mAnimating = false;
    stopTimer();
}

void Flex::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    UpdateLayout();
}

// The axis rule and mInitialised must be set before UpdateLayout, which would otherwise return
// early. If the root component isn't an IRootView, mRootView is null and length changes take
// effect at once instead of being animated.
void Flex::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    ApplyAxisRule();
    mInitialised = true;
    if (auto* shared = dynamic_cast<SShared*>(&context))
        mRootView = dynamic_cast<IRootView*>(shared->mRootComponent);
    UpdateLayout();
}

void Flex::InitAsynchronouslyAtTheEnd()
{
    SmartComponent::InitAsynchronouslyAtTheEnd();
    UpdateLayout();
}

// UpdateLayout is virtual, so the flags are tested here as well: an override that lacks these
// tests is still not entered during a pass or an animation.
void Flex::LayoutChildren()
{
    if (mInLayout || mAnimating)
        return;
    UpdateLayout();
}

// Lays out again just when the visibility really changed; a hidden flex is skipped by UpdateLayout
// unless mIgnoreOwnVisibleState is set.
void Flex::setVisible(bool shouldBeVisible)
{
    const bool was = isVisible();
    SmartComponent::setVisible(shouldBeVisible);
    if (was != isVisible())
        UpdateLayout();
}

void Flex::ShowingChanged(bool showing)
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    SmartComponent::ShowingChanged(showing);
    if (self != nullptr)
        UpdateLayout();
}

// Child sizes, limits and margins depend on the scale, so they are worked out anew before the base
// class handles the change.
void Flex::UpdateAfterScaleChange()
{
    UpdateLayout();
    SmartComponent::UpdateAfterScaleChange();
}

void Flex::AddNamedChild(SmartComponent* child)
{
    SmartComponent::AddNamedChild(child);
    if (child != nullptr)
        child->AddListener(&mListener);
}

// The listener is detached while the child is certain to exist, before the base class handles the
// removal. Unlike DeleteNamedChild, this doesn't run the layout.
void Flex::RemoveNamedChild(SmartComponent* child)
{
    if (child != nullptr)
        child->RemoveListener(&mListener);
    SmartComponent::RemoveNamedChild(child);
}

// The child is known only once the base class has found it by name, so the listener comes off
// afterwards. An unknown name gives null and changes nothing here.
SmartComponent* Flex::RemoveNamedChildByName(const std::string& name)
{
    SmartComponent* child = SmartComponent::RemoveNamedChildByName(name);
    if (child != nullptr)
        child->RemoveListener(&mListener);
    return child;
}

// Detaching first keeps the deletion from reaching OnChildDestroyed and queueing a second layout.
// The animation has to stop because UpdateLayout returns early while it runs.
void Flex::DeleteNamedChild(SmartComponent* child)
{
    if (child != nullptr)
        child->RemoveListener(&mListener);
    SmartComponent::DeleteNamedChild(child);
    StopAnimation();
    UpdateLayout();
}

void Flex::ClearNamedChildren()
{
    for (const NamedChild& record : GetNamedChildren())
        if (record.mChild != nullptr)
            record.mChild->RemoveListener(&mListener);
    SmartComponent::ClearNamedChildren();
}

// Resizes made by a layout pass report back here too. Without the test they would stop an
// animation which that same pass has just started.
void Flex::OnChildResized(SmartComponent*)
{
    if (mInLayout)
        return;
    StopAnimation();
    UpdateLayout();
}

// With mIgnoreVisibleState set, hidden children keep their place, so a change of showing moves
// nothing.
void Flex::OnChildShowingChanged(SmartComponent*)
{
    if (mIgnoreVisibleState)
        return;
    StopAnimation();
    UpdateLayout();
}

void Flex::OnChildDestroyed(SmartComponent* child)
{
    StopAnimation();
    // The child leaves the item list before the layout runs.
    for (juce::FlexItem& item : mFlexBox.items)
        if (item.associatedComponent == child)
            item.associatedComponent = nullptr;
    // The layout waits for a later message because the child is still being destroyed and its
    // record may not be gone yet. The flex itself may be deleted before that message runs, hence
    // the SafePointer.
    juce::MessageManager::callAsync([self = juce::Component::SafePointer<Flex>(this)] {
        if (self != nullptr)
            self->UpdateLayout();
    });
}

// Forwards to a virtual method of the owner, so a derived container such as DynaList can react to
// child resizes in its own way.
void Flex::ChildListener::onComponentResized(SmartComponent* component)
{
    mOwner.OnChildResized(component);
}

void Flex::ChildListener::onShowingChanged(SmartComponent* component, bool)
{
    mOwner.OnChildShowingChanged(component);
}

void Flex::ChildListener::onComponentBeingDeleted(SmartComponent* component)
{
    mOwner.OnChildDestroyed(component);
}
} // namespace JuceVelmoraLib::DeclarativeUI
