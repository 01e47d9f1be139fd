/*
 * Keeps a list of highlight containers and a list of LEDs and, when painted, fills its own area
 * minus the rectangles of those that are on screen. Create parses the LED names, and
 * InitAfterAllGUILoaded turns them into components once the whole GUI exists. Containers come and
 * go through AddContainer and RemoveContainer, and their state is read afresh at each paint. The
 * container list holds plain pointers, so a container must be removed before it is destroyed.
 */
#include "jucevelmoralib/src/widgets/highlight/HighlightOverlay.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/highlight/HighlightContainer.h"

#include "basictools/CException.h"

#include <algorithm>

namespace JuceVelmoraLib
{
HighlightOverlay::HighlightOverlay(const std::string& name, std::vector<std::string> ledNames)
    : OpenGLRenderedSmartComponent(name), mLedNames(std::move(ledNames))
{
    mContainers.reserve(300);
}

HighlightOverlay::~HighlightOverlay()
{
    // The containers outlive nothing of the overlay: they hold it by a safe pointer.
    mContainers.clear();
}

HighlightOverlay* HighlightOverlay::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                           DeclarativeUI::SShared& context)
{
    if (name != kName)
        throw Velmora::CException(std::string("highlight_overlay: must be named ") + kName, __FILE__, __LINE__);
    std::vector<std::string> leds;
    if (const rapidxml::xml_attribute<char>* attribute = XMLUtils::FindAttribute("leds", element, nullptr))
    {
        const std::string text = context.SubstituteConstants(attribute->value());
        size_t start = 0;
        // Empty pieces are dropped and spaces are kept: "a,,b," gives "a" and "b". After a
        // trailing comma, start equals the text size, which is still a valid argument for substr
        // and yields an empty piece.
        while (start <= text.size())
        {
            const size_t comma = text.find(',', start);
            const std::string piece = text.substr(start,
                                                  comma == std::string::npos ? std::string::npos : comma - start);
            if (!piece.empty())
                leds.push_back(piece);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    return new HighlightOverlay(name, std::move(leds));
}

void HighlightOverlay::InitAfterAllGUILoaded(BasicShared& context)
{
    OpenGLRenderedSmartComponent::InitAfterAllGUILoaded(context);
    auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context);
    if (shared == nullptr)
        return;
    // Clearing first keeps a repeated call from listing the LEDs twice.
    mLeds.clear();
    for (const std::string& name : mLedNames)
        mLeds.emplace_back(shared->GetRequiredComponent(name, "HighlightOverlay", ""));
}

void HighlightOverlay::Show()
{
    setAlwaysOnTop(true);
    OpenGLRenderedSmartComponent::Show();
}

void HighlightOverlay::Hide()
{
    setAlwaysOnTop(false);
    OpenGLRenderedSmartComponent::Hide();
}

void HighlightOverlay::AddContainer(HighlightContainer* container)
{
    // A second registration of the same container is ignored, as is null, so the paint loop can
    // dereference each entry.
    if (container != nullptr && std::find(mContainers.begin(), mContainers.end(), container) == mContainers.end())
        mContainers.push_back(container);
}

void HighlightOverlay::RemoveContainer(HighlightContainer* container)
{
    mContainers.erase(std::remove(mContainers.begin(), mContainers.end(), container), mContainers.end());
}

bool HighlightOverlay::IsOnScreen(const juce::Component& component)
{
    for (const juce::Component* c = &component; c != nullptr; c = c->getParentComponent())
        if (!c->isVisible())
            return false;
    return true;
}

void HighlightOverlay::CollectHighlightedAreas(juce::RectangleList<int>& areas)
{
    // The areas passed in are what is still to be darkened, and each hole is cut out of them.
    // getLocalArea converts a container's own bounds into overlay coordinates, since the two may
    // have different parents.
    for (HighlightContainer* container : mContainers)
        if (container->IsRegionSet() && IsOnScreen(*container))
            areas.subtract(getLocalArea(container, container->getLocalBounds()));
    for (const auto& led : mLeds)
        if (led != nullptr && IsOnScreen(*led))
            areas.subtract(getLocalArea(led.getComponent(), led->getLocalBounds()));
}

void HighlightOverlay::PaintComponent(juce::Graphics& g)
{
    juce::RectangleList<int> areas;
    if (getWidth() > 0 && getHeight() > 0)
        areas.add(getLocalBounds());
    CollectHighlightedAreas(areas);
    g.setColour(Background().GetColour());
    for (const juce::Rectangle<int>& area : areas)
        g.fillRect(area);
}
} // namespace JuceVelmoraLib
