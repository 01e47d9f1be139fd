#include "jucevelmoralib/src/graphics/ShadowMask.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib::ShadowMask
{
float SigmaForRadius(float radius)
{
    return std::max(radius * 0.5f, 0.25f);
}

std::vector<int> BoxHalfWidths(float radius)
{
    // Widths wl and wl + 2 (odd) whose three passes have the Gaussian's variance.
    constexpr int kPasses = 3;
    const double sigma = SigmaForRadius(radius);
    const double ideal = std::sqrt(12.0 * sigma * sigma / kPasses + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    const double m = (12.0 * sigma * sigma - kPasses * lower * lower - 4.0 * kPasses * lower - 3.0 * kPasses) /
                     (-4.0 * lower - 4.0);
    const int lowerCount = std::clamp(static_cast<int>(std::lround(m)), 0, kPasses);
    std::vector<int> halves;
    for (int i = 0; i < kPasses; ++i)
        halves.push_back(((i < lowerCount ? lower : upper) - 1) / 2);
    return halves;
}

namespace
{
// One box pass of half-width h over the samples, edges repeated, into out.
void BoxPass(const std::vector<float>& in, std::vector<float>& out, int h)
{
    const int count = static_cast<int>(in.size());
    const auto at = [&](int i) { return in[static_cast<size_t>(std::clamp(i, 0, count - 1))]; };
    const float norm = 1.0f / static_cast<float>(2 * h + 1);
    float sum = 0.0f;
    for (int k = -h; k <= h; ++k)
        sum += at(k);
    for (int i = 0; i < count; ++i)
    {
        out[static_cast<size_t>(i)] = sum * norm;
        sum += at(i + h + 1) - at(i - h);
    }
}

// One line of `count` samples `stride` bytes apart, blurred with the boxes.
void BlurLine(uint8_t* line, int count, int stride, const std::vector<int>& halves, std::vector<float>& a,
              std::vector<float>& b)
{
    a.resize(static_cast<size_t>(count));
    b.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        a[static_cast<size_t>(i)] = line[i * stride];
    for (const int h : halves)
    {
        BoxPass(a, b, h);
        a.swap(b);
    }
    for (int i = 0; i < count; ++i)
        line[i * stride] = static_cast<uint8_t>(std::clamp(static_cast<int>(a[static_cast<size_t>(i)] + 0.5f), 0, 255));
}
} // namespace

void Blur(juce::Image& mask, float radius)
{
    if (!mask.isValid() || radius <= 0.0f)
        return;
    const auto halves = BoxHalfWidths(radius);
    std::vector<float> a;
    std::vector<float> b;
    juce::Image::BitmapData data(mask, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < data.height; ++y)
        BlurLine(data.getLinePointer(y), data.width, data.pixelStride, halves, a, b);
    for (int x = 0; x < data.width; ++x)
        BlurLine(data.getPixelPointer(x, 0), data.height, data.lineStride, halves, a, b);
}

void Paint(juce::Graphics& g, const juce::Image& mask, juce::Rectangle<int> area, float physicalScale,
           juce::Colour colour)
{
    juce::Graphics::ScopedSaveState state(g);
    g.setColour(colour);
    g.drawImageTransformed(mask,
                           juce::AffineTransform::scale(1.0f / physicalScale)
                               .translated(static_cast<float>(area.getX()), static_cast<float>(area.getY())),
                           true);
}
} // namespace JuceVelmoraLib::ShadowMask
