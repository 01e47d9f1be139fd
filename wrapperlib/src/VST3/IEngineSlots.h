#pragma once
// What the preset code asks of the engine slots before it fades or loads them.
namespace WrapperLib
{
class IEngineSlots
{
public:
    virtual ~IEngineSlots() = default;

    // The engines exist and the audio has started.
    virtual bool AreEnginesPlaying() const = 0;
};
} // namespace WrapperLib
