/*
 * Lays the items of a container out in a row or a column and keeps container and items in step
 * when either changes size. GetLayoutAttribute turns an XML element into the container, direction
 * and item list, and onAllGUILoaded then takes the first lengths from the loaded components. Two
 * passes do the work: UpdateLayout shares the container's length among the items, while
 * ResizeLayout packs the items at their present sizes and fits the container round them.
 * onComponentResized picks between them, with mDistributing and mResizing stopping the layout from
 * answering its own changes. Once a watched component is deleted, Forget drops every pointer and
 * the passes do nothing.
 */
#include "jucevelmoralib/src/actions/Layout.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/actions/TabbedGroup.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;

namespace
{
// The length is passed along because rapidxml names need not be zero-terminated.
std::string NameOfNode(const Layout::Node& node)
{
    return std::string(node.name(), node.name_size());
}

// Tests presence and ignores the value, so an attribute set to false still counts as given.
bool HasAttribute(const Layout::Node* node, const char* name)
{
    return node->first_attribute(name) != nullptr;
}

bool ReadBool(const Layout::Node* node, const char* name, bool defaultValue, const SShared& context)
{
    return XMLUtils::GetOptionalBoolAttribute(name, node, nullptr, defaultValue, context.mDoubleConstants);
}

// An expression truncated toward zero and kept inside the int range.
std::int32_t ReadLength(const Layout::Node* node, const char* name, std::int32_t defaultValue, const SShared& context)
{
    const auto* attribute = node->first_attribute(name);
    if (attribute == nullptr)
        return defaultValue;
    const double value = ::ArithmeticExpression::Evaluate(std::string_view(attribute->value(), attribute->value_size()),
                                                          context.mDoubleConstants);
    // NaN would pass through clamp unchanged, and converting it to an integer is undefined, so it
    // becomes 0. Other values are cut toward zero and then limited: -2.7 gives -2 and 1e12 gives
    // INT_MAX.
    if (std::isnan(value))
        return 0;
    return static_cast<std::int32_t>(
        std::clamp(std::trunc(value), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Same rule as ReadLength for values that are already computed: NaN becomes 0 and anything beyond
// the int range stops at its end, since a plain cast would be undefined for both.
int Truncated(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(value), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Needs layout.mContainer to be non-null and layout.mHorizontal to be read already, because the
// width and height spellings are checked against the direction. Throws on an unknown child or a
// contradictory set of attributes.
LayoutItem ReadItem(const Layout::Node* child, const LayoutAttribute& layout, SShared& context)
{
    const std::string name = XMLUtils::GetRequiredStringAttribute(context, "title", child, nullptr, "");
    SmartComponent* component = layout.mContainer->FindChild(name, false);
    if (component == nullptr)
        THROW_CEXCEPTION("The layout child component " + name +
                         " has not been found. Must be a DIRECT child of layout component " +
                         layout.mContainer->GetNameUtf8());
    LayoutItem item;
    item.mComponent = component;
    // The first spelling present decides, even when its value is false: with fixed-length="false"
    // a fixed-width on the same item is not looked at. The direction check also goes by presence,
    // so fixed-width="false" in a vertical layout throws.
    if (HasAttribute(child, "fixed-length"))
        item.mFixed = ReadBool(child, "fixed-length", false, context);
    else if (HasAttribute(child, "fixed-width"))
    {
        if (!layout.mHorizontal)
            THROW_CEXCEPTION("Can't have items with fixed-width in a vertical layout. Prefer to use fixed-length "
                             "instead of fixed-width or fixed-height.");
        item.mFixed = ReadBool(child, "fixed-width", false, context);
    }
    else if (HasAttribute(child, "fixed-height"))
    {
        if (layout.mHorizontal)
            THROW_CEXCEPTION("Can't have items with fixed-height in an horizontal layout. Prefer to use "
                             "fixed-length instead of fixed-width or fixed-height.");
        item.mFixed = ReadBool(child, "fixed-height", false, context);
    }
    // Both flags qualify a fixed length, so for other items they are not read and keep their
    // defaults.
    if (item.mFixed)
    {
        item.mForceUpdate = ReadBool(child, "force-update", false, context);
        item.mNeverResize = ReadBool(child, "never-resize", false, context);
    }
    item.mMinLength = ReadLength(child, "min-length", 0, context);
    item.mMaxLength = ReadLength(child, "max-length", INT_MAX, context);
    if (!HasAttribute(child, "max-length"))
    {
        if (HasAttribute(child, "min-width"))
        {
            if (!layout.mHorizontal)
                THROW_CEXCEPTION("Can't have items with min-width in a vertical layout. Prefer to use min-length "
                                 "instead of min-width or min-height.");
            item.mMinLength = ReadLength(child, "min-width", 0, context);
        }
        else if (HasAttribute(child, "min-height"))
        {
            if (layout.mHorizontal)
                THROW_CEXCEPTION("Can't have items with min-height in an horizontal layout. Prefer to use "
                                 "min-length instead of min-width or min-height.");
            item.mMinLength = ReadLength(child, "min-height", 0, context);
        }
    }
    item.mKeepRatio = ReadBool(child, "keep-ratio", false, context);
    // A keep-ratio item gets its length from its cross size alone, which leaves no room for a
    // fixed or minimum length to be honoured as well.
    if (item.mKeepRatio && (item.mFixed || item.mMinLength > 0))
        THROW_CEXCEPTION("Layout item  " + name +
                         ": can't have both \"keep-ratio\" and (\"fixed-length\" or \"min-length\")");
    return item;
}
} // namespace

// Reads the direction before the children because ReadItem depends on it. Components and tabbed
// groups are looked up by name, so they must be registered in the context before this runs.
LayoutAttribute Layout::GetLayoutAttribute(const Node* element, SShared& context)
{
    LayoutAttribute attribute;
    // An ignored layout returns here with no component looked up and no item read.
    if (context.mHostedMode && ReadBool(element, "ignore-if-hosted", false, context))
        return attribute;

    attribute.mContainer = context.mRootComponent;
    if (const auto* named = element->first_attribute("component"))
    {
        // Constants are substituted in the component name, whereas the tabbed-group name below is
        // looked up exactly as written.
        const std::string name = context.SubstituteConstants(std::string(named->value(), named->value_size()));
        const auto found = context.mComponents.find(name);
        if (found == context.mComponents.end() || found->second == nullptr)
            THROW_CEXCEPTION("The layout component " + name + " has not been found.");
        attribute.mContainer = found->second;
    }
    if (const auto* named = element->first_attribute("tabbed-group"))
    {
        const std::string name(named->value(), named->value_size());
        const auto found = context.mActions.find(name);
        // A missing action and an action of another type both end as a null group, and so give the
        // same exception.
        auto* group = found != context.mActions.end() ? dynamic_cast<TabbedGroup*>(found->second) : nullptr;
        if (group == nullptr)
            THROW_CEXCEPTION("The layout component " + name + " has not been found.");
        attribute.mTabbedGroup = group;
    }
    attribute.mHorizontal = ReadBool(element, "horizontal", false, context);
    attribute.mListenComps = ReadBool(element, "listen-comps", true, context);
    // The attribute is a switch, not a size: the fixed height is whatever height the container has
    // at this moment, so the container must have its size by now. The same goes for the width.
    if (ReadBool(element, "fixed-height", false, context) && attribute.mContainer != nullptr)
        attribute.mFixedHeight = attribute.mContainer->getHeight();
    if (ReadBool(element, "fixed-width", false, context) && attribute.mContainer != nullptr)
        attribute.mFixedWidth = attribute.mContainer->getWidth();
    attribute.mFitToScreen = ReadBool(element, "fit-to-screen", false, context);

    UIBuilderUtils::BuildArrayNode(
        element, context,
        [&](const Node* child) {
            const std::string kind = NameOfNode(*child);
            // These two kinds are passed over instead of being rejected as unknown; they add no
            // item themselves.
            if (kind == "group" || kind == "replace")
                return;
            if (kind != "smartcomponent")
                THROW_CEXCEPTION("[LAYOUT] Unknown node " + kind);
            // The root component used as the default container may be null, and ReadItem
            // dereferences the container.
            if (attribute.mContainer == nullptr)
                THROW_CEXCEPTION("The layout component  has not been found.");
            attribute.mItems.push_back(ReadItem(child, attribute, context));
        },
        0);
    return attribute;
}

std::unique_ptr<Layout> Layout::Create(const Node* element, const std::string& name, SShared& context)
{
    return std::make_unique<Layout>(name, GetLayoutAttribute(element, context));
}

// The item list is moved out of the attribute, so the body has to work on mItems. The slots
// capture this, which ties them to the layout's lifetime. Items are dereferenced without a test
// and must be non-null.
Layout::Layout(const std::string& name, LayoutAttribute attribute)
    : ISmartComponentListener(name), mHorizontal(attribute.mHorizontal), mFixedHeight(attribute.mFixedHeight),
      mFixedWidth(attribute.mFixedWidth), mListenComps(attribute.mListenComps), mFitToScreen(attribute.mFitToScreen),
      mContainer(attribute.mContainer), mItems(std::move(attribute.mItems)), mTabbedGroup(attribute.mTabbedGroup)
{
    for (LayoutItem& item : mItems)
    {
        item.mComponent->SetLayoutMode(SmartComponent::LayoutFixed);
        item.mComponent->AddListener(this);
    }
    if (mContainer != nullptr)
        mContainer->AddListener(this);
    RegisterSlot<void()>("resizelayout", [this] { ResizeLayout(mContainer); });
    RegisterSlot<void(std::int32_t)>("resize-end", [this](std::int32_t index) {
        // The index comes from the signal's sender and is checked before use. A negative value is
        // tested first, since the cast to size_t would turn it into a huge one.
        if (index < 0 || static_cast<size_t>(index) >= mItems.size())
        {
            CLOG("gui", LogLevel::Warning, "[LAYOUT] ", GetListenerName(), ": resize-end index ", index,
                 " is not an item");
            return;
        }
        ResizeLayout(mItems[static_cast<size_t>(index)].mComponent);
    });
}

Layout::~Layout()
{
    // Connections go first because the slots capture this and must not be called while the members
    // are being taken down. After Forget the list is empty and the container null, so the rest
    // does nothing.
    DisconnectAll();
    for (LayoutItem& item : mItems)
        if (item.mComponent != nullptr)
            item.mComponent->RemoveListener(this);
    if (mContainer != nullptr)
        mContainer->RemoveListener(this);
}

// Main is the direction in which items follow each other, cross the one at right angles: width and
// height for a horizontal layout, height and width for a vertical one.
int Layout::MainOf(const SmartComponent& component) const
{
    return mHorizontal ? component.getWidth() : component.getHeight();
}

int Layout::CrossOf(const SmartComponent& component) const
{
    return mHorizontal ? component.getHeight() : component.getWidth();
}

void Layout::SetContainerMain(int length)
{
    if (mHorizontal)
        mContainer->SetSize(length, mContainer->getHeight());
    else
        mContainer->SetSize(mContainer->getWidth(), length);
}

// A never-resize item keeps the size it has now. Any other takes its declared size times its scale
// factor, so a declared 40 at scale 1.5 gives 60, whatever size it was given meanwhile.
float Layout::FixedLength(const LayoutItem& item) const
{
    if (item.mNeverResize)
        return static_cast<float>(MainOf(*item.mComponent));
    const juce::Rectangle<int>& declared = item.mComponent->mDescriptionBounds;
    return item.mComponent->GetScaleFactor() *
           static_cast<float>(mHorizontal ? declared.getWidth() : declared.getHeight());
}

// Goes by the requested visibility, the same test the placing loops use to advance, so that the
// sum matches the space the items will take.
double Layout::VisibleLengthSum() const
{
    double sum = 0.0;
    for (const LayoutItem& item : mItems)
        if (item.mComponent->IsRequestedVisible())
            sum += item.mLength;
    return sum;
}

// Three thirds of 100 held as floats add up to about 99.999996, which plain truncation would turn
// into 99; with the small addition the result is 100.
int Layout::TruncatedLength(double length)
{
    // Float lengths that share a whole container must not lose its last pixel.
    return Truncated(length + 1e-3);
}

// Matches by name and not by pointer, so the first of several items with equal names wins. Returns
// -1 for null or when nothing matches.
int Layout::FindItemIndex(const SmartComponent* component) const
{
    if (component == nullptr)
        return -1;
    const juce::String name = component->getName();
    for (size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i].mComponent->getName() == name)
            return static_cast<int>(i);
    return -1;
}

// Stops listening everywhere and leaves the layout inert: a null container makes both passes
// return at once. It can run in the middle of a placing loop through a deletion callback, which is
// why those loops recheck the container and the item count after setting bounds.
void Layout::Forget()
{
    for (LayoutItem& item : mItems)
        if (item.mComponent != nullptr)
            item.mComponent->RemoveListener(this);
    if (mContainer != nullptr)
        mContainer->RemoveListener(this);
    mItems.clear();
    mContainer = nullptr;
}

void Layout::onAllGUILoaded()
{
    mLoading = true;
    if (mTabbedGroup != nullptr &&
        !SignalConnector(*mTabbedGroup, *this).Connect("ChangeFinishedForComponent", "resize-end"))
    {
        // The flag is reset by hand because the exception skips the end of the method.
        mLoading = false;
        THROW_CEXCEPTION("[LAYOUT] " + GetListenerName() + ": cannot connect to its tabbed group");
    }
    // Lengths start from the present sizes and must be set before the visible sum is taken below.
    for (LayoutItem& item : mItems)
        item.mLength = static_cast<float>(MainOf(*item.mComponent));
    if (mContainer != nullptr)
    {
        const std::int32_t fixedMain = mHorizontal ? mFixedWidth : mFixedHeight;
        // A positive fixed size wins; otherwise the container starts exactly as long as its
        // visible items.
        SetContainerMain(fixedMain > 0 ? fixedMain : TruncatedLength(VisibleLengthSum()));
        if (mContainer != nullptr)
            ResizeLayout(mContainer);
        UpdateLayout(true);
    }
    mLoading = false;
}

// Shares the container's main size among the items, then places them. Fixed items take their own
// length, keep-ratio items follow the cross size, and flexible ones divide what is left in
// proportion to their lengths. With keepCrossSize each item is given the container's cross size;
// without it each item keeps its own.
void Layout::UpdateLayout(bool keepCrossSize)
{
    if (mContainer == nullptr)
        return;
    // While this is set, onComponentResized ignores resize notices from the items, which would
    // otherwise start another distribution for each one placed here.
    mDistributing = true;
    const float mainSize = static_cast<float>(MainOf(*mContainer));
    const float crossSize = static_cast<float>(CrossOf(*mContainer));
    // Positive when the visible items are too long for the container, negative when there is room
    // to spare.
    float excess = static_cast<float>(VisibleLengthSum()) - mainSize;
    float flexTotal = 0.0f;
    for (LayoutItem& item : mItems)
    {
        const bool visible = item.mComponent->IsRequestedVisible();
        if (item.mKeepRatio)
        {
            const float cross = static_cast<float>(CrossOf(*item.mComponent));
            float n = item.mLength;
            // Scales the length with the cross size: an item 50 long and 100 across becomes 100
            // long in a container 200 across, and the excess grows by 50. A zero on either side is
            // left out of the sum, which avoids dividing by zero or losing the length for good.
            if (cross != crossSize)
            {
                if (crossSize != 0.0f)
                    n *= crossSize;
                if (cross != 0.0f)
                    n /= cross;
            }
            if (visible)
                excess += n - item.mLength;
            item.mLength = n;
        }
        else if (item.mFixed)
            item.mLength = FixedLength(item);
        else if (visible)
            flexTotal += item.mLength;
    }
    // Take a fixed item of 100 and flexible ones of 50 and 150 in a container that grows from 300
    // to 400. The excess is -100, the flexible total 200 and the free length 300, so they become
    // 75 and 225. The inner min keeps a large excess from pushing the result below zero.
    const float free = std::max(0.0f, flexTotal - std::min(flexTotal, excess));
    for (LayoutItem& item : mItems)
    {
        if (item.mFixed || item.mKeepRatio)
            continue;
        // With no free length the items shrink to shares of 1, so 50 and 150 become 0.25 and 0.75
        // instead of 0. That keeps their proportions for when space returns, unless the loop below
        // replaces them with whole pixels. Shares whose sum falls just short of 1 are multiplied
        // by the free length in the next branch.
        if (flexTotal >= 1.0f)
            item.mLength = free >= 1.0f ? item.mLength * free / flexTotal : item.mLength / flexTotal;
        else if (free >= 1.0f)
            item.mLength *= free;
    }

    float placedLengths = 0.0f;
    int placedPixels = 0;
    float carried = 0.0f;
    // Setting bounds can run callbacks that delete the container, and the safe pointer turns null
    // when that happens.
    const juce::Component::SafePointer<SmartComponent> container(mContainer);
    for (size_t i = 0; i < mItems.size() && container != nullptr; ++i)
    {
        LayoutItem& item = mItems[i];
        SmartComponent* component = item.mComponent;
        const float scale = component->GetScaleFactor();
        float pixels = 0.0f;
        if (item.mFixed)
        {
            item.mLength = FixedLength(item);
            pixels = item.mLength;
        }
        else if (item.mKeepRatio)
            pixels = item.mLength;
        else
        {
            // The rounding error of the items before is added first. Three lengths of 33.33 come
            // out as 33, 34 and 33, filling 100, where rounding each alone would give 99. This
            // needs the lengths to keep their fractions.
            float r = std::round(item.mLength + carried);
            if (r <= scale * static_cast<float>(item.mMinLength))
                r = scale * static_cast<float>(item.mMinLength);
            // Applied after the minimum, so the maximum wins if the two conflict. Both limits are
            // multiplied by the component's scale.
            r = std::min(r, scale * static_cast<float>(item.mMaxLength));
            pixels = std::trunc(r);
            if (mFixedHeight == 0 && mFixedWidth == 0)
                item.mLength = pixels;
        }
        const int length = Truncated(pixels);
        const int cross = keepCrossSize ? Truncated(crossSize) : CrossOf(*component);
        const int x = mHorizontal ? placedPixels : 0;
        const int y = mHorizontal ? 0 : placedPixels;
        const int w = mHorizontal ? length : cross;
        const int h = mHorizontal ? cross : length;
        mContainer->SetChildRelativeBounds(component, x, y, w, h);
        SetItemBounds(component, x, y, w, h);
        // Must come before item is used again: Forget may have emptied mItems, leaving the
        // reference dangling.
        if (container == nullptr || i >= mItems.size())
            break;
        // A hidden item gets bounds too but takes no space, so the next item starts at the same
        // position. The size read back from the component counts, not the one asked for.
        if (component->IsRequestedVisible())
        {
            placedLengths += item.mLength;
            placedPixels += MainOf(*component);
            carried = placedLengths - static_cast<float>(placedPixels);
        }
    }
    mDistributing = false;
}

// Works the other way round from UpdateLayout: items keep their main size and the container is
// fitted to them. The argument is tested for null and otherwise unused, so the whole layout is
// packed whichever component is passed.
void Layout::ResizeLayout(SmartComponent* component)
{
    if (mContainer == nullptr || component == nullptr)
        return;
    mResizing = true;
    const int main = mHorizontal ? GetLayoutWidth() : GetLayoutHeight();
    int cross = 0;
    for (const LayoutItem& item : mItems)
        if (item.mComponent->isVisible())
            cross = std::max(cross, CrossOf(*item.mComponent));
    // With no visible item, or visible ones without cross size, the container keeps its own
    // instead of collapsing to 0.
    if (cross == 0 || mItems.empty())
        cross = CrossOf(*mContainer);
    const int w = mHorizontal ? main : cross;
    const int h = mHorizontal ? cross : main;
    mContainer->SetReferenceSize(DrawableRect(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)));
    int position = 0;
    for (size_t i = 0; i < mItems.size() && mContainer != nullptr; ++i)
    {
        SmartComponent* item = mItems[i].mComponent;
        const int x = mHorizontal ? position : 0;
        const int y = mHorizontal ? 0 : position;
        const int iw = mHorizontal ? item->getWidth() : mContainer->getWidth();
        const int ih = mHorizontal ? mContainer->getHeight() : item->getHeight();
        mContainer->SetChildRelativeBounds(item, x, y, iw, ih);
        SetItemBounds(item, x, y, iw, ih);
        if (mContainer == nullptr || i >= mItems.size())
            break;
        if (item->IsRequestedVisible())
        {
            position += MainOf(*item);
            CLOG("gui", LogLevel::Info, mHorizontal ? "update width of layout " : "update height of layout ", position,
                 " by adding component ", item->GetNameUtf8());
        }
    }
    // mResizing is still set here, so a resize notice from the container shares out the lengths
    // again but does not size the container a second time.
    if (mContainer != nullptr)
        SetLayoutSize(w, h);
    mResizing = false;
}

void Layout::SetItemBounds(SmartComponent* component, int x, int y, int width, int height)
{
    component->setBounds(x, y, width, height);
}

void Layout::SetLayoutSize(int width, int height)
{
    if (mContainer == nullptr)
        return;
    // A vertical layout with a positive fixed height leaves the container alone, width included.
    if (!mHorizontal && mFixedHeight > 0)
        return;
    mContainer->SetSize(width, height);
}

// A fixed width of 0 or more is returned as it is. Otherwise a horizontal layout adds up its
// visible items, with 1 as the least result, while a vertical one takes the widest item, hidden
// ones included, and gives 0 when it has none.
int Layout::GetLayoutWidth()
{
    if (mFixedWidth >= 0)
        return mFixedWidth;
    if (mHorizontal)
    {
        int sum = 0;
        for (const LayoutItem& item : mItems)
            if (item.mComponent->IsRequestedVisible())
                sum += item.mComponent->getWidth();
        return sum <= 0 ? 1 : sum;
    }
    int largest = 0;
    for (const LayoutItem& item : mItems)
        largest = std::max(largest, item.mComponent->getWidth());
    return largest;
}

// Mirrors GetLayoutWidth with the directions swapped: items add up in a vertical layout, and the
// tallest counts in a horizontal one.
int Layout::GetLayoutHeight()
{
    if (mFixedHeight >= 0)
        return mFixedHeight;
    if (!mHorizontal)
    {
        int sum = 0;
        for (const LayoutItem& item : mItems)
            if (item.mComponent->IsRequestedVisible())
                sum += item.mComponent->getHeight();
        return sum <= 0 ? 1 : sum;
    }
    int largest = 0;
    for (const LayoutItem& item : mItems)
        largest = std::max(largest, item.mComponent->getHeight());
    return largest;
}

void Layout::onComponentResized(SmartComponent* component)
{
    if (!mListenComps || mContainer == nullptr)
        return;
    // Fixed lengths are refreshed before anything else because the sums in both branches below
    // include them.
    for (LayoutItem& item : mItems)
        if (item.mFixed)
            item.mLength = (item.mForceUpdate || item.mNeverResize) ? static_cast<float>(MainOf(*item.mComponent))
                                                                    : FixedLength(item);
    if (component == mContainer)
    {
        UpdateLayout(true);
        if (mContainer == nullptr)
            return;
        // The container's new size becomes the fixed size, so later passes work with it and not
        // with the one read at the start.
        if (mHorizontal && mFixedWidth >= 0)
        {
            mFixedWidth = mContainer->getWidth();
            return;
        }
        if (!mHorizontal && mFixedHeight >= 0)
        {
            mFixedHeight = mContainer->getHeight();
            return;
        }
        // Fits the container to the lengths just shared out. The flag ends the recursion: the
        // notice this causes may distribute again but does not come back to this step.
        if (!mResizing)
        {
            mResizing = true;
            SetContainerMain(TruncatedLength(VisibleLengthSum()));
            mResizing = false;
        }
        return;
    }
    if (mDistributing || mResizing)
        return;
    const auto found = std::find_if(mItems.begin(), mItems.end(),
                                    [component](const LayoutItem& each) { return each.mComponent == component; });
    if (found == mItems.end())
        return;
    LayoutItem& item = *found;
    const float n = static_cast<float>(MainOf(*component));
    // With a free main size the item simply takes its new length and the container grows or
    // shrinks with it. With a fixed one, the other items have to make up the difference.
    if (!HasFixedMainSize())
    {
        item.mLength = n;
        ResizeLayout(component);
        return;
    }
    float total = 0.0f;
    for (const LayoutItem& each : mItems)
        total += each.mLength;
    const float old = item.mLength;
    // Capped one below the total so that the other items keep some length, and never below 0.
    const float v = std::max(0.0f, std::min(n, total - 1.0f));
    const float d = v - old;
    item.mLength += d;
    // Nothing else to share the change with when the item holds the whole length.
    if (total - old != 0.0f)
        for (LayoutItem& other : mItems)
            if (&other != &item && !other.mFixed)
                other.mLength -= other.mLength * d / (total - old);
    UpdateLayout(false);
    if (mContainer != nullptr)
        ResizeLayout(component);
}

bool Layout::onVisibilityChangeRequested(SmartComponent* component, bool)
{
    // Showing or hiding an item is handled like a resize. With a tabbed group nothing is done
    // here, as the group's ChangeFinishedForComponent signal triggers the resize through the
    // resize-end slot. The request itself is accepted in either case.
    if (mTabbedGroup == nullptr && mListenComps)
        onComponentResized(component);
    return true;
}

// Losing one item or the container ends the whole layout, not just that item's part in it, so no
// dangling pointer stays in mItems.
void Layout::onComponentBeingDeleted(SmartComponent* component)
{
    ISmartComponentListener::onComponentBeingDeleted(component);
    Forget();
}
} // namespace JuceVelmoraLib
