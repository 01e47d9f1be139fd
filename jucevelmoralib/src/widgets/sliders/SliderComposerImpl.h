/*
 * Joins a view with its mixins through fold expressions over the Mixins pack. Mouse, wheel,
 * sensitivity and offset queries stop at the first mixin that answers and fall back to the view.
 * Updates, ghost values and display infos go to the view first and then to each mixin. Hit testing
 * and the popup position ask every mixin and combine the answers. Create is the way in: it reads
 * the parameters, constructs, binds, reads the view's and mixins' attributes, and finally pulls in
 * the model's value.
 */
#pragma once

// Member definitions of the slider composer, included by the instance files only. Each joined operation
// asks the mixins in the set's order by qualified name (an unqualified call would reach the composer again).

#include "jucevelmoralib/src/widgets/sliders/SliderComposer.h"

namespace JuceVelmoraLib
{
// Mixins are default-constructed here and receive their attributes only when Create calls their
// ReadAttributes.
template <class View, class FeatureSet, class... Mixins>
SliderComposer<View, FeatureSet, Mixins...>::SliderComposer(const std::string& name, const ISliderAttribute& attributes,
                                                            DeclarativeUI::IParameterControllerGenerator* generator,
                                                            const std::vector<std::int32_t>& paramIds)
    : View(name, attributes, generator, paramIds), Mixins()...
{
}

template <class View, class FeatureSet, class... Mixins>
SliderComposer<View, FeatureSet, Mixins...>::~SliderComposer()
{
    // Mixin slots capture the mixins, which go before the view.
    DeclarativeUI::Slots::DisconnectAll();
}

template <class View, class FeatureSet, class... Mixins>
std::unique_ptr<ISlider> SliderComposer<View, FeatureSet, Mixins...>::Create(const ISlider::Node* node,
                                                                             const std::string& name, juce::Component*,
                                                                             DeclarativeUI::SShared& shared,
                                                                             IMidiConfigManager* midiConfig)
{
    // Read before construction because the constructor takes the record's id list.
    const DeclarativeUI::ParametersAttributes record = SliderComposerSteps::ReadParameters(node, name, shared);
    ISliderAttribute attributes;
    ISlider::ReadAttributes(node, shared, attributes);
    auto slider = std::make_unique<SliderComposer>(name, attributes, shared.mParamControllerGenerator,
                                                   record.mParamIds);
    SliderComposerSteps::BindParameters(*slider, node, name, shared, record, midiConfig);
    slider->View::ParseViewAttributes(node, shared);
    (static_cast<Mixins&>(*slider).Mixins::ReadAttributes(node, name, shared, record), ...);
    // Comes last so that the view and the mixins already hold their attributes when the first
    // value arrives. front() is valid because ReadParameters leaves at least one id in the list.
    slider->UpdateViewFromModel(record.mParamIds.front());
    return slider;
}

template <class View, class FeatureSet, class... Mixins>
AttributeTable SliderComposer<View, FeatureSet, Mixins...>::BuildAttributeTable(const ISlider& sameView)
{
    // A reference cast, so a slider of another view throws std::bad_cast.
    const View& view = dynamic_cast<const View&>(sameView);
    // The qualified call reads the view's own table. An unqualified one would be virtual and could
    // re-enter the composer's GetAttributeTable while its static table is still being initialised
    // by this function.
    AttributeTable t = SliderComposerSteps::MakeTable(view.View::GetAttributeTable(), SliderViewKey<View>::kKey,
                                                      FeatureSet::kKey);
    (Mixins::AddAttributes(t), ...);
    return t;
}

template <class View, class FeatureSet, class... Mixins>
const AttributeTable& SliderComposer<View, FeatureSet, Mixins...>::GetAttributeTable() const
{
    // One table per template instance, built from whichever slider asks first and then shared by
    // all sliders of that type.
    static const AttributeTable table = BuildAttributeTable(*this);
    return table;
}

template <class View, class FeatureSet, class... Mixins>
bool SliderComposer<View, FeatureSet, Mixins...>::hitTest(int x, int y)
{
    // With this flag set every point counts as a hit, and neither the view nor the mixins are
    // asked.
    if (this->mAlphaHitTest)
        return true;
    // The mixin call stands left of the && below, so each mixin is asked even after a miss; a
    // single false makes the result false.
    bool hit = View::hitTest(x, y);
    ((hit = this->Mixins::HitTest(x, y) && hit), ...);
    return hit;
}

template <class View, class FeatureSet, class... Mixins>
void SliderComposer<View, FeatureSet, Mixins...>::PaintComponent(juce::Graphics& g)
{
    this->Guard("PaintComponent", [&] {
        // State 1 suppresses the view's painting only. The mixins paint in either case, over the
        // view when it was drawn.
        if (this->mDisplayState != 1)
            View::PaintComponent(g);
        (this->Mixins::PaintFeature(g), ...);
    });
}

template <class View, class FeatureSet, class... Mixins>
juce::Point<int> SliderComposer<View, FeatureSet, Mixins...>::GetPopupPosition() const
{
    constexpr int unset = DeclarativeUI::SmartComponent::kPopupPositionUnset;
    const juce::Point<int> none(unset, unset);
    // The last mixin with a position wins, unlike the mouse hooks, where the first answer does:
    // none, (10, 20), (30, 40) gives (30, 40).
    juce::Point<int> result = none;
    (
        [&] {
            const juce::Point<int> answer = this->Mixins::GetPopupPosition();
            if (answer != none)
                result = answer;
        }(),
        ...);
    return result != none ? result : View::GetPopupPosition();
}

template <class View, class FeatureSet, class... Mixins>
bool SliderComposer<View, FeatureSet, Mixins...>::HandleMouseEvent(int kind, const juce::MouseEvent& e,
                                                                   std::int32_t& paramId)
{
    // While the value area is inactive the mixins do not see mouse events at all. The wheel
    // handler has no such gate.
    if (!View::IsValueAreaActive())
        return View::HandleMouseEvent(kind, e, paramId);
    // The fold short-circuits, so once a mixin returns true, later mixins and the view do not get
    // the event.
    if ((this->Mixins::HandleMouseEvent(kind, e, paramId) || ...))
        return true;
    return View::HandleMouseEvent(kind, e, paramId);
}

template <class View, class FeatureSet, class... Mixins>
bool SliderComposer<View, FeatureSet, Mixins...>::HandleMouseWheel(const juce::MouseEvent& e,
                                                                   const juce::MouseWheelDetails& wheel,
                                                                   std::int32_t& paramId)
{
    if ((this->Mixins::HandleMouseWheel(e, wheel, paramId) || ...))
        return true;
    return View::HandleMouseWheel(e, wheel, paramId);
}

template <class View, class FeatureSet, class... Mixins>
float SliderComposer<View, FeatureSet, Mixins...>::GetDragSensitivity(const juce::MouseEvent& e, std::int32_t paramId)
{
    // 1000 is the default hook's answer and means "no opinion", so a mixin cannot request exactly
    // that value. Answers of 1000, 250 and 500 yield 250.
    float answer = 1000.0f;
    if ((((answer = this->Mixins::GetDragSensitivity(e, paramId)) != 1000.0f) || ...))
        return answer;
    return View::GetDragSensitivity(e, paramId);
}

template <class View, class FeatureSet, class... Mixins>
SliderOffsetResult SliderComposer<View, FeatureSet, Mixins...>::OffsetValue(float base, float offset,
                                                                            std::int32_t paramId)
{
    // An mValue of -1 means the mixin declines, so a mixin must not return it as a real result.
    // The flag beside it plays no part in the choice.
    SliderOffsetResult answer {-1.0f, false};
    if ((((answer = this->Mixins::OffsetValue(base, offset, paramId)).mValue != -1.0f) || ...))
        return answer;
    return View::OffsetValue(base, offset, paramId);
}

template <class View, class FeatureSet, class... Mixins>
std::string SliderComposer<View, FeatureSet, Mixins...>::GetViewName() const
{
    return std::string(SliderViewKey<View>::kKey);
}

template <class View, class FeatureSet, class... Mixins>
std::string SliderComposer<View, FeatureSet, Mixins...>::GetFeatureSetName() const
{
    return std::string(FeatureSet::kKey);
}

template <class View, class FeatureSet, class... Mixins>
void SliderComposer<View, FeatureSet, Mixins...>::UpdateViewFromModel(std::int32_t paramId)
{
    // The view goes first, so the mixins' hooks run after it has handled the change.
    View::UpdateViewFromModel(paramId);
    (this->Mixins::UpdateViewFromModel(paramId), ...);
}

template <class View, class FeatureSet, class... Mixins>
void SliderComposer<View, FeatureSet, Mixins...>::SetGhostValue(std::int32_t paramId, float value)
{
    View::SetGhostValue(paramId, value);
    (this->Mixins::SetGhostValue(paramId, value), ...);
}

template <class View, class FeatureSet, class... Mixins>
void SliderComposer<View, FeatureSet, Mixins...>::GetParamDisplayInfos(
    std::vector<DeclarativeUI::ParamDisplayInfo>& infos)
{
    View::GetParamDisplayInfos(infos);
    (this->Mixins::GetParamDisplayInfos(infos), ...);
    // Runs once all entries are collected, so the targeted one is found whether the view or a
    // mixin added it.
    SliderComposerSteps::MarkCurrentEntry(*this, infos);
}

template <class View, class FeatureSet, class... Mixins>
void SliderComposer<View, FeatureSet, Mixins...>::SetParamIdAtIndex(int index, std::int32_t paramId)
{
    // SliderFeature has no hook for this, so the mixins are not told of the new id here.
    View::SetParamIdAtIndex(index, paramId);
}
} // namespace JuceVelmoraLib
