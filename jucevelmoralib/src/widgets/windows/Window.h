#pragma once

// A window drawn inside the editor: a title bar with a centred or left-aligned title, an optional separator
// under it and a close button at its right end, above the top-level component's transparent panel.

#include "jucevelmoralib/src/widgets/windows/TopLevelComponent.h"

#include <cstdint>
#include <string>

namespace JuceVelmoraLib
{
class IButton;

struct WindowProperties
{
    std::string mTitle;
    std::int32_t mTitleHeight = 26;
    bool mShowCloseButton = true;
    juce::Colour mTitleBgColour;
    juce::Colour mTitleTextColour;
    juce::Colour mCloseButtonHoverColour {0x00FFFFFFu};
    juce::Colour mTitleSeparatorColour;
    float mTitleTextX = -1.0f;
    std::int32_t mCloseButtonSize = 0;

    // The named colours of the look and feel's table.
    static WindowProperties Defaults();
};

class AWindow : public ATopLevelComponent
{
public:
    AWindow(const std::string& name, const WindowProperties& properties);
    ~AWindow() override;

    // The "window" element: its properties, then the top-level attributes.
    static AWindow* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                           DeclarativeUI::SShared& context);
    static void ReadWindowProperties(const rapidxml::xml_node<char>* element, const std::string& name,
                                     DeclarativeUI::SShared& context, WindowProperties& properties);

    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    bool CreateSlot(const std::string& name) override;

    IButton& GetCloseButton() { return *mCloseButton; }
    const std::string& GetTitle() const { return mTitle; }
    float GetTitleHeightRatio() const { return mTitleHeightRatio; }

private:
    std::string mTitle;
    std::int32_t mTitleHeight;
    float mTitleHeightRatio = 0.0f;
    bool mShowCloseButton;
    IButton* mCloseButton = nullptr;
    float mTitleTextX;
    juce::Colour mTitleBgColour;
    juce::Colour mTitleTextColour;
    juce::Colour mTitleSeparatorColour;
};
} // namespace JuceVelmoraLib
