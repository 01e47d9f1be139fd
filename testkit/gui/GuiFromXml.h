#pragma once

// Builds a GUI from description texts: the files go into a fresh temporary resources folder, the main one as
// "main_gui.xml", and a test builder builds it into a root component of the given size.

#include "basictools/Resources.h"
#include "testkit/TempDir.h"
#include "testkit/gui/BuilderFakes.h"

#include <filesystem>
#include <map>
#include <string>

namespace testkit::gui
{
// A temporary folder that is the resources folder while it exists; the folder it replaced comes back after.
class DescriptionFolder
{
public:
    DescriptionFolder() : mCurrent(mDir.Path().string()) {}
    void Write(const std::string& relative, const std::string& text) const { mDir.Write(relative, text); }
    std::string Main() const { return (mDir.Path() / "main_gui.xml").string(); }
    const std::filesystem::path& Path() const { return mDir.Path(); }

    // Writes the main file and builds it with the builder.
    bool Build(JuceVelmoraLib::DeclarativeUI::UIBuilder& builder, const std::string& mainText) const
    {
        Write("main_gui.xml", mainText);
        return builder.BuildUI(Main(), "", "", false, nullptr);
    }

private:
    testkit::TempDir mDir;
    // After the folder: restored before the folder is removed.
    Velmora::ScopedResourcesFolder mCurrent;
};

class GuiFromXml
{
public:
    // Writes the extra files (relative path -> text) first; the build runs in Build.
    explicit GuiFromXml(int width = 0, int height = 0, const std::map<std::string, std::string>& files = {})
        : mBuilder(&mPresets, &mRoot, 0)
    {
        mRoot.setSize(width, height);
        for (const auto& [path, text] : files)
            mFolder.Write(path, text);
    }

    bool Build(const std::string& mainText) { return mFolder.Build(mBuilder, mainText); }

    DescriptionFolder mFolder;
    FakePresetManager mPresets;
    JuceVelmoraLib::DeclarativeUI::SmartComponent mRoot {"View Component"};
    TestUIBuilder mBuilder;
};
} // namespace testkit::gui
