#include "jucevelmoralib/src/DeclarativeUI/DeveloperModes.h"

#include "platform/KnownFolders.h"

#include <fstream>

namespace JuceVelmoraLib::DeclarativeUI
{
bool IsModeEnabled(const std::string& mode)
{
    const std::string path = platform::ProgramDataFolder() + "/Velmora/" + mode + "mode.txt";
    std::ifstream stream(path);
    return stream.is_open() && stream.good();
}
} // namespace JuceVelmoraLib::DeclarativeUI
