#include "jucevelmoralib/src/widgets/curves/ParamEQ.h"

#include "jucevelmoralib/src/AColour.h"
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
constexpr std::array<float, 11> kFrequencies {20.0f,     130.105f,  319.81f,   661.677f,   1204.197f, 2018.0f,
                                              3242.0581f, 5129.896f, 8095.8008f, 12761.026f, 20000.0f};
constexpr std::array<float, 19> kGains {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f,
                                        2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f};
constexpr std::array<float, 6> kQualities {1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 20.0f};
constexpr double kTanScale = 7.123792734561627e-05;
constexpr double kOmegaScale = 0.00014247585730565955;
constexpr double kRoot2 = 1.4142135;
constexpr int kRatio = ParamEQ::kMaxFrequency / ParamEQ::kMinFrequency;

int IntegerAttribute(const rapidxml::xml_node<char>* node, const rapidxml::xml_node<char>* style, const char* name,
                     int fallback)
{
    const auto* attribute = XMLUtils::FindAttribute(name, node, style);
    return attribute != nullptr ? std::atoi(attribute->value()) : fallback;
}

BaseLookAndFeel& EqLook(juce::Component& component)
{
    if (auto* own = dynamic_cast<BaseLookAndFeel*>(&component.getLookAndFeel()))
        return *own;
    static BaseLookAndFeel* shared = new BaseLookAndFeel("param-eq");
    return *shared;
}

// The largest table index whose frequency is not above f, -1 when none.
int IndexAtOrBelow(float f)
{
    for (int i = 10; i >= 0; --i)
        if (kFrequencies[size_t(i)] <= f)
            return i;
    return -1;
}
} // namespace

double EqSection::Magnitude(double frequency) const
{
    const double w = frequency * kOmegaScale;
    const double c = std::cos(w);
    const double s = std::sin(w);
    const double c2 = c * c - s * s;
    const double num = std::sqrt(std::pow(b0 * c2 + b1 * c + b2, 2.0) + std::pow((2.0 * b0 * c + b1) * s, 2.0));
    const double den = std::sqrt(std::pow(c2 + a1 * c + a2, 2.0) + std::pow((2.0 * c + a1) * s, 2.0));
    return num / den;
}

ParamEQAttributes ParamEQ::GetParamEQAttribute(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(node);
    ParamEQAttributes a;
    a.mColour = AColour::GetOptionalColourAttribute("color", node, style, context, a.mColour);
    a.mPointSize = IntegerAttribute(node, style, "point-size", 10);
    a.mNumDbLines = IntegerAttribute(node, style, "dB-lines", 2);
    a.mNumGridLines = IntegerAttribute(node, style, "freq-lines", 1);
    a.mDrawGrid = IntegerAttribute(node, style, "draw-grid", 1) == 1;
    a.mDrawGlow = IntegerAttribute(node, style, "draw-glow", 0) == 1;
    a.mInvertedQ = IntegerAttribute(node, style, "inverted-q", 0) == 1;
    if (const auto* pin = XMLUtils::FindAttribute("pin-image", node, style))
        a.mPinImage = context.SubstituteConstants(pin->value());
    return a;
}

ParamEQ* ParamEQ::Create(const rapidxml::xml_node<char>* node, const std::string& title, DeclarativeUI::SShared& context)
{
    const ParamEQAttributes attributes = GetParamEQAttribute(node, context);
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    std::vector<std::int32_t> ids;
    if (node->first_attribute("param") != nullptr && parameters.mParamId != -1)
        ids.push_back(parameters.mParamId);
    ids.insert(ids.end(), parameters.mParamIds.begin(), parameters.mParamIds.end());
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
        point->SetCentre(100, 100);
        mPoints.push_back(std::move(point));
    }
    if (ids.size() > kParamCount)
        mSelectedBandParamId = ids[kParamCount];
    if (!attributes.mPinImage.empty() && !SetImagePath("pin-image", attributes.mPinImage, true))
        THROW_CEXCEPTION("Can't find image " + attributes.mPinImage + " for param-eq ");
    mGridColour = attributes.mColour.withAlpha(juce::uint8(51));
    for (int band = 0; band < kBands; ++band)
        UpdateBand(band);
    BuildCurve();
    repaint();
}

