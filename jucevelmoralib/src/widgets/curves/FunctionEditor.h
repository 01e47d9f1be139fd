#pragma once

// The function editor ("paramdata-functioneditor"): a periodic breakpoint function (an LFO shape, a function
// generator, an envelope) edited with draggable points and bendable segments, magnetic grids, rubber-band and
// Ctrl-click selection, a pencil that stamps blocks and ramps into grid cells, loop and sustain points, two
// context menus and named slots. The grid paints with juce::Graphics; the curve, its fill and the playback
// markers are a "common/FunctionTracer" shader strip drawn through the canvas (OpenGL under a context, the
// same picture in software without one). ParamDataFunctionEditor keeps the function in a data parameter.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/widgets/curves/LooperPin.h"
#include "jucevelmoralib/src/graphics/Canvas.h"
#include "jucevelmoralib/src/widgets/curves/FunctionPoints.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}
class OpenGLRenderedSmartComponent;

struct FunctionEditorAttributes : public LooperPinAttributes
{
    bool mEdgeContinuity = true;
    float mResetValue = 0.0f;
    juce::Colour mPointColour {0xFFFFFFFFu};
    juce::Colour mUnselectedFillColour {0xFFFFFFFFu};
    juce::Colour mSelectedFillColour {0xFFFFFFFFu};
    juce::Colour mSpecificPointColour {0xFF7FFF00u};
    juce::Colour mCurveColour {0xFFFF0000u};
    juce::Colour mGridColour {0xFFD3D3D3u};
    int mPointSize = 40;
    float mPointBorderSize = 2.0f;
    bool mCircleAround = true;
    int mSegmentHandleSize = 30;
    unsigned mPointsLimit = 32;
    float mMaxTension = 1000.0f;
    bool mStereoFeedback = false;
    juce::Colour mFeedbackColour {0xFFFFFFFFu};
    float mFeedbackWidth = -1.0f;
    bool mMidiCurve = false;
    int mFeedbackType = 0; // 0 smooth scanner, 1 hard scanner, 2 vertical bar, 3 point
    int mFeedbackPointSize = 35;
    bool mIsSamplePath = false;
    std::string mPresetFolder;
    // The folder "SetCurrentPresetRelativeToPresetRootFolder" paths start from.
    std::string mPresetRoot;

    // Throws CException on a bad value.
    void Read(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context);
};

