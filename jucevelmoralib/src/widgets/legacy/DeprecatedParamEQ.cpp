/*
 * Shows a four-band EQ as a curve with draggable markers, on values that live in 14 parameters. A
 * parameter change, a new layout or a mouse edit leads to UpdateViewFromModel, which reads the
 * bands into mBands, designs their filter sections and rebuilds the curve and fill paths that
 * painting uses. A press picks the nearest enabled marker and opens edit gestures, ApplyDrag
 * writes the values, and the release closes the gestures. Curve, grid, markers and hit test take
 * their coordinates from Frame(), so they agree at the current size and margins.
 */
#include "jucevelmoralib/src/widgets/legacy/DeprecatedParamEQ.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/ADrawable.h"
#include "jucevelmoralib/src/widgets/curves/SmallCurveWidgets.h"
#include "jucevelmoralib/src/widgets/curves/VelocityCurveEditor.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
// Squared distances at or above this never grab a marker.
constexpr float kFarAway = 100000.0f;
} // namespace

DeprecatedParamEQAttributes DeprecatedParamEQ::GetParamEQAttribute(const rapidxml::xml_node<char>* node,
                                                                   DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(node);
    DeprecatedParamEQAttributes a;
    a.mCommon = ParamEQ::GetParamEQAttribute(node, context, 11);
    // The two limits are checked as a pair before the defaults apply: both absent gives 12 and
    // 20000, but a lone min-freq of 50 throws instead of being combined with 20000.
    const bool hasMin = XMLUtils::FindAttribute("min-freq", node, style) != nullptr;
    const bool hasMax = XMLUtils::FindAttribute("max-freq", node, style) != nullptr;
    if (hasMin != hasMax)
        THROW_CEXCEPTION("One of the attributes (freq-min or freq-max) is not defined");
    a.mMinFrequency = EqIntegerAttribute(node, style, "min-freq", 12);
    a.mMaxFrequency = EqIntegerAttribute(node, style, "max-freq", 20000);
    for (size_t band = 0; band < a.mRanges.size(); ++band)
    {
        // Attribute numbers start at 1, so band 0 reads min1 and max1 and band 3 reads min4 and
        // max4.
        const std::string number = std::to_string(band + 1);
        a.mRanges[band] = {EqIntegerAttribute(node, style, ("min" + number).c_str(), -1),
                           EqIntegerAttribute(node, style, ("max" + number).c_str(), -1)};
    }
    return a;
}

DeprecatedParamEQ::DeprecatedParamEQ(const std::string& name, const DeprecatedParamEQAttributes& attributes,
                                     DeclarativeUI::IParameterControllerGenerator* generator,
                                     const std::vector<std::int32_t>& ids)
    : SmartComponent(name), IViewControlled(generator, ids, this), mAttributes(attributes), mIds(ids)
{
    // A short list would read its missing bands from the first parameter and write their drags there.
    CheckParameterCount(ids, kParamCount, "DeprecatedParamEQ");
    const ParamEQAttributes& common = attributes.mCommon;
    // The margins make room for the labels at the left and bottom. The top margin is half a marker
    // because a marker at full gain is centred on that edge: with a point size of 20 the centre
    // lies at y = 10 and the dot starts at y = 0. Without the grid the margins keep their defaults
    // of 0 and 1.
    if (common.mDrawGrid)
    {
        mLeft = 35;
        mBottom = 14;
        mRight = common.mPointSize;
        mTop = common.mPointSize / 2;
    }
    if (!common.mPinImage.empty() && !SetImagePath("pin-image", common.mPinImage, true))
        THROW_CEXCEPTION("Can't find image " + common.mPinImage + " for param-eq ");
    for (int band = 0; band < kBands; ++band)
    {
        mBands[size_t(band)].mRangeMin = float(attributes.mRanges[size_t(band)].first);
        mBands[size_t(band)].mRangeMax = float(attributes.mRanges[size_t(band)].second);
    }
    mGridColour = common.mColour.withAlpha(juce::uint8(128));
    // Margins and band ranges must be set by now, because UpdateBand designs the filter sections
    // from Frame() and from the ranges.
    for (int band = 0; band < kBands; ++band)
        UpdateBand(band);
    BuildCurve();
    repaint();
}

DeprecatedParamEQ::~DeprecatedParamEQ()
{
    // A component destroyed in the middle of a drag still has to end the edits it began, since no
    // mouseUp will follow.
    EndGestures();
}

