#pragma once

// Widgets that draw one slot of a sample memory: the base follows its slot, keeps a zoom window over the sample,
// reduces the visible frames to one entry per pixel column when its picture is stale and hands the columns to
// its subclass. "sampleviewer" fills a band between the column extremes; "discretesampleviewer" draws rounded
// bars. Drawing goes through the canvas: with OpenGL under a scale context, else in software.

#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Samples/MultiSampleMemory.h"
#include "jucevelmoralib/src/Samples/SampleReduction.h"
#include "jucevelmoralib/src/graphics/Canvas.h"
#include "jucevelmoralib/src/DeclarativeUI/StateColour.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class ISampleViewer : public DeclarativeUI::SmartComponent, public MultiSampleMemory::Listener
{
public:
    ISampleViewer(const std::string& name, MultiSampleMemory* memory, std::int64_t slot);
    ~ISampleViewer() override;

    virtual void BuildShape(const ColumnLists& columns) = 0;
    virtual void DrawShape(ICanvas& canvas) = 0;
    virtual void BeforeDraw(ICanvas&) {}
    virtual void AfterDraw(ICanvas&) {}
    virtual void ComputeMargins(float width, float height, float& marginX, float& marginY);

    void SampleChanged(std::int64_t slot) override;
    void MemoryDeleted() override {}

    bool IsOpenGLRendered() const override { return true; }
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void PaintOpenGL() override;
    void PaintComponent(juce::Graphics& g) override;
    void ReadWidgetAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                              BasicShared& context) override;

    using ADrawable::Draw;
    // Recomputes the columns when stale and draws: projection over the component (y up), then the shape.
    void Draw(ICanvas& canvas);
    void ComputeColumns();
    juce::Colour GetCurveColour() const;

    // Slots.
    void NewZoom(double width, double start);
    void ListenSlot(int slot);
    void SetCurveColor(const std::string& text);

    const ColumnLists& GetColumns() const { return mColumns; }
    bool IsDirty() const { return mDirty; }
    double GetZoomStart() const { return mZoomStart; }
    double GetZoomEnd() const { return mZoomEnd; }

protected:
    float mMarginX = 0.0f;
    float mMarginY = 0.0f;
    float mInnerWidth = 0.0f;
    float mInnerHeight = 0.0f;

private:
    ColumnLists mColumns;
    StateColour mCurveColour;
    bool mDirty = true;
    double mZoomStart = 0.0;
    double mZoomEnd = 1.0;
    DeclarativeUI::Signal<void(double, double)> mZoomChanged;
    DeclarativeUI::Signal<void(double)> mLengthChanged;
    DeclarativeUI::Signal<void(int)> mSampleLength;
    DeclarativeUI::Signal<void(double, double)> mSampleLengthAndSR;
};

class SampleViewer : public ISampleViewer
{
public:
    using ISampleViewer::ISampleViewer;
    static SampleViewer* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                DeclarativeUI::SShared& context, MultiSampleMemory* memory);

    void BuildShape(const ColumnLists& columns) override;
    void DrawShape(ICanvas& canvas) override;
    // No horizontal margin; 5 % of the height above and below.
    void ComputeMargins(float width, float height, float& marginX, float& marginY) override;

private:
    std::array<std::vector<SamplePoint>, 2> mPolygons;
};

class DiscreteSampleViewer : public ISampleViewer
{
public:
    using ISampleViewer::ISampleViewer;
    static DiscreteSampleViewer* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                        DeclarativeUI::SShared& context, MultiSampleMemory* memory);

    void BuildShape(const ColumnLists& columns) override;
    void DrawShape(ICanvas& canvas) override;
    void LayoutChildren() override;
    void ReadWidgetAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                              BasicShared& context) override;

    // Paints what shows inside the bars: the curve colour over the whole component.
    virtual void FillCover(ICanvas& canvas);

    const std::vector<SamplePoint>& GetTemplate() const { return mTemplate; }
    const std::vector<SamplePoint>& GetVertices() const { return mVertices; }

private:
    float mBarWidth = 6.0f;
    float mBarPadding = 4.0f;
    std::vector<SamplePoint> mTemplate;
    std::vector<SamplePoint> mVertices;
};
} // namespace JuceVelmoraLib
