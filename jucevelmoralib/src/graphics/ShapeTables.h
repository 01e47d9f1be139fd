#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace JuceVelmoraLib
{
// Rounded rectangles filled again and again at the same places (a grid of cells): the software renderer makes
// each shape's edge table from its path at every fill, the most of a fill's cost. This keeps each shape's table
// in device pixels, made under the context's transform, and fills it through the clip as g.fillRoundedRectangle
// does when the clip's bounds hold the whole shape (a clip cutting a shape makes the toolkit's table start at
// the cut, which can change a level or two along its curves). The tables of a few transforms are kept (a window
// paints at more than one origin); a shape is made again when its rectangle or its corner changes. Any other
// renderer fills as before. Message thread only.
class ShapeTables
{
public:
    // Fills the rounded rectangle kept at index with g's current fill.
    void FillRoundedRectangle(juce::Graphics& g, size_t index, juce::Rectangle<float> area, float corner);
    void Clear() { mSets.clear(); }
    // The tables made so far and the fills made through them.
    size_t Made() const { return mMade; }
    size_t Filled() const { return mFilled; }

    static constexpr size_t kTransformsKept = 4;

private:
    struct Shape
    {
        juce::Rectangle<float> mArea;
        float mCorner = -1.0f;
        juce::EdgeTable mTable {juce::Rectangle<int>()};
    };
    struct Set
    {
        juce::AffineTransform mTransform;
        std::vector<Shape> mShapes;
        std::uint64_t mUsed = 0;
    };
    Set& SetFor(const juce::AffineTransform& transform);

    std::vector<Set> mSets;
    std::uint64_t mUses = 0;
    size_t mMade = 0;
    size_t mFilled = 0;
};
} // namespace JuceVelmoraLib
