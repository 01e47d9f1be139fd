/*
 * Implements the attribute store and message that hosted plug-in code uses through VST3
 * interfaces. The typed setters go through Set into one map from name to variant, and the getters
 * go through Find and succeed only if the stored type matches. A message owns one reference to its
 * attribute list, and both objects delete themselves when their count reaches zero. The counts are
 * atomic but the map has no lock, so calls that change a list must not overlap with others on it.
 */
#include "fennick/src/vst3/hosting/HostMessage.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;

namespace fennick::vst3
{
namespace
{
// Shared by both classes. Each implements a single interface derived from FUnknown, so one pointer
// serves for either id.
tresult Answer(FUnknown* self, const TUID iid, const TUID own, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, own) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
    {
        // The caller receives a reference of its own and has to release it.
        self->addRef();
        *obj = self;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}
} // namespace

tresult HostAttributeList::Set(AttrID id, Value value)
{
    if (id == nullptr)
        return kInvalidArgument;
    // Replaces an earlier value even of another type: after setInt and then setFloat on one id,
    // getInt answers kResultFalse.
    mValues[id] = std::move(value);
    return kResultOk;
}

const HostAttributeList::Value* HostAttributeList::Find(AttrID id) const
{
    if (id == nullptr)
        return nullptr;
    // The result points into the map and holds until that id is set again or the list is
    // destroyed.
    const auto found = mValues.find(id);
    return found == mValues.end() ? nullptr : &found->second;
}

tresult PLUGIN_API HostAttributeList::setInt(AttrID id, int64 value)
{
    return Set(id, value);
}

tresult PLUGIN_API HostAttributeList::getInt(AttrID id, int64& value)
{
    const auto* found = Find(id) ? std::get_if<int64>(Find(id)) : nullptr;
    if (found == nullptr)
        return kResultFalse;
    value = *found;
    return kResultOk;
}

tresult PLUGIN_API HostAttributeList::setFloat(AttrID id, double value)
{
    return Set(id, value);
}

tresult PLUGIN_API HostAttributeList::getFloat(AttrID id, double& value)
{
    const auto* found = Find(id) ? std::get_if<double>(Find(id)) : nullptr;
    if (found == nullptr)
        return kResultFalse;
    value = *found;
    return kResultOk;
}

tresult PLUGIN_API HostAttributeList::setString(AttrID id, const Vst::TChar* string)
{
    if (string == nullptr)
        return kInvalidArgument;
    std::u16string text;
    for (const Vst::TChar* c = string; *c != 0; ++c)
        text.push_back(static_cast<char16_t>(*c));
    return Set(id, std::move(text));
}

// Copies as much of the text as fits, always terminated.
tresult PLUGIN_API HostAttributeList::getString(AttrID id, Vst::TChar* string, uint32 sizeInBytes)
{
    const auto* found = Find(id) ? std::get_if<std::u16string>(Find(id)) : nullptr;
    // The size is in bytes, not characters: 7 bytes give room for 3, so at most 2 characters and
    // the terminator are written. A shortened text still returns kResultOk.
    const size_t room = sizeInBytes / sizeof(Vst::TChar);
    if (found == nullptr || string == nullptr || room == 0)
        return kResultFalse;
    const size_t count = std::min(found->size(), room - 1);
    for (size_t i = 0; i < count; ++i)
        string[i] = static_cast<Vst::TChar>((*found)[i]);
    string[count] = 0;
    return kResultOk;
}

tresult PLUGIN_API HostAttributeList::setBinary(AttrID id, const void* data, uint32 sizeInBytes)
{
    // Null with size 0 passes and stores an empty block; null with a size would be read from in
    // the copy below.
    if (data == nullptr && sizeInBytes > 0)
        return kInvalidArgument;
    const auto* bytes = static_cast<const char*>(data);
    return Set(id, std::vector<char>(bytes, bytes + sizeInBytes));
}

tresult PLUGIN_API HostAttributeList::getBinary(AttrID id, const void*& data, uint32& sizeInBytes)
{
    const auto* found = Find(id) ? std::get_if<std::vector<char>>(Find(id)) : nullptr;
    if (found == nullptr)
        return kResultFalse;
    // Hands out the stored bytes without copying. The pointer is good until the id is set again or
    // the list goes away.
    data = found->data();
    sizeInBytes = static_cast<uint32>(found->size());
    return kResultOk;
}

tresult PLUGIN_API HostAttributeList::queryInterface(const TUID iid, void** obj)
{
    return Answer(this, iid, Vst::IAttributeList::iid, obj);
}

uint32 PLUGIN_API HostAttributeList::release()
{
    // The count is kept in a local because the member is gone after the delete. The atomic
    // decrement lets just one caller see zero.
    const uint32 left = --mReferences;
    if (left == 0)
        delete this;
    return left;
}

HostMessage::HostMessage() : mAttributes(new HostAttributeList) {}

HostMessage::~HostMessage()
{
    // Gives up the message's own reference instead of deleting, so a list that someone else has
    // retained outlives the message.
    mAttributes->release();
}

tresult PLUGIN_API HostMessage::queryInterface(const TUID iid, void** obj)
{
    return Answer(this, iid, Vst::IMessage::iid, obj);
}

uint32 PLUGIN_API HostMessage::release()
{
    const uint32 left = --mReferences;
    if (left == 0)
        delete this;
    return left;
}
} // namespace fennick::vst3
