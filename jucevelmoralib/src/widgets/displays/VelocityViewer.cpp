/*
 * Paints a selected MIDI velocity, or a range of two, as short lines with numbers on a vertical
 * scale. The selection comes in through the slot made by CreateSlot or a direct call to
 * SetSelectedVelocityRange, which stores it and asks for a repaint; PaintComponent then works out
 * all geometry afresh from the current size. Lines and labels use different vertical ranges, so a
 * label near either end stays inside the component while its line keeps its exact place.
 */
#include "jucevelmoralib/src/widgets/displays/VelocityViewer.h"

#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <cmath>
#include <functional>

namespace JuceVelmoraLib
{
namespace
{
// One velocity step as a fraction of the scale, 1/127: velocity 1 gives 0 and velocity 127 gives
// 126/127, about 0.992.
constexpr float kStep = 0.007874016f;

bool InRange(std::int32_t velocity)
{
    return velocity >= 1 && velocity <= 127;
}

float TextHeight(const juce::Font& font, const juce::String& text)
{
    // The height is measured from the laid-out glyphs, not taken from the font's nominal line
    // height; -1 means all glyphs.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox(0, -1, true).getHeight();
}
} // namespace

VelocityViewer::VelocityViewer(const std::string& name) : SmartComponent(name) {}

void VelocityViewer::ReadWidgetAttributes(const rapidxml::xml_node<char>* element,
                                          const rapidxml::xml_node<char>* style, BasicShared& context)
{
    SmartComponent::ReadWidgetAttributes(element, style, context);
    mNotesHeight = XMLUtils::GetOptionalAttributeWithMax<float>("notes-height", element, style, 20.0f,
                                                                context.mDoubleConstants, 3.4028235e38f);
}

bool VelocityViewer::CreateSlot(const std::string& name)
{
    if (name != "SetSelectedVelocityRange")
        return SmartComponent::CreateSlot(name);
    RegisterSlot<void(std::int32_t, std::int32_t)>(
        name, std::function<void(std::int32_t, std::int32_t)>(
                  [this](std::int32_t first, std::int32_t last) { SetSelectedVelocityRange(first, last); }));
    return true;
}

void VelocityViewer::SetSelectedVelocityRange(std::int32_t first, std::int32_t last)
{
    // Stored unchecked: PaintComponent does the range test, so a value such as 0 clears the
    // display.
    mFirst = first;
    mLast = last;
    repaint();
}

int VelocityViewer::LineY(float height, float notesHeight, float v)
{
    // Half of notesHeight stays free at each end: with height 148 and notesHeight 20, v = 0 gives
    // 138 and v = 1 gives 10.
    return static_cast<int>(height - notesHeight / 2.0f - (height - notesHeight) * v);
}

void VelocityViewer::SpreadLabels(int h2, int lh, int& yFirst, int& yLast)
{
    // yFirst belongs to the lower velocity and so has the larger y. With lh 12, yFirst 50 and
    // yLast 46, the gap of 4 gives d = 4 and the labels move to 54 and 42.
    if (yFirst - yLast < lh)
    {
        const int d = (lh - (yFirst - yLast)) / 2;
        yLast -= d;
        yFirst += d;
    }
    // Pushing apart can leave the area, so the pair is shifted together, which keeps the gap just
    // made.
    if (yLast < 0)
    {
        yFirst -= yLast;
        yLast = 0;
    }
    if (yFirst > h2)
    {
        // yLast must move before yFirst is overwritten, because the shift is computed from the old
        // yFirst.
        yLast += h2 - yFirst;
        yFirst = h2;
    }
}

void VelocityViewer::PaintComponent(juce::Graphics& g)
{
    if (!InRange(mFirst) || !InRange(mLast))
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float e = mNotesHeight * GetScaleFactor();
    const juce::Font font = TextElement().GetFont();
    const juce::Colour line = BorderStroke().GetColour();
    const juce::Colour label = GetTextColour();
    g.setFont(font);
    const int labelX = static_cast<int>(0.25f * w);
    const int labelW = static_cast<int>(0.7f * w);
    const auto drawLine = [&](float v) {
        if (w > 0.0f)
        {
            g.setColour(line);
            g.fillRect(juce::Rectangle<float>(0.8f * w, static_cast<float>(LineY(h, e, v)), w - 0.8f * w, 1.0f));
        }
    };
    const auto drawLabel = [&](const juce::String& text, int y, int height) {
        g.setColour(label);
        g.drawText(text, labelX, y, labelW, height, juce::Justification::centredBottom, true);
    };
    if (mFirst == mLast)
    {
        const float v = static_cast<float>(mFirst - 1) * kStep;
        const juce::String text(mFirst);
        const int th = juce::roundToInt(TextHeight(font, text));
        const int lh = th + 1;
        drawLine(v);
        // The label's top runs from free at v = 0 up towards 0, so the text box is never cut off
        // at the bottom.
        const float free = h - static_cast<float>(lh);
        drawLabel(text, static_cast<int>(free - free * v), lh);
        return;
    }
    const float vf = static_cast<float>(mFirst - 1) * kStep;
    const float vl = static_cast<float>(mLast - 1) * kStep;
    const juce::String firstText(mFirst);
    const float firstHeight = TextHeight(font, firstText);
    const int lh = static_cast<int>(firstHeight + 1.0f);
    const float h2 = h - (firstHeight + 1.0f);
    drawLine(vf);
    drawLine(vl);
    int yf = static_cast<int>(h2 - vf * h2);
    int yl = static_cast<int>(h2 - vl * h2);
    SpreadLabels(static_cast<int>(h2), lh, yf, yl);
    drawLabel(firstText, yf, lh);
    drawLabel(juce::String(mLast), yl, lh);
}
} // namespace JuceVelmoraLib
