/*
 * Paints a gradient whose colours turn around a centre by rendering it into an image and filling
 * the path with that image. FillPath bakes the stops into a colour table through ToLookupGradient,
 * and PositionAt turns each pixel's angle into a table index. The stops may arrive in any order:
 * ToLookupGradient sorts a copy, and ScalePositions sorts them in place. ReverseStops and
 * ScalePositions change the stops that later fills use.
 */
#include "jucevelmoralib/src/graphics/AngularGradient.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
constexpr double kTwoPi = 6.283185307179586476925286766559;

// Clockwise from 12 o'clock (y grows downwards).
double AngleOf(double dx, double dy)
{
    // Swapping the arguments moves zero from the x axis to the top: (0, -1) gives 0, (1, 0) gives
    // pi/2, and points on the left give negative angles.
    return std::atan2(dx, -dy);
}

void SortStops(std::vector<AngularGradient::Stop>& stops)
{
    // Two stops at one position make a hard edge whose sides depend on their order, so the sort
    // has to be stable.
    std::stable_sort(stops.begin(), stops.end(), [](const AngularGradient::Stop& a, const AngularGradient::Stop& b) {
        return a.position < b.position;
    });
}
} // namespace

AngularGradient::AngularGradient(juce::Point<float> centre, juce::Point<float> reference, std::vector<Stop> stops)
    : mCentre(centre), mReference(reference), mStops(std::move(stops))
{
}

AngularGradient AngularGradient::FromColourGradient(const juce::ColourGradient& gradient)
{
    std::vector<Stop> stops;
    for (int i = 0; i < gradient.getNumColours(); ++i)
        stops.push_back({gradient.getColourPosition(i), gradient.getColour(i)});
    return AngularGradient(gradient.point1, gradient.point2, std::move(stops));
}

void AngularGradient::ReverseStops()
{
    // Reversing the order as well as the positions keeps hard edges right: red then blue at 0.5
    // becomes blue then red.
    std::reverse(mStops.begin(), mStops.end());
    for (auto& stop : mStops)
        stop.position = 1.0 - stop.position;
}

void AngularGradient::ScalePositions(double factor)
{
    // The code below reads back(), which needs at least one stop. A factor that is not finite
    // leaves the stops as they were.
    if (!std::isfinite(factor) || mStops.empty())
        return;
    SortStops(mStops);
    for (auto& stop : mStops)
        stop.position *= factor;

    if (mStops.back().position > 1.0)
    {
        // Red at 0 and blue at 1 scaled by 2 land at 0 and 2. Blue is the first past 1, t is (1 -
        // 0) / 2 = 0.5, and an even mix of both is placed at 1.
        const auto firstPast = std::find_if(mStops.begin(), mStops.end(),
                                            [](const Stop& s) { return s.position > 1.0; });
        juce::Colour atOne = firstPast->colour;
        if (firstPast != mStops.begin())
        {
            const Stop& before = *(firstPast - 1);
            const double span = firstPast->position - before.position;
            const double t = span > 0.0 ? (1.0 - before.position) / span : 0.0;
            atOne = before.colour.interpolatedWith(firstPast->colour, static_cast<float>(t));
        }
        // Worked out before the erase, which invalidates firstPast. A stop already exactly at 1
        // stays and gets no duplicate.
        const bool oneExists = firstPast != mStops.begin() && (firstPast - 1)->position == 1.0;
        mStops.erase(firstPast, mStops.end());
        if (!oneExists)
            mStops.push_back({1.0, atOne});
    }
    else if (mStops.back().position < 1.0)
    {
        mStops.push_back({1.0, mStops.back().colour});
    }
}

double AngularGradient::PositionAt(juce::Point<float> point) const
{
    const double a0 = AngleOf(static_cast<double>(mReference.x) - mCentre.x,
                              static_cast<double>(mReference.y) - mCentre.y);
    const double a = AngleOf(static_cast<double>(point.x) - mCentre.x, static_cast<double>(point.y) - mCentre.y);
    // fmod keeps the sign, so a negative difference gets a full turn added. With the reference
    // straight up, a point to the left has angle -pi/2, becomes 3pi/2 and yields 0.75.
    double turn = std::fmod(a - a0, kTwoPi);
    if (turn < 0.0)
        turn += kTwoPi;
    const double position = turn / kTwoPi;
    // A tiny negative turn plus a full turn can round to exactly 1, which is the same direction as
    // 0.
    return position >= 1.0 ? 0.0 : position;
}

juce::ColourGradient AngularGradient::ToLookupGradient() const
{
    std::vector<Stop> stops = mStops;
    SortStops(stops);
    // The end colours are set whatever their positions: a first stop at 0.2 colours 0 as well and
    // is added again at 0.2, so the stretch between stays flat.
    juce::ColourGradient lookup(stops.front().colour, 0.0f, 0.0f, stops.back().colour, 1.0f, 0.0f, false);
    for (const auto& stop : stops)
        if (stop.position > 0.0 && stop.position < 1.0)
            lookup.addColour(stop.position, stop.colour);
    return lookup;
}

void AngularGradient::FillPath(juce::Graphics& g, const juce::Path& path, const juce::AffineTransform& transform) const
{
    if (mStops.empty() || path.isEmpty())
        return;
    // Only the visible part is rendered. The bounds are taken after the transform, so the centre
    // and reference are in the coordinates of the drawn path, not those of the untransformed one.
    const auto area = path.getBoundsTransformed(transform).getSmallestIntegerContainer().getIntersection(
        g.getClipBounds());
    if (area.isEmpty())
        return;

    // The image has one pixel per physical pixel: an area 100 wide at scale 2 gets 200. The lower
    // limit keeps the divisions by scale away from zero.
    const float scale = std::max(g.getInternalContext().getPhysicalPixelScaleFactor(), 0.01f);
    const int width = std::max(1, static_cast<int>(std::ceil(area.getWidth() * scale)));
    const int height = std::max(1, static_cast<int>(std::ceil(area.getHeight() * scale)));

    juce::PixelARGB table[kLookupSize];
    ToLookupGradient().createLookupTable(table, kLookupSize);

    juce::Image image(juce::Image::ARGB, width, height, false);
    {
        // The inner scope ends the pixel access before the image is used as a fill. The image
        // starts uncleared, as the loops write every pixel.
        juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
        {
            // Samples at pixel centres: with the area at 10 and scale 2, the first row lies at
            // 10.25.
            const float py = static_cast<float>(area.getY()) + (static_cast<float>(y) + 0.5f) / scale;
            for (int x = 0; x < width; ++x)
            {
                const float px = static_cast<float>(area.getX()) + (static_cast<float>(x) + 0.5f) / scale;
                // Rounds to the nearest entry: position 0.5 gives 511.5 + 0.5, index 512.
                const int index = std::min(kLookupSize - 1,
                                           static_cast<int>(PositionAt({px, py}) * (kLookupSize - 1) + 0.5));
                *reinterpret_cast<juce::PixelARGB*>(pixels.getPixelPointer(x, y)) = table[index];
            }
        }
    }

    juce::Graphics::ScopedSaveState state(g);
    // Undoes the physical scale and moves the image back to the area's corner, so each pixel lands
    // where its colour was sampled.
    g.setFillType(
        juce::FillType(image, juce::AffineTransform::scale(1.0f / scale)
                                  .translated(static_cast<float>(area.getX()), static_cast<float>(area.getY()))));
    g.fillPath(path, transform);
}
} // namespace JuceVelmoraLib
