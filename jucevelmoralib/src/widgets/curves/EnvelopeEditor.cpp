/*
 * Lets the user drag five envelope points whose positions are computed from eleven parameters.
 * ReadValues copies the parameters into mValues and rebuilds mPoints, and painting and hit testing
 * work from those points. A press selects the nearest point, opens edit gestures on its parameters
 * and stores the starting values. Drags write new values to the parameters and then read them back
 * instead of moving the points directly, and release closes the gestures. PixelOf and
 * EnvelopeUnits convert between envelope units and pixels.
 */
#include "jucevelmoralib/src/widgets/curves/EnvelopeEditor.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/BaseLookAndFeel.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/curves/SmallCurveWidgets.h"
#include "jucevelmoralib/src/widgets/curves/VelocityCurveEditor.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
// Prefers the component's own look when it is a BaseLookAndFeel. Otherwise one fallback, created
// on first use and never deleted, serves all editors that need it.
BaseLookAndFeel& EnvelopeLook(juce::Component& component)
{
    if (auto* own = dynamic_cast<BaseLookAndFeel*>(&component.getLookAndFeel()))
        return *own;
    static BaseLookAndFeel* shared = new BaseLookAndFeel("envelope-editor");
    return *shared;
}

// A precision of 0 takes the default.
int Precision(const rapidxml::xml_node<char>* node, const rapidxml::xml_node<char>* style, const char* name,
              int fallback)
{
    const auto* attribute = XMLUtils::FindAttribute(name, node, style);
    if (attribute == nullptr)
        return fallback;
    // atoi also gives 0 for text that does not start with a number, so such text takes the
    // fallback too.
    const int value = std::atoi(attribute->value());
    return value == 0 ? fallback : value;
}
} // namespace

EnvelopeEditor* EnvelopeEditor::Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                       DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(node);
    Attributes attributes;
    // The sign matters, because mouseDrag subtracts the movement divided by this number: -1 makes
    // the point follow the mouse one to one, -5 makes it follow at a fifth of the speed, and a
    // positive value reverses the direction.
    attributes.mMousePrecision = Precision(node, style, "mouse-precision", -1);
    attributes.mMousePrecisionFinetune = Precision(node, style, "mouse-precision-finetune", -5);
    attributes.mY5Locked = XMLUtils::GetOptionalBoolAttribute("y5-locked", node, style, false,
                                                              context.mDoubleConstants);
    attributes.mLineColour = AColour::GetOptionalColourAttribute("line-color", node, style, context,
                                                                 attributes.mLineColour);
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    // Order decides meaning, since ReadValues picks parameters by position. A single param on the
    // node itself comes first, followed by the list.
    std::vector<std::int32_t> ids;
    if (node->first_attribute("param") != nullptr && parameters.mParamId != -1)
        ids.push_back(parameters.mParamId);
    ids.insert(ids.end(), parameters.mParamIds.begin(), parameters.mParamIds.end());
    CheckParameterCount(ids, kParamCount, "EnvelopeEditor");
    // Held by a unique_ptr so that an exception while the attributes are applied frees the editor.
    // The caller takes over the released pointer.
    auto editor = std::make_unique<EnvelopeEditor>(title, attributes, parameters.mGenerator, ids);
    DeclarativeUI::ApplyParametersAttributes(*editor, *editor, nullptr, parameters);
    return editor.release();
}

EnvelopeEditor::EnvelopeEditor(const std::string& name, const Attributes& attributes,
                               DeclarativeUI::IParameterControllerGenerator* generator,
                               const std::vector<std::int32_t>& ids)
    : SmartComponent(name), IViewControlled(generator, ids, this), mAttributes(attributes), mIds(ids)
{
    // Repeated here for editors built without Create: ReadValues indexes mIds up to kParamCount -
    // 1.
    CheckParameterCount(ids, kParamCount, "EnvelopeEditor");
    ReadValues();
    repaint();
}

EnvelopeEditor::~EnvelopeEditor()
{
    // Closes gestures still open if the editor is destroyed in the middle of a drag.
    EndGestures();
}

