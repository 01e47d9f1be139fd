#pragma once
// JUCE is started once for the whole test program and shut down after its last test (a static initialiser
// would shut it down after the plug-in's libraries are gone).
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>

namespace vst3hosttest
{
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { mJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { mJuce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce;
};

inline const ::testing::Environment* const kJuceEnvironment = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);
} // namespace vst3hosttest
