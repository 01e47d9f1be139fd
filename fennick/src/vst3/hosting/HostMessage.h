#pragma once
// The message and attribute list a hosted component and controller ask the host to create, so that they can
// send each other messages through their connection points. Both are reference counted; a new object holds
// one reference, which the caller releases.
#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <atomic>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace fennick::vst3
{
class HostAttributeList : public Steinberg::Vst::IAttributeList
{
public:
    HostAttributeList() = default;
    virtual ~HostAttributeList() = default;

    Steinberg::tresult PLUGIN_API setInt(AttrID id, Steinberg::int64 value) override;
    Steinberg::tresult PLUGIN_API getInt(AttrID id, Steinberg::int64& value) override;
    Steinberg::tresult PLUGIN_API setFloat(AttrID id, double value) override;
    Steinberg::tresult PLUGIN_API getFloat(AttrID id, double& value) override;
    Steinberg::tresult PLUGIN_API setString(AttrID id, const Steinberg::Vst::TChar* string) override;
    Steinberg::tresult PLUGIN_API getString(AttrID id, Steinberg::Vst::TChar* string,
                                            Steinberg::uint32 sizeInBytes) override;
    Steinberg::tresult PLUGIN_API setBinary(AttrID id, const void* data, Steinberg::uint32 sizeInBytes) override;
    Steinberg::tresult PLUGIN_API getBinary(AttrID id, const void*& data, Steinberg::uint32& sizeInBytes) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++mReferences; }
    Steinberg::uint32 PLUGIN_API release() override;

private:
    using Value = std::variant<Steinberg::int64, double, std::u16string, std::vector<char>>;
    // Every setter of an id without a name fails.
    Steinberg::tresult Set(AttrID id, Value value);
    const Value* Find(AttrID id) const;

    std::atomic<Steinberg::uint32> mReferences {1};
    std::map<std::string, Value> mValues;
};

class HostMessage : public Steinberg::Vst::IMessage
{
public:
    HostMessage();
    virtual ~HostMessage();

    Steinberg::FIDString PLUGIN_API getMessageID() override { return mId.c_str(); }
    void PLUGIN_API setMessageID(Steinberg::FIDString id) override { mId = id != nullptr ? id : ""; }
    // The message keeps the reference.
    Steinberg::Vst::IAttributeList* PLUGIN_API getAttributes() override { return mAttributes; }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++mReferences; }
    Steinberg::uint32 PLUGIN_API release() override;

private:
    std::atomic<Steinberg::uint32> mReferences {1};
    std::string mId;
    HostAttributeList* mAttributes;
};
} // namespace fennick::vst3
