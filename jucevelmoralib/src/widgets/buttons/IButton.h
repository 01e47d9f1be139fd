#pragma once

// The typed two-state button: a toggle (or momentary) button, optionally bound to one parameter whose two
// values stand for its states, with its own look, background images and effect switches for the on state,
// alpha hit testing against its current image and the "ToggledOn", "ToggledOff" and "ToggleStateChanged"
// signals.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class IButton : public ButtonBase, public DeclarativeUI::IViewControlled
{
public:
    explicit IButton(const std::string& name);
    IButton(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId);
    IButton(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
            const std::vector<std::int32_t>& paramIds);
    ~IButton() override;

    // The "ibutton" element: a plain button, or the composed kind its "type" names (defined with the
    // composers). Throws CException for a "type" it does not know.
    static IButton* Create(const rapidxml::xml_node<char>* element, const std::string& title,
                           DeclarativeUI::SShared& context);

    bool GetToggleState() const override { return mToggleState; }
    void SetToggleState(bool on) override;
    // The normalised parameter value of a state.
    virtual float GetValueForState(bool on) const;
    // The state the current value of the parameter shows (-1: the main one).
    virtual bool GetStateFromParam(std::int32_t paramId);

    const AttributeTable& GetAttributeTable() const override;
    void ReadWidgetAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                              BasicShared& context) override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;

    void PreparePaint() override;
    // The normal painting, then the MIDI-learn overlay of a bound button.
    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;
    const ADrawable& GetCurrentDrawable() const override;
    std::string GetBackgroundImageRole() const override;

    using DeclarativeUI::IViewControlled::CreateSignal;
    bool CreateSignal(const std::string& name) override;
    using DeclarativeUI::IViewControlled::CreateSlot;
    bool CreateSlot(const std::string& name) override;

    bool IsBound() const { return HasControllers(); }
    float GetActiveValue() const { return mActiveValue; }
    float GetInactiveValue() const { return mInactiveValue; }
    ADrawable& GetActiveDrawable() { return mActiveDrawable; }
    ADrawable& GetHoverActiveDrawable() { return mHoverActiveDrawable; }

    bool mMonostable = false;
    bool mTrigOnMouseDown = false;
    bool mInvert = false;
    float mActiveValue = 1.0f;
    float mInactiveValue = 0.0f;

protected:
    // Emits the state signals; false when a slot deleted the button.
    bool EmitStateSignals();

private:
    bool mToggleState = false;
    bool mClickTakenByParam = false;
    bool mUpdatingFromModel = false;
    ADrawable mActiveDrawable;
    ADrawable mHoverActiveDrawable;
    ADrawable mDisableActiveDrawable;
    std::vector<bool> mInactiveEffectFlags;
    std::vector<bool> mActiveEffectFlags;
    // Shared so that an emission keeps its signal alive when a slot deletes the button.
    std::shared_ptr<DeclarativeUI::Signal<void()>> mToggledOn;
    std::shared_ptr<DeclarativeUI::Signal<void()>> mToggledOff;
    std::shared_ptr<DeclarativeUI::Signal<void(std::int32_t)>> mToggleStateChanged;
};
} // namespace JuceVelmoraLib