EqBandKind DeprecatedParamEQ::KindOf(int band)
{
    return band == 0 ? EqBandKind::kLowShelf : (band == kBands - 1 ? EqBandKind::kHighShelf : EqBandKind::kBell);
}

// Bells take four consecutive parameters and shelves three, having no Q, so the bands use 3 + 4 +
// 4 + 3 = 14 in total, which must stay equal to kParamCount. The last case also serves as the
// default.
std::array<int, 4> DeprecatedParamEQ::BandIndexes(int band)
{
    switch (band)
    {
    case 0: return {0, 1, -1, 2};
    case 1: return {3, 4, 5, 6};
    case 2: return {7, 8, 9, 10};
    default: return {11, 12, -1, 13};
    }
}

// The enabled parameter is left out because a drag never writes it: band 1 gives 3, 4 and 5, and
// band 0 gives 0 and 1.
std::vector<int> DeprecatedParamEQ::GestureIndexes(int band)
{
    const auto indexes = BandIndexes(band);
    std::vector<int> edited {indexes[0], indexes[1]};
    if (indexes[2] != -1)
        edited.push_back(indexes[2]);
    return edited;
}

EqFrame DeprecatedParamEQ::Frame() const
{
    EqFrame frame;
    frame.mMinFrequency = mAttributes.mMinFrequency;
    frame.mMaxFrequency = mAttributes.mMaxFrequency;
    frame.mLeft = mLeft;
    frame.mBottom = mBottom;
    frame.mRight = mRight;
    frame.mTop = mTop;
    frame.mRange = kRange;
    frame.mWidth = getWidth();
    frame.mHeight = getHeight();
    return frame;
}

// A NaN or infinite value becomes 0 here, so it cannot spread into the filter design, the paths or
// the marker positions.
float DeprecatedParamEQ::ReadValue(size_t index)
{
    const float v = GetParamController(mIds[index]).GetValue();
    return std::isfinite(v) ? v : 0.0f;
}

// Reads frequency, gain and Q for the given band only, but the enabled flags and the filter
// sections are renewed for all four. The mQ of a shelf is never read and stays 0.
void DeprecatedParamEQ::UpdateBand(int band)
{
    Band& b = mBands[size_t(band)];
    const auto indexes = BandIndexes(band);
    b.mFrequency = ReadValue(size_t(indexes[0]));
    b.mGain = ReadValue(size_t(indexes[1]));
    if (indexes[2] != -1)
        b.mQ = ReadValue(size_t(indexes[2]));
    // Rounding up makes any value above 0 count as enabled: 0.2 becomes 1, while 0 stays 0.
    for (int k = 0; k < kBands; ++k)
        mBands[size_t(k)].mEnabled = int(std::ceil(ReadValue(size_t(BandIndexes(k)[3]))));
    ComputeCoefficients();
}

void DeprecatedParamEQ::ComputeCoefficients()
{
    const EqFrame frame = Frame();
    for (int k = 0; k < kBands; ++k)
    {
        Band& b = mBands[size_t(k)];
        b.mSection = EqResponse::Design(KindOf(k), frame.BandFrequency(b.mFrequency, b.mRangeMin, b.mRangeMax), b.mGain,
                                        b.mQ, frame.Ratio());
    }
}

double DeprecatedParamEQ::Response(double frequency) const
{
    // The bands act in series, so their linear magnitudes multiply: 2.0 and 0.5 cancel to 1.0.
    // With every band disabled the result is 1.0, an unchanged signal.
    double product = 1.0;
    for (const Band& band : mBands)
        if (band.mEnabled != 0)
            product *= band.mSection.Magnitude(frequency);
    return product;
}

void DeprecatedParamEQ::BuildCurve()
{
    // Gain runs from 0 to 1 and 0.5 is its neutral middle, compared exactly. The later bands also
    // count as flat while disabled, and the loop stops at the first band that is not flat.
    bool flat = mBands[0].mGain == 0.5f;
    for (int band = 1; band < kBands && flat; ++band)
        flat = mBands[size_t(band)].mEnabled == 0 || mBands[size_t(band)].mGain == 0.5f;
    Frame().BuildCurve([this](double f) { return Response(f); }, flat, mCurvePath, mFillPath);
}

// The id is ignored and all bands are read again, which is why callers inside the class can pass
// -1 to ask for a full refresh.
void DeprecatedParamEQ::UpdateViewFromModel(std::int32_t)
{
    for (int band = 0; band < kBands; ++band)
        UpdateBand(band);
    BuildCurve();
    repaint();
}

