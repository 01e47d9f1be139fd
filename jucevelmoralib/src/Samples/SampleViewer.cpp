/*
 * Turns the sample in one memory slot into a picture in three stages: the zoom window is reduced
 * to columns, a subclass builds geometry from them, and the canvas shows the curve colour through
 * that geometry. A dirty flag joins the stages: sample changes, zooms and layouts set it, and the
 * next Draw rebuilds before painting. Layout has to run first, because it computes the margins and
 * inner size that the reduction and the geometry use. Both paint callbacks lead to the same Draw,
 * and the scale context decides which of them paints.
 */
#include "jucevelmoralib/src/Samples/SampleViewer.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <limits>

namespace JuceVelmoraLib
{
// ---- base ----

ISampleViewer::ISampleViewer(const std::string& name, MultiSampleMemory* memory, std::int64_t slot)
    : SmartComponent(name), Listener(slot, memory)
{
    if (memory != nullptr)
        memory->AddListener(this, slot);
    mCurveColour.mNormal = juce::Colour(0xFFFFFFFFu);
    RegisterSignal<void(double, double)>("ZoomChanged", &mZoomChanged);
    RegisterSignal<void(double)>("LengthChanged", &mLengthChanged);
    RegisterSignal<void(int)>("SampleLength", &mSampleLength);
    RegisterSignal<void(double, double)>("SampleLengthAndSR", &mSampleLengthAndSR);
    // The pair is width then start, as ZoomChanged sends it, so (0.25, 0.5) shows the window from
    // 0.5 to 0.75.
    RegisterSlot<void(double, double)>("NewZoom", [this](double width, double start) { NewZoom(width, start); });
    RegisterSlot<void(int)>("ListenSlot", [this](int newSlot) { ListenSlot(newSlot); });
    RegisterSlot<void(const std::string&)>("SetCurveColor", [this](const std::string& text) { SetCurveColor(text); });
}

ISampleViewer::~ISampleViewer() = default;

void ISampleViewer::ComputeMargins(float, float, float& marginX, float& marginY)
{
    marginX = 0.0f;
    marginY = 0.0f;
}

// The argument is ignored: the lookup goes by mListenSlot, which ListenSlot has to set before it
// calls this.
void ISampleViewer::SampleChanged(std::int64_t)
{
    mZoomStart = 0.0;
    mZoomEnd = 1.0;
    mDirty = true;
    mZoomChanged(1.0, 0.0);
    // A negative slot means no sample; it is ruled out before the cast, which would turn -1 into a
    // huge index.
    const MultiSampleMemory::SampleData* sample = mMemory != nullptr && mListenSlot >= 0
                                                      ? mMemory->GetSample(static_cast<std::uint64_t>(mListenSlot))
                                                      : nullptr;
    if (sample != nullptr && sample->mChannelCount != 0)
    {
        const auto frames = static_cast<std::int32_t>(static_cast<std::uint32_t>(sample->mFrameCount));
        // In seconds: 22050 frames at 44100 Hz give 0.5.
        mLengthChanged(static_cast<float>(frames) / sample->mSampleRate);
        mSampleLength(frames);
        mSampleLengthAndSR(static_cast<double>(frames), static_cast<double>(sample->mSampleRate));
    }
    else
    {
        mSampleLength(0);
        // A rate of 1 lets a receiver divide length by rate and get 0 instead of 0/0.
        mSampleLengthAndSR(0.0, 1.0);
    }
    repaint();
    RepaintOpenGL();
}

void ISampleViewer::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mDirty = true;
}

void ISampleViewer::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    // The margins come back through the references. In a SampleViewer 200 high, marginY is 10 and
    // the inner height 180.
    ComputeMargins(width, height, mMarginX, mMarginY);
    mInnerHeight = height - 2.0f * mMarginY;
    mInnerWidth = width - 2.0f * mMarginX;
    mDirty = true;
}

void ISampleViewer::ReadWidgetAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                                         BasicShared& context)
{
    SmartComponent::ReadWidgetAttributes(element, style, context);
    StateColour::InitFromXML(mCurveColour, "curve-color", element, style, context, this);
}

void ISampleViewer::ComputeColumns()
{
    const MultiSampleMemory::SampleData* sample = mMemory != nullptr && mListenSlot >= 0
                                                      ? mMemory->GetSample(static_cast<std::uint64_t>(mListenSlot))
                                                      : nullptr;
    if (sample == nullptr)
    {
        mColumns[0].clear();
        mColumns[1].clear();
    }
    else
        SampleReduction::ComputeColumns(sample->mData, sample->mChannelCount, sample->mFrameCount, mZoomStart, mZoomEnd,
                                        mInnerWidth, mColumns);
    // Runs without a sample too, so that the empty columns replace the geometry of the previous
    // one.
    BuildShape(mColumns);
}

void ISampleViewer::Draw(ICanvas& canvas)
{
    if (mDirty)
    {
        ComputeColumns();
        mDirty = false;
    }
    canvas.SetProjection(static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    // An empty hook in this class: what a subclass paints here lies under the shape, and what it
    // paints in AfterDraw lies over it.
    BeforeDraw(canvas);
    DrawShape(canvas);
    AfterDraw(canvas);
}

void ISampleViewer::PaintOpenGL()
{
    if (ScaleContext* context = FindScaleContext())
    {
        OpenGLCanvas canvas(*context);
        Draw(canvas);
    }
}

void ISampleViewer::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    // Without a context the canvas draws the OpenGL picture in software.
    if (FindScaleContext() == nullptr)
    {
        GraphicsCanvas canvas(g, getLocalBounds().toFloat());
        Draw(canvas);
    }
}

