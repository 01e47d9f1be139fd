/*
 * Draws one image bar per parameter and turns pointer positions into parameter values. The bars
 * are built after the children are loaded, each with a base x measured at the width of that
 * moment; later sizes are handled by scaling the bars against that reference width. Placing a bar
 * and finding the bar under the pointer use the same slope formula, so the two must be changed
 * together. Mouse handlers write parameter values, and model updates move the bars.
 */
#include "jucevelmoralib/src/Samples/RavuzarWaveDrawer.h"

#include "basictools/CException.h"
#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace JuceVelmoraLib
{
RavuzarWaveDrawer::RavuzarWaveDrawer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                     const std::vector<std::int32_t>& paramIds, const std::string& imagePrefix,
                                     int barCount)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), mBarIds(paramIds),
      mBarCount(std::max(barCount, 0)), mImagePrefix(imagePrefix)
{
    // Kept as a replaceable function so that the key state can be supplied from outside.
    mModifiers = [] { return juce::ModifierKeys::getCurrentModifiersRealtime(); };
    // When the number of ids does not match the number of bars, the ids are replaced by 0 .. N -
    // 1. These serve just as keys for the bar maps: the mouse handlers and model updates then do
    // nothing, and each bar rests at the value 0.5.
    if (static_cast<int>(mBarIds.size()) != mBarCount)
    {
        mWithoutParameters = true;
        mBarIds.clear();
        for (int i = 0; i < mBarCount; ++i)
            mBarIds.push_back(i);
    }
}

RavuzarWaveDrawer* RavuzarWaveDrawer::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                             DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    std::vector<std::int32_t> ids = record.mParamIds;
    // A single parameter id stands in for an absent id list; a negative id counts as none.
    if (ids.empty() && record.mParamId >= 0)
        ids.push_back(record.mParamId);
    const auto required = [&](const char* attribute) {
        const auto* found = element->first_attribute(attribute);
        if (found == nullptr)
            throw Velmora::CException(std::string("Attribute (") + attribute + ") required not defined", __FILE__,
                                      __LINE__);
        return std::string(found->value(), found->value_size());
    };
    const std::string image = required("image");
    const int count = DeclarativeUI::LeadingInteger(required("nb-sliders"));
    auto drawer = std::make_unique<RavuzarWaveDrawer>(name, record.mGenerator, ids, image, count);
    DeclarativeUI::ReadViewParamAttributes(element, name, context, record, *drawer, false);
    DeclarativeUI::ApplyParametersAttributes(*drawer, *drawer, context.mParamTooltipManager, record);
    return drawer.release();
}

void RavuzarWaveDrawer::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // The width at this moment is the base for every later scale, so the base positions below
    // belong to it and must not be recomputed on a resize.
    mReferenceWidth = getWidth();
    const std::string name = GetNameUtf8();
    for (int i = 1; i <= mBarCount; ++i)
    {
        const int k = i - 1;
        const std::string image = mImagePrefix + "[" + std::to_string(i) + "]";
        auto bar = std::make_unique<SmartComponent>(name + "Slider" + std::to_string(i));
        if (!bar->SetImagePath("bg-image", image, true))
            throw Velmora::CException("Can't find image " + image + " for ravuzar-wavedrawer " + name, __FILE__,
                                      __LINE__);
        bar->SetSizeFromImage("bg-image");
        // The bars let clicks through, so presses on them reach the drawer, which picks the bar
        // itself.
        bar->setInterceptsMouseClicks(false, false);
        SmartComponent* raw = bar.get();
        addAndMakeVisible(raw);
        // Ownership passes on here; mBars keeps plain pointers for lookup.
        AddNamedChild(bar.release());
        const std::int32_t id = mBarIds[static_cast<size_t>(k)];
        mBars[id] = raw;
        // The bars spread over 98 % of the width, which leaves room for the shift to the right of
        // low bars. At width 1000 with 10 bars, k = 3 starts at 294.
        mBaseX[id] = static_cast<int>(std::lround(static_cast<double>(mReferenceWidth) * 0.98 * k / mBarCount));
    }
    // Must be set before the call below, since LayoutChildren returns at once while it is false.
    mInitialised = true;
    // Placed at once, not at the next size change.
    LayoutChildren();
}

bool RavuzarWaveDrawer::Scale(float& scale) const
{
    if (getWidth() == 0 || mReferenceWidth == 0)
        return false;
    scale = static_cast<float>(getWidth()) / static_cast<float>(mReferenceWidth);
    return true;
}

void RavuzarWaveDrawer::LayoutChildren()
{
    float scale = 1.0f;
    if (!mInitialised || !Scale(scale))
        return;
    for (const auto& [id, bar] : mBars)
    {
        // The transform enlarges position and size alike, so PlaceSlider works in unscaled units.
        bar->setTransform(juce::AffineTransform::scale(scale));
        PlaceSlider(id);
    }
}

void RavuzarWaveDrawer::UpdateViewFromModel(std::int32_t paramId)
{
    Guarded("UpdateViewFromModel", [&] {
        // Without parameters the keys are mere indices, and a parameter id that happens to equal
        // one must not move a bar.
        if (!mWithoutParameters)
            PlaceSlider(paramId);
    });
}

