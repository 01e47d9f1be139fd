#pragma once

// The multi-segment envelope editor on plug-in parameters ("multisegment"): one parameter per point
// coordinate and per segment tension, optional ones for the point count, the edited point, random amounts,
// the playing phase, bipolar display, first/last linking, display scale and snapping. It adds the grid,
// magnetic snapping, named undo steps for insertions and removals, and the four states of stacked editors.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/widgets/curves/MultiPointEnvelopeEditor.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class BasicMultiPointEnvelopEditor : public IMultiPointEnvelopeEditor, public DeclarativeUI::IViewControlled
{
public:
    // The segment that cannot be bent: invisible to the mouse, its tension stays 0.
    class NotBendableSegment : public IMultiPointEnvelopeEditor::BendableSegment
    {
    public:
        NotBendableSegment(const std::string& name, IMultiPointEnvelopeEditor* editor, int index);
        void mouseEnter(const juce::MouseEvent&) override {}
        void mouseExit(const juce::MouseEvent&) override {}
        void mouseDown(const juce::MouseEvent&) override {}
        void mouseDrag(const juce::MouseEvent&) override {}
        void mouseUp(const juce::MouseEvent&) override {}
        void mouseDoubleClick(const juce::MouseEvent&) override {}
        void PaintComponent(juce::Graphics&) override {}
    };

    // The tag factory's creator: parameters, construction and attributes; throws CException.
    static BasicMultiPointEnvelopEditor* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                                DeclarativeUI::SShared& context);
    // The names of the view's parameters in entry order ("" where an entry has no controller).
    static std::vector<std::string> EntryNames(DeclarativeUI::IViewControlled& view);
    // The creator of an editor of this family: the "param" id first, then the "params" ids, construction,
    // parameters and attributes; throws CException.
    template <typename EditorType>
    static EditorType* CreateFromAttributes(const rapidxml::xml_node<char>* node, const std::string& title,
                                            DeclarativeUI::SShared& context)
    {
        const DeclarativeUI::ParametersAttributes parameters(node, title, context);
        std::vector<std::int32_t> ids;
        if (parameters.mParamId != -1)
            ids.push_back(parameters.mParamId);
        for (const std::int32_t id : parameters.mParamIds)
            if (ids.empty() || id != ids.front() || ids.size() > 1)
                ids.push_back(id);
        auto editor = std::make_unique<EditorType>(title, parameters.mGenerator, ids);
        editor->InitParams(EntryNames(*editor), node, context);
        DeclarativeUI::ApplyParametersAttributes(*editor, *editor, nullptr, parameters);
        return editor.release();
    }

    BasicMultiPointEnvelopEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<std::int32_t>& paramIds);
    ~BasicMultiPointEnvelopEditor() override;

    virtual float GetXParamValue(std::int32_t id);
    virtual float GetYParamValue(std::int32_t id);
    virtual void BuildParamIndexTables();
    virtual void SetStatus(int status);
    virtual void SendLastPointPosition();

    int GetNumPoints() override;
    float GetPointX(int i) override;
    float GetPointY(int i) override;
    float GetSegmentTension(int i) override;
    float GetRandX(int i) override;
    float GetRandY(int i) override;
    float XFromPixel(int x, int previousIndex) override;
    float YFromPixel(int y) override;
    int GetPointPixelX(int i) override;
    int GetPointPixelY(int i) override;
    void SendPointValues(int i) override;
    void SendNumPoints() override;
    void SendSegmentTension(int i) override;
    void SendRandValues(int i) override;
    void SendAddedPoint(int i) override;
    void SendRemovedPoint(int i) override;
    void OnPointAdded(int i) override;
    void OnPointRemoved(int i) override;
    bool CanRemoveLastPoint() override;
    void MovePoint(int x, int y, int i, bool sendValues, bool shift) override;
    void SetBipolar(bool bipolar) override;
    void InitParams(const std::vector<std::string>& paramNames, const rapidxml::xml_node<char>* node,
                    DeclarativeUI::SShared& context) override;
    void SelectPoint(int i, bool notify) override;
    std::unique_ptr<BendableSegment> CreateSegment(const std::string& name, int i) override;
    int ConstrainPointX(int i, int x, bool push) override;
    int ConstrainPointY(int i, int y) override;
    void UpdateTensionFromSegment(int i) override;
    void UpdatePoint(int i) override;
    void NotifyPointMoved(int i) override;
    void PointDoubleClicked(DraggablePoint& point, int index, const juce::MouseEvent& e) override;

    void UpdateViewFromModel(std::int32_t paramId) override;
    void PaintComponent(juce::Graphics& g) override;

    // ---- State read by subclasses and tests ----
    int GetStatus() const { return mStatus; }
    bool IsSnapOn() const { return mSnapOn; }
    bool IsLinked() const { return mLinkFirstAndLast; }
    // The entry of a point's x (level: false) or level (true); -1 for none.
    int PointEntry(int point, bool level) const;
    int SegmentEntry(int segment) const;
    // The open edit gestures, by entry.
    const std::set<int>& GetOpenGestures() const { return mOpenGestures; }

    float mMagnetism = 0.2f;
    std::vector<int> mPointParams;
    std::vector<int> mSegmentParams;
    std::vector<int> mRandParams;
    int mCountParam = -1;
    int mEditedPointParam = -1;
    int mEditedXParam = -1;
    int mEditedYParam = -1;
    int mBipolarParam = -1;
    int mAddedPointParam = -1;
    int mRemovedPointParam = -1;
    int mLinkParam = -1;
    bool mInvertLinkParam = false;
    int mSnapParam = -1;
    int mScaleParam = -1;
    float mGridAlpha = 0.08f;
    float mSnapGridFactor = 2.5f;
    float mQuarterLineFactor = 2.8f;
    int mPhaseIndexParam = -1;
    int mPhasePositionParam = -1;
    std::uint64_t mPhaseIndex = 0;
    float mPhasePosition = 0.0f;
    bool mLinkFirstAndLast = false;
    bool mZeroFirstLast = false;
    bool mSnapOn = false;
    int mGridColumns = -1;
    int mGridRows = -1;
    bool mDisplayGrid = true;
    bool mZeroLastY = false;
    bool mUpdatingParamBlock = false;
    bool mDisplayFeedbackLine = false;
    std::string mSustainPointImage;
    int mIndex = 1;
    int mStatus = 3;
    juce::Colour mActiveColour {DeclarativeUI::SmartComponent::kUnsetColour};
    juce::Colour mDisplayColour {DeclarativeUI::SmartComponent::kUnsetColour};
    juce::Colour mHighlightColour {DeclarativeUI::SmartComponent::kUnsetColour};
    // A fourth colour of the record, unset and read by no editor.
    juce::Colour mSpareColour {DeclarativeUI::SmartComponent::kUnsetColour};
    DeclarativeUI::Signal<void(double)> mLastPointSignal;
    DeclarativeUI::Signal<void(int)> mFirstSelectedSignal;
    DeclarativeUI::Signal<void(int)> mLastSelectedSignal;