ParamEQ::~ParamEQ()
{
    for (auto& point : mPoints)
        removeChildComponent(point.get());
}

ParamEQ::BandKind ParamEQ::KindOf(int band)
{
    return band == 0 ? kLowShelf : (band == kBands - 1 ? kHighShelf : kBell);
}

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

float ParamEQ::ReadValue(std::int32_t id)
{
    if (id == -1)
        return 0.0f;
    const float v = GetParamController(id).GetValue();
    return std::isfinite(v) ? v : 0.0f;
}

float ParamEQ::ValueToFrequency(float v, int fmin, int fmax)
{
    const int i = IndexAtOrBelow(float(fmin));
    const int c = IndexAtOrBelow(float(fmax));
    if (v >= 1.0f)
        return float(fmax);
    if (v < 0.0f || c - i - 1 <= 0)
        return kFrequencies[size_t(std::clamp(i + 1, 0, 10))];
    const float x = float(c - i - 1) * v;
    const int k = int(x);
    const float phi = x - float(k);
    return (1.0f - phi) * kFrequencies[size_t(i + 1 + k)] + phi * kFrequencies[size_t(std::min(i + 2 + k, 10))];
}

float ParamEQ::GainValueToLinear(float v)
{
    if (v >= 1.0f)
        return 10.0f;
    if (!(v >= 0.0f))
        return 0.1f;
    const int k = int(18.0f * v);
    const float phi = 18.0f * v - float(k);
    return (1.0f - phi) * kGains[size_t(k)] + phi * kGains[size_t(k + 1)];
}

float ParamEQ::QValueToQuality(float u)
{
    if (u >= 1.0f)
        return 20.0f;
    if (!(u >= 0.0f))
        return 1.0f;
    const int k = int(5.0f * u);
    const float phi = 5.0f * u - float(k);
    return (1.0f - phi) * kQualities[size_t(k)] + phi * kQualities[size_t(k + 1)];
}

EqSection ParamEQ::Design(BandKind kind, float frequency, float gainValue, float qValue)
{
    const double g = GainValueToLinear(gainValue);
    const float G = 20.0f * std::log10(float(g));
    const double K = std::tan(double(frequency) * kTanScale);
    const double K2 = K * K;
    EqSection s;
    if (kind == kLowShelf)
    {
        if (G > 0.0f)
        {
            const double V = g;
            const double N = 1.0 + std::sqrt(2.0 * V) * K + V * K2;
            s = {(1.0 + kRoot2 * K + K2) / N, 2.0 * (K2 - 1.0) / N, (1.0 - kRoot2 * K + K2) / N, 2.0 * (V * K2 - 1.0) / N,
                 (1.0 - std::sqrt(2.0 * V) * K + V * K2) / N};
        }
        else
        {
            const double V = 1.0 / g;
            const double N = 1.0 + kRoot2 * K + K2;
            s = {(1.0 + std::sqrt(2.0 * V) * K + V * K2) / N, 2.0 * (V * K2 - 1.0) / N,
                 (1.0 - std::sqrt(2.0 * V) * K + V * K2) / N, 2.0 * (K2 - 1.0) / N, (1.0 - kRoot2 * K + K2) / N};
        }
    }
    else if (kind == kBell)
    {
        // Q x 2^(1 - log10(fmax / fmin) / log10(20000 / 20)), both quotients integers.
        const double factor =
            std::pow(2.0, 1.0 - std::log10(double(kRatio)) / std::log10(double(int(kFrequencies[10] / kFrequencies[0]))));
        const double P = 1.0 / (double(QValueToQuality(qValue)) * factor);
        if (G > 0.0f)
        {
            const double V = g;
            const double N = 1.0 + V * P * K + K2;
            s = {(1.0 + P * K + K2) / N, 2.0 * (K2 - 1.0) / N, (1.0 - P * K + K2) / N, 2.0 * (K2 - 1.0) / N,
                 (1.0 - V * P * K + K2) / N};
        }
        else
        {
            const double V = 1.0 / g;
            const double N = 1.0 + P * K + K2;
            s = {(1.0 + V * P * K + K2) / N, 2.0 * (K2 - 1.0) / N, (1.0 - V * P * K + K2) / N, 2.0 * (K2 - 1.0) / N,
                 (1.0 - P * K + K2) / N};
        }
    }
    else if (G >= 0.0f)
    {
        const double V = g;
        const double N1 = V + std::sqrt(2.0 * V) * K + K2;
        const double N2 = 1.0 + std::sqrt(2.0 / V) * K + K2 / V;
        s = {(1.0 + kRoot2 * K + K2) / N1, 2.0 * (K2 - 1.0) / N1, (1.0 - kRoot2 * K + K2) / N1,
             2.0 * (K2 / V - 1.0) / N2, (1.0 - std::sqrt(2.0 / V) * K + K2 / V) / N2};
    }
    else
    {
        const double V = 1.0 / g;
        const double N = 1.0 + kRoot2 * K + K2;
        s = {(V + std::sqrt(2.0 * V) * K + K2) / N, 2.0 * (K2 - V) / N, (V - std::sqrt(2.0 * V) * K + K2) / N,
             2.0 * (K2 - 1.0) / N, (1.0 - kRoot2 * K + K2) / N};
    }
    return s;
}

