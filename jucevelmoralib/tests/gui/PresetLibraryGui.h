#pragma once
// A GUI built from a description snippet over a small real preset library: factory presets "Acid Line" in
// the pack "Core" and "Init" in "Factory", and a user preset "My Bass" in "Mine", written as preset files and indexed by a real
// browser controller that the GUI's preset manager owns (the preset root is the library's folder).
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include "testkit/TempDir.h"
#include "testkit/gui/WidgetFromXml.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace testfixtures
{
inline JuceVelmoraLib::PresetDataId LibraryIdentity(bool factory, const std::string& pack, const std::string& name)
{
    JuceVelmoraLib::PresetDataId id;
    id.mName = name;
    id.mPackName = pack;
    id.mInstrumentId = 87;
    id.mIsFactory = factory;
    id.mSoundDesigner = "Ann";
    id.mType = "Bass";
    id.mSubtype = "Sub Bass";
    return id;
}

inline std::string SaveCombo(const std::string& name, const std::string& itemType)
{
    return R"(<browsercombobox title=")" + name + R"(" x="10" y="60" w="220" h="24" item-type=")" + itemType +
           R"("><textbox title=")" + name + R"( text" x="0" y="0" w="196" h="24" editable="1"/><ibutton title=")" +
           name + R"( button" x="196" y="0" w="24" h="24"/></browsercombobox>)";
}

inline std::string SaveEditor(const std::string& suffix, int y)
{
    return R"(<textbox title="PresetSavePopup )" + suffix + R"(" x="10" y=")" + std::to_string(y) +
           R"(" w="220" h="20" editable="1"/>)";
}

// The popup with every child; leaving one out names it in skip.
inline std::string SavePopupElement(const std::string& skip = "")
{
    std::string children;
    const auto add = [&](const std::string& suffix, const std::string& element) {
        if (suffix != skip)
            children += element;
    };
    add("Toolbar_Save Title",
        R"(<smartcomponent title="PresetSavePopup Toolbar_Save Title" x="10" y="0" w="220" h="20"/>)");
    add("Save Preset Name Editor", SaveEditor("Save Preset Name Editor", 20));
    add("Save Author Name Editor", SaveEditor("Save Author Name Editor", 40));
    add("Save Artist Name Editor", SaveEditor("Save Artist Name Editor", 60));
    add("Save Pack Selector", SaveCombo("PresetSavePopup Save Pack Selector", "Packs"));
    add("Save Type Selector", SaveCombo("PresetSavePopup Save Type Selector", "Types"));
    add("Save Comment Name Editor", SaveEditor("Save Comment Name Editor", 100));
    add("Save Viewer Characteristics Styles",
        R"(<smartfilledcomponent title="PresetSavePopup Save Viewer Characteristics Styles" x="10" y="130" w="220" h="60" item-h="20"/>)");
    add("Save Buttons Cancel",
        R"(<ibutton title="PresetSavePopup Save Buttons Cancel" x="10" y="200" w="60" h="20"/>)");
    add("Save Buttons Ok", R"(<ibutton title="PresetSavePopup Save Buttons Ok" x="90" y="200" w="60" h="20"/>)");
    return R"(<preset-save-popup title="PresetSavePopup" x="0" y="0" w="300" h="240" visible="0">)" + children +
           "</preset-save-popup>";
}

// The preset toolbar's mandatory buttons in a row; leaving one out names it in skip.
inline std::string ToolbarButtons(const std::string& skip)
{
    std::string out;
    int x = 0;
    for (const char* name : {"Toolbar_Preset_Preset", "Toolbar_Settings_Button", "Toolbar_Preset_Next",
                             "Toolbar_Preset_Previous", "Toolbar_Preset_Favorite"})
    {
        if (name != skip)
            out += std::string(R"(<button title=")") + name + R"(" x=")" + std::to_string(x) +
                   R"(" y="0" w="60" h="30"/>)";
        x += 60;
    }
    return out;
}

// A preset toolbar element named "Toolbar" holding those buttons.
inline std::string ToolbarElement(const std::string& attributes = "", const std::string& skip = "",
                                  const std::string& tag = "browser_toolbar_preset")
{
    return "<" + tag + R"( title="Toolbar" x="0" y="0" w="400" h="30" )" + attributes + ">" + ToolbarButtons(skip) +
           "</" + tag + ">";
}

