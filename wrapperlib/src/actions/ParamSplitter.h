#pragma once
// Action "param_splitter": the item index of a discrete source read as a bit field drives other parameters
// through cases (bit pattern, target, expression); a merge case writes its target back into the source.
#include "wrapperlib/src/actions/ActionCommon.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace WrapperLib
{
class ParamSplitter : public IParamAction
{
public:
    struct BitPattern
    {
        uint32_t mValue = 0;
        uint32_t mMask = 0;
        // Variable letter -> [lowest bit, one past the highest bit).
        std::map<char, std::pair<int, int>> mVariables;
    };
    struct Case
    {
        ParamId mTarget = kNoParamId;
        std::string mExpression;
        BitPattern mPattern;
        bool mMerge = false;
    };

    static std::unique_ptr<ParamSplitter> Create(const ActionNode& node, const std::string& name,
                                                 ParamIdResolver resolve, IParamManager* manager,
                                                 JuceVelmoraLib::BasicShared& context);
    // Throws CException for a pattern above 32 characters or a split variable.
    static BitPattern ParseBitPattern(const std::string& pattern);

    ParamSplitter(ParamId source, std::vector<Case> cases, IParamManager* manager);
    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override;
    int GetChangeSource() const { return mChangeSource; }

private:
    void Forward(float value);
    void Merge(const Case& rule, float value);

    ParamId mSource;
    std::vector<Case> mCases;
    IParamManager* mManager;
    bool mBusy = false;
    int mChangeSource = -1;
};
} // namespace WrapperLib
