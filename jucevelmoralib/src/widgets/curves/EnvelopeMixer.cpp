/*
 * Shows a chain of points joined by segments and lets the user drag them, with an x and a y
 * parameter per point. The points live in a unit square that is drawn turned by 45 degrees, as a
 * diamond: PixelOf leads from the square to the screen and MouseToSquare back. A press selects a
 * point and opens gestures on its two parameters, drags write and read back their values, and
 * release closes the gestures. With mComputeCoeff set, a drag also writes four corner weights.
 * Slots registered in the constructor switch segment highlights on and off.
 */
#include "jucevelmoralib/src/widgets/curves/EnvelopeMixer.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/curves/SmallCurveWidgets.h"
#include "jucevelmoralib/src/widgets/curves/VelocityCurveEditor.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace JuceVelmoraLib
{
namespace
{
constexpr float kToViewAngle = -0.78537899f;
constexpr float kToSquareAngle = 0.78537899f;
constexpr float kToViewScale = 0.70710677f;
constexpr float kToSquareScale = 1.4142135f;
// The visible window runs from -0.08 to 1.08, a margin that leaves room for the point images at
// the diamond's corners.
constexpr float kViewOrigin = -0.08f;
constexpr float kViewSpan = 1.16f;
// Compared with a squared distance in the square's units, so the reach is about 0.114.
constexpr float kHitDistance = 0.013f;
const char* const kAxisNames[] = {"X0", "Y0", "X1", "Y1", "X2", "Y2", "X3", "Y3", "X4", "Y4"};

// A precision of 0 takes the default.
int Precision(const rapidxml::xml_node<char>* node, const rapidxml::xml_node<char>* style, const char* name,
              int fallback)
{
    const auto* attribute = XMLUtils::FindAttribute(name, node, style);
    if (attribute == nullptr)
        return fallback;
    // Text that does not begin with a number also reads as 0 here and takes the fallback.
    const int value = std::atoi(attribute->value());
    return value == 0 ? fallback : value;
}

// Each point owns two consecutive roles, the even one for its "Off" image and the odd one for
// "On", in the order in which Create lists the paths.
std::string ImageRole(size_t index)
{
    return "img-path" + std::to_string(index);
}

// Turns and scales about the centre (0.5, 0.5). With the view constants, corner (0, 0) goes to (0,
// 0.5) at the left, (1, 0) to (0.5, 0) at the top, (1, 1) to the right and (0, 1) to the bottom.
juce::Point<float> Rotate(juce::Point<float> p, float angle, float scale)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float x = p.x - 0.5f;
    const float y = p.y - 0.5f;
    return {0.5f + scale * (c * x - s * y), 0.5f + scale * (s * x + c * y)};
}
} // namespace

EnvelopeMixer* EnvelopeMixer::Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                     DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(node);
    Attributes attributes;
    // The attribute is a prefix: "a/b" gives "a/b0Off.png", "a/b0On.png", "a/b1Off.png" and so on.
    // Without it the list stays empty, and the mixer draws its segments but no points.
    if (const auto* prefix = XMLUtils::FindAttribute("img-path", node, style))
    {
        const std::string base = context.SubstituteConstants(prefix->value());
        for (int i = 0; i < int(kPointCount); ++i)
            for (const char* state : {"Off.png", "On.png"})
                attributes.mImagePaths.push_back(base + std::to_string(i) + state);
    }
    // Negative divisors make a point follow the mouse, because mouseDrag subtracts the quotient;
    // -5 gives a fifth of the movement.
    attributes.mMousePrecision = Precision(node, style, "mouse-precision", -1);
    attributes.mMousePrecisionFinetune = Precision(node, style, "mouse-precision-finetune", -5);
    attributes.mComputeCoeff = XMLUtils::GetOptionalBoolAttribute("compute-coeff", node, style, false,
                                                                  context.mDoubleConstants);
    attributes.mLineColour = AColour::GetOptionalColourAttribute("line-color", node, style, context,
                                                                 attributes.mLineColour);
    attributes.mHighlightColour = AColour::GetOptionalColourAttribute("hl-line-color", node, style, context,
                                                                      attributes.mHighlightColour);
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    // Positions in this list decide which axis a parameter drives: x and y in turn for each point,
    // then the weights if they are used. A single param on the node goes in front.
    std::vector<std::int32_t> ids;
    if (node->first_attribute("param") != nullptr && parameters.mParamId != -1)
        ids.push_back(parameters.mParamId);
    ids.insert(ids.end(), parameters.mParamIds.begin(), parameters.mParamIds.end());
    auto mixer = std::make_unique<EnvelopeMixer>(title, attributes, parameters.mGenerator, ids);
    // An image that cannot be set aborts the creation, and the unique_ptr frees the half-built
    // mixer.
    for (size_t i = 0; i < attributes.mImagePaths.size(); ++i)
        if (!mixer->SetImagePath(ImageRole(i), attributes.mImagePaths[i], true))
            THROW_CEXCEPTION("Can't find image " + attributes.mImagePaths[i] + " for envelopemixer " + title);
    DeclarativeUI::ApplyParametersAttributes(*mixer, *mixer, nullptr, parameters);
    return mixer.release();
}

