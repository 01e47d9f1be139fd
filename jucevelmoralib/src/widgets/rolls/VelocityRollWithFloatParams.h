#pragma once

// The "velocityroll" element: the velocity lane of a float-parameter piano roll. Each used note slot shows as a
// child slider whose width follows the note's length and whose colour follows its velocity; the sliders edit
// the velocities through their own bindings. Selected sliders get a border, and a drag on one of them drives
// every other selected slider from its own thumb.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/widgets/rolls/PianoRollWithFloatParams.h"

#include <vector>

namespace JuceVelmoraLib
{
class ISlider;

class VelocityRollWithFloatParams : public PianoRoll, public DeclarativeUI::ISmartComponentListener
{
public:
    static VelocityRollWithFloatParams* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                               DeclarativeUI::SShared& context);

    VelocityRollWithFloatParams(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                const std::vector<std::string>& roleNames, const std::vector<std::int32_t>& paramIds,
                                const std::vector<std::string>& declaredNames, int steps, int slots, bool edit,
                                const ParamIndexTable& table);
    ~VelocityRollWithFloatParams() override;

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void WriteSequenceToParams() override;
    juce::Colour GetStepColour(float alpha) const override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void ReadModel() override {}

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseDown(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

    void UpdateSlider(int slotIndex);
    void SelectSlider(int step, int slot);
    void ClearSelectedSliders();
    // (-1, -1) clears the selection; anything else adds to it.
    void SetEditedNote(int step, int slot);

    ISlider* GetSlider(int step, int slot) const;

private:
    std::int32_t Id(std::int32_t index) const { return mParamIds[static_cast<size_t>(index)]; }
    int SlotIndexOf(const DeclarativeUI::SmartComponent* component) const;
    void SetSliderAttribute(ISlider& slider, const char* name, const AttributeValue& value);
    void Forward(int kind, const juce::MouseEvent& e, DeclarativeUI::SmartComponent* source);

    ParamIndexTable mTable;
    int mSlots = 1;
    std::vector<ISlider*> mSliders;
    std::vector<PianoRollCell> mSelectedSlots; // (step, slot)
    std::vector<juce::Point<float>> mStartPoints;
    bool mForwarding = false;
    std::unique_ptr<DeclarativeUI::Signal<void(std::int32_t, std::int32_t)>> mCurrentNoteChanged;
};
} // namespace JuceVelmoraLib
