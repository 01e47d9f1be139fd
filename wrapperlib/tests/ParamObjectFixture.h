/*
 * Builds parameters in memory and hands them out by id, so that a test can change a value and see
 * which listeners are told. Parameters added here point at the manager's own notifier, and
 * listeners registered through the manager join that same notifier. An edit therefore runs from
 * the manager into the parameter's SetValue and on to the listeners of that id. Descriptors, names
 * and item lists are kept beside the parameters and filled in the same step.
 */
#pragma once
// A small parameter manager over real parameter objects and a notifier, for listener and action tests.
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/IParamListener.h"
#include "testkit/ParamManagerStub.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/ParameterNotifier.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace paramtest
{
using namespace WrapperLib;

class FakeManager : public ParamManagerStub
{
public:
    using ParamManagerStub::GetParamInterface;
    // An internal float parameter; a list when items are given.
    ParamId Add(const std::string& name, ParamId id, std::vector<std::string> items = {})
    {
        // Held through a unique_ptr, so the raw pointers given to the parameter and the descriptor
        // stay valid when mLists grows.
        auto& list = mLists.emplace_back(std::make_unique<ItemList>());
        list->mTexts = std::move(items);
        // The list flag is read from list->mTexts, because items has already been moved from.
        // Adding an id a second time destroys the earlier parameter, and references to it with it.
        mParams[id] = std::make_unique<InternalParam>(id, name, !list->mTexts.empty(), list.get(), "", 0.0f,
                                                      &mNotifier);
        mDescriptors[id].mItemList = list.get();
        mNames[name] = id;
        return id;
    }
    ParamId Resolve(const std::string& name) const
    {
        const auto it = mNames.find(name);
        return it == mNames.end() ? kNoParamId : it->second;
    }
    // Throws for an unknown id, through GetParamInterface.
    float Get(ParamId id) { return GetParamInterface(id).GetValue().GetFloat(); }
    // An edit from outside (GUI or host) with the given source.
    void Edit(ParamId id, float value, int source = 11) { SetParamValueFromAnyThread(source, id, ParamValue(value)); }

    ParamInterface& RegisterController(ParamId id, IParamListener* listener) override
    {
        // Looked up first, so an unknown id throws before the listener is added.
        ParamInterface& param = GetParamInterface(id);
        mNotifier.AddListener(id, listener, false);
        return param;
    }
    void UnregisterController(ParamId id, IParamListener* listener) override { listener->Unregister(id); }
    ParamInterface& GetParamInterface(ParamId id) override
    {
        const auto it = mParams.find(id);
        if (it == mParams.end())
            throw std::out_of_range("ParamInterface " + std::to_string(id) + " not found");
        return *it->second;
    }
    // An unknown id gets a default descriptor inserted instead of an error.
    const ParamDescriptor& GetParamDescriptor(ParamId id) override { return mDescriptors[id]; }
    bool SetParamValueFromAnyThread(int source, ParamId id, const ParamValue& value) override
    {
        const auto it = mParams.find(id);
        if (it == mParams.end())
            return false;
        // Counts each set on a known id, also one that leaves the value as it was.
        ++mSets;
        // An equal value succeeds without a notification, so a test that wants to be heard must
        // send a different one.
        if (it->second->GetValue() == value)
            return true;
        it->second->SetValue(ParamValue(value), source, NotifyMode::Always);
        return true;
    }
    bool IsLoadingInProgress() const override { return mLoading; }
    bool IsReplayingUndo() const override { return mUndo; }

    // Declared before mParams, so it is destroyed after the parameters that point at it.
    ParameterNotifier mNotifier;
    std::map<ParamId, std::unique_ptr<BaseParameter>> mParams;
    std::map<ParamId, ParamDescriptor> mDescriptors;
    std::map<std::string, ParamId> mNames;
    std::vector<std::unique_ptr<ItemList>> mLists;
    bool mLoading = false;
    bool mUndo = false;
    int mSets = 0;
};
} // namespace paramtest
