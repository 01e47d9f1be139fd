#pragma once

// The multi-segment envelope editor with a loop ("loopablemultisegment"): two parameters hold the loop's
// start and end points (the end doubles as the sustain point), a third shows the loop or only the sustain
// point. Two pins sit on the loop's points and the band between them is the loop. Point edits, pin drags and
// parameter changes keep the loop on the same points and within its rules.

#include "jucevelmoralib/src/widgets/curves/LooperPin.h"
#include "jucevelmoralib/src/widgets/curves/BasicMultiPointEnvelopEditor.h"

#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class LoopableMultipointEnvelopEditor : public BasicMultiPointEnvelopEditor,
                                        public LooperPin::Owner,
                                        public LooperPinAttributes
{
public:
    static LoopableMultipointEnvelopEditor* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                                   DeclarativeUI::SShared& context);

    LoopableMultipointEnvelopEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                    const std::vector<std::int32_t>& paramIds);
    ~LoopableMultipointEnvelopEditor() override;

    void UpdateAfterChildrenLoading() override;
    void PaintOverlay(juce::Graphics& g) override;
    void LayoutChildren() override;
    int AddPoint(int x, int y, float leftTension, float rightTension, bool notify) override;
    void RemovePoint(int i, bool notify) override;
    void InitParams(const std::vector<std::string>& paramNames, const rapidxml::xml_node<char>* node,
                    DeclarativeUI::SShared& context) override;
    void SetNumPoints(int n) override;
    void NotifyPointMoved(int i) override;
    void SetStatus(int status) override;
    virtual void LoopEndChanged();
    virtual void SetLoopEnd(int index, bool notify);

    void PointDoubleClicked(DraggablePoint& point, int index, const juce::MouseEvent& e) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    void BeginPinDrag(int pinIndex) override;
    int EndPinDrag(int pinIndex) override;
    void PinDragged(int pinIndex, juce::Point<int> position) override;

    void SetLoopShown(bool shown);
    void PlacePin(int pinIndex);

    int GetLoopStart() const { return mLoopStart; }
    int GetLoopEnd() const { return mLoopEnd; }
    LooperPin& GetStartPin() { return *mStartPin; }
    LooperPin& GetEndPin() { return *mEndPin; }

private:
    void LoopStartChanged();
    // The loop index an entry holds; the stored one while the entry is not bound.
    int ReadIndex(int entry, int stored) const;
    // Writes a loop index as index / (max-points - 1); an unbound entry is never written.
    void WriteIndex(int entry, int index);
    void ShowPins(bool shown);
    void SizePins();

    std::unique_ptr<LooperPin> mStartPin;
    std::unique_ptr<LooperPin> mEndPin;
    int mDraggedPin = -1;
    int mLoopStart = 0;
    int mLoopEnd = 1;
    bool mLoopShown = false;
    int mLoopStartParam = -1;
    int mLoopEndParam = -1;
    int mLoopDisplayParam = -1;
};
} // namespace JuceVelmoraLib