// The search result dialog under the browser's search bar with its seven rows; the zone named skip is left
// out (its result container stays), extra adds attributes.
inline std::string DialogElement(const std::string& skip = "", const std::string& extra = "")
{
    std::string rows;
    int y = 0;
    for (const char* row : {"Instrument", "Type", "Subtype", "Style", "Banks", "Designer", "Artist"})
    {
        const std::string zone = std::string(row) + " Filter Zone";
        const std::string result = R"(<flex-horizontal title=")" + std::string(row) +
                                   R"( Filter Result" x="0" y="0" w="600" h="45"/>)";
        if (zone == skip)
            rows += result;
        else
            rows += R"(<smartcomponent title=")" + zone + R"(" x="0" y=")" + std::to_string(y) +
                    R"(" w="600" h="50">)" + result + "</smartcomponent>";
        y += 50;
    }
    return R"(<search-result-dialog title="SearchResultDialog" x="0" y="0" w="600" h="350" visible="0" )"
           R"(item-bg-color="FF202020" item-text-color="FFFFFFFF" item-text-color-active="FFFF0000" )" +
           extra + ">" + rows + "</search-result-dialog>";
}

// A preset browser at the top left holding its bank and type lists (the bank list with the given extra
// attributes), its result list "PRL Body" and the given children.
inline std::string BrowserElement(const std::string& children = "", const std::string& packsAttributes = "")
{
    return R"(<presetbrowser title="Browser" x="0" y="0" w="600" h="300">)"
           R"(<smartfilledcomponent title="List Packs Filter" x="0" y="0" w="300" h="20" item-h="20" )" +
           packsAttributes +
           R"(/><smartfilledcomponent title="List Types Filter" x="300" y="0" w="300" h="20" item-h="20"/>)"
           R"(<presetbrowserresultlist title="PRL Body" x="0" y="30" w="600" h="260" )"
           R"(title-color="0xFFFFFFFF" header-color="0xFFFFFFFF" bar-color="0xFFFFFFFF" font="" fontsize-title="12" )"
           R"(fontsize="12" scrollbar-width="5" row-height="20" bg-hover-color="0xFF202020" )"
           R"(bg-active-color="0xFF0000FF" text-hover-color="0xFFFFFFFF" text-active-color="0xFFFFFF00" )"
           R"(text-color-grey="0xFF808080"/>)" +
           children + "</presetbrowser>";
}

struct PresetLibraryGui
{
    // With linkedInstrumentFolder the instrument folder "Zorvek" is a symbolic link to "Elsewhere" beside it.
    explicit PresetLibraryGui(bool linkedInstrumentFolder = false)
    {
        if (linkedInstrumentFolder)
        {
            std::filesystem::create_directories(dir.Path() / "Elsewhere");
            std::filesystem::create_directory_symlink(dir.Path() / "Elsewhere", dir.Path() / "Zorvek");
        }
        Write(LibraryIdentity(true, "Core", "Acid Line"));
        Write(LibraryIdentity(false, "Mine", "My Bass"));
        Write(LibraryIdentity(true, "Factory", "Init"));
        JuceVelmoraLib::PresetBrowserControllerSeams seams;
        seams.model.libraryPath = ZORVEK_SQLITE_SHIM;
        seams.resourcesFolder = (dir.Path() / "resources").string();
        auto browser = std::make_unique<JuceVelmoraLib::PresetBrowserController>(&Manager(), seams);
        browser->Open((dir.Path() / "db.db3").string(), {"Zorvek"});
        browser->Start(false);
        browser->WaitForDatabasePopulation();
        Manager().SetPresetBrowserController(std::move(browser));
    }
    // The GUI goes first: a browser view leaves its controller when it is destroyed.
    ~PresetLibraryGui()
    {
        gui.mGui.mRoot.ClearNamedChildren();
        Manager().SetPresetBrowserController(nullptr);
    }

    testkit::gui::FakePresetManager& Manager() { return gui.mGui.mPresets; }
    // A preset file under the library's root (not indexed when written after the construction).
    void Write(const JuceVelmoraLib::PresetDataId& id)
    {
        JuceVelmoraLib::PresetData record;
        record.mId = id;
        const std::filesystem::path path = id.GetFilePath(dir.Path() / "Zorvek", id.mIsFactory);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << JuceVelmoraLib::PresetArchive::Write(record);
    }

    testkit::TempDir dir;
    testkit::gui::WidgetFromXml gui {600, 400};
};
} // namespace testfixtures
