#pragma once

// Cable jacks that take several cables: an input is free or taken, an output counts its cables up to a limit.
// The cable logic sets their highlight state; a highlighted jack draws a ring over itself, brighter and
// thicker while hovered.

#include "jucevelmoralib/src/widgets/cables/CableSockets.h"

namespace JuceVelmoraLib
{
class IStackableCableIO
{
public:
    virtual ~IStackableCableIO() = default;

    // Takes one connection; answers the count before it.
    virtual int AddConnection() = 0;
    virtual void RemoveConnection() = 0;
    virtual bool CanConnect() const = 0;
    virtual int GetConnectionCount() const = 0;

    bool mHighlighted = false;
    bool mHovered = false;
    // An input: 1 while free, 0 once taken. An output: the cables plugged.
    int mJackConnections = 0;
    // An output's most cables.
    int mLimit = 0;
};

// The ring of a highlighted jack over a component of that size; nothing when not highlighted.
void PaintStackableHighlight(juce::Graphics& g, const IStackableCableIO& jack, juce::Colour colour, int width,
                             int height);

class StackableCableInput : public CableInput, public IStackableCableIO
{
public:
    static juce::Colour DefaultHighlightColour() { return juce::Colour::fromHSV(0.0f, 1.0f, 1.0f, 0.6f); }

    explicit StackableCableInput(const std::string& name);
    ~StackableCableInput() override;
    static StackableCableInput* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                       DeclarativeUI::SShared& context);

    int AddConnection() override;
    void RemoveConnection() override;
    bool CanConnect() const override;
    int GetConnectionCount() const override;
    void PaintComponent(juce::Graphics& g) override;

    juce::Colour mHighlightColour = DefaultHighlightColour();
};

class StackableCableOutput : public CableOutput, public IStackableCableIO
{
public:
    static juce::Colour DefaultHighlightColour() { return juce::Colour::fromHSV(0.36f, 1.0f, 1.0f, 0.6f); }

    StackableCableOutput(const std::string& name, const std::string& target, int limit);
    ~StackableCableOutput() override;
    // Throws CException without "out-target".
    static StackableCableOutput* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                        DeclarativeUI::SShared& context);

    int AddConnection() override;
    void RemoveConnection() override;
    bool CanConnect() const override;
    int GetConnectionCount() const override;
    void PaintComponent(juce::Graphics& g) override;

    juce::Colour mHighlightColour = DefaultHighlightColour();
};
} // namespace JuceVelmoraLib