float ParamEQ::BandFrequency(int band) const
{
    const Band& b = mBands[size_t(band)];
    const float f = ValueToFrequency(b.mFrequency);
    if (!(b.mRangeMin >= 0.0f && b.mRangeMin < b.mRangeMax))
        return f;
    const float t = std::clamp((f - kFrequencies[0]) / (kFrequencies[10] - kFrequencies[0]), 0.0f, 1.0f);
    return (1.0f - t) * b.mRangeMin + t * b.mRangeMax;
}

double ParamEQ::FrequencyToX(double frequency) const
{
    return std::floor(kLeft + double(getWidth() - kLeft - kRight) * std::log(frequency / kMinFrequency) /
                                  std::log(double(kRatio)));
}

float ParamEQ::XToBandValue(int x, int band) const
{
    const int room = getWidth() - kRight - kLeft;
    if (room <= 0)
        return 0.0f;
    float f = float(kMinFrequency * std::pow(10.0, std::log10(double(kRatio)) * double(x - kLeft) / double(room)));
    const Band& b = mBands[size_t(band)];
    if (b.mRangeMin >= 0.0f && b.mRangeMin < b.mRangeMax)
    {
        const float t = std::clamp((f - b.mRangeMin) / (b.mRangeMax - b.mRangeMin), 0.0f, 1.0f);
        f = (1.0f - t) * kFrequencies[0] + t * kFrequencies[10];
    }
    const int i = IndexAtOrBelow(float(kMinFrequency));
    const int c = IndexAtOrBelow(float(kMaxFrequency));
    const int h = i + 1;
    int l = -1;
    for (int k = c; k >= h; --k)
        if (f >= kFrequencies[size_t(k)])
        {
            l = k;
            break;
        }
    if (l == -1)
        return 0.0f;
    if (l == c)
        return 1.0f;
    return ((f - kFrequencies[size_t(l)]) / (kFrequencies[size_t(l + 1)] - kFrequencies[size_t(l)]) + float(l - h)) /
           float(c - i - 1);
}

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
    const float h = float(getHeight());
    const float y = h - kBottom - (kRange + level) * (h - kBottom - kTop) / (2.0f * kRange);
    return std::clamp(std::isfinite(y) ? y : h - kBottom, float(kTop), std::max(float(kTop), h - kBottom));
}