EnvelopeMixer::EnvelopeMixer(const std::string& name, const Attributes& attributes,
                             DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<std::int32_t>& ids)
    : SmartComponent(name), IViewControlled(generator, ids, this), mAttributes(attributes), mIds(ids)
{
    // A short list would read the missing points from the first parameter and write their drags there.
    CheckParameterCount(ids, attributes.mComputeCoeff ? kParamCountWithWeights : kParamCount, "EnvelopeMixer");
    // An id of -1 stands for a parameter that was not found, and the message names the axis it
    // belongs to. This has to come before ReadValues, which asks for a controller for each of
    // these ids.
    for (size_t i = 0; i < kParamCount; ++i)
        if (ids[i] == -1)
            THROW_CEXCEPTION(std::string("EnvelopeMixer::Create : unable to find parameter attached to ") +
                             kAxisNames[i]);
    for (int segment = 1; segment <= 4; ++segment)
    {
        const std::string number = std::to_string(segment);
        // segment is captured by value, so each slot keeps its own number after the loop has moved
        // on.
        RegisterSlot<void()>("segment-" + number + "-hl",
                             std::function<void()>([this, segment] { SetSegmentHighlight(segment, true); }));
        RegisterSlot<void()>("segment-" + number + "-no-hl",
                             std::function<void()>([this, segment] { SetSegmentHighlight(segment, false); }));
    }
    ReadValues();
    repaint();
}

EnvelopeMixer::~EnvelopeMixer()
{
    // The registered slots capture this, so disconnecting comes first, before the members they
    // change are destroyed.
    DisconnectAll();
    EndGestures();
}

juce::Point<float> EnvelopeMixer::ToView(juce::Point<float> square)
{
    return Rotate(square, kToViewAngle, kToViewScale);
}

juce::Point<float> EnvelopeMixer::ToSquare(juce::Point<float> view)
{
    return Rotate(view, kToSquareAngle, kToSquareScale);
}

// y is not flipped, so it grows downwards as on the screen. At 233 by 233 pixels the centre (0.5,
// 0.5) lands on (116, 116) and the corner (0, 0) on (16, 116).
juce::Point<int> EnvelopeMixer::PixelOf(juce::Point<float> square) const
{
    const juce::Point<float> view = ToView(square);
    return {juce::roundToInt((view.x - kViewOrigin) / kViewSpan * float(getWidth() - 1)),
            juce::roundToInt((view.y - kViewOrigin) / kViewSpan * float(getHeight() - 1))};
}

