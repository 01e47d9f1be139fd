/*
 * Draws the combined response of five filter bands and lets a draggable point set each band's
 * frequency and gain, with a right drag for the Q of the bells. The parameters hold the truth:
 * UpdateBand reads them into mBands, places the points and designs the filter sections, and
 * BuildCurve then turns the product of the sections into the paths that PaintComponent draws.
 * Mouse handlers write parameters instead of changing bands directly, and a drag ends with a full
 * reread. BuildCurve must therefore follow UpdateBand, and both must be repeated when the size
 * changes, as LayoutChildren does.
 */
#include "jucevelmoralib/src/widgets/curves/ParamEQ.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/BaseLookAndFeel.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/curves/VelocityCurveEditor.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace JuceVelmoraLib
{
namespace
{
constexpr int kRatio = ParamEQ::kMaxFrequency / ParamEQ::kMinFrequency;

// Falls back to one shared look when the component's own is of another type. It is created on
// first need and held by pointer, so no destructor runs for it during static teardown.
BaseLookAndFeel& EqLook(juce::Component& component)
{
    if (auto* own = dynamic_cast<BaseLookAndFeel*>(&component.getLookAndFeel()))
        return *own;
    static BaseLookAndFeel* shared = new BaseLookAndFeel("param-eq");
    return *shared;
}
} // namespace

// A missing attribute gives the fallback, but text that is not a number gives 0 through atoi, so
// "true" for a flag reads as off.
int EqIntegerAttribute(const rapidxml::xml_node<char>* node, const rapidxml::xml_node<char>* style, const char* name,
                       int fallback)
{
    const auto* attribute = XMLUtils::FindAttribute(name, node, style);
    return attribute != nullptr ? std::atoi(attribute->value()) : fallback;
}

void StrokeEqCurve(juce::Graphics& g, juce::Component& component, const juce::Path& curve, juce::Colour colour,
                   float scale, bool glow)
{
    if (glow)
        EqLook(component).StrokePathWithShadow(g, curve, 3.0f * scale, 30.0f * scale, colour);
    else
    {
        g.setColour(colour);
        g.strokePath(curve,
                     juce::PathStrokeType(3.0f * scale, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

ParamEQAttributes ParamEQ::GetParamEQAttribute(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context,
                                               int defaultGridLines)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(node);
    ParamEQAttributes a;
    a.mColour = AColour::GetOptionalColourAttribute("color", node, style, context, a.mColour);
    a.mPointSize = EqIntegerAttribute(node, style, "point-size", 10);
    a.mNumDbLines = EqIntegerAttribute(node, style, "dB-lines", 2);
    a.mNumGridLines = EqIntegerAttribute(node, style, "freq-lines", defaultGridLines);
    // The flags compare with exactly 1, so any other number, 2 included, switches them off.
    a.mDrawGrid = EqIntegerAttribute(node, style, "draw-grid", 1) == 1;
    a.mDrawGlow = EqIntegerAttribute(node, style, "draw-glow", 0) == 1;
    a.mInvertedQ = EqIntegerAttribute(node, style, "inverted-q", 0) == 1;
    if (const auto* pin = XMLUtils::FindAttribute("pin-image", node, style))
        a.mPinImage = context.SubstituteConstants(pin->value());
    return a;
}

ParamEQ* ParamEQ::Create(const rapidxml::xml_node<char>* node, const std::string& title,
                         DeclarativeUI::SShared& context)
{
    const ParamEQAttributes attributes = GetParamEQAttribute(node, context);
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    std::vector<std::int32_t> ids;
    // Order matters, since ids are matched to bands by position: a single "param" on the node
    // itself goes in front of the listed ones.
    if (node->first_attribute("param") != nullptr && parameters.mParamId != -1)
        ids.push_back(parameters.mParamId);
    ids.insert(ids.end(), parameters.mParamIds.begin(), parameters.mParamIds.end());
    // Held by unique_ptr so that an exception while applying the attributes frees it; release then
    // hands ownership to the caller.
    auto eq = std::make_unique<ParamEQ>(title, attributes, parameters.mGenerator, ids);
    DeclarativeUI::ApplyParametersAttributes(*eq, *eq, nullptr, parameters);
    return eq.release();
}

ParamEQ::ParamEQ(const std::string& name, const ParamEQAttributes& attributes,
                 DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& ids)
    : SmartComponent(name), IViewControlled(generator, ids, this), mAttributes(attributes), mIds(ids)
{
    // A short list would read its missing bands from the first parameter.
    if (ids.size() != kParamCount && ids.size() != kParamCount + 1)
        THROW_CEXCEPTION("[ParamEQ] needs 18 parameters, got " + std::to_string(ids.size()));
    if (attributes.mNumGridLines < 1)
        THROW_CEXCEPTION("mNumGridLines must be greater than 0. ParamEQEditor");
    mBands[0].mRangeMin = 20.0f;
    mBands[0].mRangeMax = 20000.0f;
    for (int band = 0; band < kBands; ++band)
    {
        const std::int32_t id = BandIds(band)[0];
        if (id == -1)
            continue;
        // A mapper spanning 0 to 1 is taken as normalised and says nothing about frequency, so the
        // band keeps its default range. Any other span becomes the range used to convert between
        // value, frequency and pixel.
        const MappingTools::PotardMapper mapper = GetParamController(id).GetMapper();
        if (!(mapper.GetMin() == 0.0f && mapper.GetMax() == 1.0f))
        {
            mBands[size_t(band)].mRangeMin = mapper.GetMin();
            mBands[size_t(band)].mRangeMax = mapper.GetMax();
        }
    }
    const float scale = GetScaleFactor();
    for (int band = 0; band < kBands; ++band)
    {
        auto point = std::make_unique<DraggablePoint>("Point " + std::to_string(band), this, band, juce::Point<int>());
        const int edge = int(float(attributes.mPointSize) * scale);
        point->setSize(edge, edge);
        point->SetPointColour(attributes.mColour);
        addAndMakeVisible(point.get());
        // A provisional place; UpdateBand centres the point from its parameters at the end of the
        // constructor and again on layout.
        point->SetCentre(100, 100);
        mPoints.push_back(std::move(point));
    }
    // The optional extra id after the band parameters carries the selected band.
    if (ids.size() > kParamCount)
        mSelectedBandParamId = ids[kParamCount];
    if (!attributes.mPinImage.empty() && !SetImagePath("pin-image", attributes.mPinImage, true))
        THROW_CEXCEPTION("Can't find image " + attributes.mPinImage + " for param-eq ");
    mGridColour = attributes.mColour.withAlpha(juce::uint8(51));
    // All bands must be read before BuildCurve, which multiplies their sections together.
    for (int band = 0; band < kBands; ++band)
        UpdateBand(band);
    BuildCurve();
    repaint();
}

// Detaches the points while they still exist, since mPoints owns them and the component merely
// shows them.
ParamEQ::~ParamEQ()
{
    for (auto& point : mPoints)
        removeChildComponent(point.get());
}

ParamEQ::BandKind ParamEQ::KindOf(int band)
{
    return band == 0 ? kLowShelf : (band == kBands - 1 ? kHighShelf : kBell);
}

// Returns the ids in the order frequency, gain, Q, enable. The two shelves have no Q and take
// three ids, giving -1 in that place, while a bell takes four: band 1 uses positions 3 to 6, band
// 2 uses 7 to 10, and band 4 the last three, 15 to 17. A position past the list also gives -1.
std::array<std::int32_t, 4> ParamEQ::BandIds(int band) const
{
    const auto id = [this](int index) { return size_t(index) < mIds.size() ? mIds[size_t(index)] : -1; };
    switch (band)
    {
    case 0: return {id(0), id(1), -1, id(2)};
    case 4: return {id(15), id(16), -1, id(17)};
    default: return {id(4 * band - 1), id(4 * band), id(4 * band + 1), id(4 * band + 2)};
    }
}

// An absent or non-finite parameter reads as 0, so a band whose enable id is -1 counts as
// disabled.
float ParamEQ::ReadValue(std::int32_t id)
{
    if (id == -1)
        return 0.0f;
    const float v = GetParamController(id).GetValue();
    return std::isfinite(v) ? v : 0.0f;
}

float ParamEQ::ValueToFrequency(float v, int fmin, int fmax)
{
    return EqResponse::ValueToFrequency(v, fmin, fmax);
}

float ParamEQ::GainValueToLinear(float v)
{
    return EqResponse::GainValueToLinear(v);
}

float ParamEQ::QValueToQuality(float u)
{
    return EqResponse::QValueToQuality(u);
}

EqSection ParamEQ::Design(BandKind kind, float frequency, float gainValue, float qValue)
{
    return EqResponse::Design(kind, frequency, gainValue, qValue, kRatio);
}

// Built anew from the current size on each call, so no cached geometry can go stale after a
// resize.
EqFrame ParamEQ::Frame() const
{
    EqFrame frame;
    frame.mMinFrequency = kMinFrequency;
    frame.mMaxFrequency = kMaxFrequency;
    frame.mLeft = kLeft;
    frame.mBottom = kBottom;
    frame.mRight = kRight;
    frame.mTop = kTop;
    frame.mRange = kRange;
    frame.mWidth = getWidth();
    frame.mHeight = getHeight();
    return frame;
}

float ParamEQ::BandFrequency(int band) const
{
    const Band& b = mBands[size_t(band)];
    return Frame().BandFrequency(b.mFrequency, b.mRangeMin, b.mRangeMax);
}

double ParamEQ::FrequencyToX(double frequency) const
{
    return Frame().FrequencyToX(frequency);
}

float ParamEQ::XToBandValue(int x, int band) const
{
    const Band& b = mBands[size_t(band)];
    return Frame().XToBandValue(x, b.mRangeMin, b.mRangeMax);
}

// The bands act in series, so their linear magnitudes multiply: a boost of 2 and a cut of 0.5 at
// the same frequency cancel to 1. With no band enabled the result is 1.
double ParamEQ::Response(double frequency) const
{
    double product = 1.0;
    for (const Band& band : mBands)
        if (band.mEnabled != 0)
            product *= band.mSection.Magnitude(frequency);
    return product;
}

float ParamEQ::LevelToRow(float level) const
{
    return Frame().LevelToRow(level);
}

void ParamEQ::UpdateBand(int band)
{
    Band& b = mBands[size_t(band)];
    const auto ids = BandIds(band);
    b.mFrequency = ReadValue(ids[0]);
    b.mGain = ReadValue(ids[1]);
    // A shelf has no Q parameter, so its mQ keeps the value it already has.
    if (ids[2] != -1)
    {
        b.mQ = ReadValue(ids[2]);
    }
    if (size_t(band) < mPoints.size())
    {
        const int d = DrawingHeight();
        // Gain 1 sits at kTop and gain 0 a full drawing height below; with a drawing height of
        // 200, gain 0.5 is 100 pixels under kTop. PointDragged applies the inverse, so the two
        // formulas must stay matched.
        mPoints[size_t(band)]->SetCentre(int(FrequencyToX(BandFrequency(band))),
                                         kTop - int((b.mGain - 1.0f) * float(d)));
    }
    // Rounding up makes any value above 0 up to 1 count as enabled, so 0.01 gives 1.
    b.mEnabled = int(std::ceil(ReadValue(ids[3])));
    if (size_t(band) < mPoints.size())
        mPoints[size_t(band)]->setVisible(b.mEnabled > 0);
    // Redesigns all sections from the values currently in mBands, so after a pass over the bands
    // the last call leaves them consistent. Inversion is applied here alone, turning 0.3 into 0.7,
    // while mQ keeps the parameter's own value for dragging.
    for (int k = 0; k < kBands; ++k)
    {
        const float q = mBands[size_t(k)].mQ;
        mBands[size_t(k)].mSection = Design(KindOf(k), BandFrequency(k), mBands[size_t(k)].mGain,
                                            mAttributes.mInvertedQ ? 1.0f - q : q);
    }
}

// A gain of 0.5 is neutral, the same value a double click writes, and the frame is told when the
// curve is flat.
void ParamEQ::BuildCurve()
{
    bool flat = mBands[0].mGain == 0.5f;
    for (int band = 1; band < kBands && flat; ++band)
        flat = mBands[size_t(band)].mEnabled == 0 || mBands[size_t(band)].mGain == 0.5f;
    Frame().BuildCurve([this](double f) { return Response(f); }, flat, mCurvePath, mFillPath);
}

void ParamEQ::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // The height at load time becomes the reference for PaintComponent: loaded at 200 and now 300,
    // line widths and dashes grow by 1.5.
    mReferenceHeight = getHeight();
    const juce::Image pin = GetImage("pin-image");
    mPinImageHeight = pin.isValid() ? pin.getHeight() : 0;
}

void ParamEQ::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const int edge = int(float(mAttributes.mPointSize) * GetScaleFactor());
    for (auto& point : mPoints)
        point->setSize(edge, edge);
    // Resizing a point keeps its top left corner, so the centres must be set again afterwards. The
    // id -1 matches no parameter and asks for a full refresh.
    UpdateViewFromModel(-1);
}

// Without a selection parameter no point is marked at all. The old mark is cleared before the new
// one is set, so choosing the same band again leaves it selected.
void ParamEQ::SelectBand(size_t index)
{
    if (mSelectedBandParamId == -1 || index > 4)
        return;
    if (mSelectedBand < mPoints.size())
        mPoints[mSelectedBand]->SetSelected(false);
    mSelectedBand = index;
    mPoints[index]->SetSelected(true);
    // Spreads the five bands over 0..1: band 0 writes 0, band 3 writes 0.75 and band 4 writes 1.
    WriteFiniteValue(*this, mSelectedBandParamId, float(index) * 0.25f, false);
}

void ParamEQ::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId != -1 && paramId == mSelectedBandParamId)
    {
        // A negative item index is raised to 0 before the cast; as a size_t it would become huge
        // and SelectBand would ignore it.
        SelectBand(size_t(std::max(GetParamController(paramId).GetItemIndex(), 0)));
        return;
    }
    for (int band = 0; band < kBands; ++band)
        UpdateBand(band);
    BuildCurve();
    repaint();
}

