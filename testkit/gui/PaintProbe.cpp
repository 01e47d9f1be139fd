/*
 * Paints into a cleared ARGB image through a scaled context, so painting code works in logical
 * units while the image holds device pixels. The reader applies the same scale to find a pixel
 * again, so both calls need the same value.
 */
#include "testkit/gui/PaintProbe.h"

#include <cmath>
#include <cstdlib>

namespace testkit::gui
{
juce::Image PaintComponent(juce::Component& component, float scale)
{
    const int width = juce::roundToInt(float(component.getWidth()) * scale);
    const int height = juce::roundToInt(float(component.getHeight()) * scale);
    // A component without a size still gets a 1 x 1 image, which keeps the context valid.
    juce::Image image(juce::Image::ARGB, juce::jmax(1, width), juce::jmax(1, height), true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    // True ignores the component's own alpha level.
    component.paintEntireComponent(g, true);
    return image;
}

juce::Image PaintPicture(int width, int height, float scale, const std::function<void(juce::Graphics&)>& paint)
{
    juce::Image image(juce::Image::ARGB, juce::jmax(1, juce::roundToInt(float(width) * scale)),
                      juce::jmax(1, juce::roundToInt(float(height) * scale)), true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    paint(g);
    return image;
}

juce::Colour PixelAt(const juce::Image& image, float x, float y, float scale)
{
    // Rounds down, then clamps to the image: at scale 2, x = 5 reads column 10, and a point
    // outside reads the nearest edge.
    const int px = int(std::floor(x * scale));
    const int py = int(std::floor(y * scale));
    return image.getPixelAt(juce::jlimit(0, image.getWidth() - 1, px), juce::jlimit(0, image.getHeight() - 1, py));
}

bool NearlyEqual(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(int(a.getRed()) - int(b.getRed())) <= tolerance &&
           std::abs(int(a.getGreen()) - int(b.getGreen())) <= tolerance &&
           std::abs(int(a.getBlue()) - int(b.getBlue())) <= tolerance &&
           std::abs(int(a.getAlpha()) - int(b.getAlpha())) <= tolerance;
}
} // namespace testkit::gui
