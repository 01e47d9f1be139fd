#pragma once

// The "multibandeq" element: the combined magnitude of a few shelf and peak bands over a logarithmic axis
// from 10 Hz to 30 kHz, one draggable point per band for its frequency and gain, Q by the wheel or a right
// drag. Each band is a non-visual binding of its own parameters; the element binds "EditedBand" (the band
// selected) and "Scale" (how strongly the curve is drawn).

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/widgets/curves/DraggablePoint.h"
#include "jucevelmoralib/src/widgets/displays/IFilterScreen.h"

#include "basictools/PotardMapper.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
// A band's linear magnitude at the frequency: type 0 low shelf, 1 high shelf, 2 peak, others 1.
float BandMagnitude(int type, float frequency0, float gain, float q, float frequency);
// The position 0..1 of a frequency on the axis.
float FrequencyToNormalized(const LogFrequencyRange& range, float frequency);

class Band : public DeclarativeUI::IViewControlled
{
public:
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void BandChanged(Band& band, int index) = 0;
    };
    enum Type
    {
        kLowShelf = 0,
        kHiShelf,
        kPeak
    };
    enum Role
    {
        kFreq = 0,
        kGain,
        kQ,
        kActive,
        kFreqControl,
        kRoleCount
    };

    Band(int type, Owner* owner, int index, DeclarativeUI::IParameterControllerGenerator* generator,
         const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& roleNames, bool defaultFrequency,
         bool defaultGain, bool defaultQ);

    void UpdateViewFromModel(std::int32_t paramId) override;
    void SetFreqAndGain(float frequency, float gain);
    void OffsetQ(float delta);
    void ComputeResponse();
    void SetColumnFrequencies(const std::vector<float>& frequencies);

    int GetType() const { return mType; }
    std::int32_t RoleId(int role) const { return mRoleIds[static_cast<std::size_t>(role)]; }
    float GetFrequency() const { return mFrequency; }
    float GetGain() const { return mGain; }
    float GetQ() const { return mQ; }
    bool IsActive() const { return mActive; }
    const std::vector<float>& GetMagnitudes() const { return mMagnitudes; }

private:
    void Changed();

    int mType = kPeak;
    Owner* mBandOwner = nullptr;
    int mIndex = 0;
    std::array<std::int32_t, kRoleCount> mRoleIds;
    MappingTools::PotardMapper mFrequencyMapping;
    MappingTools::PotardMapper mGainMapping;
    MappingTools::PotardMapper mQMapping;
    float mFrequency = 1.0f;
    float mGain = 0.0f;
    float mQ = 0.7f;
    bool mActive = true;
    std::vector<float> mFrequencies;
    std::vector<float> mMagnitudes;
};

class MultiBandEQ : public DeclarativeUI::SmartComponent,
                    public DeclarativeUI::IViewControlledWithParamList,
                    public DraggablePoint::Owner,
                    public Band::Owner
{
public:
    enum Role
    {
        kEditedBand = 0,
        kScale
    };

    static MultiBandEQ* Create(const rapidxml::xml_node<char>* node, const std::string& name,
                               DeclarativeUI::SShared& context);
    MultiBandEQ(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& declaredNames);
    ~MultiBandEQ() override;

    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;
    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void PointDragged(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void PointMouseDown(DraggablePoint& point, int index, juce::Point<int> position,
                        const juce::MouseEvent& e) override;
    void PointDoubleClicked(DraggablePoint& point, int index, const juce::MouseEvent& e) override;
    void PointMouseWheelMove(DraggablePoint& point, int index, const juce::MouseEvent& e,
                             const juce::MouseWheelDetails& wheel) override;
    void BandChanged(Band& band, int index) override;

    // The mouse bodies for a band's point, at positions in this component.
    void DragBand(int index, juce::Point<int> position, bool right);
    void PressBand(int index, juce::Point<int> position, bool right);
    void DoubleClickBand(int index);
    void WheelBand(int index, float delta, bool reversed);

    void ComputeTotalResponse();
    void PlacePoint(int index);
    void UpdateSelectedBand();

    std::size_t GetBandCount() const { return mBands.size(); }
    Band& GetBand(std::size_t index) { return *mBands[index]; }
    DraggablePoint& GetPoint(std::size_t index) { return *mPoints[index]; }
    const std::vector<float>& GetColumnFrequencies() const { return mColumnFrequencies; }
    const std::vector<float>& GetColumnResponse() const { return mColumnResponse; }
    const std::vector<int>& GetMinorGridColumns() const { return mMinorColumns; }
    const std::vector<int>& GetDecadeGridColumns() const { return mDecadeColumns; }
    juce::Colour GetAlphaColour() const { return mAlphaColour; }
    // The curve as drawn: the response pulled towards the middle by the scale.
    juce::Path BuildCurve(float scale) const;

private:
    void ReadBands(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context);
    float ScaleValue();
    std::int32_t RoleId(int role) const;

    std::vector<std::unique_ptr<Band>> mBands;
    std::vector<std::unique_ptr<DraggablePoint>> mPoints;
    std::vector<float> mColumnFrequencies;
    std::vector<float> mColumnResponse;
    std::vector<int> mMinorColumns;
    std::vector<int> mDecadeColumns;
    LogFrequencyRange mFrequencyRange {10.0f, 30000.0f, 1.0f, 3.4771214f};
    MappingTools::PotardMapper mDisplayGain {-15.0f, 15.0f};
    juce::Colour mGridColour {0xFF000000u};
    juce::Colour mAlphaColour {SmartComponent::kUnsetColour};
    float mLineThickness = 2.0f;
    float mFillAlpha = 0.4f;
    int mRightPressY = 0;
    std::string mName;
};
} // namespace JuceVelmoraLib