void ParamEQ::UpdateBand(int band)
{
    Band& b = mBands[size_t(band)];
    const auto ids = BandIds(band);
    b.mFrequency = ReadValue(ids[0]);
    b.mGain = ReadValue(ids[1]);
    if (ids[2] != -1)
    {
        b.mQ = ReadValue(ids[2]);
    }
    if (size_t(band) < mPoints.size())
    {
        const int d = DrawingHeight();
        mPoints[size_t(band)]->SetCentre(int(FrequencyToX(BandFrequency(band))), kTop - int((b.mGain - 1.0f) * float(d)));
    }
    b.mEnabled = int(std::ceil(ReadValue(ids[3])));
    if (size_t(band) < mPoints.size())
        mPoints[size_t(band)]->setVisible(b.mEnabled > 0);
    for (int k = 0; k < kBands; ++k)
    {
        const float q = mBands[size_t(k)].mQ;
        mBands[size_t(k)].mSection =
            Design(KindOf(k), BandFrequency(k), mBands[size_t(k)].mGain, mAttributes.mInvertedQ ? 1.0f - q : q);
    }
}

void ParamEQ::BuildCurve()
{
    mCurvePath.clear();
    mFillPath.clear();
    const int width = getWidth();
    const float d = float(DrawingHeight());
    const auto level = [this](double f) { return float(-20.0 * std::log10(Response(f))); };
    mCurvePath.startNewSubPath(float(kLeft), LevelToRow(level(kMinFrequency)));
    mFillPath.startNewSubPath(0.0f, d * 0.5f);
    bool flat = mBands[0].mGain == 0.5f;
    for (int band = 1; band < kBands && flat; ++band)
        flat = mBands[size_t(band)].mEnabled == 0 || mBands[size_t(band)].mGain == 0.5f;
    const int room = width - kLeft - kRight;
    std::vector<int> columns;
    std::vector<float> rows;
    if (room > 0)
    {
        const double end = FrequencyToX(kMaxFrequency) - 0.5;
        float flatRow = 0.0f;
        for (int j = kLeft + 1; j < end; ++j)
        {
            const double f = kMinFrequency * std::pow(10.0, double(j - kLeft) * std::log10(double(kRatio)) / double(room));
            if (!flat || rows.empty())
                flatRow = LevelToRow(level(f));
            columns.push_back(j);
            rows.push_back(flatRow);
        }
    }
    if (!flat)
    {
        const std::vector<float> raw = rows;
        const int n = static_cast<int>(raw.size());
        for (int i = 0; i < n; ++i)
        {
            const int a = std::min({i, n - 1 - i, 2});
            float sum = 0.0f;
            for (int k = i - a; k <= i + a; ++k)
                sum += raw[size_t(k)];
            rows[size_t(i)] = sum / float(2 * a + 1);
        }
    }
    if (!rows.empty())
        mFillPath.lineTo(0.0f, rows.front());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        mCurvePath.lineTo(float(columns[i]), rows[i]);
        mFillPath.lineTo(float(columns[i]), rows[i]);
    }
    if (!rows.empty())
        mFillPath.lineTo(float(width), rows.back());
    mFillPath.lineTo(float(width), d * 0.5f);
    mFillPath.closeSubPath();
}

void ParamEQ::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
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
    UpdateViewFromModel(-1);
}

void ParamEQ::SelectBand(size_t index)
{
    if (mSelectedBandParamId == -1 || index > 4)
        return;
    if (mSelectedBand < mPoints.size())
        mPoints[mSelectedBand]->SetSelected(false);
    mSelectedBand = index;
    mPoints[index]->SetSelected(true);
    WriteFiniteValue(*this, mSelectedBandParamId, float(index) * 0.25f, false);
}

void ParamEQ::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId != -1 && paramId == mSelectedBandParamId)
    {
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
    if (KindOf(index) == kBell)
        mQAtMouseDown = mBands[size_t(index)].mQ;
}

void ParamEQ::PointDragged(DraggablePoint&, int index, juce::Point<int> position, const juce::MouseEvent& e)
{
    if (index < 0 || index >= kBands)
        return;
    const auto ids = BandIds(index);
    const float d = float(DrawingHeight());
    if (d <= 0.0f)
        return;
    const float v = std::clamp(XToBandValue(position.x, index), 0.0f, 1.0f);
    if (e.mods.isRightButtonDown())
    {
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
    UpdateViewFromModel(-1);
}

void ParamEQ::PointDoubleClicked(DraggablePoint&, int index, const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || index < 0 || index >= kBands)
        return;
    WriteFiniteValue(*this, BandIds(index)[1], 0.5f, true);
}

