// The host application from its executable's path: the first matching row wins, case is ignored, some rows
// test the whole path and others the file name only.
#include "wrapperlib/src/GUI/JucedViewComp.h"

#include <gtest/gtest.h>

using WrapperLib::JucedViewComp;

TEST(HostDetection, MatchesTheRowsInOrder)
{
    struct Case
    {
        const char* path;
        std::uint32_t code;
    };
    const Case cases[] = {
        {"/opt/Ableton/Ableton Live 10 Suite.exe", 4},
        {"/opt/Ableton/Live 8.exe", 3},
        {"/opt/SONAR 8/SONARPDR.exe", 11},
        {"/opt/Cakewalk/Cakewalk.exe", 12},
        {"/opt/Image-Line/FL64.exe", 15},
        {"/opt/Magix/Samplitude.exe", 17},
        {"/opt/Steinberg/Cubase5.exe", 23},
        {"/opt/Steinberg/Cubase LE AI Elements 10.exe", 27},
        {"/usr/bin/REAPER.EXE", 21},
        {"/opt/LogicTracktion.exe", 7},
        {"/usr/bin/bitwig-studio", 10},
        {"/usr/lib/ardour8/ardour-8.4.0", 8},
        {"/opt/Steinberg/WaveLab 7/app", 34},
        {"/opt/Steinberg/Nuendo/app", 31},
        {"/home/u/Zorvek Standalone", 9},
        {"/usr/bin/vst3_editor_check", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JucedViewComp::DetectHostFromPath(c.path), c.code) << c.path;
    // Row words on the path only match the path's folders; file-name rows ignore the folders.
    EXPECT_EQ(JucedViewComp::DetectHostFromPath("/home/Cubase/tool"), 0u);
}

TEST(HostDetection, NamesTheCodes)
{
    EXPECT_EQ(JucedViewComp::GetHostName(9), "Standalone Velmora");
    EXPECT_EQ(JucedViewComp::GetHostName(8), "Ardour");
    EXPECT_EQ(JucedViewComp::GetHostName(47), "Waveform");
    EXPECT_EQ(JucedViewComp::GetHostName(48), "");
    EXPECT_FALSE(JucedViewComp::GetHostName(0).empty());
    EXPECT_TRUE(JucedViewComp::IsAbletonLive(1));
    EXPECT_TRUE(JucedViewComp::IsAbletonLive(4));
    EXPECT_FALSE(JucedViewComp::IsAbletonLive(5));
    // The test executable's own name matches no row.
    EXPECT_EQ(JucedViewComp::DetectHost(), 0u);
}
