#include "jucevelmoralib/src/widgets/sliders/views/ImageTextSlider.h"

#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/sliders/views/SliderViewAttributes.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
// printf "%f" (six decimals, sign kept), whatever the locale.
std::string PrintfFixed(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char buffer[400];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

// A pixel size in whole pixels: truncated, NaN and infinities counting as 0.
int Pixels(float value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(value, -1.0e8f, 1.0e8f));
}

// The maximum of the glyph count: a row longer than this shows nothing more.
constexpr std::uint64_t kMaxDigits = 64;
} // namespace

void ImageTextSlider::ParseViewAttributes(const Node* node, DeclarativeUI::SShared& shared)
{
    const Node* style = shared.GetPredefinedStyleNode(node);
    const auto& constants = shared.mDoubleConstants;
    const std::string name = GetNameUtf8();
    const std::string image = XMLUtils::GetRequiredStringAttribute(shared, "image", node, style, name);
    if (!SetImagePathAndLoad("image", image))
        THROW_CEXCEPTION("Can't find image strip " + image + " for slider " + name);
    mImageHorizontalSpacing = XMLUtils::GetOptionalAttributeWithMax<float>("image-horizontal-spacing", node, style,
                                                                           mImageHorizontalSpacing, constants, FLT_MAX);
    mNbDigits = XMLUtils::GetOptionalAttributeWithMax<std::size_t>("nb-digits", node, style, mNbDigits, constants,
                                                                   kMaxDigits);
    mSignedDigits = SliderViewAttributes::ReadBool("signed-digits", node, style, mSignedDigits, shared);
    mDisplayZeroWithMinusSign = SliderViewAttributes::ReadBool("display-zero-with-minus-sign", node, style,
                                                               mDisplayZeroWithMinusSign, shared);
    mFloatPrecision = XMLUtils::GetOptionalAttributeWithMax<int>("float-precision", node, style, mFloatPrecision,
                                                                 constants, INT_MAX);
}