std::string ParamEQ::FormatFrequency(float x)
{
    double v = x >= 1000.0f ? double(x) * 0.001 : double(x);
    const long tenths = long(std::floor(v * 10.0 + 1e-9));
    const long whole = std::labs(tenths) / 10;
    const long fraction = std::labs(tenths) % 10;
    std::string text = (tenths < 0 ? "-" : "") + std::to_string(whole);
    if (fraction != 0)
        text += "." + std::to_string(fraction);
    return text + (x >= 1000.0f ? "K" : "");
}

void ParamEQ::PaintFrequencyGrid(juce::Graphics& g, float scale)
{
    const int width = getWidth();
    const int height = getHeight();
    const int n = mAttributes.mNumGridLines;
    const double room = double(width - kRight - kLeft);
    if (n < 1 || room <= 0.0)
        return;
    const juce::Font font = GetCurrentDrawable().TextElement().GetFont();
    const float fh = font.getHeight();
    for (int i = 0; i <= n; ++i)
    {
        const double f = kMinFrequency * std::pow(10.0, double(i) * (room / n) * std::log10(double(kRatio)) / room);
        const float x = float(FrequencyToX(f));
        if (i > 0 && i < n)
        {
            g.setColour(mGridColour);
            const float dashes[] = {5.0f * scale, 2.0f * scale};
            g.drawDashedLine(juce::Line<float>(x, float(kTop), x, float(height - kBottom)), dashes, 2, scale);
        }
        const std::string text = i == 0 ? FormatFrequency(float(f)) + "Hz"
                                        : FormatFrequency(i == n ? float(kMaxFrequency) : float(f));
        const float w = font.getStringWidthFloat(text);
        const int left = i == 0 ? int(x - w / 2.0f) : (i == n ? int(x - w / 2.0f - 12.0f) : int(x - 3.0f - w / 2.0f));
        g.setColour(mGridColour);
        g.drawText(text, juce::Rectangle<int>(left, int(float(height) - fh), int(w) + (i == n ? kRight : 0), int(fh)),
                   juce::Justification::centred, false);
    }
}

void ParamEQ::PaintGainGrid(juce::Graphics& g, float scale)
{
    const int n = mAttributes.mNumDbLines;
    if (n < 1)
        return;
    const float height = float(getHeight());
    g.setFont(juce::Font(8.0f));
    const float xEnd = float(int(FrequencyToX(kMaxFrequency) - 0.5));
    const int step = int(kRange) / n;
    for (int i = -n; i <= n; ++i)
    {
        const float value = kRange / float(n) * float(i);
        const float y = std::floor(height - kBottom -
                                   (float(i * step) + kRange) * (height - kBottom - kTop) / (2.0f * kRange));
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
    const float scale = mReferenceHeight > 0 ? float(getHeight()) / float(mReferenceHeight) : 1.0f;
    // Dashes of no length would never end: a grid needs a height.
    if (mAttributes.mDrawGrid && scale > 0.0f && getWidth() > 0)
    {
        PaintFrequencyGrid(g, scale);
        PaintGainGrid(g, scale);
    }
    const juce::Colour colour = mAttributes.mColour;
    if (mAttributes.mDrawGlow)
        EqLook(*this).StrokePathWithShadow(g, mCurvePath, 3.0f * scale, 30.0f * scale, colour);
    else
    {
        g.setColour(colour);
        g.strokePath(mCurvePath,
                     juce::PathStrokeType(3.0f * scale, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    g.setColour(colour.withAlpha(juce::uint8(std::min(255, juce::roundToInt(float(colour.getAlpha()) * 0.2f)))));
    if (!g.getClipBounds().isEmpty() && !mFillPath.isEmpty())
        g.fillPath(mFillPath);
}
} // namespace JuceVelmoraLib
