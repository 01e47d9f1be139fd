#pragma once

// The fader value box: a band, circle or moustache box at the displayed value, filled with a colour or an
// image, with glow, shadow, border, value text and two arrow glyphs; it may restrict hit testing to the box,
// jump to a click beside it, anchor the tooltip and set its own drag step.

#include "jucevelmoralib/src/widgets/sliders/SliderFeature.h"

#include <string>

namespace JuceVelmoraLib
{
class FeatureReader;

enum class FaderShape : int
{
    Rectangle = 0,
    Circle = 1,
    MoustacheBox = 2
};

class WithFader : public SliderFeature
{
public:
    static void AddAttributes(AttributeTable& table);
    void ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                        const DeclarativeUI::ParametersAttributes& parameters);
    void PaintFeature(juce::Graphics& g);
    bool HitTest(int x, int y);
    juce::Point<int> GetPopupPosition() const override;
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, std::int32_t& paramId);
    float GetDragSensitivity(const juce::MouseEvent& e, std::int32_t paramId);

    static FaderShape ParseShape(const std::string& text, const std::string& name);
    void SetFaderImage(const std::string& name, const std::string& path);
    void SetOptionalImage(const std::string& name, const std::string& path, const std::string& role,
                          const std::string& basePath, const std::string& baseRole);
    void CheckImageSize(const std::string& path, const std::string& role, const std::string& baseRole, int width,
                        int height);
    void ReadArrowAttributes(const FeatureReader& reader);
    // Hexadecimal ARGB text; anything else is logged and the colour kept.
    static bool ParseColourText(const std::string& text, juce::Colour& colour, const std::string& name);

    FaderShape mShape = FaderShape::Rectangle;
    float mSize = 0.0f;
    float mHoverSizeRatio = 1.0f;
    float mMoustacheExternalSize = 0.0f;
    juce::Colour mColour {0x00000000u};
    juce::Colour mHoverColour {0x00000000u};
    juce::Colour mBorderColour {0x00000000u};
    juce::Colour mHoverBorderColour {0x00000000u};
    bool mGlow = false;
    float mGlowSize = 17.0f;
    float mCornersSize = 0.0f;
    int mPaddingWidth = 0;
    int mPaddingHeight = 0;
    juce::Colour mShadowColour {0xFF000000u};
    float mShadowSize = 0.0f;
    float mShadowX = 0.0f;
    float mShadowY = 0.0f;
    float mBorderThickness = 0.0f;
    float mHoverBorderThickness = 0.0f;
    bool mJumpToMouse = true;
    bool mWithText = false;
    bool mWithStaticText = false;
    bool mEnableHitTest = false;
    float mHitBoxExpand = 0.0f;
    DragReleasePos mSavedDragReleasePos = DragReleasePos::Click;
    bool mForceDragReleasePos = false;
    bool mDisplayArrows = false;
    bool mDisplayArrowsHoverOnly = false;
    juce::Font mArrowsFont;
    float mArrowsSize = 15.0f;
    juce::Colour mArrowsColour {0xFFFFFFFFu};
    std::string mArrowNextIcon = "\xEF\x81\xB7";
    std::string mArrowPrevIcon = "\xEF\x81\xB8";
    float mArrowsSpacing = 0.0f;
    bool mTooltipTracking = false;

protected:
    // The displayed GUI value and the painted entry's id.
    float DisplayedValue(std::int32_t& id) const;
    void DrawImage(juce::Graphics& g, juce::Rectangle<float> box, const juce::Image& image, std::int32_t id,
                   bool withDisabledOverlay);
    void DrawShape(juce::Graphics& g, juce::Rectangle<float> box, juce::Colour fill, std::int32_t id);
    void DrawArrows(juce::Graphics& g, juce::Rectangle<float> box);
    bool IsHorizontal() const { return GetSlider().mOrientation == 1; }
};
} // namespace JuceVelmoraLib
