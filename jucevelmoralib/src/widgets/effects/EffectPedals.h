#pragma once

// An effect chain drawn as pedals in a row joined by patch-cable pictures: position 0 holds the first pedal,
// positions 1 .. N - 1 are effect slots (item 0 empty), and a routing parameter ends the chain directly at the
// output or through the regular output cable. The cables are made at build time, and after every change
// exactly those joining the active positions are shown. An effect sits in one slot only.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

struct EffectPedalsAttributes
{
    std::string mInCableImage;
    std::vector<std::string> mOutCableImages;
    std::vector<std::string> mDirectOutCableImages;
    std::vector<std::string> mLinkCableImages;
    std::string mNoStompImage;
    std::string mNoStompDirectImage;
    std::int32_t mSlotCount = 0;
    std::int32_t mSlotWidth = 0;
};

class EffectPedals : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    // Throws CException when the parameter list does not hold the routing, the first pedal and one parameter
    // per further slot.
    EffectPedals(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<std::int32_t>& paramIds, const EffectPedalsAttributes& attributes);
    ~EffectPedals() override;

    static EffectPedals* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                DeclarativeUI::SShared& context);
    static void ReadAttributes(EffectPedalsAttributes& record, const rapidxml::xml_node<char>* element,
                               DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void UpdateCables();

    const std::vector<std::int32_t>& GetActivePositions() const { return mActivePositions; }
    // The names of the cables shown in the component now, in building order.
    std::vector<std::string> ShownCables() const;
    const std::vector<DeclarativeUI::SmartComponent*>& GetPedalViews() const { return mPedalViews; }
    const std::vector<DeclarativeUI::SmartComponent*>& GetEffectViews() const { return mEffectViews; }

private:
    // A cable of the list with its picture; null when the picture does not load (logged).
    DeclarativeUI::SmartComponent* MakeCable(std::vector<DeclarativeUI::SmartComponent*>& list, const std::string& name,
                                             const std::string& image, const char* missing);
    void Place(DeclarativeUI::SmartComponent& cable, int x, int y, int width, int height, bool toBack);
    std::int32_t ItemIndexOf(std::int32_t paramId);

    std::vector<DeclarativeUI::SmartComponent*> mPedalViews;
    std::vector<DeclarativeUI::SmartComponent*> mEffectViews;
    float mSlotFraction = 0.0f;
    std::int32_t mPositionCount = 0;
    std::vector<std::int32_t> mActivePositions;
    EffectPedalsAttributes mImages;
    std::vector<DeclarativeUI::SmartComponent*> mInCables;
    std::vector<DeclarativeUI::SmartComponent*> mOutCables;
    std::vector<DeclarativeUI::SmartComponent*> mDirectOutCables;
    std::vector<std::vector<DeclarativeUI::SmartComponent*>> mLinkCables;
    // Cables without a picture: never in the component, owned here.
    std::vector<std::unique_ptr<DeclarativeUI::SmartComponent>> mUnplacedCables;
    std::unique_ptr<DeclarativeUI::SmartComponent> mNoStompCable;
    std::unique_ptr<DeclarativeUI::SmartComponent> mNoStompDirectCable;
    DeclarativeUI::SmartComponent* mNoStomp = nullptr;
    DeclarativeUI::SmartComponent* mNoStompDirect = nullptr;
    std::int32_t mRoutingId = -1;
    std::int32_t mFirstPedalId = -1;
    std::vector<std::int32_t> mSlotIds;
};
} // namespace JuceVelmoraLib