void RavuzarWaveDrawer::PlaceSlider(std::int32_t paramId)
{
    const auto bar = mBars.find(paramId);
    float scale = 1.0f;
    if (bar == mBars.end() || !Scale(scale))
        return;
    const float v = mWithoutParameters ? 0.5f : GetParamController(paramId).GetValue();
    const float e = 1.0f - v;
    // With a base of 294, the value 1 gives x = 294 and the value 0 gives 298.41, cut to 298.
    const auto x = static_cast<int>((e * 0.015f + 1.0f) * static_cast<float>(mBaseX[paramId]));
    // The travel left to the bar, in unscaled units. A height of 200 at scale 2 with a bar 40 high
    // leaves 100 - 40 = 60; the value 0.25 then puts the top at 60 x 0.75 = 45.
    const float room = static_cast<float>(getHeight()) / scale - static_cast<float>(bar->second->getHeight());
    const float y = room * e;
    bar->second->setTopLeftPosition(x, std::isfinite(y) ? static_cast<int>(y) : 0);
}

int RavuzarWaveDrawer::BarAt(float x, float y) const
{
    float scale = 1.0f;
    if (mBarIds.empty() || !Scale(scale))
        return 0;
    const float down = getHeight() > 0 ? y / static_cast<float>(getHeight()) : 0.0f;
    const float fx = x / scale;
    int best = 0;
    float bestDistance = 0.0f;
    for (int k = 0; k < static_cast<int>(mBarIds.size()); ++k)
    {
        const auto base = mBaseX.find(mBarIds[static_cast<size_t>(k)]);
        const float baseX = base != mBaseX.end() ? static_cast<float>(base->second) : 0.0f;
        // The left edge the bar would have if its value matched the pointer's height, not its
        // present edge. This keeps the choice steady while the bar moves under the drag.
        const auto left = static_cast<float>(static_cast<int>((down * 0.015f + 1.0f) * baseX));
        const float distance = std::fabs(fx - left);
        // On equal distance the bar with the lower index wins.
        if (k == 0 || distance < bestDistance)
        {
            best = k;
            bestDistance = distance;
        }
    }
    return std::clamp(best, 0, std::max(mBarCount - 1, 0));
}

float RavuzarWaveDrawer::ValueAt(float y) const
{
    const float down = getHeight() > 0 ? y / static_cast<float>(getHeight()) : 0.0f;
    // The top edge gives 1 and the bottom edge 0; a drag beyond either edge stays at that limit.
    return 1.0f - std::clamp(down, 0.0f, 1.0f);
}

// Picks the bar for a press or drag. With the command key (Ctrl on Windows and Linux) held, the
// first bar hit is locked and returned until an event arrives without the key, which clears the
// lock and picks by position again. Releasing the mouse button does not clear it.
int RavuzarWaveDrawer::ChooseBar(const juce::MouseEvent& e, bool)
{
    const bool ctrl = mModifiers().isCommandDown();
    if (mLockedBar < 0)
    {
        const int k = BarAt(e.position.x, e.position.y);
        if (ctrl)
            mLockedBar = k;
        return k;
    }
    if (ctrl)
        return mLockedBar;
    mLockedBar = -1;
    return BarAt(e.position.x, e.position.y);
}

DeclarativeUI::SmartComponent* RavuzarWaveDrawer::GetBar(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= mBarIds.size())
        return nullptr;
    const auto found = mBars.find(mBarIds[static_cast<size_t>(index)]);
    return found != mBars.end() ? found->second : nullptr;
}

int RavuzarWaveDrawer::GetBaseX(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= mBarIds.size())
        return 0;
    const auto found = mBaseX.find(mBarIds[static_cast<size_t>(index)]);
    return found != mBaseX.end() ? found->second : 0;
}

void RavuzarWaveDrawer::mouseDown(const juce::MouseEvent& e)
{
    Guarded("mouseDown", [&] {
        if (mWithoutParameters || mBarIds.empty())
            return;
        const int k = ChooseBar(e, true);
        // A drag may cross from bar to bar, so an edit is opened on all parameters at the press;
        // mouseUp closes the same set.
        for (const std::int32_t id : mBarIds)
            GetParamController(id).BeginEdit();
        SetValueOf(mBarIds[static_cast<size_t>(k)], ValueAt(e.position.y), true);
    });
}

void RavuzarWaveDrawer::mouseDrag(const juce::MouseEvent& e)
{
    Guarded("mouseDrag", [&] {
        if (mWithoutParameters || mBarIds.empty())
            return;
        const int k = ChooseBar(e, false);
        SetValueOf(mBarIds[static_cast<size_t>(k)], ValueAt(e.position.y), true);
    });
}

void RavuzarWaveDrawer::mouseUp(const juce::MouseEvent&)
{
    Guarded("mouseUp", [&] {
        if (mWithoutParameters)
            return;
        for (const std::int32_t id : mBarIds)
            GetParamController(id).EndEdit();
    });
}

void RavuzarWaveDrawer::mouseDoubleClick(const juce::MouseEvent& e)
{
    Guarded("mouseDoubleClick", [&] {
        if (mWithoutParameters || mBarIds.empty())
            return;
        if (mModifiers().isShiftDown())
        {
            for (const std::int32_t id : mBarIds)
                SetValueOf(id, GetParamController(id).GetDefaultValue(), true);
            return;
        }
        // Goes by position alone, so a locked bar neither changes the choice nor is released.
        const std::int32_t id = mBarIds[static_cast<size_t>(BarAt(e.position.x, e.position.y))];
        SetValueOf(id, GetParamController(id).GetDefaultValue(), true);
    });
}
} // namespace JuceVelmoraLib
