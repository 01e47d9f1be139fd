#pragma once

// Parameter-bound actions of envelope pages: the panel switches that show the editor panel (and preset browser)
// the selected envelope's choice names, the tab group that shows one of its tabs (the third free or tempo-synced),
// and the constraint that keeps the polyphony within what unison allows.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"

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
class MsegPanelManager : public DeclarativeUI::IViewControlled, public DeclarativeUI::ISmartComponentListener
{
public:
    static std::unique_ptr<MsegPanelManager> Create(const rapidxml::xml_node<char>* element, const std::string& title,
                                                    DeclarativeUI::SShared& context);
    // The selector first, then one state parameter per envelope.
    MsegPanelManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<std::int32_t>& paramIds, int envelopeCount);

    void UpdateViewFromModel(std::int32_t paramId) override;
    void onAllGUILoaded() override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;
    void ShowState(int state);

    void AddPanel(DeclarativeUI::SmartComponent* panel);
    void AddPresets(DeclarativeUI::SmartComponent* presets);

    int GetCurrentEnvelope() const { return mCurrentEnvelope; }
    int GetShownState() const { return mShownState; }

private:
    int mEnvelopeCount = 0;
    int mCurrentEnvelope = 0;
    int mShownState = 0;
    std::vector<DeclarativeUI::SmartComponent*> mPanels;
    std::vector<DeclarativeUI::SmartComponent*> mPresets;
};

// Three alternative panels driven by an envelope selector and one panel choice per envelope.
class EnvelopePanelManager : public DeclarativeUI::IViewControlled, public DeclarativeUI::ISmartComponentListener
{
public:
    static std::unique_ptr<EnvelopePanelManager> Create(const rapidxml::xml_node<char>* element,
                                                        const std::string& title, DeclarativeUI::SShared& context);
    // The selector first, then the panel choice of each envelope.
    EnvelopePanelManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<std::int32_t>& paramIds, int envelopeCount);

    void UpdateViewFromModel(std::int32_t paramId) override;
    void onAllGUILoaded() override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;
    // Shows panel k alone; nothing unless three panels are listed.
    void ShowPanel(int k);
    void AddPanel(DeclarativeUI::SmartComponent* panel);

    int GetCurrentEnvelope() const { return mCurrentEnv; }

private:
    int mNbEnv = 0;
    int mCurrentEnv = 0;
    int mCurrentPanel = 0;
    std::vector<DeclarativeUI::SmartComponent*> mPanels;
};

// One of three tabs shown from a tab parameter; synced, a sync switch picks the free or the tempo-synced
// component of the third tab, so four components are used.
class EnvelopeTabbedGroup : public DeclarativeUI::IViewControlled, public DeclarativeUI::ISmartComponentListener
{
public:
    static std::unique_ptr<EnvelopeTabbedGroup> Create(const rapidxml::xml_node<char>* element,
                                                       const std::string& title, DeclarativeUI::SShared& context);
    EnvelopeTabbedGroup(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        const std::vector<std::int32_t>& paramIds, bool synced);

    void UpdateViewFromModel(std::int32_t paramId) override;
    void onAllGUILoaded() override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;
    void AddTab(DeclarativeUI::SmartComponent* tab);

    int GetCurrentTab() const { return mCurrentTab; }
    size_t GetTabCount() const { return mTabs.size(); }

private:
    void ShowTab(size_t i, bool shown);

    std::vector<DeclarativeUI::SmartComponent*> mTabs;
    int mCurrentTab = 0;
    bool mSyncOn = false;
    bool mHasSyncParam = true;
};

class UnisonPolyConstrainer : public DeclarativeUI::ISmartComponentListener,
                              public DeclarativeUI::IViewControlled,
                              public DeclarativeUI::Signals
{
public:
    static const std::vector<int>& DefaultPolyphonies();

    static std::unique_ptr<UnisonPolyConstrainer> Create(const rapidxml::xml_node<char>* element,
                                                         const std::string& title, DeclarativeUI::SShared& context);
    // The poly/mono switch, the unison voice count, the polyphony and the second unison switch.
    UnisonPolyConstrainer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                          const std::vector<std::int32_t>& paramIds, std::vector<int> polyphonies, bool invertPolyMode);

    void UpdateViewFromModel(std::int32_t paramId) override;
    void ApplyConstraint(bool force);

    int GetCurrentPolyphony() const { return mCurrentPolyphony; }
    int GetUserPolyphony() const { return mUserPolyphony; }
    const std::vector<int>& GetPolyphonies() const { return mPolyphonies; }
    const std::vector<int>& GetUnisonVoiceCounts() const { return mUnisonList; }

private:
    bool IsLoading();
    float PositionValue(size_t index) const;

    bool mPolyOn = false;
    bool mInvertPolyMode = false;
    bool mUnisonOn = true;
    int mUnisonVoices = 1;
    int mCurrentPolyphony = 1;
    int mUserPolyphony = 1;
    bool mNoUserChoice = true;
    std::vector<int> mPolyphonies;
    std::vector<int> mUnisonList;
    DeclarativeUI::Signal<void(std::int32_t, std::int32_t)> mDisableItem;
};
} // namespace JuceVelmoraLib
