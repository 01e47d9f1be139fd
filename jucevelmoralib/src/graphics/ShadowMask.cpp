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
// One box pass of half-width h down every column of a width x height plane at once, edges repeated; each
// step reads and writes whole rows.
void ColumnPass(const std::vector<float>& in, std::vector<float>& out, int width, int height, int h,
                std::vector<float>& sums)
{
    const auto row = [&](int y) { return in.data() + static_cast<size_t>(std::clamp(y, 0, height - 1)) * width; };
    const float norm = 1.0f / static_cast<float>(2 * h + 1);
    sums.assign(static_cast<size_t>(width), 0.0f);
    float* total = sums.data();
    for (int k = -h; k <= h; ++k)
    {
        const float* r = row(k);
        for (int x = 0; x < width; ++x)
            total[x] += r[x];
    }
    for (int y = 0; y < height; ++y)
    {
        float* dst = out.data() + static_cast<size_t>(y) * width;
        const float* enter = row(y + h + 1);
        const float* leave = row(y - h);
        for (int x = 0; x < width; ++x)
        {
            dst[x] = total[x] * norm;
            total[x] += enter[x] - leave[x];
        }
    }
}
} // namespace

void Blur(juce::Image& mask, float radius)
{
    if (!mask.isValid() || radius <= 0.0f)
        return;
    const auto halves = BoxHalfWidths(radius);
    juce::Image::BitmapData data(mask, juce::Image::BitmapData::readWrite);
    const int width = data.width;
    const int height = data.height;

    // Scratch planes kept between calls (the painting thread's own): a fresh plane per shadow costs more in
    // page faults than the blur itself.
    thread_local std::vector<float> plane;
    thread_local std::vector<float> other;
    thread_local std::vector<float> sums;
    plane.resize(static_cast<size_t>(width) * height);
    other.resize(plane.size());
    // Along the rows first, on the transposed mask, so that both directions run as column passes over whole
    // rows at a time.
    const int stride = data.pixelStride;
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* line = data.getLinePointer(y);
        float* column = plane.data() + y;
        for (int x = 0; x < width; ++x)
            column[static_cast<size_t>(x) * height] = line[x * stride];
    }
    for (const int h : halves)
    {
        ColumnPass(plane, other, height, width, h, sums);
        plane.swap(other);
    }
    for (int x = 0; x < width; ++x)
    {
        const float* column = plane.data() + static_cast<size_t>(x) * height;
        for (int y = 0; y < height; ++y)
            other[static_cast<size_t>(y) * width + x] = column[y];
    }
    plane.swap(other);
    for (const int h : halves)
    {
        ColumnPass(plane, other, width, height, h, sums);
        plane.swap(other);
    }

    for (int y = 0; y < height; ++y)
    {
        uint8_t* line = data.getLinePointer(y);
        const float* src = plane.data() + static_cast<size_t>(y) * width;
        if (stride == 1)
        {
            for (int x = 0; x < width; ++x)
                line[x] = static_cast<uint8_t>(std::clamp(static_cast<int>(src[x] + 0.5f), 0, 255));
            continue;
        }
        for (int x = 0; x < width; ++x)
            line[x * stride] = static_cast<uint8_t>(std::clamp(static_cast<int>(src[x] + 0.5f), 0, 255));
    }
    // Planes of a large blur are not kept.
    constexpr size_t kKeptSamples = size_t(1) << 20;
    if (plane.capacity() > kKeptSamples)
    {
        plane = {};
        other = {};
    }
}

juce::Image Tint(const juce::Image& mask, juce::Colour colour)
{
    // The mask becomes an image of the colour and is drawn as one: clipping to a transformed alpha mask builds
    // an edge table of the whole mask, which costs several times the blur.
    // Premultiplied: scaling every channel by the mask scales the colour's own alpha too.
    const juce::PixelARGB tint = colour.getPixelARGB();
    juce::Image tinted(juce::Image::ARGB, mask.getWidth(), mask.getHeight(), false);
    const juce::Image::BitmapData source(mask, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData target(tinted, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < source.height; ++y)
    {
        const uint8_t* in = source.getLinePointer(y);
        auto* out = reinterpret_cast<juce::PixelARGB*>(target.getLinePointer(y));
        for (int x = 0; x < source.width; ++x, in += source.pixelStride)
        {
            juce::PixelARGB pixel = tint;
            pixel.multiplyAlpha(static_cast<int>(*in));
            out[x] = pixel;
        }
    }
    return tinted;
}

void DrawTinted(juce::Graphics& g, const juce::Image& tinted, juce::Rectangle<int> area, float physicalScale)
{
    juce::Graphics::ScopedSaveState state(g);
    g.setColour(juce::Colours::black);
    g.drawImageTransformed(tinted,
                           juce::AffineTransform::scale(1.0f / physicalScale)
                               .translated(static_cast<float>(area.getX()), static_cast<float>(area.getY())),
                           false);
}

void Paint(juce::Graphics& g, const juce::Image& mask, juce::Rectangle<int> area, float physicalScale,
           juce::Colour colour)
{
    if (!mask.isValid())
        return;
    DrawTinted(g, Tint(mask, colour), area, physicalScale);
}
} // namespace JuceVelmoraLib::ShadowMask
