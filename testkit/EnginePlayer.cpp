#include "testkit/EnginePlayer.h"

#include "platform/SharedLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace testkit
{
void ProcessorDeleter::operator()(Processor::IProcessor_V9* processor) const
{
    if (processor == nullptr)
        return;
    if (mTerminate)
        processor->Terminate();
    delete processor;
}

EnginePlayer::EnginePlayer(Processor::IProcessor_V9* processor, Processor::IProcessorHandler* handler)
{
    Start(processor, handler);
}

EnginePlayer::EnginePlayer(std::unique_ptr<Processor::IProcessorFactory> factory, Processor::IProcessorHandler* handler)
    : mFactory(std::move(factory))
{
    if (!mFactory)
    {
        mError = "no factory";
        return;
    }
    if (mFactory->GetInterfaceVersion() != Processor::IProcessorFactory::kInterfaceVersion)
    {
        mError = "the library gives no factory of interface version 9";
        return;
    }
    Start(mFactory->CreateProcessor(), handler);
}

EnginePlayer::~EnginePlayer() = default;

std::unique_ptr<EnginePlayer> EnginePlayer::Load(const std::string& library, std::string& error,
                                                 Processor::IProcessorHandler* handler)
{
    static auto* const loaded = new std::map<std::string, platform::SharedLibrary>();
    platform::SharedLibrary& opened = (*loaded)[library];
    if (!opened.IsOpen() && !opened.Open(library))
    {
        error = "cannot load " + library + ": " + opened.ErrorText();
        loaded->erase(library);
        return nullptr;
    }
    const auto getFactory = reinterpret_cast<Processor::GetProcessorFactoryFunction>(
        opened.FindSymbol("GetProcessorFactory"));
    if (getFactory == nullptr)
    {
        error = library + " has no GetProcessorFactory";
        return nullptr;
    }
    auto player = std::make_unique<EnginePlayer>(std::unique_ptr<Processor::IProcessorFactory>(getFactory()), handler);
    if (!player->Ready())
    {
        error = player->Error();
        return nullptr;
    }
    return player;
}

void EnginePlayer::Start(Processor::IProcessor_V9* processor, Processor::IProcessorHandler* handler)
{
    mProcessor.reset(processor);
    if (!mProcessor || !mProcessor->Init(handler) || mProcessor->GetInfo()->mParameterNumber == 0)
    {
        mError = "the library's processor did not initialise";
        return;
    }
    mInitialised = true;
    mProcessor.get_deleter().mTerminate = true;
    ReadNames();
    mReady = mError.empty();
    mOutputs[0] = mLeft.data();
    mOutputs[1] = mRight.data();
    mData.mOutputs = mOutputs;
    mData.mOutputCount = 2;
    mData.mTempo = 120.0f;
    mData.mSampleRate = mRate;
}

void EnginePlayer::ReadNames()
{
    const uint32_t count = mProcessor->GetInfo()->mParameterNumber;
    mNames.reserve(count);
    for (uint32_t index = 0; index < count; ++index)
    {
        // The record preset the way the plug-in presets it.
        Processor::ParameterInfo info {};
        info.mReserved2 = 1.0f;
        info.mKind = Processor::ParameterInfo::kKindValue;
        Processor::EngineParameterId id = ~0u;
        if (!mProcessor->GetParameterInfo(index, &id, &info))
        {
            mError = "the library gives no parameter info for index " + std::to_string(index);
            return;
        }
        info.mName[sizeof(info.mName) - 1] = '\0';
        mNames.emplace_back(info.mName);
        mIndex.emplace(info.mName, index);
    }
}

bool EnginePlayer::Prepare(float rate)
{
    if (!mProcessor || !mProcessor->SetUpProcessing(&rate))
        return false;
    SetSongPosition(SongPosition());
    mRate = rate;
    mBlockSize = mProcessor->GetInfo()->mBufferSize;
    mLeft.assign(mBlockSize, 0.0f);
    mRight.assign(mBlockSize, 0.0f);
    mOutputs[0] = mLeft.data();
    mOutputs[1] = mRight.data();
    mData.mNumSamples = mBlockSize;
    mData.mSampleRate = rate;
    return true;
}

bool EnginePlayer::StartSession()
{
    bool ok = true;
    ok &= Set("MasterVolume", 1.0f);
    ok &= Set("Master Tune", 0.5f);
    ok &= Set("VST3_PitchBend", 0.5f);
    ok &= Set("Osc303_Coarse", 0.5f);
    ok &= Set("Osc303_Fine", 0.5f);
    ok &= Set("Sequencer_OnOff", 0.0f);
    EndChanges();
    return ok;
}

void EnginePlayer::Unknown(std::string_view name) const
{
    if (mUnknownName)
        mUnknownName(std::string(name));
}

std::optional<uint32_t> EnginePlayer::Find(std::string_view name) const
{
    const auto found = mIndex.find(name);
    if (found == mIndex.end())
        return std::nullopt;
    return found->second;
}

uint32_t EnginePlayer::Index(std::string_view name) const
{
    const auto found = Find(name);
    if (!found)
    {
        Unknown(name);
        return kNoIndex;
    }
    return *found;
}

std::string EnginePlayer::NameOf(uint32_t index) const
{
    return index < mNames.size() ? mNames[index] : std::string();
}

bool EnginePlayer::Set(std::string_view name, float normalized)
{
    const uint32_t index = Index(name);
    return index != kNoIndex && mProcessor->SetParameterValue(index, normalized);
}

float EnginePlayer::Get(std::string_view name) const
{
    const uint32_t index = Index(name);
    return index != kNoIndex ? Get(index) : -1.0f;
}

float EnginePlayer::Get(uint32_t index) const
{
    float value = -1.0f;
    mProcessor->GetParameterValue(index, &value);
    return value;
}

void EnginePlayer::EndChanges()
{
    mProcessor->EndParameterChanges();
}

void EnginePlayer::Send(uint8_t status, uint8_t data1, uint8_t data2)
{
    const Processor::MIDIPacket packet {status, data1, data2, 0, 0, 3};
    mProcessor->PushMidiEvent(&packet);
}

void EnginePlayer::SetTempo(double bpm)
{
    SetSongPosition(SongPosition());
    mTempo = bpm;
    mData.mTempo = static_cast<float>(bpm);
}

void EnginePlayer::SetSongPosition(double quarterNotes)
{
    mStartPosition = quarterNotes;
    mFrames = 0;
}

double EnginePlayer::SongPosition() const
{
    return mStartPosition + static_cast<double>(mFrames) / mRate * mTempo / 60.0;
}

void EnginePlayer::ProcessBlock()
{
    if (mBlockSize == 0)
        Prepare(mRate);
    mData.mSongPosition = static_cast<float>(SongPosition());
    mProcessor->Process(&mData);
    mProcessor->ClearInputEvents();
    if (mData.mPlaying != 0)
        mFrames += mBlockSize;
}

std::vector<float> EnginePlayer::Render(uint32_t samples)
{
    if (mBlockSize == 0)
        Prepare(mRate);
    std::vector<float> out;
    out.reserve(samples + mBlockSize);
    while (out.size() < samples)
    {
        ProcessBlock();
        out.insert(out.end(), mLeft.begin(), mLeft.end());
    }
    out.resize(samples);
    return out;
}

std::unique_ptr<EnginePlayer> MakeSessionPlayer(std::unique_ptr<Processor::IProcessorFactory> factory, float rate)
{
    auto player = std::make_unique<EnginePlayer>(std::move(factory));
    if (!player->Ready() || !player->Prepare(rate))
    {
        ADD_FAILURE() << "the engine does not start: " << player->Error();
        return nullptr;
    }
    player->OnUnknownName(
        [](const std::string& name) { ADD_FAILURE() << "the engine has no parameter \"" << name << "\""; });
    player->StartSession();
    return player;
}
} // namespace testkit
