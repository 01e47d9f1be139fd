/*
 * Draws a vertical keyboard with note names beside a zoomable component and turns drags on it into
 * scrolling or zooming of that component. Attributes give the note range, the colours and the
 * component's name, which is resolved to a pointer only after the whole interface is loaded.
 * Painting divides the height evenly among the notes, with the highest at the top. The hovered
 * note arrives through a slot and is drawn before the regular labels, so that they can give way to
 * it.
 */
#include "jucevelmoralib/src/widgets/rolls/PianoRuler.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"
#include "jucevelmoralib/src/widgets/rolls/PianoRoll.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace JuceVelmoraLib
{
namespace
{
bool IsBlack(int note)
{
    // The second modulo keeps negative notes in range: -2 % 12 is -2 in C++, and adding 12 gives
    // 10, a black key.
    switch (((note % 12) + 12) % 12)
    {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10: return true;
    default: return false;
    }
}
} // namespace

PianoRuler::PianoRuler(const std::string& name) : SmartComponent(name)
{
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

// Each member's present value serves as the default, so a missing attribute leaves it unchanged.
void PianoRuler::ReadWidgetAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                                      BasicShared& context)
{
    SmartComponent::ReadWidgetAttributes(element, style, context);
    const auto& numbers = context.mDoubleConstants;
    mZoomableName = XMLUtils::GetOptionalStringAttribute(context, "zoomable-comp", element, style, mZoomableName);
    mMinimumNote = XMLUtils::GetOptionalAttributeWithMax<int>("minimum-midi-note", element, style, mMinimumNote,
                                                              numbers, std::numeric_limits<int>::max());
    mNoteCount = XMLUtils::GetOptionalAttributeWithMax<int>("nb-notes", element, style, mNoteCount, numbers,
                                                            std::numeric_limits<int>::max());
    const float zoom = XMLUtils::GetOptionalAttributeWithMax<float>("max-zoom", element, style, mMaxZoom, numbers,
                                                                    std::numeric_limits<float>::max());
    // A non-finite zoom is dropped here because it would spoil the limit computed in mouseDrag.
    mMaxZoom = std::isfinite(zoom) ? zoom : mMaxZoom;
    mBlackKeys = AColour::GetOptionalColourAttribute("black-keys-color", element, style, context, mBlackKeys);
    mWhiteKeys = AColour::GetOptionalColourAttribute("white-keys-color", element, style, context, mWhiteKeys);
}

// The name can be looked up only now, since the target may be declared after the ruler. With
// another kind of context the lookup is skipped, and drags then do nothing while mZoomable is
// null.
void PianoRuler::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context);
    if (shared == nullptr)
        return;
    SmartComponent* found = shared->GetRequiredComponent(mZoomableName, "PianoRuler", GetNameUtf8());
    mZoomable = dynamic_cast<ZoomableComponent*>(found);
    if (mZoomable == nullptr)
        THROW_CEXCEPTION(GetNameUtf8() + " : " + mZoomableName + " is not a zoomable component");
}

// Registers the slot when it is asked for by name; other names go to the base class.
bool PianoRuler::CreateSlot(const std::string& name)
{
    if (name == "SetHoveredNote")
    {
        RegisterSlot<void(std::int32_t)>(name, [this](std::int32_t note) { SetHoveredNote(note); });
        return true;
    }
    return SmartComponent::CreateSlot(name);
}

// A negative note removes the marker, as PaintComponent draws it only from 0 up.
void PianoRuler::SetHoveredNote(int note)
{
    mHoveredNote = note;
    repaint();
}

// Key heights and label positions derive from the component's size, so a new layout needs a new
// picture.
void PianoRuler::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    repaint();
}

