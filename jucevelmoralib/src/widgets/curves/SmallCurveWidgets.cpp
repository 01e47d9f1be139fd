/*
 * Implements three small parameter views: an editable quadratic curve, a box display that shows a
 * size and an opacity, and a ribbon that springs back to its centre. Each factory reads the node,
 * builds the widget under a unique pointer, applies the common parameter attributes and hands
 * ownership to the caller. Model updates lead back to the parameter values, which painting then
 * turns into pixels. The two mouse-driven widgets bracket their writes with BeginEdit and EndEdit,
 * and their destructors close an edit that is still open.
 */
#include "jucevelmoralib/src/widgets/curves/SmallCurveWidgets.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/widgets/curves/VelocityCurveEditor.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
// The negated test sends NaN to 0 along with zero and negative values. Between the limits it
// rounds, so 0.25 gives 64.
juce::uint8 AlphaOf(float value)
{
    return !(value > 0.0f) ? 0 : (value >= 1.0f ? 255 : juce::uint8(std::lround(value * 255.0f)));
}

// Puts the single "param" id ahead of the listed ones. The order matters because the widgets give
// each id its role by position; an id of -1 is left out.
std::vector<std::int32_t> ListedIds(const DeclarativeUI::ParametersAttributes& parameters,
                                    const rapidxml::xml_node<char>* node)
{
    std::vector<std::int32_t> ids;
    if (node->first_attribute("param") != nullptr && parameters.mParamId != -1)
        ids.push_back(parameters.mParamId);
    ids.insert(ids.end(), parameters.mParamIds.begin(), parameters.mParamIds.end());
    return ids;
}
} // namespace

// The count must match exactly. Factories check before building and constructors check again, as
// later code indexes the ids without a bounds test.
void CheckParameterCount(const std::vector<std::int32_t>& ids, size_t n, const std::string& className)
{
    if (ids.size() != n)
        THROW_CEXCEPTION("[" + className + "] needs " + std::to_string(n) + " parameters, got " +
                         std::to_string(ids.size()));
}

// ---- modulation curve ----

ModulationCurve* ModulationCurve::Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                         DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(node);
    Attributes attributes;
    attributes.mLineColour = AColour::GetOptionalColourAttribute("line-color", node, style, context,
                                                                 attributes.mLineColour);
    attributes.mArrowColour = AColour::GetOptionalColourAttribute("arrow-color", node, style, context,
                                                                  attributes.mArrowColour);
    attributes.mBackgroundColour = AColour::GetOptionalColourAttribute("background-color", node, style, context,
                                                                       attributes.mBackgroundColour);
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    const std::vector<std::int32_t> ids = ListedIds(parameters, node);
    CheckParameterCount(ids, 4, "ModulationCurve");
    auto curve = std::make_unique<ModulationCurve>(title, attributes, parameters.mGenerator, ids);
    DeclarativeUI::ApplyParametersAttributes(*curve, *curve, nullptr, parameters);
    return curve.release();
}

ModulationCurve::ModulationCurve(const std::string& name, const Attributes& attributes,
                                 DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<std::int32_t>& ids)
    : SmartComponent(name), IViewControlled(generator, ids, this), mAttributes(attributes), mIds(ids)
{
    CheckParameterCount(ids, 4, "ModulationCurve");
    ReadValues();
    repaint();
}

ModulationCurve::~ModulationCurve()
{
    // Balances each BeginEdit when the component is destroyed in the middle of a drag.
    EndGestures();
}

// The width spans -0.055 to 1.045 in curve units, which leaves a margin around 0..1. At width 201,
// x = 0 lands on column 10 and x = 1 on column 192.
float ModulationCurve::PixelX(float x) const
{
    return float(juce::roundToInt((x + 0.055f) / 1.1f * float(getWidth() - 1)));
}

// The height spans 1.1 at the top down to -0.1. At height 121, y = 1 lands on row 10 and y = 0 on
// row 110.
float ModulationCurve::PixelY(float y) const
{
    return float(juce::roundToInt((1.1f - y) / 1.2f * float(getHeight() - 1)));
}

// Turns a mouse position into the curve units of PixelX and PixelY; sizes are held at 1 or more so
// an empty component does not divide by zero.
juce::Point<float> ModulationCurve::CurveUnits(juce::Point<float> mouse) const
{
    const float w = float(std::max(getWidth(), 1));
    const float h = float(std::max(getHeight(), 1));
    return {mouse.x / w * 1.1f - 0.055f, 1.1f - mouse.y / h * 1.2f};
}

bool ModulationCurve::AcceptsMouse() const
{
    return isEnabled() || IsEnabledForMouse();
}