void ParamEQ::PointMouseDown(DraggablePoint&, int index, juce::Point<int>, const juce::MouseEvent&)
{
    if (index < 0 || index >= kBands)
        return;
    SelectBand(size_t(index));
    // Right drags are measured from the press, so the starting Q is kept here; PointDragged relies
    // on this having run first.
    if (KindOf(index) == kBell)
        mQAtMouseDown = mBands[size_t(index)].mQ;
}

void ParamEQ::PointDragged(DraggablePoint&, int index, juce::Point<int> position, const juce::MouseEvent& e)
{
    if (index < 0 || index >= kBands)
        return;
    const auto ids = BandIds(index);
    const float d = float(DrawingHeight());
    // Too little height leaves no room to draw in, and the divisions below need a positive value.
    if (d <= 0.0f)
        return;
    const float v = std::clamp(XToBandValue(position.x, index), 0.0f, 1.0f);
    if (e.mods.isRightButtonDown())
    {
        // Uses the total distance since the press, not the last step, so rounding does not build
        // up. Rows grow downwards, so dragging up raises Q: 50 pixels up in a drawing height of
        // 200 gives -0.25 and takes 0.5 to 0.75.
        const float offset = std::clamp(float(juce::roundToInt(e.position.y - e.mouseDownPosition.y)) / d, -1.0f, 1.0f);
        if (KindOf(index) == kBell && ids[2] != -1)
        {
            const float q = std::clamp(mQAtMouseDown - offset, 0.0f, 1.0f);
            WriteFiniteValue(*this, ids[2], q, true);
        }
    }
    else
    {
        const float gain = std::clamp(1.0f - (float(position.y) - kTop) / d, 0.0f, 1.0f);
        WriteFiniteValue(*this, ids[0], v, true);
        WriteFiniteValue(*this, ids[1], gain, true);
    }
    // Reads everything back, so the points and the curve show what the parameters now hold rather
    // than the mouse position.
    UpdateViewFromModel(-1);
}