// Keys fill the right half and labels the left. An empty range returns at once, which also avoids
// dividing the height by zero.
void PianoRuler::PaintComponent(juce::Graphics& g)
{
    if (mNoteCount <= 0)
        return;
    const float W = static_cast<float>(getWidth());
    const float H = static_cast<float>(getHeight());
    const float kh = H / static_cast<float>(mNoteCount);
    const float half = W * 0.5f;
    for (int i = 0; i < mNoteCount; ++i)
    {
        // Index 0 is the top key: with minimum 36 and 48 notes it is note 83, and index 47 is note
        // 36.
        const int n = mMinimumNote + mNoteCount - 1 - i;
        g.setColour(IsBlack(n) ? mBlackKeys : mWhiteKeys);
        g.fillRect(half, static_cast<float>(i) * kh, W - half, kh);
    }
    const auto& drawable = GetCurrentDrawable();
    const juce::Font font = drawable.TextElement().GetFont();
    const juce::Colour border = drawable.BorderStroke().GetColour();
    const auto measure = [&](const juce::String& text) {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText(font, text, 0.0f, 0.0f);
        const juce::Rectangle<float> box = glyphs.getBoundingBox(0, -1, true);
        return juce::Point<int>(juce::roundToInt(box.getWidth()), juce::roundToInt(box.getHeight()));
    };
    const int labelWidth = static_cast<int>(half);
    juce::Rectangle<int> hoveredLabel;
    g.setFont(font);
    if (mHoveredNote >= 0)
    {
        // This is the bottom edge of the note's key. With minimum 0, 128 notes and keys 10 pixels
        // high, note 60 fills 670 to 680 and y is 680.
        const int y = static_cast<int>(static_cast<float>(mMinimumNote + mNoteCount - mHoveredNote) * kh + 0.5f);
        const juce::String label(PianoRoll::NoteName(mHoveredNote));
        const juce::Point<int> size = measure(label);
        // An alpha of 204 out of 255 draws the hovered name at 80% opacity.
        g.setColour(drawable.GetTextColour().withAlpha(static_cast<juce::uint8>(204)));
        g.drawFittedText(label, 0, y - size.y - 1, labelWidth, size.y + 1, juce::Justification::centredBottom, 1);
        hoveredLabel = {0, y - size.y - 1, size.x, size.y};
        g.setColour(border);
        g.fillRect(0.0f, static_cast<float>(y), W, 1.0f);
    }
    // Walks the edges between keys, one more than there are keys; y is the lower edge of note n.
    // At i = 0 that note lies just above the range and its lower edge is the top of the ruler.
    for (int i = 0; i <= mNoteCount; ++i)
    {
        const int n = mMinimumNote + mNoteCount - i;
        const int y = static_cast<int>(static_cast<float>(i) * kh + 0.5f);
        const int pitchClass = ((n % 12) + 12) % 12;
        // Pitch classes 5 and 0 are F and C, the white keys with no black key below them, so a
        // line is needed to part them from E and B.
        if (pitchClass == 5)
        {
            if (half < W)
            {
                g.setColour(border);
                g.fillRect(half, static_cast<float>(y), W - half, 1.0f);
            }
        }
        else if (pitchClass == 0)
        {
            const juce::String label(PianoRoll::NoteName(n));
            const juce::Point<int> size = measure(label);
            const juce::Rectangle<int> box(0, y - size.y - 1, size.x, size.y);
            // A C label that would run into the hovered one is left out, and its line is kept to
            // the keyboard half. Without a hovered note that rectangle is empty and the label is
            // drawn.
            if (!box.isEmpty() && !hoveredLabel.isEmpty() && box.intersects(hoveredLabel))
            {
                g.setColour(border);
                g.fillRect(half, static_cast<float>(y), W - half, 1.0f);
            }
            else
            {
                g.setColour(drawable.GetTextColour());
                g.drawFittedText(label, 0, y - size.y - 1, labelWidth, size.y + 1, juce::Justification::centredBottom,
                                 1);
                g.setColour(border);
                g.fillRect(0.0f, static_cast<float>(y), W, 1.0f);
            }
        }
    }
}

void PianoRuler::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    // Screen coordinates stay comparable between events even if the scroll or zoom moves this
    // component.
    mLastPoint = e.getScreenPosition();
}

void PianoRuler::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    Guarded("mouseDrag", [&] {
        const juce::Point<int> p = e.getScreenPosition();
        const int dy = p.y - mLastPoint.y;
        const int dx = mLastPoint.x - p.x;
        // Stored before the early returns, so each event measures only the movement since the
        // previous one.
        mLastPoint = p;
        if (mZoomable == nullptr)
            return;
        // The larger movement decides between scrolling and zooming; a tie scrolls.
        if (std::abs(dx) <= std::abs(dy))
        {
            mZoomable->ScrollBy(0, dy);
            return;
        }
        SmartComponent* attached = mZoomable->GetAttached();
        // The height is a divisor below, so an attached component without one cannot be zoomed.
        if (attached == nullptr || attached->getHeight() <= 0)
            return;
        // Each pixel counts for 1%, and dx is positive to the left: 10 pixels right gives 1.1, 10
        // pixels left gives 0.9.
        float factor = 1.0f - 0.01f * static_cast<float>(dx);
        // The factor that would bring the current height to the maximum zoom. With a scale of 1, a
        // described height of 400, a maximum of 4 and a current height of 800, it is 2, and a
        // larger factor is cut to that.
        const float limit = GetScaleFactor() * static_cast<float>(attached->mDescriptionBounds.getHeight()) * mMaxZoom /
                            static_cast<float>(attached->getHeight());
        if (std::isfinite(limit))
            factor = std::min(factor, limit);
        mZoomable->ZoomAroundPoint(0, factor,
                                   {juce::roundToInt(e.position.x), juce::roundToInt(e.position.y) + attached->getY()});
    });
}
} // namespace JuceVelmoraLib
