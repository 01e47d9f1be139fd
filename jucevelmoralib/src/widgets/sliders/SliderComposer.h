#pragma once

// The slider classes: one view joined with the mixins of one feature set. Instance files include the member
// definitions (SliderComposerImpl.h) and instantiate every set for their view; nothing else names an instance.

#include "jucevelmoralib/src/widgets/sliders/SliderFeature.h"

#include <memory>
#include <span>
#include <string_view>

namespace JuceVelmoraLib
{
class IMidiConfigManager;

using SliderCreateFunction = std::unique_ptr<ISlider> (*)(const ISlider::Node* node, const std::string& name,
                                                          juce::Component* parent, DeclarativeUI::SShared& shared,
                                                          IMidiConfigManager* midiConfig);

// One feature set of a view's instance table.
struct SliderEntry
{
    std::string_view mFeatureSetKey;
    SliderCreateFunction mCreate;
    // The instance's merged attribute table built afresh from a slider of the same view.
    AttributeTable (*mBuildTable)(const ISlider& sameView);
};

template <class View, class FeatureSet, class... Mixins>
class SliderComposer final : public View, public Mixins...
{
public:
    SliderComposer(const std::string& name, const ISliderAttribute& attributes,
                   DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& paramIds);
    ~SliderComposer() override;

    static std::unique_ptr<ISlider> Create(const ISlider::Node* node, const std::string& name, juce::Component* parent,
                                           DeclarativeUI::SShared& shared, IMidiConfigManager* midiConfig);

    const ISlider& GetSlider() const override { return *this; }
    ISlider& GetSlider() override { return *this; }

    const AttributeTable& GetAttributeTable() const override;
    // The view's table of the given slider, which must be of this view, merged with the mixins' entries.
    static AttributeTable BuildAttributeTable(const ISlider& sameView);
    bool hitTest(int x, int y) override;
    void PaintComponent(juce::Graphics& g) override;
    juce::Point<int> GetPopupPosition() const override;
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, std::int32_t& paramId) override;
    bool HandleMouseWheel(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel,
                          std::int32_t& paramId) override;
    float GetDragSensitivity(const juce::MouseEvent& e, std::int32_t paramId) override;
    SliderOffsetResult OffsetValue(float base, float offset, std::int32_t paramId) override;
    std::string GetViewName() const override;
    std::string GetFeatureSetName() const override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void SetGhostValue(std::int32_t paramId, float value) override;
    void GetParamDisplayInfos(std::vector<DeclarativeUI::ParamDisplayInfo>& infos) override;
    void SetParamIdAtIndex(int index, std::int32_t paramId) override;
};

namespace SliderComposerSteps
{
// The parameter attributes with the main parameter first in the id list.
DeclarativeUI::ParametersAttributes ReadParameters(const ISlider::Node* node, const std::string& name,
                                                   DeclarativeUI::SShared& shared);
// Binding steps after construction: view parameter attributes, MIDI-assignable records owned by the slider,
// the record.
void BindParameters(ISlider& slider, const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                    const DeclarativeUI::ParametersAttributes& record, IMidiConfigManager* midiConfig);
// The view's table copied under the view's key, with the read-only "type" entry.
AttributeTable MakeTable(const AttributeTable& viewTable, std::string_view viewKey, std::string_view featureSetKey);
// Sets the current flag of the first entry targeted by the last pointer event.
void MarkCurrentEntry(const ISlider& slider, std::vector<DeclarativeUI::ParamDisplayInfo>& infos);
} // namespace SliderComposerSteps

// The view key a view class is known by.
template <class View>
struct SliderViewKey;
} // namespace JuceVelmoraLib

namespace JuceVelmoraLib
{
template <>
struct SliderViewKey<ISlider>
{
    static constexpr std::string_view kKey = "slider";
};
} // namespace JuceVelmoraLib
