#pragma once

// The "eq_spectrum" element: a spectrum that draws, over its live traces, the magnitude response of the
// equaliser or filter working on that audio, and edits it by dragging handles. The response comes from the
// engine as feedback curves (one dB value per pixel column), or is computed here from the parameters of a
// three-band EQ, a low-pass and high-pass pair, or a plain high-pass and low-pass band outline.

#include "jucevelmoralib/src/widgets/displays/Spectrum.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
// One analog second-order section: type 4 peak, 5 high shelf, 6 low shelf.
struct EqBandSection
{
    int mType = 4;
    float mFrequency = 1.0f;
    float mQ = 1.0f;
    float mGain = 0.0f;
};

// The section's level in dB at the frequency (power ratio, never below -240 dB).
float EqSectionDb(const EqBandSection& section, float frequency);
// The five sections of the three-band EQ from the plain frequencies and gains and the normalised curves and Q.
std::array<EqBandSection, 5> ForceEqSections(float lowFrequency, float lowGain, float lowCurve, float bellFrequency,
                                             float bellGain, float bellQ, float highFrequency, float highGain,
                                             float highCurve);
// The bell's Q for a normalised value: 0.1 to 12.
float BellQ(float normalised);
// 1 / Q^2 of a resonance parameter's normalised value: Q 0.5 at 0, about 27.5 at 1.
float ResonanceInverseQSquared(float normalised);
// A second-order low-pass (lowPass) or high-pass section in dB.
float FilterSectionDb(bool lowPass, float cutoff, float inverseQSquared, float frequency);

class EQSpectrum : public Spectrum
{
public:
    enum FilterCurveType
    {
        Feedback = 0,
        ForceEq,
        ForceFilter,
        SimpleHpLp
    };
    enum HandleStyle
    {
        DoubleCircle = 0,
        SimpleCircle
    };

    // A colour eased towards its target over a number of paints.
    struct ColourFade
    {
        juce::Colour mFrom;
        juce::Colour mCurrent;
        juce::Colour mTarget;
        int mStepCount = 1;
        int mStep = -1;
        int mEasing = 1;

        // Idle at the colour.
        void Reset(juce::Colour colour);
        void Start(juce::Colour colour);
        // One paint's colour.
        juce::Colour Step();
        bool IsRunning() const { return mStep != -1; }
    };

    struct Filter
    {
        std::vector<float> mValues;
        std::vector<juce::Point<float>> mPoints;
        std::vector<float> mLine;
        juce::Colour mColour {0xFFFFE4C4u};
        float mThickness = 4.0f;
        bool mHasFillingAlpha = false;
        float mFillingAlpha = 0.0f;
        bool mDisplayed = true;
        bool mValid = false;
        ColourFade mFade;
    };

    static EQSpectrum* Create(const rapidxml::xml_node<char>* node, const std::string& name,
                              DeclarativeUI::SShared& context);
    // roleIds: the feedback curves in Feedback mode, else the mode's parameters in their documented order.
    EQSpectrum(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, FilterCurveType type,
               const std::vector<std::int32_t>& streamIds, const std::vector<std::int32_t>& roleIds,
               std::int32_t widthId, std::int32_t editedBandId);
    ~EQSpectrum() override;

    void ReadAttributes(const rapidxml::xml_node<char>* node, const std::string& name, DeclarativeUI::SShared& context,
                        std::size_t traces) override;

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void PaintComponent(juce::Graphics& g) override;
    void PaintOpenGL() override;
    void LayoutChildren() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void GetParamDisplayInfos(std::vector<DeclarativeUI::ParamDisplayInfo>& infos) override;
    void GetParamDescriptionInfos(std::vector<DeclarativeUI::ParamDisplayInfo>& infos) override;
    void timerCallback() override;

    void ComputeForceEqResponse();
    void ComputeForceFilterResponse();

    // Mouse bodies at a component position (y down); right: the right button is held.
    void PressAt(juce::Point<int> position);
    void DragTo(juce::Point<int> position, bool right);
    void Release(juce::Point<int> position);
    void DoubleClickAt(juce::Point<int> position, bool right);
    void HoverAt(juce::Point<int> position) { mLastMouse = position; }

    // The band's handle in y-up coordinates.
    juce::Point<float> GetHandlePosition(int band) const;
    bool IsNearHandle(juce::Point<float> handle) const;
    // The outline of the simple high-pass and low-pass band (y up).
    std::vector<juce::Point<float>> BuildBandOutline() const;
    // The filters, fills and handles over the spectrum (the canvas in the spectrum's projection).
    void DrawFilters(ICanvas& canvas);

    FilterCurveType GetType() const { return mType; }
    int GetBandCount() const;
    int GetSelectedBand() const { return mSelectedBand; }
    int GetEditedBand() const { return mEditedBand; }
    bool IsDirty() const { return mDirty; }
    std::vector<Filter>& GetFilters() { return mFilters; }
    const std::vector<std::pair<int, int>>& GetFillPairs() const { return mFillPairs; }
    const ColourFade& GetFillFade() const { return mFillFade; }
    HandleStyle GetHandleStyle() const { return mHandleStyle; }
    // The handle radius drawn for a band (the ring or disc that marks it): for tests of the hover growth.
    float GetHandleRadius(int band) const;

private:
    void RegisterEqSlots();
    // 1-based filter number from a slot; none (logged) outside 1..F.
    bool FilterFromSlot(int number, std::size_t& filter) const;
    bool ParsePair(const std::string& text, std::pair<int, int>& pair, bool throwOnError) const;
    void DrawFilterLabels(juce::Graphics& g);
    std::int32_t Role(std::size_t index) const;
    float Normalised(std::int32_t id, float fallback);
    float Plain(std::int32_t id, float fallback);
    // The frequency at a column (0 beyond the last edge).
    float ColumnFrequency(int column) const;
    // The parameter set when finite, limited to 0..1.
    void SetLimited(std::int32_t id, float value, bool notify);
    void ResetToDefault(std::int32_t id);
    std::int32_t FrequencyId(int band) const;
    std::int32_t LevelId(int band) const;
    std::int32_t ShapeId(int band) const;
    int BandAt() const;

    FilterCurveType mType;
    std::vector<std::int32_t> mRoleIds;
    std::int32_t mWidthId = -1;
    std::int32_t mEditedBandId = -1;
    std::vector<Filter> mFilters;
    std::vector<std::pair<int, int>> mFillPairs;
    juce::Colour mFillColour {0xFFFFE4C4u};
    ColourFade mFillFade;
    juce::Colour mControlPointsColour {0xFFFFFFFFu};
    juce::Colour mSelectedFillColour {0xFF555555u};
    juce::Colour mSelectedBorderColour {0xFF555555u};
    juce::Colour mLegendColour {0xFFFFE4C4u};
    float mFilterMinDb = -30.0f;
    float mFilterMaxDb = 20.0f;
    juce::Point<int> mLastMouse {-100, -100};
    int mSelectedBand = -1;
    int mEditedBand = -1;
    juce::Point<float> mDragOffset;
    bool mRightClickControl = false;
    bool mResetFrequency = true;
    HandleStyle mHandleStyle = DoubleCircle;
    bool mDirty = false;
    std::vector<float> mFillPolygon;
    std::vector<float> mOutline;
    std::vector<float> mRing;
};
} // namespace JuceVelmoraLib
