#pragma once
// What the plug-in controller asks of the preset browser controller.
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class IPresetBrowserController
{
public:
    virtual ~IPresetBrowserController() = default;

    // Opens the preset database at the path for the named instruments.
    virtual bool Start(const std::string& databasePath, const std::vector<std::string>& instrumentNames) = 0;
    // Whether the database file existed before it was opened.
    virtual void SetDatabaseExisted(bool existed) = 0;
    virtual int GetBrowsingMode() const = 0;
    virtual void SetBrowsingMode(int mode) = 0;
    virtual bool IsStageView() const = 0;
    // A MIDI controller message arrived.
    virtual void OnControllerMessage() = 0;
};
} // namespace JuceVelmoraLib
