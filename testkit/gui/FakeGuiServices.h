#pragma once

// Stand-ins for the outside services of the smart components: a pointer that records where widgets put it, and
// displays of fixed areas and scale. ScopedFakeGuiServices installs both for its lifetime.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"

#include <optional>
#include <vector>

namespace testkit::gui
{
class RecordingPointer : public JuceVelmoraLib::DeclarativeUI::IPointer
{
public:
    void StartUnboundedMovement(juce::MouseInputSource) override { ++mStarted; }
    void EndUnboundedMovement(juce::MouseInputSource) override { ++mEnded; }
    void MoveTo(juce::Point<float> screenPosition) override { mMoves.push_back(screenPosition); }

    int mStarted = 0;
    int mEnded = 0;
    // Every requested screen position, in order.
    std::vector<juce::Point<float>> mMoves;
};

class FixedDisplays : public JuceVelmoraLib::DeclarativeUI::IDisplayQuery
{
public:
    std::optional<juce::Rectangle<int>> GetUserAreaAt(juce::Point<int> screenPoint) const override
    {
        for (const juce::Rectangle<int>& area : mUserAreas)
            if (area.contains(screenPoint))
                return area;
        return std::nullopt;
    }
    float GetLargestDisplayScale() const override { return mScale; }

    std::vector<juce::Rectangle<int>> mUserAreas {{0, 0, 1920, 1080}};
    float mScale = 1.0f;
};

class ScopedFakeGuiServices
{
public:
    ScopedFakeGuiServices() : mScope(Services(mPointer, mDisplays)) {}

    RecordingPointer mPointer;
    FixedDisplays mDisplays;

private:
    static JuceVelmoraLib::DeclarativeUI::GuiServices Services(RecordingPointer& pointer, FixedDisplays& displays)
    {
        JuceVelmoraLib::DeclarativeUI::GuiServices services;
        services.mPointer = &pointer;
        services.mDisplay = &displays;
        return services;
    }

    JuceVelmoraLib::DeclarativeUI::ScopedGuiServices mScope;
};
} // namespace testkit::gui
