/*
 * Two drag handles resize their parent component from its bottom-right corner. Each listens to its
 * parent and moves back into the corner after a resize. On mouseDown a handle records the start
 * bounds and fills mLimits, mouseDrag passes the proposed size through ConstrainBounds, and
 * mouseUp ends the drag; drag and release do nothing unless mDragging was set.
 * ScaleCornerComponent keeps the aspect ratio and on release hands the nearest listed resolution
 * to the builder, while ResizableCornerComponent leaves the parent at the dragged size.
 */
#include "jucevelmoralib/src/widgets/windows/CornerResizers.h"

#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/DeclarativeUI/SnapshotPainting.h"
#include "jucevelmoralib/src/DeclarativeUI/IGuiBuilder.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/buttons/WindowResizerButton.h"

#include "basictools/CLog.h"
#include "basictools/CTiming.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <memory>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

namespace
{
constexpr std::int32_t kUnlimited = 0x3FFFFFFF;

int Clamp(int value, int low, int high)
{
    // If low exceeds high the result is low, where std::clamp would be undefined.
    return std::max(low, std::min(high, value));
}

// A scaled limit as an integer, never past the unlimited value.
int ScaledLimit(double value)
{
    // Capped as a double before the cast, since casting a double beyond the int range is
    // undefined: kUnlimited at scale 2 comes back as kUnlimited.
    return static_cast<int>(std::min(static_cast<double>(kUnlimited), std::trunc(value)));
}

float UsableScale(float scale)
{
    // Callers divide by the scale or multiply with it, so zero, negative, infinite and NaN scales
    // count as 1.
    return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

void StickToCorner(SmartComponent& handle, const SmartComponent& parent)
{
    handle.setBounds(parent.getWidth() - handle.getWidth(), parent.getHeight() - handle.getHeight(), handle.getWidth(),
                     handle.getHeight());
}
} // namespace

juce::Rectangle<int> ConstrainBounds(const SizeLimits& limits, juce::Rectangle<int> proposed,
                                     juce::Rectangle<int> current)
{
    int width = Clamp(proposed.getWidth(), limits.mMinWidth, limits.mMaxWidth);
    int height = Clamp(proposed.getHeight(), limits.mMinHeight, limits.mMaxHeight);
    const double aspect = limits.mAspectRatio;
    // Without a usable ratio the two sides are limited independently; the negated comparison also
    // catches NaN.
    if (width < 1 || height < 1 || !(aspect > 0.0) || !std::isfinite(aspect))
        return proposed.withSize(width, height);
    const double currentRatio = current.getHeight() < 1
                                    ? 0.0
                                    : std::abs(static_cast<double>(current.getWidth()) / current.getHeight());
    // The side dragged further out decides. At aspect 2 from 400x200, a proposed 300x200 has ratio
    // 1.5, so the height decides and gives 400x200; 500x200 has ratio 2.5, so the width decides
    // and gives 500x250.
    if (currentRatio > static_cast<double>(width) / height)
    {
        width = ScaledLimit(height * aspect);
        if (width < limits.mMinWidth || width > limits.mMaxWidth)
        {
            // The derived width broke a limit, so it is cut and the height is worked out from it
            // instead: at aspect 2 with a maximum width of 350, 400x200 becomes 350x175.
            width = Clamp(width, limits.mMinWidth, limits.mMaxWidth);
            height = ScaledLimit(width / aspect + 0.5);
        }
    }
    else
    {
        height = ScaledLimit(width / aspect);
        if (height < limits.mMinHeight || height > limits.mMaxHeight)
        {
            height = Clamp(height, limits.mMinHeight, limits.mMaxHeight);
            width = ScaledLimit(height * aspect + 0.5);
        }
    }
    return proposed.withSize(width, height);
}

std::optional<int> ScreenRoomBelow(const juce::Component& component)
{
    const DeclarativeUI::IDisplayQuery* displays = DeclarativeUI::GetGuiServices().mDisplay;
    if (displays == nullptr)
        return std::nullopt;
    const juce::Rectangle<int> screens = displays->GetUserAreasUnion();
    if (screens.isEmpty())
        return std::nullopt;
    // A screen bottom of 1080 and a component top at 200 leave 880. With no room, as with no
    // display information, the callers keep their own limits.
    const int room = screens.getBottom() - component.getScreenY();
    if (room <= 0)
        return std::nullopt;
    return room;
}

// ---- ScaleCornerComponent ----

ScaleCornerComponent::ScaleCornerComponent(const std::string& name, DeclarativeUI::IGuiBuilder* builder)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mBuilder(builder)
{
    setMouseCursor(juce::MouseCursor::BottomRightCornerResizeCursor);
}

ScaleCornerComponent::~ScaleCornerComponent() = default;

ScaleCornerComponent* ScaleCornerComponent::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                                   DeclarativeUI::SShared& context, DeclarativeUI::IGuiBuilder* builder)
{
    auto handle = std::make_unique<ScaleCornerComponent>(name, builder);
    const std::string list = XMLUtils::GetOptionalStringAttribute(context, "resizers", element, nullptr, "");
    juce::StringArray names;
    names.addTokens(juce::String::fromUTF8(list.c_str()), ",", "");
    names.trim();
    // Blanks and empty entries are dropped, so "a, b,,c" yields a, b and c.
    names.removeEmptyStrings();
    for (const juce::String& entry : names)
        handle->mResizerNames.push_back(entry.toStdString());
    handle->mMinScale = XMLUtils::GetOptionalAttributeWithMax<float>(
        "min-scale", element, context.GetPredefinedStyleNode(element), kDefaultMinScale, context.mDoubleConstants,
        FLT_MAX);
    return handle.release();
}