void DeprecatedParamEQ::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // The height at this moment becomes scale 1 for the pin image, the curve stroke and the grab
    // radius.
    mReferenceHeight = getHeight();
    const juce::Image pin = GetImage("pin-image");
    // Height 0 stands for no usable pin and makes HitTestBand fall back to the point size.
    mPinImageHeight = pin.isValid() ? pin.getHeight() : 0;
}

void DeprecatedParamEQ::LayoutChildren()
{
    // The paths are kept in pixels, so a new size makes them stale until they are rebuilt.
    UpdateViewFromModel(-1);
}

float DeprecatedParamEQ::ReferenceScale() const
{
    // With a reference height of 200 and a current height of 300 this gives 1.5. Before a
    // reference height is known it gives 1, which also avoids dividing by zero.
    return mReferenceHeight > 0 ? float(getHeight()) / float(mReferenceHeight) : 1.0f;
}

juce::Point<float> DeprecatedParamEQ::MarkerCentre(int band) const
{
    const EqFrame frame = Frame();
    const Band& b = mBands[size_t(band)];
    // Gain 1 lies at the top margin and gain 0 a full drawing height below it. With a top margin
    // of 10 and a drawing height of 100, gain 0.75 gives y = 35.
    return {float(frame.FrequencyToX(frame.BandFrequency(b.mFrequency, b.mRangeMin, b.mRangeMax))),
            float(mTop) + (1.0f - b.mGain) * float(frame.DrawingHeight())};
}

// First finds the nearest enabled marker, then checks whether it is close enough, all in squared
// pixels. On equal distances the lower band wins, as only a strictly smaller distance replaces the
// candidate. Without a pin, a point size of 12 gives a limit of 36, which is 6 pixels from the
// centre.
int DeprecatedParamEQ::HitTestBand(int x, int y) const
{
    int candidate = -1;
    float best = kFarAway;
    for (int band = 0; band < kBands; ++band)
    {
        if (mBands[size_t(band)].mEnabled == 0)
            continue;
        const float d = MarkerCentre(band).getDistanceSquaredFrom(juce::Point<float>(float(x), float(y)));
        if (d < best)
        {
            best = d;
            candidate = band;
        }
    }
    if (candidate == -1)
        return -1;
    if (mPinImageHeight > 0)
    {
        // The grab radius follows the drawn pin: a height of 20 at scale 1.5 gives 15 pixels, so
        // squared distances up to 225 hit.
        const float radius = float(mPinImageHeight) * 0.5f * ReferenceScale();
        return best <= std::trunc(radius * radius) ? candidate : -1;
    }
    // Three point sizes, not their square.
    return best <= 3.0f * float(mAttributes.mCommon.mPointSize) ? candidate : -1;
}

bool DeprecatedParamEQ::AcceptsMouse() const
{
    return isEnabled() || IsEnabledForMouse();
}

void DeprecatedParamEQ::EndGestures()
{
    for (const int index : mOpenGestures)
        GetParamController(mIds[size_t(index)]).EndEdit();
    // Emptying the list makes a second call harmless. That matters because press, release and
    // destructor all call this, and each BeginEdit must get exactly one EndEdit.
    mOpenGestures.clear();
}

// A left drag writes frequency and gain. A right drag writes only Q, and nothing for a shelf. Here
// value is the downward distance as a fraction of the drawing height, so dragging up raises Q:
// from 0.4 at the press, a value of -0.25 gives 0.65.
void DeprecatedParamEQ::ApplyDrag(int band, float v, float value, bool right)
{
    const auto indexes = BandIndexes(band);
    if (!right)
    {
        WriteFiniteValue(*this, mIds[size_t(indexes[0])], v, true);
        WriteFiniteValue(*this, mIds[size_t(indexes[1])], value, true);
    }
    else if (indexes[2] != -1)
        WriteFiniteValue(*this, mIds[size_t(indexes[2])], std::clamp(mQAtMouseDown - value, 0.0f, 1.0f), true);
}

