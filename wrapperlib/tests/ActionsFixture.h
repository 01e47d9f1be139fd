/*
 * Stands in for the controller when parameter actions are tested. ActionManager keeps real
 * parameter objects, so a write notifies the listening actions, and their own writes come back
 * through the same manager into one ordered log. FakeHost supplies the flags and peers the actions
 * consult, and tests flip its fields directly. ActionTest joins manager, host, constants context
 * and name resolver. A test adds its parameters, makes the action, clears the log if the setup
 * wrote anything, edits a parameter and compares the log.
 */
#pragma once
// A parameter manager fake for the parameter actions: typed parameters with descriptors, a log of every write
// in order, gestures and presentation calls, plus a controller-state fake with a preset manager.
#include "basictools/CException.h"
#include "basictools/xml_tools.h"
#include "wrapperlib/src/actions/ActionCommon.h"
#include "wrapperlib/src/actions/ActionHost.h"
#include "wrapperlib/tests/ParamObjectFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace actiontest
{
using namespace WrapperLib;

// One logged write. The source is kept so that a test can separate its own edits from those an
// action made.
struct Write
{
    int mSource;
    ParamId mId;
    ParamValue mValue;
};

class ActionManager : public paramtest::FakeManager
{
public:
    // Add has to come before Init, which looks the parameter up by its id.
    ParamId AddFloat(const std::string& name, ParamId id, float value = 0.0f)
    {
        Add(name, id);
        Describe(id, name);
        Init(id, ParamValue(value));
        return id;
    }
    ParamId AddList(const std::string& name, ParamId id, std::vector<std::string> items, float value = 0.0f)
    {
        Add(name, id, std::move(items));
        // The flag lives in the descriptor, so code that asks the descriptor sees a list and not a
        // continuous value.
        Describe(id, name).mIsDiscrete = true;
        Init(id, ParamValue(value));
        return id;
    }
    ParamId AddData(const std::string& name, ParamId id, size_t size)
    {
        Add(name, id);
        // The default and the current value both get this length, so the parameter starts out
        // equal to its default.
        std::vector<uint8_t> zeros(size, 0);
        Describe(id, name).mDefaultValue = ParamValue(zeros.data(), zeros.size());
        Init(id, ParamValue(zeros.data(), zeros.size()));
        return id;
    }
    // Makes the entry on first use and returns it by reference, so callers can go on filling in
    // fields, as AddList and AddData do.
    ParamDescriptor& Describe(ParamId id, const std::string& name)
    {
        ParamDescriptor& descriptor = mDescriptors[id];
        descriptor.mName = name;
        descriptor.mDisplayName = name;
        return descriptor;
    }
    // Sets a value without notifying or logging.
    void Init(ParamId id, const ParamValue& value)
    {
        // The cast relies on the stored parameters being BaseParameter objects. Going to the
        // object directly bypasses SetParamValue, and with it the log.
        static_cast<BaseParameter&>(GetParamInterface(id)).SetValue(ParamValue(value), 0, NotifyMode::Never);
    }
    const ParamDescriptor& GetParamDescriptor(ParamId id) override
    {
        const auto it = mDescriptors.find(id);
        // An id without a descriptor throws, and ErrorOf shows it as "std: ParamInterface 5 not
        // found" for id 5.
        if (it == mDescriptors.end())
            throw std::out_of_range("ParamInterface " + std::to_string(id) + " not found");
        return it->second;
    }
    std::vector<uint8_t> Data(ParamId id) { return GetParamData(*this, id); }

    // Always applies and notifies, as the controller's SetParamValue does.
    bool SetParamValue(int source, ParamId id, const ParamValue& value) override
    {
        const auto it = mParams.find(id);
        if (it == mParams.end())
            return false;
        // Logged before the value is set, because setting it notifies listeners that may write in
        // turn. Their writes then stand after the one that caused them.
        Record(source, id, value);
        it->second->SetValue(ParamValue(value), source, NotifyMode::Always);
        return true;
    }
    // Leaves an equal value alone.
    bool SetParamValueFromAnyThread(int source, ParamId id, const ParamValue& value) override
    {
        const auto it = mParams.find(id);
        if (it == mParams.end())
            return false;
        // An equal value counts as success but is neither logged nor notified, so two actions that
        // mirror each other come to rest through this call.
        if (it->second->GetValue() == value)
            return true;
        Record(source, id, value);
        it->second->SetValue(ParamValue(value), source, NotifyMode::Always);
        return true;
    }
    void BeginParamEdit(int source, ParamId id) override
    {
        mGestures.push_back("begin " + std::to_string(source) + " " + std::to_string(id));
    }
    void EndParamEdit(int source, ParamId id) override
    {
        mGestures.push_back("end " + std::to_string(source) + " " + std::to_string(id));
    }
    void SetParamDisplayName(ParamId id, const std::string& text) override
    {
        mCalls.push_back("name " + std::to_string(id) + " " + text);
    }
    void SetParamFloat(ParamId id, double value) override
    {
        // to_string prints six decimals, so 0.5 is logged as "0.500000" and expected texts must be
        // written that way.
        mCalls.push_back("float " + std::to_string(id) + " " + std::to_string(value));
    }
    void SetParamMapping(ParamId id, const MappingTools::PotardMapper&) override
    {
        // Keeps the id alone: the mapper's contents are not recorded.
        mCalls.push_back("mapping " + std::to_string(id));
    }
    void SetParamTextField(ParamId id, const std::string& text) override
    {
        mCalls.push_back("unit " + std::to_string(id) + " " + text);
    }
    OptionalParamId GetReservedInternalParamId(int index, int slot) const override
    {
        // Empty until a test fills mReserved, so by default no index and slot have a reserved
        // parameter.
        const auto it = mReserved.find({index, slot});
        return it == mReserved.end() ? OptionalParamId {} : OptionalParamId {it->second};
    }
    // Acts like an edit from outside: it is logged itself and notifies even if the value stays the
    // same.
    void Edit(ParamId id, float value, int source = 11) { SetParamValue(source, id, ParamValue(value)); }

    std::vector<Write> Writes(int source) const
    {
        std::vector<Write> result;
        for (const Write& write : mWrites)
            if (write.mSource == source)
                result.push_back(write);
        return result;
    }
    // Covers writes from every source, with repeated ids kept, so both the order and the number of
    // writes can be compared.
    std::vector<ParamId> WrittenIds() const
    {
        std::vector<ParamId> ids;
        for (const Write& write : mWrites)
            ids.push_back(write.mId);
        return ids;
    }
    // Empties the logs but leaves parameter values and reserved ids as they are.
    void ClearLog()
    {
        mWrites.clear();
        mGestures.clear();
        mCalls.clear();
    }

    std::vector<Write> mWrites;
    std::vector<std::string> mGestures;
    std::vector<std::string> mCalls;
    std::map<std::pair<int, int>, ParamId> mReserved;

private:
    void Record(int source, ParamId id, const ParamValue& value)
    {
        mWrites.push_back({source, id, value});
        // A runaway ping-pong between actions would never end; stop it as a test failure.
        if (mWrites.size() > 10000)
            throw std::runtime_error("write loop");
    }
};

class FakePresetManager : public IActionPresetManager
{
public:
    void AddListener(IListener* listener) override { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) override { mListeners.erase(listener); }
    bool IsPresetLoading() const override { return mLoading; }
    void SetParamEdited(ParamId id, uint32_t slot, int32_t partIndex) override
    {
        // Both lists grow together: entry n of mEditedParts belongs to entry n of mEdited.
        mEdited.push_back({id, slot});
        mEditedParts.push_back(partIndex);
    }
    std::string GetInstrumentDisplayName(uint32_t) const override { return mDisplayName; }
    bool IsAttached() const override { return mAttached; }
    void NotifyLoaded()
    {
        // Goes over a copy, because a listener may add or remove listeners during the call, which
        // would otherwise disturb the iteration.
        for (IListener* listener : std::set<IListener*>(mListeners))
            listener->OnPresetLoaded();
    }

    // Being a set, it holds a listener once even if it was added twice, and one removal is enough.
    std::set<IListener*> mListeners;
    bool mLoading = false;
    bool mAttached = true;
    std::vector<std::pair<ParamId, uint32_t>> mEdited;
    std::vector<int32_t> mEditedParts;
    std::string mDisplayName = "zorvek3_vst3";
};

// The controller's flags and the slots' lookups the actions read.
struct FakeActionFaces : IControllerLifecycle, IActionSlots
{
    bool UseShadowSet() const override { return false; }
    bool IsInitialized() const override { return mInitialized; }
    // Reads the same flag as the preset manager's IsPresetLoading, so setting mLoading turns on
    // both answers.
    bool IsPresetApplying() const override { return mPresets.mLoading; }
    bool IsApplyingPresetData() const override { return mRestoring; }
    bool IsAnySlotGuiBuilding() const override { return mBusy; }
    int32_t GetSlotInstrumentId(uint32_t, bool) const override { return mInstrument; }

    FakePresetManager mPresets;
    bool mRestoring = false;
    bool mInitialized = true;
    bool mBusy = false;
    int32_t mInstrument = 87;
};

// The actions' peers over the fakes above.
class FakeHost : public FakeActionFaces, public ActionPeers
{
public:
    // FakeActionFaces is the first base and so already exists when ActionPeers takes its
    // references to the faces and the preset manager.
    FakeHost() : ActionPeers {*this, *this, FakeActionFaces::mPresets, nullptr, std::string()} {}
    // A copied object's reference members would have to be bound anew to its own fakes, so copying
    // is ruled out and assignment is written by hand.
    FakeHost(const FakeHost&) = delete;
    // Takes the other's fake state; the peers stay these fakes.
    FakeHost& operator=(const FakeHost& other)
    {
        FakeActionFaces::operator=(other);
        // The one part of ActionPeers that is carried over.
        mUserSamplesFolder = other.mUserSamplesFolder;
        return *this;
    }

    using FakeActionFaces::mPresets;
    // A second name for the preset manager's mAttached, not a flag of its own: setting it to false
    // makes IsAttached return false.
    bool& mHasPresetManager = FakeActionFaces::mPresets.mAttached;
    std::optional<std::string>& mUserFolder = mUserSamplesFolder;
};

// The text of the CException the call throws, without its source position.
inline std::string ErrorOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const Velmora::CException& error)
    {
        const std::string text = error.what();
        // Cuts at the last opening bracket, so "Unknown action: x(File:12)" becomes "Unknown
        // action: x" and brackets earlier in the message survive. A text without a bracket is
        // returned whole.
        return text.substr(0, text.rfind('('));
    }
    catch (const std::exception& error)
    {
        // The prefix lets a test see that the failure was not a CException.
        return std::string("std: ") + error.what();
    }
    return "no exception";
}

// One parsed element and a constants context.
struct Xml
{
    explicit Xml(const std::string& text) : mDocument(xml_tools::LoadXmlFromString(text, false)) {}
    const ActionNode& Root() const { return *mDocument->mRoot; }
    // Root returns a reference into this document, so the Xml object must outlive every node taken
    // from it.
    std::unique_ptr<xml_tools::XmlDocument> mDocument;
};

constexpr ParamId Internal(uint32_t index, uint32_t slot = 0)
{
    // MakeParamId takes the slot first, the other way round from this helper's own parameters.
    return MakeParamId(slot, index, true);
}

// The fake manager, host and context the parameter actions are made against.
struct ActionTest : ::testing::Test
{
    // Members are destroyed from the bottom up, so the manager outlives the host, the context and
    // the resolver.
    ActionManager manager;
    FakeHost host;
    ActionsContext context;
    // Looks names up when it is called, so it also finds parameters that a test adds later.
    ParamIdResolver resolve = [this](const std::string& name) { return manager.Resolve(name); };
};
} // namespace actiontest