SmartComponent* ScaleCornerComponent::GetSmartParent() const
{
    return dynamic_cast<SmartComponent*>(getParentComponent());
}

void ScaleCornerComponent::FindResizers()
{
    SmartComponent* root = mBuilder != nullptr ? mBuilder->GetContext().mRootComponent : nullptr;
    // With no root from the builder, the walk goes to the top without stopping, so the outermost
    // SmartComponent wins.
    if (root == nullptr)
        for (juce::Component* up = getParentComponent(); up != nullptr; up = up->getParentComponent())
            if (auto* smart = dynamic_cast<SmartComponent*>(up))
                root = smart;
    mResizers.clear();
    if (root == nullptr)
        return;
    // A name that is not found, or is no IWindowResizer, is skipped; the shorter mResizers is what
    // makes InitAfterAllGUILoaded search again.
    for (const std::string& name : mResizerNames)
        if (auto* resizer = dynamic_cast<IWindowResizer*>(root->FindChild(name, true)))
            mResizers.push_back(resizer);
}

void ScaleCornerComponent::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    FindResizers();
    if (SmartComponent* parent = GetSmartParent())
    {
        parent->AddListener(this);
        // NearestResolution measures the scale against this width, so it is taken at loading,
        // before a drag changes the parent.
        mReferenceWidth = static_cast<float>(parent->getWidth());
    }
}

void ScaleCornerComponent::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    // Resizers declared after the handle exist only now.
    if (mResizers.size() < mResizerNames.size())
        FindResizers();
}

void ScaleCornerComponent::onComponentResized(SmartComponent* component)
{
    if (component != nullptr && component == GetSmartParent())
        StickToCorner(*this, *component);
}

void ScaleCornerComponent::mouseDown(const juce::MouseEvent&)
{
    SmartComponent* parent = GetSmartParent();
    if (parent == nullptr)
        return;
    mDragging = true;
    mDragStartBounds = parent->getBounds().toFloat();
    const float width = mDragStartBounds.getWidth();
    const float height = mDragStartBounds.getHeight();
    mLimits.mAspectRatio = width > 0.0f && height > 0.0f ? static_cast<double>(width) / height : 0.0;
    // From here the parent is painted from a snapshot. Both ways out of a finished drag in mouseUp
    // switch this off, and a new one would have to as well.
    PaintFromSnapshot(*parent, true);
    const float scale = UsableScale(GetScaleFactor());
    const double unscaledWidth = width / scale;
    const double unscaledHeight = height / scale;
    // At scale 0.5 a 450x300 parent counts as 900x600; a min-scale of 0.5 then gives a minimum of
    // 450x300 and a maximum height of 600. The width has no cap of its own and follows the height
    // through the aspect ratio.
    mLimits.mMinWidth = ScaledLimit(unscaledWidth * mMinScale);
    mLimits.mMaxWidth = kUnlimited;
    mLimits.mMinHeight = ScaledLimit(unscaledHeight * mMinScale);
    mLimits.mMaxHeight = ScaledLimit(unscaledHeight);
    if (const std::optional<int> room = ScreenRoomBelow(*parent))
    {
        // The minimum has to drop with the maximum, because Clamp lets the minimum win: with 500
        // of room and a minimum of 600, the parent would still be 600 high.
        mLimits.mMinHeight = std::min(*room, mLimits.mMinHeight);
        mLimits.mMaxHeight = std::min(*room, mLimits.mMaxHeight);
    }
}