void ImageTextSlider::UpdateCursor()
{
    setMouseCursor(IsEnabledForMouse() ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

void ImageTextSlider::UpdateAfterChildrenLoading()
{
    UpdateCursor();
    const juce::Image minus = GetImageFromStrip("image", 11);
    if (minus.isValid() && getHeight() > 0)
        mDigitHeightRatio = static_cast<float>(minus.getHeight()) / static_cast<float>(getHeight());
}

void ImageTextSlider::enablementChanged()
{
    UpdateCursor();
    SmartComponent::enablementChanged();
}

void ImageTextSlider::UpdateViewFromModel(std::int32_t paramId)
{
    ISlider::UpdateViewFromModel(paramId);
    if (paramId == GetPaintedParamId())
        repaint();
}

ImageTextSlider::Row ImageTextSlider::ComputeRow()
{
    Row row;
    if (mParamIdxToPaint >= GetEntries().size() || mNbDigits == 0)
        return row;
    IParameterController& controller = GetParamControllerAt(static_cast<int>(mParamIdxToPaint));
    const std::int64_t nbDigits = static_cast<std::int64_t>(mNbDigits);
    const std::int64_t D = nbDigits - (mSignedDigits ? 1 : 0);

    std::string S;
    bool zero = false;
    bool point = false;
    std::int64_t Q = 0;
    if (controller.IsDiscrete())
    {
        const std::vector<std::string> items = controller.GetItems();
        const int index = controller.GetItemIndex();
        if (index >= 0 && static_cast<size_t>(index) < items.size())
            S = items[static_cast<size_t>(index)];
        zero = S == "0";
    }
    else
    {
        double v = static_cast<double>(controller.GetMapper().NormalizedToMapped(controller.GetValue()));
        if (!mSignedDigits)
            v = std::fabs(v);
        zero = v == 0.0;
        // When rounding carries into a further integer digit (9.96 at one decimal), the text is laid out again
        // from the rounded value.
        for (int pass = 0; pass < 2; ++pass)
        {
            const std::string T = PrintfFixed(v);
            const size_t h = T.find('.');
            const bool hasPoint = h != std::string::npos;
            point = hasPoint && static_cast<std::int64_t>(h) < nbDigits;
            const std::int64_t I = !hasPoint
                                       ? 1
                                       : (v < 0.0 ? static_cast<std::int64_t>(h) - 1 : static_cast<std::int64_t>(h));
            const std::int64_t F = mFloatPrecision > 0 ? mFloatPrecision : D - I;
            const double scale = std::pow(10.0, static_cast<double>(F));
            const double r = std::round(v * scale) / scale;
            if (pass == 0)
            {
                const std::string R = PrintfFixed(r);
                const size_t hr = R.find('.');
                const std::int64_t Ir = hr == std::string::npos ? 1
                                                                : (r < 0.0 ? static_cast<std::int64_t>(hr) - 1
                                                                           : static_cast<std::int64_t>(hr));
                if (Ir != I && std::isfinite(r))
                {
                    v = r;
                    continue;
                }
            }
            S = PrintfFixed(r);
            if (point)
            {
                const size_t dot = S.find('.');
                if (dot != std::string::npos)
                    S.erase(dot, 1);
            }
            const std::int64_t K = I + F;
            const std::int64_t length = static_cast<std::int64_t>(S.size());
            if (r < 0.0)
                S.resize(static_cast<size_t>(std::clamp<std::int64_t>(K + 1, 0, length)));
            else if (r > 0.0)
                S.resize(static_cast<size_t>(std::clamp<std::int64_t>(K, 0, length)));
            else if (r == 0.0)
                S.assign(static_cast<size_t>(std::clamp<std::int64_t>(K, 0, 400)), '0');
            if (I < D)
                Q = nbDigits - F;
            else
                point = false;
            break;
        }
    }

    if (S.empty())
        return row;
    if (zero && mDisplayZeroWithMinusSign)
    {
        row.mFrames.assign(mNbDigits, mBlankImageIndex);
        row.mFrames[mNbDigits / 2] = mMinusImageIndex;
        return row;
    }
    const bool negative = mSignedDigits && S.front() == '-';
    std::vector<std::uint64_t> digits;
    for (size_t i = negative ? 1 : 0; i < S.size() && static_cast<std::int64_t>(digits.size()) < D; ++i)
        digits.push_back(static_cast<std::uint64_t>(static_cast<unsigned char>(S[i])) - 47u);
    if (negative)
        digits.insert(digits.begin(), mMinusImageIndex);
    if (digits.size() < mNbDigits)
        digits.insert(digits.begin(), mNbDigits - digits.size(), mBlankImageIndex);
    row.mFrames = std::move(digits);
    row.mPoint = point;
    row.mPointPosition = Q;
    return row;
}

void ImageTextSlider::PaintComponent(juce::Graphics& g)
{
    const Row row = ComputeRow();
    if (row.mFrames.empty())
        return;
    const float W = static_cast<float>(getWidth());
    const float H = static_cast<float>(getHeight());
    const int R = Pixels(mImageHorizontalSpacing * W);
    const int X0 = Pixels((1.0f - mImageHorizontalSpacing) * W * 0.5f);
    const int h = getHeight();
    const std::int64_t n = static_cast<std::int64_t>(mNbDigits);
    const auto glyphSize = [&](const juce::Image& image, int& gw, int& gh) {
        gh = Pixels(H * mDigitHeightRatio);
        const float ratio = static_cast<float>(image.getWidth()) / static_cast<float>(image.getHeight());
        gw = Pixels(static_cast<float>(gh) * ratio);
    };
    for (size_t i = 0; i < row.mFrames.size(); ++i)
    {
        const std::uint64_t frame = row.mFrames[i];
        if (frame > static_cast<std::uint64_t>(INT_MAX))
            continue;
        const juce::Image image = GetImageFromStrip("image", static_cast<int>(frame));
        if (image.isNull())
            continue;
        int gw = 0;
        int gh = 0;
        glyphSize(image, gw, gh);
        // A single position is centred.
        const std::int64_t x = n > 1 ? X0 + static_cast<std::int64_t>(R - gw) * static_cast<std::int64_t>(i) / (n - 1)
                                     : X0 + (R - gw) / 2;
        g.drawImage(image, static_cast<int>(x), (h - gh) / 2, gw, gh, 0, 0, image.getWidth(), image.getHeight());
    }
    if (row.mPoint && row.mPointPosition < n)
    {
        const juce::Image image = GetImageFromStrip("image", static_cast<int>(mDotImageIndex));
        if (image.isNull())
            return;
        int gw = 0;
        int gh = 0;
        glyphSize(image, gw, gh);
        const std::int64_t x = X0 + static_cast<std::int64_t>(R) * row.mPointPosition / n - gw / 2;
        g.drawImage(image, static_cast<int>(x), (h - gh) / 2, gw, gh, 0, 0, image.getWidth(), image.getHeight());
    }
}
} // namespace JuceVelmoraLib