class FunctionEditor : public DeclarativeUI::SmartComponent,
                       public FunctionEditorAttributes,
                       public DeclarativeUI::IViewControlledWithParamList,
                       public DraggablePoint::Owner,
                       public BendableSegment::Owner,
                       public LooperPin::Owner,
                       public ScreenProperty
{
public:
    enum Param
    {
        kHorizontalGrid,
        kVerticalGrid,
        kSnapToGrid,
        kSustainPoint,
        kLoopStartPoint,
        kTensionMode,
        kFeedbackPhase,
        kFeedbackNextSegment,
        kFeedbackPhaseAdditional,
        kFeedbackNextSegmentAdditional,
        kBipolar,
        kDrawMode,
        kCurrentPresetPath,
        kFunctionData,
        kParamCount
    };
    static const std::vector<std::string>& SupportedNames();

    FunctionEditor(const std::string& name, const FunctionEditorAttributes& attributes,
                   DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& paramIds,
                   const std::vector<std::string>& paramNames);
    ~FunctionEditor() override;

    // Writes the edited function back to the model.
    virtual void CommitToModel() = 0;

    // ---- Component ----
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void PaintOverlay(juce::Graphics& g) override;
    void PaintOpenGL() override;
    void LayoutChildren() override;
    void ShowingChanged(bool showing) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    using DeclarativeUI::IViewControlled::CreateSlot;
    bool CreateSlot(const std::string& name) override;
    using DeclarativeUI::IViewControlled::CreateSignal;
    bool CreateSignal(const std::string& name) override;

    // ---- Points ----
    void PointDragged(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void PointMouseUp(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void PointMouseDown(DraggablePoint& point, int index, juce::Point<int> position,
                        const juce::MouseEvent& e) override;
    void PointDoubleClicked(DraggablePoint& point, int index, const juce::MouseEvent& e) override;
    void PointMouseEnter(DraggablePoint& point, int index, const juce::MouseEvent& e) override;
    void PointMouseExit(DraggablePoint& point, int index, const juce::MouseEvent& e) override;

    // ---- Segments ----
    int GetPointY(int index) override;
    void CurveChanged(int index) override;
    void CurveReset(int index) override;
    void LayoutSegment(int index) override;
    void SegmentReset(int index, bool flag) override;
    float GetMaxCurve() override;
    void SegmentDragged(BendableSegment& segment, int index, juce::Point<int> position,
                        const juce::MouseEvent& e) override;
    void SegmentMouseDown(BendableSegment& segment, int index, juce::Point<int> position,
                          const juce::MouseEvent& e) override;

    // ---- Pins ----
    void BeginPinDrag(int pinIndex) override;
    int EndPinDrag(int pinIndex) override;
    void PinDragged(int pinIndex, juce::Point<int> position) override;

    // ---- Operations ----
    // Throws CException when the mode lacks its parameters (the mode is kept).
    void SetFunctionMode(int mode);
    void Reset(bool withDefault);
    void AddPointAt(float x, float y, bool noSnap);
    void DeletePoint(int index);
    void DeleteSelectedPoints();
    void ClearSelection();
    void UpdatePointColours();
    void MirrorVertical();
    void MirrorHorizontal();
    void DoubleCurve();
    void ShiftCurve(int direction);
    void SetLoopEnd(int index);
    void SetLoopStart(int index);
    void DrawGesture(const juce::MouseEvent& e);

    // ---- Drawing ----
    // The editor's OpenGL picture in a y-up projection of its size: the curve strip, the rubber band and the
    // marker dots.
    void DrawCurve(ICanvas& canvas);
    void SetFunctionTracerUniforms(IUniformSink& sink) const;
    // The marker square (component pixels) of the first or second playback marker; none while hidden.
    std::optional<juce::Rectangle<float>> GetFeedbackMarker(bool first) const;
    juce::Colour GridLineColour(int i) const;
    // The clock the shader time runs on (nanoseconds); the steady clock by default.
    void SetClock(std::function<std::int64_t()> clock) { mClock = std::move(clock); }

    // ---- State ----
    FunctionPoints& GetModel() { return mModel; }
    const FunctionPoints& GetModel() const { return mModel; }
    int GetFunctionMode() const { return mMode; }
    int GetLoopEnd() const { return mLoopEnd; }
    int GetLoopStart() const { return mLoopStart; }
    bool IsBipolar() const { return mBipolar; }
    bool IsMenuOpen() const { return mMenuOpen; }
    int GetHorizontalGrid() const { return mHorizontalGrid; }
    const std::vector<DraggablePoint*>& GetSelectedPoints() const { return mSelectedPoints; }
    DraggablePoint* GetActivePoint() const { return mActivePoint; }
    juce::Rectangle<int> GetRubberBand() const { return mRubberBand; }
    LooperPin& GetPin(int index) { return index == 0 ? *mStartPin : *mEndPin; }
    const std::vector<float>& GetVertices() const { return mVertices; }
    int GetVertexCount() const { return mVertexCount; }
    float GetShaderTime() const { return mTime; }
    bool HasPencilCursor() const { return mPencilCursor != nullptr; }
    float GetMargin() const { return mMargin; }

protected:
    bool Has(int param) const;
    // The parameter's normalised value, 0 when unbound.
    float Value(int param) const;
    // The item index of a discrete parameter, else its plain value rounded.
    int IntValue(int param) const;
    // Writes without notification; a value that is not finite is dropped with a log line.
    void WriteValue(int param, float value);
    void WriteData(int param, const void* data, std::size_t size);
    // Adds created breakpoints' components to the point container.
    void AddPairs(const std::vector<FunctionPoints::Pair>& pairs);
    void ReadLoopParam(int param);

    bool mUpdating = false;
    bool mGeometryChanged = true;

private:
    void ShowBackgroundMenu();
    void ShowPointMenu(DraggablePoint& point);
    void RunMenu(juce::PopupMenu menu, std::function<void(FunctionEditor&, int)> onResult);
    void PlacePins();
    void BuildPencilCursor();
    void UpdateCursor();
    juce::Colour RoleColour(int index) const;
    bool IsSelected(const DraggablePoint* point) const;
    bool IsSelected(const BendableSegment* segment) const;
    void Unselect(const DraggablePoint* point);
    void RebuildRubberBandSelection();
    float Scale() const;
    // A slot body that logs what it throws.
    void Guarded(const char* what, const std::function<void()>& body);

    FunctionPoints mModel;
    std::unique_ptr<OpenGLRenderedSmartComponent> mContainer;
    std::unique_ptr<LooperPin> mStartPin;
    std::unique_ptr<LooperPin> mEndPin;
    int mMode = 0;
    int mLoopEnd = 0;
    int mLoopStart = 0;
    juce::Colour mLoopEndColour;
    juce::Colour mLoopStartColour;
    std::vector<std::uint8_t> mHorizontalChoices;
    std::vector<std::uint8_t> mVerticalChoices;
    int mHorizontalGrid = 16;
    int mVerticalGrid = 1;
    bool mBipolar = false;
    int mDrawMode = 0;
    int mLastDrawnCell = -1;
    bool mDrawing = false;
    bool mDrawClickBlocked = false;
    DraggablePoint* mActivePoint = nullptr;
    std::vector<DraggablePoint*> mSelectedPoints;
    std::vector<BendableSegment*> mSelectedSegments;
    juce::Point<float> mPressPosition;
    juce::Rectangle<int> mRubberBand;
    float mPhase = 0.0f;
    float mPhase2 = 0.0f;
    int mNext = 0;
    int mNext2 = 0;
    bool mMenuOpen = false;
    bool mCommitsMuted = false;
    bool mPropagating = false;
    int mDraggedPin = -1;
    std::unique_ptr<juce::MouseCursor> mPencilCursor;
    std::unique_ptr<DeclarativeUI::Signal<void()>> mResetSignal;
    std::vector<float> mVertices;
    int mVertexCount = 0;
    std::function<std::int64_t()> mClock;
    std::int64_t mLastClock = 0;
    float mTime = 0.0f;
};

class ParamDataFunctionEditor : public FunctionEditor
{
public:
    // Throws CException on a bad description.
    static ParamDataFunctionEditor* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                           DeclarativeUI::SShared& context);

    using FunctionEditor::FunctionEditor;

    void CommitToModel() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
};
} // namespace JuceVelmoraLib
