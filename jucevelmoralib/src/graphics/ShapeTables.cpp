/*
 * Fills rounded rectangles from edge tables kept between paints instead of scanning a path each
 * time. FillRoundedRectangle asks SetFor for the tables of the context's transform, remakes the
 * one at the index when its rectangle or corner changed, and hands a copy to the renderer. Sets
 * give way by age of last use, stamped from mUses, which grows by one per lookup.
 */
#include "jucevelmoralib/src/graphics/ShapeTables.h"
#include "jucevelmoralib/src/graphics/SoftwareRendererState.h"

#include <algorithm>

namespace JuceVelmoraLib
{
namespace
{
using SoftwareState = SoftwareRendering::SavedState;
using SoftwareRendering::StateOf;

// Compared exactly: the tables are in device pixels, so even a slightly different transform needs
// its own set.
bool SameTransform(const juce::AffineTransform& a, const juce::AffineTransform& b)
{
    return a.mat00 == b.mat00 && a.mat01 == b.mat01 && a.mat02 == b.mat02 && a.mat10 == b.mat10 && a.mat11 == b.mat11 &&
           a.mat12 == b.mat12;
}
} // namespace

ShapeTables::Set& ShapeTables::SetFor(const juce::AffineTransform& transform)
{
    ++mUses;
    for (Set& set : mSets)
        if (SameTransform(set.mTransform, transform))
        {
            set.mUsed = mUses;
            return set;
        }
    if (mSets.size() < kTransformsKept)
        mSets.emplace_back();
    // A set just added still has mUsed 0 and is picked before the others, whose stamps start at 1.
    // With four sets stamped 5, 7, 6 and 9, the one stamped 5 is emptied and reused.
    Set& set = *std::min_element(mSets.begin(), mSets.end(),
                                 [](const Set& a, const Set& b) { return a.mUsed < b.mUsed; });
    set.mTransform = transform;
    set.mShapes.clear();
    set.mUsed = mUses;
    return set;
}

void ShapeTables::FillRoundedRectangle(juce::Graphics& g, size_t index, juce::Rectangle<float> area, float corner)
{
    SoftwareState* state = StateOf(g);
    if (state == nullptr || state->clip == nullptr)
    {
        g.fillRoundedRectangle(area, corner);
        return;
    }
    const juce::AffineTransform transform = state->transform.getTransform();
    Set& set = SetFor(transform);
    if (index >= set.mShapes.size())
        set.mShapes.resize(index + 1);
    Shape& shape = set.mShapes[index];
    if (shape.mArea != area || shape.mCorner != corner)
    {
        juce::Path path;
        path.addRoundedRectangle(area, corner);
        // The limits hold the whole shape, as a clip around it would.
        const juce::Rectangle<int> limits = path.getBoundsTransformed(transform).getSmallestIntegerContainer().expanded(
            1);
        shape.mTable = juce::EdgeTable(limits, path, transform);
        shape.mTable.optimiseTable();
        shape.mArea = area;
        shape.mCorner = corner;
        ++mMade;
    }
    if (!shape.mTable.getMaximumBounds().intersects(state->clip->getClipBounds()))
        return;
    ++mFilled;
    // The region holds its own copy, since the renderer cuts the shape it is given to the clip and
    // the kept table must stay whole.
    state->fillShape(*new SoftwareState::EdgeTableRegionType(shape.mTable), false);
}
} // namespace JuceVelmoraLib
