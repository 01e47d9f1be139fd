// The basic MIDI assignment manager.

#include "jucevelmoralib/src/BasicUI/BasicMidiAssignmentManager.h"

#include "basictools/Resources.h"

namespace JuceVelmoraLib
{
namespace
{
std::string ResourcesFolder()
{
    return Velmora::Resources::GetInstance()->GetResourcesFolder();
}

std::string UserFolder(const std::string& resources)
{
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