// The ids are, in order, the start height, the control point's x and y, and the end height.
void ModulationCurve::ReadValues()
{
    for (size_t i = 0; i < 4; ++i)
        mValues[i] = GetParamController(mIds[i]).GetValue();
}

void ModulationCurve::UpdateViewFromModel(std::int32_t)
{
    ReadValues();
    repaint();
}

// The end points move only vertically, so x is used for the control point alone. Reading the
// values back makes the drawing show what the controllers hold after the write.
void ModulationCurve::Write(float x, float y)
{
    switch (mSelected)
    {
    case kStart: WriteFiniteValue(*this, mIds[0], y, false); break;
    case kControl:
        WriteFiniteValue(*this, mIds[1], x, false);
        WriteFiniteValue(*this, mIds[2], y, false);
        break;
    case kEnd: WriteFiniteValue(*this, mIds[3], y, false); break;
    default: return;
    }
    ReadValues();
    repaint();
}

// Emptying the set makes a second call harmless, so both mouseUp and the destructor can use this.
void ModulationCurve::EndGestures()
{
    for (const int index : mOpenGestures)
        GetParamController(mIds[size_t(index)]).EndEdit();
    mOpenGestures.clear();
}

void ModulationCurve::mouseDown(const juce::MouseEvent& e)
{
    if (!AcceptsMouse())
        return;
    const juce::Point<float> p = CurveUnits(e.position);
    const juce::Point<float> candidates[] = {{0.0f, mValues[0]}, {mValues[1], mValues[2]}, {1.0f, mValues[3]}};
    float best = 0.0f;
    int nearest = kNone;
    for (int k = 0; k < 3; ++k)
    {
        const float dx = p.x - candidates[k].x;
        const float dy = p.y - candidates[k].y;
        const float d = dx * dx + dy * dy;
        // The first candidate always wins over kNone; after that only a strictly smaller distance
        // does, so a tie keeps the earlier point. The result k + 1 relies on kStart, kControl and
        // kEnd being 1, 2 and 3.
        if (nearest == kNone || d < best)
        {
            best = d;
            nearest = k + 1;
        }
    }
    // The distance is squared, so a press selects a point within about 0.14 curve units.
    mSelected = best > 0.02f ? kNone : nearest;
    if (mSelected != kNone)
    {
        const std::vector<int> indexes = mSelected == kStart     ? std::vector<int> {0}
                                         : mSelected == kControl ? std::vector<int> {1, 2}
                                                                 : std::vector<int> {3};
        for (const int index : indexes)
            if (mOpenGestures.insert(index).second)
                GetParamController(mIds[size_t(index)]).BeginEdit();
        // The selected point jumps to the pointer at once, so the drag starts from the pointer and
        // not from the old value. A press at y = 0.4 dragged to 0.7 gives 0.4 + 0.3 = 0.7.
        mStart = {mSelected == kStart ? 0.0f : (mSelected == kControl ? p.x : 1.0f), p.y};
        mPress = p;
        Write(p.x, p.y);
    }
    SmartComponent::mouseDown(e);
}

void ModulationCurve::mouseDrag(const juce::MouseEvent& e)
{
    if (!AcceptsMouse() || mSelected == kNone)
        return;
    const juce::Point<float> p = CurveUnits(e.position);
    Write(std::clamp(mStart.x + (p.x - mPress.x), 0.0f, 1.0f), std::clamp(mStart.y + (p.y - mPress.y), 0.0f, 1.0f));
    SmartComponent::mouseDrag(e);
}

void ModulationCurve::mouseUp(const juce::MouseEvent& e)
{
    // The gestures of the press end even when the component was disabled meanwhile.
    mPress = {};
    EndGestures();
    mSelected = kNone;
    if (AcceptsMouse())
        SmartComponent::mouseUp(e);
}

