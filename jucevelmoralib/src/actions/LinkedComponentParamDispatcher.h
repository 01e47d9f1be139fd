#pragma once

// An action that links a numbered family of parameters: one leads, some follow, and when the leader moves
// every follower moves with it (to the same value, by the same amount, or keeping its own offset). The
// leader and the followers are chosen at run time through a slot. In signal mode it reports each follower's
// new value instead of writing it.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
class SShared;
}

namespace JuceVelmoraLib
{
class LinkedComponentParamDispatcher : public DeclarativeUI::ISmartComponentListener,
                                       public DeclarativeUI::IViewControlled,
                                       public DeclarativeUI::Signals,
                                       public DeclarativeUI::Slots
{
public:
    static std::unique_ptr<LinkedComponentParamDispatcher>
    Create(const rapidxml::xml_node<char>* element, const std::string& title, DeclarativeUI::SShared& context);
    LinkedComponentParamDispatcher(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<std::int32_t>& paramIds, bool keepDiff, bool absoluteLink,
                                   bool signalMode);
    ~LinkedComponentParamDispatcher() override;

    void UpdateViewFromModel(std::int32_t paramId) override;
    // Entry index: mode 0 stops following, 1 starts, 3 leads.
    void UpdateParam(std::int32_t index, std::int32_t mode);
    void LeaderChanged(std::int32_t paramId, float value);

    std::int32_t GetLeaderId() const { return mLeaderId; }
    const std::unordered_map<std::int32_t, float>& GetFollowerOffsets() const { return mFollowerOffsets; }

private:
    std::int32_t mLeaderId = -1;
    float mLeaderValue = -1.0f;
    std::unordered_map<std::int32_t, float> mFollowerOffsets;
    bool mKeepDiff;
    bool mAbsoluteLink;
    bool mSignalMode;
    DeclarativeUI::Signal<void(std::int32_t, float)> mStatus;
};
} // namespace JuceVelmoraLib