void ScaleCornerComponent::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent* parent = GetSmartParent();
    if (parent == nullptr || !mDragging)
        return;
    const juce::Point<int> offset = e.getOffsetFromDragStart();
    // Built from the start bounds plus the whole offset, so limited or rounded steps do not add up
    // over the drag. The position 0, 0 passes through ConstrainBounds and becomes the parent's
    // position.
    const juce::Rectangle<int> proposed(0, 0, juce::roundToInt(mDragStartBounds.getWidth()) + offset.x,
                                        juce::roundToInt(mDragStartBounds.getHeight()) + offset.y);
    parent->setBounds(ConstrainBounds(mLimits, proposed, parent->getBounds()));
}

std::optional<size_t> ScaleCornerComponent::NearestResolution() const
{
    const SmartComponent* parent = GetSmartParent();
    if (mBuilder == nullptr || parent == nullptr || !(mReferenceWidth > 0.0f))
        return std::nullopt;
    const std::vector<DeclarativeUI::ResolutionEntry>& list = mBuilder->GetContext().mResolutions;
    if (list.empty())
        return std::nullopt;
    double widened = mReferenceWidth;
    // Resizers that are on add their width to the reference, so it does not count as scaling. With
    // a reference of 1000, 200 from a resizer and a parent 1800 wide, wanted is 1.5; among entries
    // of 1000, 1500 and 2000 the second is chosen.
    for (const IWindowResizer* resizer : mResizers)
        if (resizer->IsResizerOn())
            widened += resizer->mWidthResize;
    if (!(widened > 0.0))
        return std::nullopt;
    const double wanted = parent->getWidth() / widened;
    size_t best = 0;
    double bestDistance = DBL_MAX;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const double distance = std::abs(list[i].mWidth / static_cast<double>(mReferenceWidth) - wanted);
        // Strictly less, so of two entries equally near the earlier one is kept.
        if (distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void ScaleCornerComponent::mouseUp(const juce::MouseEvent&)
{
    SmartComponent* parent = GetSmartParent();
    if (parent == nullptr || !mDragging)
        return;
    mDragging = false;
    const std::optional<size_t> chosen = NearestResolution();
    if (!chosen)
    {
        // Nothing to scale against: the parent keeps the size the drag gave it.
        PaintFromSnapshot(*parent, false);
        return;
    }
    const int nudge = *chosen == 0 ? 10 : -10;
    const juce::Rectangle<int> proposed(0, 0, parent->getWidth() + nudge, parent->getHeight() + nudge);
    parent->setBounds(ConstrainBounds(mLimits, proposed, parent->getBounds()));
    PaintFromSnapshot(*parent, false);
    // mBuilder is not null here, as NearestResolution gives no result without it. The name is a
    // copy, so it stays valid if SetResolution changes the list.
    const std::string name = mBuilder->GetContext().mResolutions[*chosen].mName;
    Velmora::CTiming timing("Reload Cache after ScaleCornerComponent change", LogLevel::Info, "timing");
    mBuilder->SetResolution(name);
}

void ScaleCornerComponent::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // The strokes lie at one, two and three quarters of the scaled description width: 16 wide at
    // scale 1 gives 4, 8 and 12 pixels from the corner, each with a light line one pixel further
    // in.
    const float d = 0.25f * static_cast<float>(mDescriptionBounds.getWidth()) * UsableScale(GetScaleFactor());
    for (int k = 1; k <= 3; ++k)
    {
        const float step = static_cast<float>(k) * d;
        g.setColour(juce::Colour(0xFF555555u));
        g.drawLine(w - step, h, w, h - step);
        g.setColour(juce::Colour(0xFFD3D3D3u));
        g.drawLine(w - step - 1.0f, h, w, h - step - 1.0f);
    }
}

// ---- ResizableCornerComponent ----

ResizableCornerComponent::ResizableCornerComponent(const std::string& name, bool uniform, bool vertical,
                                                   bool horizontal)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mUniform(uniform), mVertical(vertical),
      mHorizontal(horizontal)
{
    if (mHorizontal && !mVertical)
        setMouseCursor(juce::MouseCursor::RightEdgeResizeCursor);
    else if (mVertical && !mHorizontal)
        setMouseCursor(juce::MouseCursor::BottomEdgeResizeCursor);
    else if (mVertical && mHorizontal)
        setMouseCursor(juce::MouseCursor::BottomRightCornerResizeCursor);
}

ResizableCornerComponent::~ResizableCornerComponent() = default;

ResizableCornerComponent* ResizableCornerComponent::Create(const rapidxml::xml_node<char>* element,
                                                           const std::string& name, DeclarativeUI::SShared& context)
{
    const std::string mode = XMLUtils::GetOptionalAttribute("mode", element, nullptr, "");
    // The modes are exact, case-sensitive words; a missing or other value leaves all three flags
    // false, so both sides can be dragged freely.
    auto handle = std::make_unique<ResizableCornerComponent>(name, mode == "uniform", mode == "vertical",
                                                             mode == "horizontal");
    const auto integer = [&](const char* attribute, int fallback) {
        return XMLUtils::GetOptionalAttributeWithMax<int>(attribute, element, nullptr, fallback,
                                                          context.mDoubleConstants, INT_MAX);
    };
    handle->mMinWidth = integer("resize-min-width", 0);
    handle->mMinHeight = integer("resize-min-height", 0);
    handle->mMaxHeight = integer("resize-max-height", kUnlimited);
    return handle.release();
}

SmartComponent* ResizableCornerComponent::GetSmartParent() const
{
    return dynamic_cast<SmartComponent*>(getParentComponent());
}

void ResizableCornerComponent::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    if (SmartComponent* parent = GetSmartParent())
        parent->AddListener(this);
}

