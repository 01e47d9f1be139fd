#pragma once

// The base of the filter-response screens: a response curve computed by the subclass at two grid points
// per pixel over a logarithmic frequency axis, against a level axis in dB (or a phase axis), with a 0 dB
// line, a gradient fill under the curve and axis-locked drags of two parameters. The four base roles
// ("Cutoff", "Cutoff_Cont", "Resonance", "Resonance_Cont") come first; a subclass's roles follow. The
// picture goes through the canvas, so a screen without an OpenGL context paints in software.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include "basictools/PotardMapper.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class GlowBlur;
class ICanvas;

namespace DeclarativeUI
{
class SShared;
}

// A logarithmic frequency axis: offset log10(minimum), span log10(maximum) - offset.
struct LogFrequencyRange
{
    float mMinimum = 20.0f;
    float mMaximum = 20000.0f;
    float mOffset = 1.3010300f;
    float mSpan = 3.0f;

    static LogFrequencyRange FromBounds(float minimum, float maximum);
    // 10^(x * span + offset), limited to the bounds.
    float NormalizedToFrequency(float x) const;
};

class IFilterScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    enum BaseRole
    {
        kCutoff = 0,
        kCutoffCont,
        kResonance,
        kResonanceCont,
        kBaseRoleCount
    };

    // ownRoles: the subclass's role names, placed after the four base roles.
    IFilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<std::string>& ownRoles, const std::vector<std::int32_t>& paramIds,
                  const std::vector<std::string>& declaredNames);
    ~IFilterScreen() override;

    void ReadAttributes(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void PaintOpenGL() override;
    void OpenGLContextClosing() override;
    void LayoutChildren() override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    // The response in dB (or, with show phase set, the phase in radians) at each grid frequency; values
    // starts zero-filled.
    virtual void ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values) = 0;
    // A bound parameter outside the four base roles changed; set curveDirty when the curve changes.
    virtual void OnParameterChanged(std::int32_t paramId, bool& curveDirty) = 0;
    // The parameters drags edit; -1 disables the direction.
    virtual std::int32_t GetHorizontalDragParamId();
    virtual std::int32_t GetVerticalDragParamId();

    // When minimum < maximum, the level axis becomes linear between them.
    void SetDbRange(float minimum, float maximum);
    void RecomputeCurve();
    // A drag step at an integer position (the mouse handlers' body).
    void DragTo(int x, int y);
    void EndDrag();

    float GetCutoff() const { return mCutoff; }
    float GetResonance() const { return mResonance; }
    const MappingTools::PotardMapper& GetLevelAxis() const { return mLevelAxis; }
    const std::vector<float>& GetGrid() const { return mGrid; }
    const std::vector<float>& GetValues() const { return mValues; }
    // The curve's y per grid point (y up, 0 to the height).
    const std::vector<juce::Point<float>>& GetPoints() const { return mPoints; }
    bool IsCurveDirty() const { return mCurveDirty; }
    juce::Colour GetFillColour() const { return mFillColour; }

    // The picture on a canvas in its projection (2 x width by height, y up); rebuilds a dirty curve. With glow
    // drawing on, drawGlow draws the glow strip blurred; without it the strip is drawn faint.
    void DrawBody(ICanvas& canvas, const std::function<void()>& drawGlow = {});
    const std::vector<float>& GetGlowStrip() const { return mGlowStrip; }

protected:
    // The id bound to a role, -1 when none.
    std::int32_t RoleId(int role) const;

    bool mCurveDirty = false;
    std::vector<float> mGrid;
    float mCutoff = 1.0f;
    MappingTools::PotardMapper mCutoffMapping;
    float mResonance = 1.0f;
    MappingTools::PotardMapper mResonanceMapping;
    std::vector<float> mLineStrip;
    std::vector<float> mGlowStrip;
    std::vector<float> mFillPolygon;
    juce::Colour mFillColour {SmartComponent::kUnsetColour};
    MappingTools::PotardMapper mLevelAxis {-80.0f, 60.0f};
    MappingTools::PotardMapper mPhaseAxis {-3.2986722f, 3.2986722f};
    bool mAdaptiveLevelAxis = false;
    float mAdaptiveTop = 60.0f;
    bool mAxisNeedsAdapting = true;
    bool mShowPhase = false;
    LogFrequencyRange mFrequencyRange;
    juce::Point<int> mLastMouse;
    bool mHorizontalLock = false;
    bool mVerticalLock = false;
    bool mDrawShadows = false;
    bool mDrawGlow = false;
    float mLineThickness = 4.0f;
    float mFillAlphaAmount = 0.4f;

private:
    void DrawShadows(ICanvas& canvas, float width, float height);

    std::vector<float> mValues;
    std::vector<juce::Point<float>> mPoints;
    std::unique_ptr<GlowBlur> mGlow;
};
} // namespace JuceVelmoraLib
