/*
 * Implements the two stackable jacks and the ring drawn over a highlighted one. Create builds a
 * jack from its XML element, reading the socket attributes and then the highlight colour, while
 * the constructor registers a slot that can change that colour later. CanConnect has to be asked
 * before AddConnection, as the add methods check nothing themselves. Both kinds use
 * mJackConnections, but an input stores it inverted and an output as a true count, so
 * GetConnectionCount is the reading that means the same for both.
 */
#include "jucevelmoralib/src/widgets/cables/StackableCables.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace JuceVelmoraLib
{
namespace
{
void RegisterHighlightSlot(DeclarativeUI::SmartComponent& jack, juce::Colour& colour)
{
    // The slot keeps references to the jack and to the colour, so both must live as long as the
    // slot does; the callers here pass the jack's own member.
    jack.RegisterSlot<void(const std::string&)>(
        "SetHighlightColor", std::function<void(const std::string&)>([&jack, &colour](const std::string& text) {
            colour = AColour::FromHexString(text);
            jack.repaint();
        }));
}

void ReadHighlightColour(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                         DeclarativeUI::SShared& context, juce::Colour& colour)
{
    // Without the attribute the colour stays as it was, which for a new jack is its default.
    if (const auto* found = XMLUtils::FindAttribute("highlight-color", element, style))
        colour = AColour::GetColourFromAttribute(found, context);
}
} // namespace

void PaintStackableHighlight(juce::Graphics& g, const IStackableCableIO& jack, juce::Colour colour, int width,
                             int height)
{
    if (!jack.mHighlighted || width <= 0 || height <= 0)
        return;
    const float m = static_cast<float>(std::min(width, height));
    const float r = m / 3.0f;
    float thickness = m * 0.08f;
    if (jack.mHovered)
    {
        colour = colour.interpolatedWith(juce::Colours::white, 0.4f);
        thickness *= 1.5f;
    }
    g.setColour(colour);
    g.drawEllipse(static_cast<float>(width / 2) - r, static_cast<float>(height / 2) - r, 2.0f * r, 2.0f * r, thickness);
}

// ---- input ----

StackableCableInput::StackableCableInput(const std::string& name) : CableInput(name)
{
    mJackConnections = 1;
    RegisterHighlightSlot(*this, mHighlightColour);
}

StackableCableInput::~StackableCableInput()
{
    // Disconnects while the object is still a StackableCableInput; once this body ends, virtual
    // calls no longer reach its overrides.
    DisconnectAll();
}

StackableCableInput* StackableCableInput::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                                 DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    // The unique_ptr frees the jack if reading an attribute throws; on success the caller receives
    // ownership.
    auto input = std::make_unique<StackableCableInput>(name);
    input->ReadSocketAttributes(element, style, context);
    ReadHighlightColour(element, style, context, input->mHighlightColour);
    return input.release();
}

int StackableCableInput::AddConnection()
{
    // Taking an input twice leaves the same state.
    mJackConnections = 0;
    return 0;
}

void StackableCableInput::RemoveConnection()
{
    mJackConnections = 1;
}

bool StackableCableInput::CanConnect() const
{
    return mJackConnections == 1;
}

int StackableCableInput::GetConnectionCount() const
{
    return mJackConnections == 0 ? 1 : 0;
}

void StackableCableInput::PaintComponent(juce::Graphics& g)
{
    PaintStackableHighlight(g, *this, mHighlightColour, getWidth(), getHeight());
}

// ---- output ----

StackableCableOutput::StackableCableOutput(const std::string& name, const std::string& target, int limit)
    : CableOutput(name, target)
{
    mJackConnections = 0;
    mLimit = limit;
    RegisterHighlightSlot(*this, mHighlightColour);
}

StackableCableOutput::~StackableCableOutput()
{
    DisconnectAll();
}

StackableCableOutput* StackableCableOutput::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                                   DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const std::string target = ReadOutTarget(element, name, context);
    double limit = 1.0;
    if (const auto* found = XMLUtils::FindAttribute("stack-max", element, style))
        limit = ArithmeticExpression::Evaluate(found->value(), context.mDoubleConstants);
    if (!std::isfinite(limit))
        THROW_CEXCEPTION(name + ": attribute stack-max is not a finite number");
    const double largest = static_cast<double>(std::numeric_limits<int>::max());
    // The clamp comes before the cast because a double outside int's range has no defined
    // conversion. A fraction is cut off, so 2.9 allows 2 cables, and -3 becomes 0, which refuses
    // every cable.
    auto output = std::make_unique<StackableCableOutput>(name, target,
                                                         static_cast<int>(std::clamp(limit, 0.0, largest)));
    output->ReadSocketAttributes(element, style, context);
    ReadHighlightColour(element, style, context, output->mHighlightColour);
    return output.release();
}

int StackableCableOutput::AddConnection()
{
    // The postfix increment answers the count before this cable, so the first cable gets 0.
    return mJackConnections++;
}

void StackableCableOutput::RemoveConnection()
{
    // A count never goes below no cable.
    mJackConnections = std::max(0, mJackConnections - 1);
}

bool StackableCableOutput::CanConnect() const
{
    return mJackConnections < mLimit;
}

int StackableCableOutput::GetConnectionCount() const
{
    return mJackConnections;
}

void StackableCableOutput::PaintComponent(juce::Graphics& g)
{
    PaintStackableHighlight(g, *this, mHighlightColour, getWidth(), getHeight());
}
} // namespace JuceVelmoraLib
