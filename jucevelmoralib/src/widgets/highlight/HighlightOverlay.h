#pragma once

// A component laid over the GUI that darkens everything except the highlighted controls: while shown it fills
// its area with its background colour, leaving holes over every highlight container that has a region and is
// on screen, and over a fixed list of LEDs. There is one per GUI, named "Highlight Overlay".

#include "jucevelmoralib/src/DeclarativeUI/OpenGLRenderedSmartComponent.h"

#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}
class HighlightContainer;

class HighlightOverlay : public OpenGLRenderedSmartComponent
{
public:
    static constexpr const char* kName = "Highlight Overlay";

    HighlightOverlay(const std::string& name, std::vector<std::string> ledNames);
    ~HighlightOverlay() override;
    // Throws CException for any other name than "Highlight Overlay".
    static HighlightOverlay* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                    DeclarativeUI::SShared& context);

    void PaintComponent(juce::Graphics& g) override;
    // Throws CException for an LED name that names no component.
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void Show() override;
    void Hide() override;
    virtual void CollectHighlightedAreas(juce::RectangleList<int>& areas);

    void AddContainer(HighlightContainer* container);
    void RemoveContainer(HighlightContainer* container);
    const std::vector<HighlightContainer*>& GetContainers() const { return mContainers; }
    const std::vector<std::string>& GetLedNames() const { return mLedNames; }

    // Visible, and so is every parent.
    static bool IsOnScreen(const juce::Component& component);

private:
    std::vector<HighlightContainer*> mContainers;
    std::vector<juce::Component::SafePointer<juce::Component>> mLeds;
    std::vector<std::string> mLedNames;
};
} // namespace JuceVelmoraLib