void ResizableCornerComponent::onComponentResized(SmartComponent* component)
{
    if (component != nullptr && component == GetSmartParent())
        StickToCorner(*this, *component);
}

void ResizableCornerComponent::mouseDown(const juce::MouseEvent&)
{
    SmartComponent* parent = GetSmartParent();
    if (parent == nullptr)
        return;
    mDragging = true;
    mDragStartBounds = parent->getBounds();
    const int width = mDragStartBounds.getWidth();
    const int height = mDragStartBounds.getHeight();
    // Ratio 0 turns the ratio rule in ConstrainBounds off, which lets the non-uniform modes change
    // one side without the other.
    mLimits.mAspectRatio = mUniform && width > 0 && height > 0 ? static_cast<double>(width) / height : 0.0;
    const double scale = UsableScale(GetScaleFactor());
    // The limits from the layout are unscaled: a minimum of 200 becomes 300 at scale 1.5.
    mLimits.mMinWidth = ScaledLimit(mMinWidth * scale);
    mLimits.mMinHeight = ScaledLimit(mMinHeight * scale);
    mLimits.mMaxHeight = ScaledLimit(mMaxHeight * scale);
    if (const std::optional<int> room = ScreenRoomBelow(*parent))
    {
        mLimits.mMinHeight = std::min(*room, mLimits.mMinHeight);
        mLimits.mMaxHeight = std::min(*room, mLimits.mMaxHeight);
    }
}

void ResizableCornerComponent::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent* parent = GetSmartParent();
    if (parent == nullptr || !mDragging)
        return;
    const juce::Point<int> offset = e.getOffsetFromDragStart();
    juce::Rectangle<int> proposed = mDragStartBounds;
    // "vertical" keeps the start width and "horizontal" the start height. Unlike in the scale
    // handle, the proposal keeps the parent's start position.
    if (!mVertical)
        proposed.setWidth(mDragStartBounds.getWidth() + offset.x);
    if (!mHorizontal)
        proposed.setHeight(mDragStartBounds.getHeight() + offset.y);
    parent->setBounds(ConstrainBounds(mLimits, proposed, parent->getBounds()));
}

void ResizableCornerComponent::mouseUp(const juce::MouseEvent&)
{
    if (GetSmartParent() == nullptr || !mDragging)
        return;
    mDragging = false;
    Velmora::CTiming timing("Reload Cache after ResizableCornerComponent change", LogLevel::Info, "timing");
}

void ResizableCornerComponent::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    // Hover and pressed state are read while painting, so a change shows at the next repaint.
    getLookAndFeel().drawCornerResizer(g, getWidth(), getHeight(), isMouseOver(), isMouseButtonDown());
}
} // namespace JuceVelmoraLib
