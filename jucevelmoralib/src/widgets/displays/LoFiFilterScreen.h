#pragma once

// The "filterscreen_lofi" element: the spectra of a lo-fi effect's input and output with a marker at the
// Nyquist frequency of its reduced rate and the curves of its optional pre-filter and post-filter placed
// around it; one of the filters is highlighted while it is edited. Horizontal drags edit the rate,
// vertical drags the jitter.

#include "jucevelmoralib/src/DeclarativeUI/StateColour.h"
#include "jucevelmoralib/src/widgets/displays/Spectrum.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
// The height (y up) of a filter curve at an edge frequency, for a cutoff and a view height.
float LoFiFilterCurveY(float cutoff, float edge, float height);

class LoFiFilterScreen : public Spectrum
{
public:
    enum Role
    {
        kFreq = 0,
        kFreqCont,
        kJitter,
        kPreFilterOn,
        kPreFilterFreq,
        kPostFilterOn,
        kPostFilterFreq,
        kRoleCount
    };
    enum DisplayMode
    {
        kIdle = 0,
        kPreFilter,
        kPostFilter
    };

    static LoFiFilterScreen* Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                    DeclarativeUI::SShared& context);
    LoFiFilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<std::int32_t>& streamIds, const std::array<std::int32_t, kRoleCount>& roleIds);
    ~LoFiFilterScreen() override;

    void ReadAttributes(const rapidxml::xml_node<char>* node, const std::string& name, DeclarativeUI::SShared& context,
                        std::size_t traces) override;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void PaintComponent(juce::Graphics& g) override;
    void PaintOpenGL() override;
    void LayoutChildren() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void timerCallback() override;

    // Milliseconds of a monotonic clock; the steady clock by default.
    void SetClock(std::function<std::int64_t()> clock) { mClock = std::move(clock); }
    void SetDisplayMode(const std::string& mode);
    // A drag step at an integer position (the drag handler's body).
    void DragTo(int x, int y);
    void StartDrag(juce::Point<int> position) { mLastMouse = position; }
    // Rebuilds a strip (and the fill) for the octave offset around the Nyquist frequency.
    void RebuildFilterCurve(std::vector<float>& strip, float octaves, std::vector<float>* fill);
    // The picture over the spectrum's (the canvas in its projection).
    void DrawOverlay(ICanvas& canvas);

    int GetDisplayMode() const { return mDisplayMode; }
    float GetNyquist() const { return mNyquist; }
    bool IsPreFilterOn() const { return mPreFilterOn; }
    float GetPreFilterOffset() const { return mPreFilterOffset; }
    bool IsAxisReady() const { return mAxisReady; }
    bool IsPreFilterDirty() const { return mPreFilterDirty; }
    // The cutoff of a filter at that offset, held inside the spectrum's frequency range.
    float CutoffFor(float octaves) const;
    const std::vector<juce::Point<float>>& GetLastCurve() const { return mCurve; }
    // The colours the last paint used for the two curves (transparent when not drawn).
    juce::Colour GetLastPreFilterColour() const { return mLastPreColour; }
    juce::Colour GetLastPostFilterColour() const { return mLastPostColour; }

private:
    std::int64_t Now() const;
    void RebuildDirtyCurves();

    bool mAxisReady = false;
    std::array<std::int32_t, kRoleCount> mRoleIds {};
    int mDisplayMode = kIdle;
    float mNyquist = 22050.0f;
    bool mPreFilterOn = false;
    float mPreFilterOffset = 0.0f;
    bool mPostFilterOn = false;
    float mPostFilterOffset = 0.0f;
    StateColour mNyquistColour;
    float mNyquistThickness = 1.5f;
    std::vector<float> mPreStrip;
    std::vector<float> mPostStrip;
    std::vector<float> mPostFill;
    StateColour mFilterColour;
    float mFilterThickness = 2.0f;
    bool mPreFilterDirty = false;
    bool mPostFilterDirty = false;
    std::int64_t mIdleTime = 0;
    bool mIdlePending = false;
    juce::Point<int> mLastMouse;
    bool mHorizontalLock = false;
    bool mVerticalLock = false;
    std::function<std::int64_t()> mClock;
    std::vector<juce::Point<float>> mCurve;
    juce::Colour mLastPreColour;
    juce::Colour mLastPostColour;
};
} // namespace JuceVelmoraLib
