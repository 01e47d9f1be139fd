#include "jucevelmoralib/src/graphics/SystemTypefaces.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <thread>
#include <vector>

namespace SystemTypefaces = JuceVelmoraLib::SystemTypefaces;

// Callers on several threads while the worker lists: each one gets the whole list the toolkit knows, which a
// later start leaves as it is.
TEST(SystemTypefaceList, EveryCallerWaitsForTheWorkersWholeList)
{
    SystemTypefaces::StartListing();
    std::vector<std::vector<std::string>> seen(4);
    std::vector<std::thread> callers;
    for (auto& names : seen)
        callers.emplace_back([&names] { names = SystemTypefaces::Names(); });
    for (auto& caller : callers)
        caller.join();
    SystemTypefaces::StartListing();
    SystemTypefaces::Wait();

    std::vector<std::string> toolkit;
    for (const auto& name : juce::Font::findAllTypefaceNames())
        toolkit.push_back(name.toStdString());
    ASSERT_FALSE(toolkit.empty()) << "the machine has no typeface to list";
    for (const auto& names : seen)
        EXPECT_EQ(names, toolkit);
    EXPECT_EQ(&SystemTypefaces::Names(), &SystemTypefaces::Names());
    EXPECT_EQ(SystemTypefaces::Names(), toolkit);
}