// Returns false, leaving square untouched, when the component has no area, and also when the
// result is not finite. A pointer outside the diamond gives coordinates outside 0 to 1, which
// mouseDrag clamps.
bool EnvelopeMixer::MouseToSquare(juce::Point<float> mouse, juce::Point<float>& square) const
{
    if (getWidth() < 1 || getHeight() < 1)
        return false;
    const juce::Point<float> view(mouse.x / float(getWidth()) * kViewSpan + kViewOrigin,
                                  mouse.y / float(getHeight()) * kViewSpan + kViewOrigin);
    square = ToSquare(view);
    return std::isfinite(square.x) && std::isfinite(square.y);
}

void EnvelopeMixer::ReadValues()
{
    for (size_t i = 0; i < kParamCount; ++i)
    {
        const float v = GetParamController(mIds[i]).GetValue();
        // A value that is not finite would spoil the distances and pixel positions, so it is
        // replaced by 0.
        mValues[i] = std::isfinite(v) ? v : 0.0f;
    }
}

void EnvelopeMixer::UpdateViewFromModel(std::int32_t)
{
    ReadValues();
    repaint();
}

void EnvelopeMixer::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    const juce::Image image = GetImage(ImageRole(0));
    const bool sized = image.isValid() && getWidth() > 0 && getHeight() > 0;
    // Records the size of the first image relative to the component at load time, and
    // PaintComponent applies it to all the images. An image 25 pixels wide in a mixer of 400 gives
    // 0.0625, so it is drawn 50 wide once the mixer is 800.
    mWidthRatio = sized ? float(image.getWidth()) / float(getWidth()) : 0.0f;
    mHeightRatio = sized ? float(image.getHeight()) / float(getHeight()) : 0.0f;
}

// Several highlights can be on at once. The lowest segment wins, and switching it off reveals the
// next one; 0 means none.
int EnvelopeMixer::GetHighlightedSegment() const
{
    for (size_t i = 0; i < mHighlights.size(); ++i)
        if (mHighlights[i])
            return int(i) + 1;
    return 0;
}

void EnvelopeMixer::SetSegmentHighlight(int segment, bool on)
{
    // Segments count from 1, and a number outside 1 to 4 is ignored.
    if (segment < 1 || segment > 4)
        return;
    mHighlights[size_t(segment - 1)] = on;
    repaint();
}

bool EnvelopeMixer::AcceptsMouse() const
{
    return isEnabled() || IsEnabledForMouse();
}

void EnvelopeMixer::EndGestures()
{
    // X before Y, as they were begun.
    for (const size_t index : mOpenGestures)
        GetParamController(mIds[index]).EndEdit();
    mOpenGestures.clear();
}

void EnvelopeMixer::mouseDown(const juce::MouseEvent& e)
{
    if (!AcceptsMouse())
        return;
    juce::Point<float> p;
    if (MouseToSquare(e.position, p))
    {
        float best = 0.0f;
        int nearest = -1;
        for (size_t k = 0; k < kPointCount; ++k)
        {
            const float d = GetPoint(k).getDistanceSquaredFrom(p);
            // The strict comparison gives the earlier point precedence when two lie at the same
            // distance.
            if (nearest == -1 || d < best)
            {
                best = d;
                nearest = int(k);
            }
        }
        // Stored counting from 1, so the parameters of selection 3 are slots 4 and 5; -1 means
        // that nothing was close enough.
        mSelected = best > kHitDistance ? -1 : nearest + 1;
        if (mSelected != -1)
        {
            const size_t x = size_t(2 * (mSelected - 1));
            for (const size_t index : {x, x + 1})
                if (mOpenGestures.insert(index).second)
                    GetParamController(mIds[index]).BeginEdit();
            mStart = GetPoint(size_t(mSelected - 1));
            // Fixed at the press for the whole drag, like mStart and mPress, from which mouseDrag
            // computes each new position.
            const bool fine = e.mods.isCtrlDown() || e.mods.isRightButtonDown();
            mPrecision = fine ? mAttributes.mMousePrecisionFinetune : mAttributes.mMousePrecision;
            mPress = p;
            repaint();
        }
    }
    SmartComponent::mouseDown(e);
}

