/*
 * Draws soft fans above and below and to the left and right of a centre point, one pair per random
 * range. The setters store state and ask for a repaint, and the paint routine rebuilds the shapes
 * from that state and the current size. Nothing is drawn while both amounts are zero.
 */
#include "jucevelmoralib/src/widgets/curves/RandomnessMarker.h"

#include <cmath>

namespace JuceVelmoraLib
{
RandomnessMarker::RandomnessMarker(const std::string& name, int index, juce::Point<int> centre)
    : SmartComponent(name), mIndex(index)
{
    SetCentre(centre.x, centre.y);
    setInterceptsMouseClicks(false, false);
}

void RandomnessMarker::SetCentre(int x, int y)
{
    // Works from the current size, so a later resize shifts the centre until this is called again.
    setTopLeftPosition(x - getWidth() / 2, y - getHeight() / 2);
}

void RandomnessMarker::SetAmounts(float horizontal, float vertical)
{
    if (horizontal == mHorizontal && vertical == mVertical)
        return;
    mHorizontal = horizontal;
    mVertical = vertical;
    repaint();
}

void RandomnessMarker::SetSelected(bool selected)
{
    if (mSelected == selected)
        return;
    mSelected = selected;
    repaint();
}

void RandomnessMarker::SetColour(juce::Colour colour)
{
    mColour = colour;
    repaint();
}

void RandomnessMarker::SetPointSize(int size)
{
    mArcSize = float(size);
    repaint();
}

void RandomnessMarker::PaintComponent(juce::Graphics& g)
{
    if (mHorizontal == 0.0f && mVertical == 0.0f)
        return;
    const float w = float(getWidth());
    const float h = float(getHeight());
    const float alpha = mSelected ? 0.5f : 0.3f;
    const juce::Colour inner = mColour.withAlpha(static_cast<juce::uint8>(std::lround(alpha * 255.0f)));
    const juce::Point<float> centre(w * 0.5f, h * 0.5f);
    const float radius = mArcSize * 0.5f;
    // Angles run clockwise from twelve o'clock, so the arc faces the tip. The fade is radial
    // around the centre and therefore fits the mirrored fan too; a turn of zero selects the flip.
    const auto fan = [&](juce::Point<float> tip, float from, float to, float turn) {
        juce::Path path;
        path.startNewSubPath(tip);
        path.addCentredArc(centre.x, centre.y, radius, radius, 0.0f, from, to, false);
        path.closeSubPath();
        const juce::ColourGradient fade(inner, centre, inner.withAlpha(0.0f), tip, true);
        juce::Path opposite(path);
        opposite.applyTransform(turn == 0.0f ? juce::AffineTransform::verticalFlip(h)
                                             : juce::AffineTransform::rotation(turn, centre.x, centre.y));
        for (const juce::Path* shown : {&path, &opposite})
        {
            g.setGradientFill(fade);
            g.fillPath(*shown);
        }
    };
    // A fan shows only when its tip lies outside the arc. With height 100, amount 0.6 and arc size
    // 10 the tips are at rows 20 and 80.
    if (h * mVertical > mArcSize)
        fan({w * 0.5f, (h - h * mVertical) * 0.5f}, -juce::MathConstants<float>::pi * 0.25f,
            juce::MathConstants<float>::pi * 0.25f, 0.0f);
    if (w * mHorizontal > mArcSize)
        fan({(w - w * mHorizontal) * 0.5f, h * 0.5f}, -juce::MathConstants<float>::pi * 0.75f,
            -juce::MathConstants<float>::pi * 0.25f, juce::MathConstants<float>::pi);
}
} // namespace JuceVelmoraLib
