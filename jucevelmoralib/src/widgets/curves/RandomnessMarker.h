#pragma once

// A passive marker around a point of a multi-point envelope: the point's horizontal and vertical random
// ranges drawn as two pairs of fans that fade outwards. It never takes the mouse.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <string>

namespace JuceVelmoraLib
{
class RandomnessMarker : public DeclarativeUI::SmartComponent
{
public:
    RandomnessMarker(const std::string& name, int index, juce::Point<int> centre);

    void SetCentre(int x, int y);
    void SetAmounts(float horizontal, float vertical);
    void SetSelected(bool selected);
    void SetColour(juce::Colour colour);
    void SetPointSize(int size);

    int GetIndex() const { return mIndex; }
    bool IsSelected() const { return mSelected; }

    void PaintComponent(juce::Graphics& g) override;

private:
    int mIndex = 0;
    bool mSelected = false;
    juce::Colour mColour {0xFFFFFFFFu};
    float mArcSize = 0.0f;
    float mHorizontal = 0.0f;
    float mVertical = 0.0f;
};
} // namespace JuceVelmoraLib
