/*
 * Lets a test paint into an initially transparent image and check single pixels afterwards. Sizes
 * and points are logical and are multiplied by the scale: a canvas 10 wide at scale 2 holds 20
 * pixels, and x = 3 reads pixel 6. Successive paintings add up, since nothing clears the image
 * between them.
 */
#pragma once

// Paints drawables into an image at a display scale and reads pixels back in logical coordinates.

#include "jucevelmoralib/src/graphics/IDrawable.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace drawabletest
{
class Canvas
{
public:
    Canvas(int width, int height, float scale = 1.0f)
        : mImage(juce::Image::ARGB, juce::roundToInt(width * scale), juce::roundToInt(height * scale), true,
                 juce::SoftwareImageType()),
          mScale(scale)
    {
    }

    void Paint(const std::function<void(juce::Graphics&)>& paint)
    {
        juce::Graphics g(mImage);
        g.addTransform(juce::AffineTransform::scale(mScale));
        paint(g);
    }
    void Draw(JuceVelmoraLib::IDrawable& drawable)
    {
        Paint([&](juce::Graphics& g) { drawable.Draw(g); });
    }

    // The device pixel under the logical point.
    juce::Colour At(float x, float y) const
    {
        // The cast drops the fraction: at scale 1.5, x = 3 gives 4.5 and reads pixel 4. JUCE
        // returns a transparent colour outside the image, so IsClear is true there.
        return mImage.getPixelAt(static_cast<int>(x * mScale), static_cast<int>(y * mScale));
    }
    bool IsClear(float x, float y) const { return At(x, y).getAlpha() == 0; }
    bool IsBlank() const
    {
        for (int y = 0; y < mImage.getHeight(); ++y)
            for (int x = 0; x < mImage.getWidth(); ++x)
                if (mImage.getPixelAt(x, y).getAlpha() != 0)
                    return false;
        return true;
    }
    const juce::Image& Image() const { return mImage; }

private:
    juce::Image mImage;
    float mScale;
};

// Compares channel by channel, alpha included, to allow for antialiasing and rounding.
inline bool Near(juce::Colour a, juce::Colour b, int tolerance = 8)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance && std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}
} // namespace drawabletest
