#pragma once

// The older velocity curve editor: the same parameters, monitors and checks as VelocityCurveEditor, on the
// older polyline editor (points placed by their top-left corner, exact values written). It also hands its
// points out and takes a list of points in, for the browsable velocity editor's curve files.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/widgets/curves/VelocityCurveEditor.h"
#include "jucevelmoralib/src/widgets/legacy/DeprecatedBasicCurveEditor.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
class DeprecatedVelocityCurveEditor : public DeprecatedBasicCurveEditor,
                                      public DeclarativeUI::IViewControlled,
                                      public VelocityCurveParams,
                                      private juce::Timer
{
public:
    static constexpr int kMonitorCount = VelocityMonitor::kCount;

    DeprecatedVelocityCurveEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                  const std::vector<std::int32_t>& ids, const CurveEditorFlags& flags);
    ~DeprecatedVelocityCurveEditor() override;

    void UpdateAfterChildrenLoading() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void PaintComponent(juce::Graphics& g) override;
    void PointMoved(int index, int x, int y) override;
    void PointPressed(int index, const juce::MouseEvent& e) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    void WriteCurveToParameters();
    // The points as (x from the left, y from the bottom), each 0..1.
    std::vector<std::pair<float, float>> GetNormalisedPoints() const;
    // Throws CException "Velocity curve editor - Trying to load too many points" (nothing changed) for more
    // points than the maximum; clears the modified flag. Writes no parameter.
    void SetNormalisedPoints(const std::vector<std::pair<float, float>>& points);

    void StepFade() { timerCallback(); }

private:
    void timerCallback() override;
    float Ratio(float value, int room) const;
};
} // namespace JuceVelmoraLib
