#pragma once

// The velocity curve editor ("velocitycurveeditor"): a polyline whose points each live in an (x, y) pair of
// parameters, with the point count in one more, written at every edit and moved by every outside change.
// The first 128 parameters are monitors: a value reported on one lights a thin bar at that x under the curve,
// which fades out over 20 ticks of 60 ms.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/widgets/curves/BasicCurveEditor.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
// The monitor bars both velocity editors keep: counters, last values and the fade.
struct VelocityMonitor
{
    static constexpr int kCount = 128;
    static constexpr int kLit = 20;
    static constexpr int kTickMs = 60;

    std::array<std::int32_t, kCount> mCounters {};
    std::array<float, kCount> mValues {};

    // One tick: every lit counter goes down by one; false when none is lit any more.
    bool Fade();
    // The bar colour of a counter.
    static juce::Colour BarColour(std::int32_t counter);
    // Each lit bar from the curve through the nodes down to the bottom edge; s is the point size.
    void Paint(juce::Graphics& g, int width, int height, int s, const std::vector<juce::Point<int>>& nodes) const;
};

// The parameters both velocity editors read, split from their id list (checked first, see
// VelocityCurveEditor::CheckIdList): the monitors, the point count and the (x, y) pairs of the points; and the
// monitor bars the monitors light.
struct VelocityCurveParams
{
    // What a change of a parameter does to the monitor bars.
    enum class MonitorChange
    {
        NotAMonitor,
        Ignored, // a monitor's value outside (0, 1]
        Lit
    };

    VelocityCurveParams(const std::vector<std::int32_t>& ids, const std::string& className);

    // Lights the bar of a monitor with its value read through the view.
    MonitorChange LightMonitor(std::int32_t paramId, DeclarativeUI::IViewControlled& view);
    const VelocityMonitor& GetMonitor() const { return mMonitor; }

    std::vector<std::int32_t> mMonitorParamIds;
    std::int32_t mPointCountParamId = -1;
    std::vector<std::int32_t> mPointParamIds;
    VelocityMonitor mMonitor;
};

// Writes a value through the view unless it is not finite (logged in "gui").
void WriteFiniteValue(DeclarativeUI::IViewControlled& view, std::int32_t paramId, float value, bool notify);
// round(127 x ratio) / 127 in single precision, halves away from zero.
float QuantiseVelocity(float ratio);

class VelocityCurveEditor : public BasicCurveEditor,
                            public DeclarativeUI::IViewControlled,
                            public VelocityCurveParams,
                            private juce::Timer
{
public:
    static constexpr int kMonitorCount = VelocityMonitor::kCount;

    static VelocityCurveEditor* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                       DeclarativeUI::SShared& context);
    // The creators' id list: the "param" id first, then the listed ones.
    static std::vector<std::int32_t> ReadIdList(const rapidxml::xml_node<char>* node, const std::string& title,
                                                DeclarativeUI::SShared& context,
                                                DeclarativeUI::IParameterControllerGenerator*& generator);
    // Throws CException for fewer than 129 ids or an odd number of point ids.
    static void CheckIdList(const std::vector<std::int32_t>& ids, const std::string& className,
                            const std::string& sourceFile);

    VelocityCurveEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        const std::vector<std::int32_t>& ids, const CurveEditorFlags& flags);
    ~VelocityCurveEditor() override;

    void UpdateAfterChildrenLoading() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void PaintComponent(juce::Graphics& g) override;
    void PointDragged(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void PointMouseDown(DraggablePoint& point, int index, juce::Point<int> position,
                        const juce::MouseEvent& e) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    void WriteCurveToParameters();
    // One fade tick, as the timer runs it.
    void StepFade() { timerCallback(); }
    bool IsFading() const { return isTimerRunning(); }

private:
    void timerCallback() override;
    juce::Point<int> CentreFromPair(int k, bool forceEnds);
};
} // namespace JuceVelmoraLib
