#pragma once

// One frame of a wavetable held in a sample memory: the sample's first channel is a run of 2048-value frames,
// each resampled to the drawing width. The frame chosen by the position parameter (or a blend of its two
// neighbours when morphing) is outlined with a thick line and filled plainly or with a gradient, from the
// centre line or from the bottom. A vertical drag moves the position through its control.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Samples/MultiSampleMemory.h"
#include "jucevelmoralib/src/DeclarativeUI/StateColour.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class ICanvas;

namespace DeclarativeUI
{
struct ParametersAttributes;
}

namespace KxCommon
{
class WTFrameVisualizer : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::IViewControlledWithParamList,
                          public MultiSampleMemory::Listener
{
public:
    using Node = rapidxml::xml_node<char>;
    static constexpr std::size_t kFrameSize = 2048;
    enum Role
    {
        kPosition = 0,
        kPositionControl,
        kMorph
    };
    enum FillMode
    {
        kFillNone = 0,
        kFillPlain,
        kFillGradient
    };
    static const std::vector<std::string>& Roles();

    // The memory may be null; the slot comes from "listen-slot".
    static WTFrameVisualizer* Create(const Node* node, const std::string& name, MultiSampleMemory* memory,
                                     DeclarativeUI::SShared& context);
    WTFrameVisualizer(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters,
                      MultiSampleMemory* memory, std::int64_t slot);
    ~WTFrameVisualizer() override;

    void ReadWidgetAttributes(const Node* element, const Node* style, BasicShared& context) override;
    void SampleChanged(std::int64_t slot) override;
    void MemoryDeleted() override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void LayoutChildren() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void PaintComponent(juce::Graphics& g) override;
    void PaintOpenGL() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    // The common attributes with the curve's and the fill's, changeable by name at run time.
    const AttributeTable& GetAttributeTable() const override;

    // Rereads every frame of the listened sample at the point count.
    void ReloadFrames();
    virtual void ComputeXPositions(std::vector<float>& positions);
    virtual juce::Rectangle<int> GetCurveBounds() const;
    // The shown frame's value at each point.
    virtual void ComputeFramePoints(std::vector<juce::Point<float>>& points);
    void BuildGeometry();
    void Render(ICanvas& canvas);

    // The mouse handlers' bodies, in whole pixels.
    void BeginDrag(int x, int y);
    void DragTo(int x, int y);
    void EndDrag();

    std::size_t GetFrameCount() const { return mFrameCount; }
    std::size_t GetPointCount() const { return mPointCount; }
    const std::vector<std::vector<float>>& GetFrames() const { return mFrames; }
    const std::vector<float>& GetFillPolygon() const { return mFillPolygon; }
    bool IsGeometryDirty() const { return mGeometryDirty; }
    bool IsMorphing() const { return mMorph; }
    int GetFillMode() const { return mFillMode; }
    bool IsUnipolar() const { return mUnipolar; }
    float GetCurveThickness() const { return mCurveThickness; }
    const StateColour& GetCurveColour() const { return mCurveColour; }
    const StateColour& GetFillColour() const { return mFillColour; }
    MultiSampleMemory* GetMemory() const { return mMemory; }

private:
    std::int32_t RoleId(int role) const;
    float ScaleFactor() const;
    void Repaint();
    // A changed look: the outline and the fill are rebuilt at the next draw.
    void RepaintGeometry();

    std::vector<std::vector<float>> mFrames;
    std::size_t mPointCount = 1;
    std::size_t mFrameCount = 0;
    bool mGeometryDirty = true;
    bool mPositionsDirty = false;
    std::vector<float> mXPositions;
    float mPosition = 0.0f;
    bool mMorph = false;
    std::vector<float> mOutlineVertices;
    std::vector<float> mFillPolygon;
    StateColour mCurveColour;
    float mCurveThickness = 3.0f;
    StateColour mFillColour;
    int mFillMode = kFillGradient;
    bool mUnipolar = false;
    juce::Point<int> mDragAnchor;
    bool mEditing = false;
};
} // namespace KxCommon
} // namespace JuceVelmoraLib