juce::Colour ISampleViewer::GetCurveColour() const
{
    if (mCurveColour.mOwner == nullptr)
        return juce::Colour(0x00000000u);
    return mCurveColour.GetCurrent(IsHovered());
}

// No ZoomChanged goes out from here, so a zoom control wired in both directions gets no echo.
void ISampleViewer::NewZoom(double width, double start)
{
    mZoomStart = start;
    mZoomEnd = start + width;
    mDirty = true;
    repaint();
    RepaintOpenGL();
}

void ISampleViewer::ListenSlot(int slot)
{
    if (mMemory == nullptr)
        return;
    // Unregistering needs the old slot number, so it comes before the assignment.
    mMemory->RemoveListener(this, mListenSlot);
    mListenSlot = slot;
    mMemory->AddListener(this, mListenSlot);
    // Moving to another slot changes nothing in the memory itself, so the zoom reset and the
    // length signals are triggered by hand.
    SampleChanged(slot);
}

void ISampleViewer::SetCurveColor(const std::string& text)
{
    const juce::Colour colour = AColour::FromHexString(text);
    // Compared before the overwrite; afterwards the two colours would be equal and the owner would
    // not be repainted.
    const bool changed = colour != mCurveColour.mNormal;
    mCurveColour.mNormal = colour;
    if (changed && mCurveColour.mOwner != nullptr)
        mCurveColour.mOwner->repaint();
    RepaintOpenGL();
}

// ---- filled band ----

SampleViewer* SampleViewer::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                   DeclarativeUI::SShared& context, MultiSampleMemory* memory)
{
    const std::int64_t slot = MultiSampleMemory::Listener::ReadListenSlot(element, context);
    return new SampleViewer(name, memory, slot);
}

void SampleViewer::ComputeMargins(float, float height, float& marginX, float& marginY)
{
    marginX = 0.0f;
    marginY = height * 0.05f;
}

void SampleViewer::BuildShape(const ColumnLists& columns)
{
    SampleReduction::BuildFilledShape(columns, mInnerHeight, static_cast<float>(getHeight()), mMarginX,
                                      GetScaleFactor(), mPolygons);
}

void SampleViewer::DrawShape(ICanvas& canvas)
{
    // The first polygon decides whether anything is drawn; an empty second one is merely skipped
    // in the loop.
    if (mPolygons[0].empty())
        return;
    const juce::Colour colour = GetCurveColour();
    const juce::Rectangle<float> cover(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    std::vector<float> floats;
    for (const auto& polygon : mPolygons)
    {
        if (polygon.empty())
            continue;
        floats.clear();
        for (const SamplePoint& p : polygon)
        {
            floats.push_back(p.x);
            floats.push_back(p.y);
        }
        // The polygon acts as a mask: the rectangle covers the whole component but shows only
        // inside the outline.
        canvas.DrawInsidePolygon(floats, [&] { canvas.FillRectangle(cover, colour); });
    }
}

// ---- bars ----

DiscreteSampleViewer* DiscreteSampleViewer::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                                   DeclarativeUI::SShared& context, MultiSampleMemory* memory)
{
    const std::int64_t slot = MultiSampleMemory::Listener::ReadListenSlot(element, context);
    return new DiscreteSampleViewer(name, memory, slot);
}

void DiscreteSampleViewer::ReadWidgetAttributes(const rapidxml::xml_node<char>* element,
                                                const rapidxml::xml_node<char>* style, BasicShared& context)
{
    ISampleViewer::ReadWidgetAttributes(element, style, context);
    // The member's present value is passed as the default, so a missing attribute keeps the width
    // of 6 and the padding of 4.
    mBarWidth = XMLUtils::GetOptionalAttributeWithMax<float>(
        "bar-width", element, style, mBarWidth, context.mDoubleConstants, std::numeric_limits<float>::max());
    mBarPadding = XMLUtils::GetOptionalAttributeWithMax<float>(
        "bar-padding", element, style, mBarPadding, context.mDoubleConstants, std::numeric_limits<float>::max());
}

void DiscreteSampleViewer::LayoutChildren()
{
    ISampleViewer::LayoutChildren();
    // The template depends on the scale factor and the corner size, so each layout rebuilds it.
    // The base call has already marked the picture stale, and the next Draw places bars from the
    // new template.
    mTemplate = SampleReduction::BuildBarTemplate(GetScaleFactor() * mBarWidth, GetRoundedCornersSize());
    RepaintOpenGL();
}

void DiscreteSampleViewer::BuildShape(const ColumnLists& columns)
{
    // Width and padding are scaled together: at a scale of 2 the default bars are 12 wide and 8
    // apart.
    const float scale = GetScaleFactor();
    SampleReduction::BuildBars(columns, mTemplate, mInnerHeight, static_cast<float>(getHeight()), mMarginX,
                               scale * mBarWidth, scale * mBarPadding, mVertices);
}

void DiscreteSampleViewer::FillCover(ICanvas& canvas)
{
    canvas.FillRectangle({0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight())},
                         GetCurveColour());
}

void DiscreteSampleViewer::DrawShape(ICanvas& canvas)
{
    if (mVertices.empty())
        return;
    // The bars' triangles mark where the cover shows.
    std::vector<float> triangles;
    triangles.reserve(mVertices.size() * 2);
    for (const SamplePoint& p : mVertices)
    {
        triangles.push_back(p.x);
        triangles.push_back(p.y);
    }
    // The colour comes from the virtual FillCover, so a subclass can repaint the bars without
    // touching their geometry.
    canvas.DrawInsideTriangles(triangles, [&] { FillCover(canvas); });
}
} // namespace JuceVelmoraLib
