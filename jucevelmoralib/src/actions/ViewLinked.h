#pragma once

// Actions that tie a list of parameters together while their link is on: a change of one is carried to the
// others (all take the same value, or the list stays in increasing order). The link is switched through a
// slot, or follows a control parameter; switching it on aligns the parameters by the link's affinity, off
// resets the listed ones. Nothing is carried while a preset loads.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class IPresetManager;
}

namespace JuceVelmoraLib::DeclarativeUI
{
class SShared;
}

namespace JuceVelmoraLib
{
class ViewLinked : public DeclarativeUI::ISmartComponentListener,
                   public DeclarativeUI::IViewControlled,
                   public DeclarativeUI::Slots,
                   public DeclarativeUI::Signals
{
public:
    enum SynchronousMode : std::int32_t
    {
        Notified = 0,
        Increasing = 1,
        DiscreteIncreasing = 2,
    };

    enum LinkAffinity : std::int32_t
    {
        Min = 0,
        Max = 1,
        Reset = 2,
        None = 3,
    };

    // "view_linked" or "view_linked_controlled"; configuration errors throw.
    static std::unique_ptr<ViewLinked> CreateVL(const rapidxml::xml_node<char>* element, const std::string& tag,
                                                const std::string& title, IPresetManager* presets,
                                                DeclarativeUI::SShared& context);

    ViewLinked(const std::string& name, IPresetManager* presets,
               DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& paramIds,
               SynchronousMode mode);
    ~ViewLinked() override;

    void UpdateViewFromModel(std::int32_t paramId) override;
    void SetLinkActive(std::int32_t value);

    bool IsLinked() const { return mLinked; }
    const std::vector<std::int32_t>& GetLinkedParams() const { return mLinkedParams; }

    std::vector<std::int32_t> mLinkedParams;
    LinkAffinity mAffinity = None;
    std::vector<bool> mResetOnUnlink;
    bool mIgnoreUpdatesCondition = false;
    std::int32_t mConditionIdx = 0;
    bool mConditionActive = false;

protected:
    void Synchronise(std::int32_t paramId);

    bool mBusy = false;

private:
    // Reads the element's settings after the link's first switch.
    void ReadSettings(const rapidxml::xml_node<char>* element, const std::string& title,
                      DeclarativeUI::SShared& context, size_t resettableCount);

    SynchronousMode mMode;
    IPresetManager* mPresetManager;
    bool mLinked = true;
    DeclarativeUI::Signal<void(std::int32_t)> mIsLinkedAlready;
};

class ViewLinkedControlled : public ViewLinked
{
public:
    ViewLinkedControlled(const std::string& name, IPresetManager* presets,
                         DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<std::int32_t>& paramIds, SynchronousMode mode);

    void UpdateViewFromModel(std::int32_t paramId) override;

    // None until the link is built: no bound id can be taken for it meanwhile.
    std::int32_t mControlParam = -1;
};
} // namespace JuceVelmoraLib