protected:
    void PointGestureStarted(int i) override;
    void PointGestureEnded(int i) override;
    void SegmentGestureStarted(int i) override;
    void SegmentGestureEnded(int i) override;

    // The entry's normalised value; 0 for an entry without a controller.
    float EntryValue(int entry) const;
    // The entry's discrete index; 0 for an entry without a controller.
    int EntryIndex(int entry) const;
    int EntryItemCount(int entry) const;
    // Writes a normalised value to an entry without notification: nothing for an unbound entry, a value that is
    // not a number is dropped with a log line, others are limited to 0..1.
    void SetEntry(int entry, float value);
    bool IsLoading() const;
    bool IsBusy() const;
    void BeginEntryGesture(int entry);
    void EndAllGestures();
    void SendEditedPoint();
    // The entry positions holding that id.
    std::vector<int> EntriesOf(std::int32_t paramId) const;
    void PaintPhaseMarker(juce::Graphics& g);

private:
    void UpdateFromEntry(int entry);
    // What the description asks for; the states turn them off.
    bool mGlowWanted = true;
    bool mFillWanted = true;
    std::set<int> mOpenGestures;
    // While a point is inserted: every value written opens its gesture (ended with the press, or at once).
    bool mGestureEveryEdit = false;
};
} // namespace JuceVelmoraLib
