#pragma once

// The note curve editor ("notecurveeditor"): a multi-segment curve over the 128 MIDI notes (a dashed line and
// a label at every C), kept whole in one 384-byte data parameter and, optionally, sampled at every note into a
// 512-byte note table for the engine. The first 128 parameters are monitors: a value reported on one makes a
// soft column glow at that note and fade out.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/widgets/curves/MultiPointEnvelopeEditor.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
// The curve data record: count, 32 x, 32 y (0 at the top) and 31 tensions, little-endian float32.
struct NoteCurveRecord
{
    static constexpr int kMaxPoints = 32;
    static constexpr size_t kSize = 384;

    std::int32_t mCount = 0;
    std::array<float, kMaxPoints> mX {};
    std::array<float, kMaxPoints> mY {};
    std::array<float, kMaxPoints - 1> mTension {};

    // At most kSize bytes of the data, the rest zero.
    static NoteCurveRecord FromBytes(const void* data, size_t length);
    std::string ToBytes() const;
};

class NoteCurveEditor : public IMultiPointEnvelopeEditor, public DeclarativeUI::IViewControlled, private juce::Timer
{
public:
    static constexpr int kMonitorCount = 128;
    static constexpr size_t kNoteTableSize = 512;

    static NoteCurveEditor* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                   DeclarativeUI::SShared& context);

    NoteCurveEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<std::int32_t>& ids);
    ~NoteCurveEditor() override;

    int GetNumPoints() override;
    float GetPointX(int i) override;
    float GetPointY(int i) override;
    float GetSegmentTension(int i) override;
    float GetRandX(int) override { return 0.0f; }
    float GetRandY(int) override { return 0.0f; }
    float XFromPixel(int x, int previousIndex) override;
    float YFromPixel(int y) override;
    int GetPointPixelX(int i) override;
    int GetPointPixelY(int i) override;
    void SendPointValues(int i) override;
    void SendNumPoints() override {}
    void SendSegmentTension(int i) override;
    // Throws CException for too few parameters.
    void InitParams(const std::vector<std::string>& paramNames, const rapidxml::xml_node<char>* node,
                    DeclarativeUI::SShared& context) override;
    void NotifyPointMoved(int i) override;
    void SendValuesFrom(int i) override;

    void PaintComponent(juce::Graphics& g) override;
    void PointDragged(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    // Adopts a record, repairing a count below 2 or above what the editor holds (logged, written back);
    // false when it had to be repaired.
    bool ConsumeGuiData(const void* data, size_t length);
    // The curve sampled at the 128 notes, 1 at the top, each within 0..1.
    std::array<float, 128> ComputeNoteTable() const;

    const NoteCurveRecord& GetRecord() const { return mCurveData; }
    void StepFade() { timerCallback(); }
    bool IsFading() const { return isTimerRunning(); }
    std::int32_t GetCounter(int note) const { return mMonitorCounters[size_t(note)]; }
    std::int32_t GetBarHeight(int note) const { return mMonitorBarHeights[size_t(note)]; }

    NoteCurveRecord mCurveData;
    std::vector<std::int32_t> mMonitorParamIds;
    bool mSendToProcessor = true;

private:
    void timerCallback() override;
    std::int32_t CurveParamId() const;
    std::int32_t TableParamId() const;

    std::array<std::int32_t, kMonitorCount> mMonitorCounters {};
    std::array<std::int32_t, kMonitorCount> mMonitorBarHeights {};
    std::vector<std::int32_t> mIds;
};
} // namespace JuceVelmoraLib