void DeprecatedParamEQ::mouseDown(const juce::MouseEvent& e)
{
    if (!AcceptsMouse())
        return;
    // A second press can arrive before the first release, for example from the other button.
    // Closing the earlier gestures first keeps them from being lost when mOpenGestures is
    // replaced.
    EndGestures();
    mDraggedBand = -1;
    const EqFrame frame = Frame();
    const float d = float(frame.DrawingHeight());
    // The drawing height is a divisor further down, so a component too small to have one grabs
    // nothing.
    const int band = d >= 1.0f ? HitTestBand(e.x, e.y) : -1;
    if (band != -1)
    {
        mDraggedBand = band;
        mOpenGestures = GestureIndexes(band);
        // The gestures open before ApplyDrag so that the write made by the press itself falls
        // inside them.
        for (const int index : mOpenGestures)
            GetParamController(mIds[size_t(index)]).BeginEdit();
        // Right drags work from this starting Q and the whole distance since the press, so
        // repeated drag events do not add up.
        if (KindOf(band) == EqBandKind::kBell)
            mQAtMouseDown = mBands[size_t(band)].mQ;
        const Band& b = mBands[size_t(band)];
        const bool right = e.mods.isRightButtonDown();
        const float v = std::clamp(frame.XToBandValue(e.x, b.mRangeMin, b.mRangeMax), 0.0f, 1.0f);
        // A left press moves the marker to the pointer at once, without waiting for a drag. A
        // right press has covered no distance yet, so it passes 0 and keeps the Q.
        const float value = right ? 0.0f : std::clamp(1.0f - (float(e.y) - float(mTop)) / d, 0.0f, 1.0f);
        ApplyDrag(band, v, value, right);
        UpdateViewFromModel(-1);
    }
    SmartComponent::mouseDown(e);
}

// Left drags use the absolute pointer position and right drags the distance from the press: 50
// pixels down at a drawing height of 200 lowers Q by 0.25. The button is looked at anew on each
// event, and clamping holds the values in range when the pointer leaves the component.
void DeprecatedParamEQ::mouseDrag(const juce::MouseEvent& e)
{
    if (!AcceptsMouse())
        return;
    const EqFrame frame = Frame();
    const float d = float(frame.DrawingHeight());
    if (mDraggedBand != -1 && d >= 1.0f)
    {
        const Band& b = mBands[size_t(mDraggedBand)];
        const bool right = e.mods.isRightButtonDown();
        const float v = std::clamp(frame.XToBandValue(e.x, b.mRangeMin, b.mRangeMax), 0.0f, 1.0f);
        const float value = right ? std::clamp(float(juce::roundToInt(e.position.y - e.mouseDownPosition.y)) / d, -1.0f,
                                               1.0f)
                                  : std::clamp(1.0f - (float(e.y) - float(mTop)) / d, 0.0f, 1.0f);
        ApplyDrag(mDraggedBand, v, value, right);
        UpdateViewFromModel(-1);
    }
    SmartComponent::mouseDrag(e);
}

void DeprecatedParamEQ::mouseUp(const juce::MouseEvent& e)
{
    // The gestures of the press end even when the component was disabled meanwhile.
    EndGestures();
    mDraggedBand = -1;
    if (AcceptsMouse())
        SmartComponent::mouseUp(e);
}

// The first and last grid entries get a label but no line, as the rounded frame drawn in
// PaintComponent marks those edges.
void DeprecatedParamEQ::PaintFrequencyGrid(juce::Graphics& g, const EqFrame& frame)
{
    const auto grid = frame.FrequencyGrid(mAttributes.mCommon.mNumGridLines);
    if (grid.empty())
        return;
    g.setFont(juce::Font(8.0f));
    const int n = int(grid.size()) - 1;
    // The label box is two pixels narrower than the left margin, 33 for a margin of 35, and starts
    // half its width before the line so that the text is centred on it.
    const int a = mLeft - 2;
    const int c = a / 2;
    const int top = int(float(getHeight()) - 8.0f);
    const juce::Colour colour = mAttributes.mCommon.mColour;
    for (int i = 0; i <= n; ++i)
    {
        const auto [f, x] = grid[size_t(i)];
        if (i == 0)
        {
            g.setColour(colour);
            g.drawText(EqResponse::FormatFrequency(float(f)) + "Hz", juce::Rectangle<int>(int(x - float(c)), top, a, 8),
                       juce::Justification::centred, false);
        }
        else if (i < n)
        {
            g.setColour(mGridColour);
            g.drawLine(x, float(mTop), x, float(getHeight() - mBottom));
            g.setColour(colour);
            g.drawText(EqResponse::FormatFrequency(float(f)), juce::Rectangle<int>(int(x - 3.0f - float(c)), top, a, 8),
                       juce::Justification::centred, false);
        }
        else
        {
            g.setColour(colour);
            g.drawText(EqResponse::FormatFrequency(float(mAttributes.mMaxFrequency)),
                       juce::Rectangle<int>(int(x) - c - 12, top, mRight + a, 8), juce::Justification::centred, false);
        }
    }
}

