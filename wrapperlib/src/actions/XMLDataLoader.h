#pragma once
// Action "xml_data_loader": each item of a discrete source names a routing file whose 8 x 6 matrix is packed
// into the 6 bytes of a data parameter.
#include "wrapperlib/src/actions/ActionCommon.h"

#include <memory>
#include <vector>

namespace WrapperLib
{
class XMLDataLoader : public IParamAction
{
public:
    static constexpr size_t kMatrixBytes = 6;

    static std::unique_ptr<XMLDataLoader> Create(const ActionNode& node, const std::string& name,
                                                 ParamIdResolver resolve, IParamManager* manager,
                                                 JuceVelmoraLib::BasicShared& context);
    XMLDataLoader(ParamId source, ParamId destination, std::vector<std::string> files, IParamManager* manager);
    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override;

private:
    void LoadFile(const std::string& path);

    ParamId mSource;
    ParamId mDestination;
    std::vector<std::string> mFiles;
    IParamManager* mManager;
    std::vector<uint8_t> mMatrix;
    float mLastValue = -1.0f;
};
} // namespace WrapperLib