// Slot 0 is the first level; slots 1 to 8 alternate time and level for the next four points. Slot
// 9 is the alternative last time and slot 10 its switch, which is truncated to int, so 0.7 still
// counts as off. Values that are not finite become 0.
void EnvelopeEditor::ReadValues()
{
    for (size_t i = 0; i < kParamCount; ++i)
    {
        const float v = GetParamController(mIds[i]).GetValue();
        mValues[i] = std::isfinite(v) ? v : 0.0f;
    }
    const bool alternative = int(mValues[10]) != 0;
    const float last = alternative ? mValues[9] : mValues[7];
    mPoints[0] = {0.0f, mValues[0]};
    // Times are durations, so x adds up from point to point. The last segment gets a fixed extra
    // 0.2, which keeps it visible at time 0. Times of 0.5, 0.25, 0.25 and 0.3 put the points at x
    // 0, 0.5, 0.75, 1.0 and 1.5.
    mPoints[1] = {mValues[1], mValues[2]};
    mPoints[2] = {mValues[1] + mValues[3], mValues[4]};
    mPoints[3] = {mValues[1] + mValues[3] + mValues[5], mValues[6]};
    mPoints[4] = {mPoints[3].x + 0.2f + last, mValues[8]};
}

// Rereads everything whatever the id, because one changed time shifts all the points after it.
void EnvelopeEditor::UpdateViewFromModel(std::int32_t)
{
    ReadValues();
    repaint();
}

void EnvelopeEditor::LayoutChildren()
{
    // 5% of the height, truncated: 200 pixels give 10. PaintComponent uses it as the diameter of
    // the point circles.
    mPointSize = int(float(getHeight()) * 0.05f);
    UpdateViewFromModel(-1);
}

// The view covers x from -0.05 to 4.24 and y from 1.03 at the top to -0.03 at the bottom, which
// leaves a margin around times and levels of 0 to 1. At 430 by 107 pixels, the point (1, 1) lands
// on (105, 3).
juce::Point<float> EnvelopeEditor::PixelOf(juce::Point<float> point) const
{
    return {float(juce::roundToInt((point.x + 0.05f) / 4.29f * float(getWidth() - 1))),
            float(juce::roundToInt((1.03f - point.y) / 1.06f * float(getHeight() - 1)))};
}

// Inverse of PixelOf to within a pixel or so, as this one divides by the full size and does not
// round. The lower limit of 1 avoids dividing by zero before the component has a size.
juce::Point<float> EnvelopeEditor::EnvelopeUnits(juce::Point<float> mouse) const
{
    const float w = float(std::max(getWidth(), 1));
    const float h = float(std::max(getHeight(), 1));
    return {mouse.x / w * 4.29f - 0.05f, 1.03f - mouse.y / h * 1.06f};
}

bool EnvelopeEditor::AcceptsMouse() const
{
    return isEnabled() || IsEnabledForMouse();
}

// mOpenGestures holds slots of mIds, not parameter ids. Clearing it makes a second call do
// nothing.
void EnvelopeEditor::EndGestures()
{
    for (const int index : mOpenGestures)
        GetParamController(mIds[size_t(index)]).EndEdit();
    mOpenGestures.clear();
}

void EnvelopeEditor::mouseDown(const juce::MouseEvent& e)
{
    if (!AcceptsMouse())
        return;
    const juce::Point<float> p = EnvelopeUnits(e.position);
    float best = 0.0f;
    int nearest = -1;
    for (int k = 0; k < 5; ++k)
    {
        // Distances are squared. The strict comparison lets the earlier point win when two
        // coincide, as they do when a time and a level change are both 0.
        const float d = mPoints[size_t(k)].getDistanceSquaredFrom(p);
        if (nearest == -1 || d < best)
        {
            best = d;
            nearest = k;
        }
    }
    // Stored from 1 to 5, with -1 for none. The limit of 0.01 is a squared distance, so a point
    // can be grabbed from 0.1 envelope units away.
    mSelected = best > 0.01f ? -1 : nearest + 1;
    if (mSelected != -1)
    {
        // Point 3, for example, has its level in slot 4 and its time in slot 3. Point 1 has a
        // level but no time, as it stays at x 0.
        const int level = mSelected == 1 ? 0 : 2 * (mSelected - 1);
        const int time = mSelected == 1 ? -1 : level - 1;
        for (const int index : {time, level})
            if (index >= 0 && mOpenGestures.insert(index).second)
                GetParamController(mIds[size_t(index)]).BeginEdit();
        const bool alternative = int(mValues[10]) != 0;
        mStartX = mSelected == 1 ? 0.0f : (mSelected == 5 && alternative ? mValues[9] : mValues[size_t(time)]);
        mStartLevel = mValues[size_t(level)];
        // The precision is chosen at the press and holds for the entire drag; changing Ctrl later
        // has no effect.
        const bool fine = e.mods.isCtrlDown() || e.mods.isRightButtonDown();
        mPrecision = fine ? mAttributes.mMousePrecisionFinetune : mAttributes.mMousePrecision;
        mPress = p;
        repaint();
    }
    SmartComponent::mouseDown(e);
}