void DeprecatedParamEQ::PaintGainGrid(juce::Graphics& g, const EqFrame& frame)
{
    const int n = mAttributes.mCommon.mNumDbLines;
    const auto grid = frame.GainGrid(n);
    if (grid.empty())
        return;
    g.setFont(juce::Font(8.0f));
    const float xEnd = float(int(frame.FrequencyToX(mAttributes.mMaxFrequency) - 0.5));
    const juce::Colour colour = mAttributes.mCommon.mColour;
    for (int i = -n; i <= n; ++i)
    {
        // Entries run from the lowest to the highest gain, so i is shifted by n: with n = 4, -4
        // reads entry 0, the centre line entry 4, and 4 reads entry 8.
        const auto [value, y] = grid[size_t(i + n)];
        if (i > -n && i < n)
        {
            g.setColour(i == 0 ? colour : mGridColour);
            g.drawLine(float(mLeft), y, xEnd, y);
        }
        g.setColour(colour);
        g.drawText(EqResponse::FormatFrequency(value) + " db", juce::Rectangle<int>(0, int(y) - 4, mLeft - 4, 8),
                   juce::Justification::centred, false);
    }
}

// Paints from back to front: grid, curve, fill, then markers, so that a marker is never covered by
// the fill.
void DeprecatedParamEQ::PaintComponent(juce::Graphics& g)
{
    const EqFrame frame = Frame();
    const int h = getHeight();
    const float scale = ReferenceScale();
    const ParamEQAttributes& common = mAttributes.mCommon;
    const int d = frame.DrawingHeight();
    if (common.mDrawGrid && getWidth() > 0 && h > 0)
    {
        PaintFrequencyGrid(g, frame);
        PaintGainGrid(g, frame);
        const float width = float(frame.FrequencyToX(mAttributes.mMaxFrequency)) - float(mLeft) - 1.5f;
        if (width > 0.0f && d > 1)
        {
            g.setColour(common.mColour);
            g.drawRoundedRectangle(float(mLeft), float(mTop), width, float(d - 1), 4.0f, 2.0f);
        }
    }
    if (scale > 0.0f)
        StrokeEqCurve(g, *this, mCurvePath, common.mColour, scale, common.mDrawGlow);
    const juce::Colour fill = GetCurrentDrawable().Foreground().GetColour();
    const juce::Colour half = fill.withAlpha(juce::uint8(std::min(255, fill.getAlpha() / 2)));
    // The fill is clear at mid-height and strongest away from it: at a height of 200 it has half
    // the colour's alpha at y = 150 and y = 50, and none at y = 100.
    juce::ColourGradient gradient(half, 0.0f, 0.75f * float(h), half, 0.0f, 0.25f * float(h), false);
    gradient.addColour(0.5, fill.withAlpha(juce::uint8(0)));
    g.setGradientFill(gradient);
    if (!g.getClipBounds().isEmpty() && !mFillPath.isEmpty() && h > 0)
        g.fillPath(mFillPath);

    // The band markers.
    const juce::Image pin = GetImage("pin-image");
    const int p = common.mPointSize;
    // A pin grows with the component, while a numbered dot keeps its point size. Multiplying
    // before the integer division keeps the precision: 20 * 300 / 200 gives 30.
    const int size = pin.isValid() ? (mReferenceHeight > 0 ? mPinImageHeight * h / mReferenceHeight : mPinImageHeight)
                                   : p;
    g.setColour(common.mColour);
    for (int band = 0; band < kBands; ++band)
    {
        const Band& b = mBands[size_t(band)];
        if (b.mEnabled == 0)
            continue;
        const int x = int(frame.FrequencyToX(frame.BandFrequency(b.mFrequency, b.mRangeMin, b.mRangeMax)));
        // Same height as in MarkerCentre, cut to whole pixels, so the drawn marker and its grab
        // area stay together.
        const int y = mTop - int((b.mGain - 1.0f) * float(d));
        if (pin.isValid())
            g.drawImage(pin, x - size / 2, y - size / 2, size, size, 0, 0, pin.getWidth(), pin.getHeight());
        else
        {
            g.fillEllipse(float(x - p / 2), float(y - p / 2), float(p), float(p));
            g.drawText(std::to_string(band + 1), juce::Rectangle<int>(x - p / 2, y + p / 2 + 2, p, 10),
                       juce::Justification::centred, true);
        }
    }
}
} // namespace JuceVelmoraLib
