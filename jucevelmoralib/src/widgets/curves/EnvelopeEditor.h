#pragma once

// The compact envelope editor ("envelopeeditor"): five points over eleven parameters (levels, segment times,
// an alternative last time and its switch). A point is grabbed near the pointer and dragged with a precision
// divisor; the line glows over a translucent fill.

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

class EnvelopeEditor : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr size_t kParamCount = 11;

    struct Attributes
    {
        int mMousePrecision = -1;
        int mMousePrecisionFinetune = -5;
        bool mY5Locked = false;
        juce::Colour mLineColour {0x00000000u};
    };

    static EnvelopeEditor* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                  DeclarativeUI::SShared& context);
    EnvelopeEditor(const std::string& name, const Attributes& attributes,
                   DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& ids);
    ~EnvelopeEditor() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    // The five points in envelope units (x time, y level).
    const std::array<juce::Point<float>, 5>& GetPoints() const { return mPoints; }
    juce::Point<float> PixelOf(juce::Point<float> point) const;
    juce::Point<float> EnvelopeUnits(juce::Point<float> mouse) const;
    int GetSelected() const { return mSelected; }
    const std::set<int>& GetOpenGestures() const { return mOpenGestures; }

private:
    bool AcceptsMouse() const;
    void ReadValues();
    void EndGestures();

    Attributes mAttributes;
    std::vector<std::int32_t> mIds;
    std::array<float, kParamCount> mValues {};
    std::array<juce::Point<float>, 5> mPoints {};
    int mPointSize = 0;
    int mSelected = -1;
    int mPrecision = -1;
    juce::Point<float> mPress;
    float mStartX = 0.0f;
    float mStartLevel = 0.0f;
    std::set<int> mOpenGestures;
};
} // namespace JuceVelmoraLib