void ModulationCurve::PaintComponent(juce::Graphics& g)
{
    const float h = float(getHeight());
    g.fillAll(mAttributes.mBackgroundColour);
    g.setColour(mAttributes.mArrowColour);
    g.drawArrow(juce::Line<float>(PixelX(0.0f), PixelY(0.0f), PixelX(0.0f), PixelY(1.0f)), h * 0.01f, h * 0.04f,
                h * 0.08f);
    // The horizontal axis sits at value 0.5, the vertical one at x = 0. Line widths, arrow heads
    // and dots all scale with the height: at 200 pixels the lines are 2 wide and the dots 8.
    g.drawArrow(juce::Line<float>(PixelX(0.0f), PixelY(0.5f), PixelX(1.0f), PixelY(0.5f)), h * 0.01f, h * 0.04f,
                h * 0.08f);
    g.setColour(mAttributes.mLineColour);
    const float s = h * 0.04f;
    for (const auto& [x, y] :
         {std::pair(0.0f, mValues[0]), std::pair(1.0f, mValues[3]), std::pair(mValues[1], mValues[2])})
        g.fillEllipse(PixelX(x) - s / 2.0f, PixelY(y) - s / 2.0f, s, s);
    juce::Path curve;
    curve.startNewSubPath(PixelX(0.0f), PixelY(mValues[0]));
    // The curve passes through both end points but is only pulled towards the middle one, so that
    // dot usually lies off the line.
    curve.quadraticTo(PixelX(mValues[1]), PixelY(mValues[2]), PixelX(1.0f), PixelY(mValues[3]));
    g.strokePath(curve, juce::PathStrokeType(h * 0.01f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// ---- reverb screen ----

ReverbScreen* ReverbScreen::Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                   DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(node);
    const juce::Colour colour = AColour::GetOptionalColourAttribute("color", node, style, context,
                                                                    juce::Colour(0xFF808080u));
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    const std::vector<std::int32_t> ids = ListedIds(parameters, node);
    CheckParameterCount(ids, 2, "ReverbScreen");
    auto screen = std::make_unique<ReverbScreen>(title, parameters.mGenerator, ids, colour);
    DeclarativeUI::ApplyParametersAttributes(*screen, *screen, nullptr, parameters);
    return screen.release();
}

ReverbScreen::ReverbScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<std::int32_t>& ids, juce::Colour colour)
    : SmartComponent(name), IViewControlled(generator, ids, this), mIds(ids), mColour(colour)
{
    CheckParameterCount(ids, 2, "ReverbScreen");
    // Loads both values for the first paint; the id passed makes no difference, because the update
    // reads the two parameters each time.
    UpdateViewFromModel(ids[0]);
}

void ReverbScreen::UpdateViewFromModel(std::int32_t)
{
    mSize = GetParamController(mIds[0]).GetValue();
    mOpacity = GetParamController(mIds[1]).GetValue();
    repaint();
}

// Places two overlapping boxes inside a centred area that covers half the component at size 0 and
// all of it at size 1; a non-finite size counts as 0. At 200 x 100 and size 1 the front box is 180
// x 90 at (0, 10) and the back one 162 x 81 at (38, 0).
std::pair<juce::Rectangle<int>, juce::Rectangle<int>> ReverbScreen::Rectangles() const
{
    const int width = getWidth();
    const int height = getHeight();
    const float s = (std::clamp(std::isfinite(mSize) ? mSize : 0.0f, 0.0f, 1.0f) + 1.0f) * 0.5f;
    const int dH = int(float(height) * s);
    const int e = int(float(dH) * 0.1f);
    const int f = (height - dH) / 2;
    const int dW = int(float(width) * s);
    const int m = int(float(dW) * 0.1f);
    const int x1 = (width - dW) / 2;
    const int w1 = dW - m;
    const int h1 = dH - e;
    const int x2 = int(float(w1) * 0.100000024f + float(m) + float(x1));
    const int w2 = int(float(w1) * 0.9f);
    const int h2 = int(float(h1) * 0.9f);
    return {{x1, e + f, w1, h1}, {x2, f, w2, h2}};
}

void ReverbScreen::PaintComponent(juce::Graphics& g)
{
    const auto [front, back] = Rectangles();
    juce::Path path;
    path.addRectangle(front);
    path.addRectangle(back);
    // Joins matching corners with thin segments in the same path, so the fill and the outline both
    // cover them.
    const auto edge = [&](juce::Point<int> a, juce::Point<int> b) {
        path.addLineSegment(juce::Line<float>(a.toFloat(), b.toFloat()), 0.5f);
    };
    edge(front.getTopLeft(), back.getTopLeft());
    edge(front.getTopRight(), back.getTopRight());
    edge(front.getBottomLeft(), back.getBottomLeft());
    edge(front.getBottomRight(), back.getBottomRight());
    // The fill uses half the opacity, so an opacity of 1 gives alpha 128, while the outline keeps
    // the full colour.
    g.setColour(mColour.withAlpha(AlphaOf(mOpacity * 0.5f)));
    g.fillPath(path);
    g.setColour(mColour);
    g.strokePath(path, juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// ---- ribbon ----

Ribbon* Ribbon::Create(const rapidxml::xml_node<char>* node, const std::string& title, DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    const auto* image = node->first_attribute("image");
    if (image == nullptr)
        THROW_CEXCEPTION("Attribute (image) required not defined");
    const std::string path = context.SubstituteConstants(image->value());
    auto ribbon = std::make_unique<Ribbon>(title, parameters.mGenerator, parameters.mParamId);
    // An empty path is accepted and the ribbon then paints nothing; only a path that cannot be
    // loaded throws.
    if (!path.empty() && !ribbon->SetImagePath("image", path, true))
        THROW_CEXCEPTION("Can't find image " + path + " for ribbon " + title);
    DeclarativeUI::ApplyParametersAttributes(*ribbon, *ribbon, nullptr, parameters);
    return ribbon.release();
}

Ribbon::Ribbon(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this), mParamId(paramId)
{
}

Ribbon::~Ribbon()
{
    stopTimer();
    if (mGestureOpen)
        GetParamController(mParamId).EndEdit();
}

int Ribbon::ImageWidth() const
{
    const juce::Image image = GetImage("image");
    return image.isValid() ? image.getWidth() : 0;
}

bool Ribbon::AtRest() const
{
    // The rest position is 0.5, compared with a small tolerance. The cast is needed because
    // GetParamController is not callable on a const object.
    return std::abs(const_cast<Ribbon*>(this)->GetParamController(mParamId).GetValue() - 0.5f) < 1e-4f;
}

void Ribbon::mouseDown(const juce::MouseEvent& e)
{
    if (!mGestureOpen)
    {
        GetParamController(mParamId).BeginEdit();
        mGestureOpen = true;
    }
    mVisible = true;
    mPressed = true;
    const float width = float(getWidth());
    mPressX = juce::roundToInt(e.position.x);
    // Presses within 2% of either edge snap to it, which gives the drag its full travel. At width
    // 200, column 3 becomes 0 and column 197 becomes 200. The press alone writes no value.
    if (float(mPressX) <= width * 0.02f)
        mPressX = 0;
    if (float(mPressX) >= width - width * 0.02f)
        mPressX = getWidth();
    repaint();
}

void Ribbon::mouseDrag(const juce::MouseEvent& e)
{
    mDragging = true;
    const float last = float(getWidth() - 1);
    if (!(last > 0.0f))
        return;
    const float d = std::clamp(e.position.x, 0.0f, last);
    // The thumb shifts left by a growing share of the image width: with a last column of 200 and
    // an image 20 wide, the pointer at 100 gives 90 and at 200 gives 180.
    mThumbX = int(d - d / last * float(ImageWidth()));
    // The value depends on the distance from the press, with 0.5 at the press itself. With a last
    // column of 200, pressing at 100 and dragging to 200 gives 0.75; pressing at 0 and dragging
    // there gives 1.
    const float value = (last + d - float(mPressX)) * (0.5f / last);
    if (std::isfinite(value))
        SetActiveParamsValue(value, true);
}

void Ribbon::mouseUp(const juce::MouseEvent&)
{
    mDragging = false;
    mPressed = false;
    mReleased = true;
    repaint();
    // The return to centre is written before EndEdit so that it belongs to the same gesture. The
    // flags are cleared earlier, so an update arriving from this write already sees the ribbon as
    // untouched.
    SetActiveParamsValue(0.5f, false);
    if (mGestureOpen)
    {
        GetParamController(mParamId).EndEdit();
        mGestureOpen = false;
    }
    startTimer(kHideDelayMs);
}

void Ribbon::UpdateViewFromModel(std::int32_t)
{
    mVisible = true;
    mReleased = false;
    // An untouched ribbon at its centre only restarts the hide delay; any other state is repainted
    // with the thumb shown.
    if (!mDragging && !mPressed && AtRest())
    {
        startTimer(kHideDelayMs);
        return;
    }
    repaint();
}

void Ribbon::timerCallback()
{
    // JUCE timers repeat, so stopping first makes this a single shot. A press keeps the thumb
    // visible, and mouseUp starts the delay again.
    stopTimer();
    if (mPressed)
        return;
    if (AtRest())
    {
        mVisible = false;
        mPressX = -1;
        repaint();
    }
}

// The position comes from the drag, else from the press point while held or just released, else
// from the parameter. A model update clears the released state, and the thumb then follows the
// value.
int Ribbon::ThumbX() const
{
    const int image = ImageWidth();
    const int last = getWidth() - 1;
    if (mDragging)
        return mThumbX;
    if (mPressed || mReleased)
    {
        const float f = float(std::clamp(mPressX, 0, std::max(last, 0)));
        return last > 0 ? int(f - f / float(last) * float(image)) : 0;
    }
    const float v = const_cast<Ribbon*>(this)->GetParamController(mParamId).GetValue();
    return int(float(last - image) * (std::isfinite(v) ? v : 0.5f));
}

void Ribbon::PaintComponent(juce::Graphics& g)
{
    if (!mVisible)
        return;
    const juce::Image image = GetImage("image");
    if (!image.isValid())
        return;
    // The whole image is scaled into a square whose side is the component's height.
    g.drawImage(image, ThumbX(), 0, getHeight(), getHeight(), 0, 0, image.getWidth(), image.getHeight());
}
} // namespace JuceVelmoraLib
