#pragma once

// A push button that steps a discrete parameter through its values by a fixed step per click, wrapping
// around or stopping at the ends, never landing on a skipped value. Its state only shows the press.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include <cstdint>
#include <string>
#include <unordered_set>

namespace JuceVelmoraLib
{
class CircularButton : public Button, public DeclarativeUI::IViewControlled
{
public:
    // Throws CException when as many values are skipped as the parameter has.
    CircularButton(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   std::int32_t paramId, int step, bool wrap, std::unordered_set<int>&& skipped);
    ~CircularButton() override;

    // The "circularbutton" element.
    static CircularButton* Create(const Node* element, const std::string& title, DeclarativeUI::SShared& context);

    // Moves the parameter one step; false when nothing was written.
    bool Step();
    // The index a step reaches from the current one among n values (n > 0); -1 when every value is skipped.
    int NextIndex(int current, int n) const;

    void UpdateViewFromModel(std::int32_t) override {}
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    // The button's painting, then the MIDI-learn overlay.
    void PaintComponent(juce::Graphics& g) override;
    using DeclarativeUI::IViewControlled::CreateSignal;
    bool CreateSignal(const std::string& name) override;
    using DeclarativeUI::IViewControlled::CreateSlot;
    bool CreateSlot(const std::string& name) override;

    int GetStep() const { return mStep; }
    bool GetWrap() const { return mWrap; }

private:
    // The last accepted press went to MIDI assignment; its release is ignored too.
    bool mClickTakenByParam = false;
    int mStep = 1;
    bool mWrap = true;
    std::unordered_set<int> mSkipped;
};
} // namespace JuceVelmoraLib
