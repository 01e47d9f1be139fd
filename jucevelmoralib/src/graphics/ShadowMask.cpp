#include "jucevelmoralib/src/graphics/ShadowMask.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib::ShadowMask
{
float SigmaForRadius(float radius)
{
    return std::max(radius * 0.5f, 0.25f);
}

std::vector<float> Kernel(float radius)
{
    const float sigma = SigmaForRadius(radius);
    const int half = std::max(1, static_cast<int>(std::ceil(3.0f * sigma)));
    std::vector<float> taps(static_cast<size_t>(2 * half + 1));
    float sum = 0.0f;
    for (int i = -half; i <= half; ++i)
    {
        const float v = std::exp(-0.5f * static_cast<float>(i * i) / (sigma * sigma));
        taps[static_cast<size_t>(i + half)] = v;
        sum += v;
    }
    for (auto& v : taps)
        v /= sum;
    return taps;
}

namespace
{
// One line of `count` samples `stride` bytes apart, blurred with the taps.
void BlurLine(uint8_t* line, int count, int stride, const std::vector<float>& taps, std::vector<float>& scratch)
{
    const int half = static_cast<int>(taps.size() / 2);
    scratch.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        scratch[static_cast<size_t>(i)] = line[i * stride];
    for (int i = 0; i < count; ++i)
    {
        float acc = 0.0f;
        for (int k = -half; k <= half; ++k)
        {
            const int j = std::clamp(i + k, 0, count - 1);
            acc += taps[static_cast<size_t>(k + half)] * scratch[static_cast<size_t>(j)];
        }
        line[i * stride] = static_cast<uint8_t>(std::clamp(static_cast<int>(acc + 0.5f), 0, 255));
    }
}
} // namespace

void Blur(juce::Image& mask, float radius)
{
    if (!mask.isValid() || radius <= 0.0f)
        return;
    const auto taps = Kernel(radius);
    std::vector<float> scratch;
    juce::Image::BitmapData data(mask, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < data.height; ++y)
        BlurLine(data.getLinePointer(y), data.width, data.pixelStride, taps, scratch);
    for (int x = 0; x < data.width; ++x)
        BlurLine(data.getPixelPointer(x, 0), data.height, data.lineStride, taps, scratch);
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
