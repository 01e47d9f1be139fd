#pragma once

// The "abcomparison" action: two in-memory snapshots of every preset-relevant parameter, the one in use (which
// follows the parameters) and the other one. "SwitchStates" swaps them into the parameters, "DuplicateState"
// copies the one in use over the other; each is one step of the undo history.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
class SShared;
}

namespace JuceVelmoraLib
{
class IUndoSystem;

class ABComparison : public DeclarativeUI::IViewControlled,
                     public DeclarativeUI::ISmartComponentListener,
                     public DeclarativeUI::Signals,
                     public DeclarativeUI::Slots
{
public:
    // The smallest data buffer; a parameter whose data can be longer gets a buffer of its own size.
    static constexpr std::size_t kDataBufferSize = 5120;

    using Buffers = std::map<std::uint32_t, std::vector<std::uint8_t>>;
    using Values = std::map<std::uint32_t, float>;

    static std::unique_ptr<ABComparison> Create(const rapidxml::xml_node<char>* element, const std::string& title,
                                                DeclarativeUI::SShared& context);
    // The ids to track, the view parameter last.
    ABComparison(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<std::int32_t>& paramIds);
    ~ABComparison() override;

    void UpdateViewFromModel(std::int32_t paramId) override;
    void onAllGUILoaded() override;

    void SwitchStates();
    void DuplicateState();

    const Values& GetCurrentValues() const { return mCurrentValues; }
    const Values& GetOtherValues() const { return mOtherValues; }
    const Buffers& GetOtherData() const { return mOtherData; }
    std::int32_t GetViewParamId() const { return mViewParamId; }

private:
    IUndoSystem* GetUndoSystem() const;
    // The parameter's current data length, limited to its buffer (one log line per parameter that exceeds it).
    std::size_t DataLength(std::uint32_t id, std::size_t bufferSize);
    void Copy(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& from, std::size_t length);

    std::int32_t mViewParamId = -1;
    Values mCurrentValues;
    Values mOtherValues;
    Buffers mCurrentData;
    Buffers mOtherData;
    Buffers mScratchData;
    std::vector<std::uint32_t> mReportedTooLong;
    bool mSwitching = false;
    DeclarativeUI::Signal<void(std::int32_t)> mStartSwitching;
    // Undo steps outlive the GUI; they act only while this token lives and pass doing nothing after it.
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};
} // namespace JuceVelmoraLib
