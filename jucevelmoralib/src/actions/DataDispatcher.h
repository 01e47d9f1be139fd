#pragma once

// An action that ties a source parameter to others. In block mode the source is a data parameter cut into
// consecutive blocks, each forwarded to its own parameter, and the data can be rebuilt from them when one
// changes. In forward mode the source's value is copied to one target, with an offset for discrete
// parameters and only while the target holds a given value.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
class SShared;
}

namespace JuceVelmoraLib
{
struct DataBlock
{
    // -1 for a skipped block.
    std::int32_t mParamId = -1;
    std::int32_t mSize = 4;
};

class DataDispatcher : public DeclarativeUI::IViewControlled, public DeclarativeUI::ISmartComponentListener
{
public:
    static std::unique_ptr<DataDispatcher> Create(const rapidxml::xml_node<char>* element, const std::string& title,
                                                  DeclarativeUI::SShared& context);

    // Block mode when blockMode is set; else blocks holds the one target.
    DataDispatcher(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   std::int32_t dataParamId, bool blockMode, std::vector<DataBlock> blocks,
                   std::vector<std::uint8_t> checkFlags, float ifDestEquals, float destOffset,
                   bool buildDataWhenChildrenChanged);

    void UpdateViewFromModel(std::int32_t paramId) override;
    // Rebuilds the data parameter from the block parameters.
    void UpdateViewWhenChildrenChange(std::int32_t paramId);

private:
    void Distribute();
    void Forward();

    std::int32_t mDataParamId;
    bool mBlockMode;
    std::vector<DataBlock> mBlocks;
    std::vector<std::uint8_t> mCheckFlags;
    float mIfDestEquals;
    float mDestOffset;
    bool mBuildDataWhenChildrenChanged;
    bool mBusy = false;
};
} // namespace JuceVelmoraLib
