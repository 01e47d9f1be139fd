#pragma once

// A wrapper that paints a drop shadow under its single child, hidden while the child is hidden or, for a
// button child, by the button's toggle state. Sizes are kept relative to the wrapper's height.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <string>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class Shadower : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    // Offsets and radius in pixels; they become fractions of the height once the child is loaded.
    Shadower(const std::string& name, float offsetX, float offsetY, float radius, float alpha, bool clipShadow,
             int toggleMode);
    ~Shadower() override;
    static Shadower* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                            DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void onToggleStateChanged(DeclarativeUI::SmartComponent* component) override;
    void onShowingChanged(DeclarativeUI::SmartComponent* component, bool showing) override;

    bool IsShadowShown() const { return mShadowShown; }
    // The pixel sizes for the current height: radius (at least 1) and offset.
    int GetRadiusPixels() const;
    juce::Point<int> GetOffsetPixels() const;

    float mOffsetX = 2.0f;
    float mOffsetY = 2.0f;
    float mRadius = 4.0f;
    float mAlpha = 0.4f;
    bool mClipShadow = false;
    int mToggleMode = 1;

private:
    bool UpdateShadowVisibility(DeclarativeUI::SmartComponent* child);
    DeclarativeUI::SmartComponent* Child() const;

    bool mShadowShown = true;
};
} // namespace JuceVelmoraLib
