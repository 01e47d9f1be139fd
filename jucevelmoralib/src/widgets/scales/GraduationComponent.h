#pragma once

// A scale drawn beside a slider or meter: main ticks with value labels and smaller sub-ticks placed along one
// axis through a knob mapping (a parameter's, or one given in the element). Ticks closer than a minimum
// distance are dropped, so the scale thins itself out when it is small.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include "basictools/PotardMapper.h"

#include <optional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class GraduationComponent : public DeclarativeUI::SmartComponent
{
public:
    enum Style : int
    {
        BottomToTop = 0,
        TopToBottom = 1,
        LeftToRight = 2,
        RightToLeft = 3
    };
    struct Graduation
    {
        float mPosition = 0.0f;
        float mLabelValue = 0.0f;
    };

    explicit GraduationComponent(const std::string& name);
    static GraduationComponent* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                       DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;
    // Reads the attributes; throws CException on a mapping given twice, an unknown style or steps that would
    // not end.
    void ReadWidgetAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                              BasicShared& context) override;

    void RebuildGraduations();
    const std::vector<Graduation>& GetGraduations() const { return mGraduations; }
    const std::vector<float>& GetSubGraduations() const { return mSubGraduations; }
    std::string LabelText(float value) const;

    int mPadding = 0;
    MappingTools::PotardMapper mMapping;
    float mGraduationStep = 0.1f;
    std::optional<float> mSubGraduationStep = 0.05f;
    int mStyle = BottomToTop;
    float mFactor = 1.0f;
    int mMinDistance = 15;
    int mSubMinDistance = 5;
    bool mDrawText = true;
    float mGraduationLineWidth = 8.0f;
    float mSubGraduationLineWidth = 6.0f;
    float mGraduationLineDistance = 4.0f;
    juce::Colour mGraduationColour;
    bool mHasGraduationColour = false;

private:
    void DrawGraduation(juce::Graphics& g, float position, float labelValue, bool main, float referenceWidth);

    std::vector<Graduation> mGraduations;
    std::vector<float> mSubGraduations;
};
} // namespace JuceVelmoraLib