void EnvelopeMixer::mouseDrag(const juce::MouseEvent& e)
{
    if (!AcceptsMouse())
        return;
    juce::Point<float> p;
    // The zero test guards the divisions below, for Attributes that did not come through Create.
    if (mSelected != -1 && mPrecision != 0 && MouseToSquare(e.position, p))
    {
        const float precision = float(mPrecision);
        // Movement is measured in the square, so a drag to the right on screen raises x and y
        // together. With precision -1, a start of 0.3 and a movement of 0.2 give 0.5; beyond 0 to
        // 1 the point stops at the edge.
        const float x = std::clamp(mStart.x - (p.x - mPress.x) / precision, 0.0f, 1.0f);
        const float y = std::clamp(mStart.y - (p.y - mPress.y) / precision, 0.0f, 1.0f);
        const size_t index = size_t(2 * (mSelected - 1));
        WriteFiniteValue(*this, mIds[index], x, false);
        WriteFiniteValue(*this, mIds[index + 1], y, false);
        if (mAttributes.mComputeCoeff)
        {
            // Bilinear weights of the dragged point for the corners (0, 0), (1, 0), (1, 1) and (0,
            // 1), in that order. They add up to 1: x 0.25 and y 0.5 give 0.375, 0.125, 0.125 and
            // 0.375.
            const float weights[] = {(1.0f - x) * (1.0f - y), x * (1.0f - y), x * y, (1.0f - x) * y};
            for (size_t k = 0; k < 4; ++k)
                WriteFiniteValue(*this, mIds[kParamCount + k], weights[k], false);
        }
        // Reads back what the controllers hold after the write. Two values are enough, because the
        // other points do not depend on this one.
        for (const size_t i : {index, index + 1})
        {
            const float v = GetParamController(mIds[i]).GetValue();
            mValues[i] = std::isfinite(v) ? v : 0.0f;
        }
        repaint();
    }
    SmartComponent::mouseDrag(e);
}

void EnvelopeMixer::mouseUp(const juce::MouseEvent& e)
{
    // The gestures of the press end even when the component was disabled meanwhile.
    mPress = {};
    // A click that selected nothing has no gesture to close and needs no repaint.
    if (mSelected != -1 || !mOpenGestures.empty())
    {
        EndGestures();
        mSelected = -1;
        repaint();
    }
    if (AcceptsMouse())
        SmartComponent::mouseUp(e);
}

void EnvelopeMixer::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    const float w = float(getWidth());
    const float h = float(getHeight());
    if (w < 1.0f || h < 1.0f)
        return;
    const float thickness = h * 0.007f;
    const int highlighted = GetHighlightedSegment();
    // Segment n joins points n - 1 and n, counted from 0, which matches the numbering of the
    // highlight slots.
    for (size_t segment = 1; segment < kPointCount; ++segment)
    {
        const juce::Point<int> from = PixelOf(GetPoint(segment - 1));
        const juce::Point<int> to = PixelOf(GetPoint(segment));
        g.setColour(int(segment) == highlighted ? mAttributes.mHighlightColour : mAttributes.mLineColour);
        g.drawLine(juce::Line<float>(from.toFloat(), to.toFloat()), thickness);
    }
    // Taken from the current size, so the images scale with the component. Both are 0 if the first
    // image was missing or the mixer had no size when the ratios were recorded.
    const int imageWidth = int(w * mWidthRatio);
    const int imageHeight = int(h * mHeightRatio);
    for (size_t i = 0; i < kPointCount; ++i)
    {
        // The "Off" image shows the dragged point, the "On" image the others.
        const bool dragged = mSelected == int(i) + 1;
        const juce::Image image = GetImage(ImageRole(2 * i + (dragged ? 0 : 1)));
        if (!image.isValid())
            continue;
        const juce::Point<int> centre = PixelOf(GetPoint(i));
        // Centred on the point and drawn after the lines, with the whole source image stretched
        // into the scaled rectangle.
        g.drawImage(image, centre.x - imageWidth / 2, centre.y - imageHeight / 2, imageWidth, imageHeight, 0, 0,
                    image.getWidth(), image.getHeight());
    }
}
} // namespace JuceVelmoraLib
