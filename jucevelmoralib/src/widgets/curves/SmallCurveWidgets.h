#pragma once

// Three small parameter views of the curve editors: the modulation curve ("modulation-curve", a quadratic
// curve from a start level through a control point to an end level, each point grabbed and dragged), the
// reverb screen ("reverb-screen", a wire-frame room sized and filled by two parameters) and the ribbon
// ("ribbon", a spring-loaded bend strip that returns to 0.5 on release).

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

// Throws CException "[" + className + "] needs n parameters, got m" unless the list holds exactly n ids.
void CheckParameterCount(const std::vector<std::int32_t>& ids, size_t n, const std::string& className);

class ModulationCurve : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    struct Attributes
    {
        juce::Colour mLineColour {0x00000000u};
        juce::Colour mArrowColour {0x00000000u};
        juce::Colour mBackgroundColour {0x00000000u};
    };
    enum Point
    {
        kNone = -1,
        kStart = 1,
        kControl = 2,
        kEnd = 3
    };

    static ModulationCurve* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                   DeclarativeUI::SShared& context);
    ModulationCurve(const std::string& name, const Attributes& attributes,
                    DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& ids);
    ~ModulationCurve() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintComponent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    // Pixel positions of curve units, and curve units of a mouse position.
    float PixelX(float x) const;
    float PixelY(float y) const;
    juce::Point<float> CurveUnits(juce::Point<float> mouse) const;

    int GetSelected() const { return mSelected; }
    const std::array<float, 4>& GetValues() const { return mValues; }
    const std::set<int>& GetOpenGestures() const { return mOpenGestures; }

private:
    bool AcceptsMouse() const;
    void Write(float x, float y);
    void ReadValues();
    void EndGestures();

    Attributes mAttributes;
    std::vector<std::int32_t> mIds;
    std::array<float, 4> mValues {};
    int mSelected = kNone;
    juce::Point<float> mPress;
    juce::Point<float> mStart;
    std::set<int> mOpenGestures;
};

class ReverbScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static ReverbScreen* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                DeclarativeUI::SShared& context);
    ReverbScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<std::int32_t>& ids, juce::Colour colour);

    void PaintComponent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    // The front and back rectangles at the current size.
    std::pair<juce::Rectangle<int>, juce::Rectangle<int>> Rectangles() const;
    juce::Colour GetColour() const { return mColour; }

private:
    std::vector<std::int32_t> mIds;
    juce::Colour mColour;
    float mSize = 0.0f;
    float mOpacity = 0.0f;
};

class Ribbon : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, private juce::Timer
{
public:
    static constexpr int kHideDelayMs = 1000;

    // Throws CException without "image" or when the image cannot be registered.
    static Ribbon* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                          DeclarativeUI::SShared& context);
    Ribbon(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId);
    ~Ribbon() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintComponent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    // The thumb's left edge as painted.
    int ThumbX() const;
    void FireTimer() { timerCallback(); }
    bool IsThumbVisible() const { return mVisible; }
    bool IsHiding() const { return isTimerRunning(); }
    int GetPressX() const { return mPressX; }

private:
    void timerCallback() override;
    int ImageWidth() const;
    bool AtRest() const;

    bool mVisible = false;
    int mPressX = -1;
    int mThumbX = -1;
    std::int32_t mParamId = -1;
    bool mDragging = false;
    bool mPressed = false;
    bool mReleased = false;
    bool mGestureOpen = false;
};
} // namespace JuceVelmoraLib