void ParamEQ::PointDoubleClicked(DraggablePoint&, int index, const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || index < 0 || index >= kBands)
        return;
    // Resets the gain alone; frequency and Q stay as they are.
    WriteFiniteValue(*this, BandIds(index)[1], 0.5f, true);
}

std::string ParamEQ::FormatFrequency(float x)
{
    return EqResponse::FormatFrequency(x);
}

void ParamEQ::PaintFrequencyGrid(juce::Graphics& g, float scale)
{
    const int height = getHeight();
    const auto grid = Frame().FrequencyGrid(mAttributes.mNumGridLines);
    if (grid.empty())
        return;
    const int n = int(grid.size()) - 1;
    const juce::Font font = GetCurrentDrawable().TextElement().GetFont();
    const float fh = font.getHeight();
    for (int i = 0; i <= n; ++i)
    {
        const auto [f, x] = grid[size_t(i)];
        // The first and last entries are the edges of the drawing, which get a label but no line.
        if (i > 0 && i < n)
        {
            g.setColour(mGridColour);
            const float dashes[] = {5.0f * scale, 2.0f * scale};
            g.drawDashedLine(juce::Line<float>(x, float(kTop), x, float(height - kBottom)), dashes, 2, scale);
        }
        // The last label uses the constant instead of the computed frequency, so rounding in the
        // grid cannot show up in the text.
        const std::string text = i == 0 ? FormatFrequency(float(f)) + "Hz"
                                        : FormatFrequency(i == n ? float(kMaxFrequency) : float(f));
        const float w = font.getStringWidthFloat(text);
        // Labels are centred on their line from the measured text width; the last one is moved
        // left and its box widened by the right margin.
        const int left = i == 0 ? int(x - w / 2.0f) : (i == n ? int(x - w / 2.0f - 12.0f) : int(x - 3.0f - w / 2.0f));
        g.setColour(mGridColour);
        g.drawText(text, juce::Rectangle<int>(left, int(float(height) - fh), int(w) + (i == n ? kRight : 0), int(fh)),
                   juce::Justification::centred, false);
    }
}

