// The basic MIDI assignment manager.

#include "jucevelmoralib/src/BasicUI/BasicMidiAssignmentManager.h"

#include "basictools/Resources.h"
#include "jucevelmoralib/src/Preset/UserDataFolders.h"

namespace JuceVelmoraLib
{
namespace
{
std::string ResourcesFolder()
{
    return Velmora::Resources::GetInstance()->GetResourcesFolder();
}

// The user's files lie in the user's data folder; beside the resources only when it is unknown.
std::string UserFolder(const std::string& resources)
{
    const std::string tmp = JuceVelmoraLib::GetUserTmpFolder();
    if (!tmp.empty())
        return tmp;
    return resources.empty() ? std::string() : resources + "/tmp";
}
} // namespace

BasicMidiAssignmentManager::BasicMidiAssignmentManager()
    : MidiConfigManager(ResourcesFolder(), UserFolder(ResourcesFolder()))
{
    SetAssignmentHost(this);
}

BasicMidiAssignmentManager::~BasicMidiAssignmentManager()
{
    SetAssignmentHost(nullptr);
}
} // namespace JuceVelmoraLib
