#pragma once

// Actions that place components. The layout positioner holds named layouts (each component's top-left
// corner as a fraction of its parent's size, and whether it is shown) and applies one chosen by a slot or by
// a discrete parameter. The relative positioner keeps one component beside a reference component, taking
// the first of its alternative placements whose condition component is visible.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
class SShared;
class SmartComponent;
} // namespace JuceVelmoraLib::DeclarativeUI

namespace JuceVelmoraLib
{
class Positionner : public DeclarativeUI::ISmartComponentListener, public DeclarativeUI::Slots
{
public:
    struct Placement
    {
        std::string mComponentName;
        juce::Component::SafePointer<DeclarativeUI::SmartComponent> mComponent;
        float mRelX = 0.0f;
        float mRelY = 0.0f;
        bool mVisible = true;
    };

    struct Layout
    {
        std::string mName;
        std::vector<Placement> mPlacements;
    };

    // Plain, or bound to a parameter when the element has "param"; configuration errors throw CException.
    static std::unique_ptr<Positionner> Create(const rapidxml::xml_node<char>* element, const std::string& title,
                                               DeclarativeUI::SShared& context);

    Positionner(const std::string& name, std::vector<Layout> layouts, std::vector<std::string> itemNames,
                DeclarativeUI::SmartComponent* parent);
    ~Positionner() override;

    // "UseLayout", on demand (the plain positioner only).
    bool CreateSlot(const std::string& name) override;
    void ApplyLayout(std::int32_t index);
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

    const std::vector<Layout>& GetLayouts() const { return mLayouts; }
    DeclarativeUI::SmartComponent* GetParent() const { return mParent; }

protected:
    size_t GetLayoutItemCount() const { return mItemNames.size(); }

    bool mOffersUseLayout = true;

private:
    std::vector<Layout> mLayouts;
    std::vector<std::string> mItemNames;
    DeclarativeUI::SmartComponent* mParent;
};

class PositionnerControlled : public Positionner, public DeclarativeUI::IViewControlled
{
public:
    PositionnerControlled(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                          std::int32_t paramId, std::vector<Layout> layouts, std::vector<std::string> itemNames,
                          DeclarativeUI::SmartComponent* parent);

    void UpdateViewFromModel(std::int32_t paramId) override;
    void onComponentResized(DeclarativeUI::SmartComponent* component) override;
    void onAllGUILoaded() override;
    using DeclarativeUI::IViewControlled::CreateSlot;
    bool CreateSlot(const std::string& name) override { return Positionner::CreateSlot(name); }

private:
    std::int32_t mParamId;
};

struct RelativePositionInfo
{
    enum Direction : std::int32_t
    {
        Top = 0,
        Bottom = 1,
        Left = 2,
        Right = 3,
    };

    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mReference;
    Direction mDirection = Top;
    float mOffset = 0.0f;
    bool mAdaptSize = false;
    bool mAdaptVisibility = true;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mCondition;
};

// One placement read from a "condition" element or from the action's own element.
RelativePositionInfo GetInfo(const rapidxml::xml_node<char>* element, const std::string& title,
                             DeclarativeUI::SShared& context);

class RelativePositionner : public DeclarativeUI::ISmartComponentListener, public DeclarativeUI::Slots
{
public:
    static std::unique_ptr<RelativePositionner> Create(const rapidxml::xml_node<char>* element,
                                                       const std::string& title, DeclarativeUI::SShared& context);
    RelativePositionner(const std::string& name, DeclarativeUI::SmartComponent* component,
                        std::vector<RelativePositionInfo> infos);
    ~RelativePositionner() override;

    void Reposition();
    // Whether the entry was eligible (it then ends the pass).
    bool ApplyInfo(const RelativePositionInfo& info);

    void onComponentResized(DeclarativeUI::SmartComponent* component) override;
    void onComponentMoved(DeclarativeUI::SmartComponent* component) override;
    void onShowingChanged(DeclarativeUI::SmartComponent* component, bool showing) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;
    void onAllGUILoaded() override;

    bool IsDisabled() const { return mDisabled; }

private:
    void Guarded(const char* hook);

    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mComponent;
    std::vector<RelativePositionInfo> mInfos;
    bool mDisabled = false;
};
} // namespace JuceVelmoraLib