void ParamEQ::PaintGainGrid(juce::Graphics& g, float scale)
{
    const auto grid = Frame().GainGrid(mAttributes.mNumDbLines);
    if (grid.empty())
        return;
    const int n = mAttributes.mNumDbLines;
    g.setFont(juce::Font(8.0f));
    const float xEnd = float(int(FrequencyToX(kMaxFrequency) - 0.5));
    for (int i = -n; i <= n; ++i)
    {
        // Rows run from -n to n, so the grid must hold 2n + 1 entries: with two lines per side
        // there are five, and index 2 is the middle. The outermost rows get a label only.
        const auto [value, y] = grid[size_t(i + n)];
        if (i > -n && i < n)
        {
            g.setColour(mGridColour);
            if (i == 0)
                g.drawLine(float(kLeft), y, xEnd, y, 1.0f);
            else
            {
                const float dashes[] = {5.0f * scale, 2.0f * scale};
                g.drawDashedLine(juce::Line<float>(float(kLeft), y, xEnd, y), dashes, 2, scale);
            }
        }
        // The labels live in the left margin, so a margin of 4 pixels or less has no room for
        // them.
        if (kLeft - 4 > 0)
        {
            g.setColour(mAttributes.mColour);
            g.drawText(FormatFrequency(value) + " db", juce::Rectangle<int>(0, int(y) - 4, kLeft - 4, 8),
                       juce::Justification::centred, false);
        }
    }
}

void ParamEQ::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    // Before a reference height is known, lines are drawn at their nominal width.
    const float scale = mReferenceHeight > 0 ? float(getHeight()) / float(mReferenceHeight) : 1.0f;
    // Dashes of no length would never end: a grid needs a height.
    if (mAttributes.mDrawGrid && scale > 0.0f && getWidth() > 0)
    {
        PaintFrequencyGrid(g, scale);
        PaintGainGrid(g, scale);
    }
    const juce::Colour colour = mAttributes.mColour;
    StrokeEqCurve(g, *this, mCurvePath, colour, scale, mAttributes.mDrawGlow);
    // The fill takes a fifth of the colour's own alpha, 51 for an opaque colour, so a translucent
    // curve gets a fainter fill.
    g.setColour(colour.withAlpha(juce::uint8(std::min(255, juce::roundToInt(float(colour.getAlpha()) * 0.2f)))));
    if (!g.getClipBounds().isEmpty() && !mFillPath.isEmpty())
        g.fillPath(mFillPath);
}
} // namespace JuceVelmoraLib