void EnvelopeEditor::mouseDrag(const juce::MouseEvent& e)
{
    // Create does not produce a precision of 0, but Attributes passed straight to the constructor
    // can, and it would divide by zero below.
    if (!AcceptsMouse() || mSelected == -1 || mPrecision == 0)
        return;
    const juce::Point<float> p = EnvelopeUnits(e.position);
    const float precision = float(mPrecision);
    // Works from the values at the press, so rounding does not build up over a drag. Starting at
    // 0.4, a movement of 0.2 gives 0.6 with precision -1 and 0.44 with -5. The result is the
    // length of the segment before the point, not its position, so later points move along.
    const float x = std::clamp(mStartX - (p.x - mPress.x) / precision, 0.0f, 1.0f);
    float level = std::clamp(mStartLevel - (p.y - mPress.y) / precision, 0.0f, 1.0f);
    if (mSelected == 5 && mAttributes.mY5Locked)
        level = mStartLevel;
    if (mSelected == 1)
        WriteFiniteValue(*this, mIds[0], level, false);
    else
    {
        const size_t levelIndex = size_t(2 * (mSelected - 1));
        WriteFiniteValue(*this, mIds[levelIndex - 1], x, false);
        WriteFiniteValue(*this, mIds[levelIndex], level, false);
    }
    // Shows what the controllers now hold, which need not be exactly what was written.
    ReadValues();
    repaint();
    SmartComponent::mouseDrag(e);
}

void EnvelopeEditor::mouseUp(const juce::MouseEvent& e)
{
    // The gestures of the press end even when the component was disabled meanwhile.
    mPress = {};
    EndGestures();
    mSelected = -1;
    if (AcceptsMouse())
        SmartComponent::mouseUp(e);
}

void EnvelopeEditor::PaintComponent(juce::Graphics& g)
{
    const float w = float(getWidth());
    const float h = float(getHeight());
    std::array<juce::Point<float>, 5> px {};
    for (size_t i = 0; i < 5; ++i)
        px[i] = PixelOf(mPoints[i]);
    // The last segment is a curve whose control point lies 30% along in x but 92% in y, so it
    // moves steeply at first and then flattens. From (100, 20) to (200, 120) the control point is
    // (130, 112).
    const juce::Point<float> control(px[3].x + 0.3f * std::abs(px[4].x - px[3].x),
                                     px[3].y + 0.92f * (px[4].y - px[3].y));
    juce::Path line;
    line.startNewSubPath(px[0]);
    for (size_t i = 1; i < 4; ++i)
        line.lineTo(px[i]);
    line.quadraticTo(control, px[4]);
    // Follows the same points and curve as the line, then extends level to both side edges and
    // closes along the bottom.
    juce::Path fill;
    fill.startNewSubPath(0.0f, h);
    fill.lineTo(0.0f, px[0].y);
    fill.lineTo(px[0]);
    for (size_t i = 1; i < 4; ++i)
        fill.lineTo(px[i]);
    fill.quadraticTo(control, px[4]);
    fill.lineTo(w, px[4].y);
    fill.lineTo(w, h);
    fill.closeSubPath();
    const juce::Colour colour = mAttributes.mLineColour;
    EnvelopeLook(*this).StrokePathWithShadow(g, line, h * 0.007f, h * 0.03f, colour);
    // Fades from alpha 33 at the top of the component to 0 at the bottom. It is painted over the
    // line, and the points come last, on top of both.
    g.setGradientFill(juce::ColourGradient(colour.withAlpha(juce::uint8(33)), 0.0f, 0.0f,
                                           colour.withAlpha(juce::uint8(0)), 0.0f, h, false));
    g.fillPath(fill);
    const int s = mPointSize;
    for (const auto& p : px)
    {
        const float left = p.x - float(s / 2);
        const float top = p.y - float(s / 2);
        g.setColour(colour);
        g.drawEllipse(left, top, float(s), float(s), h * 0.005f);
        g.setColour(colour.withAlpha(juce::uint8(128)));
        // One pixel smaller on each side than the outline.
        g.fillEllipse(left + 1.0f, top + 1.0f, float(s - 2), float(s - 2));
    }
}
} // namespace JuceVelmoraLib
