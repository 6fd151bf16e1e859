// Creation of the per-user data folder under the platform's application-data base.
#include "profile/UserDataFolder.h"

#include "win32/files.h"
#include "win32/system.h"

namespace vdr {

std::string MakeUserDataFolder()
{
    std::string path = platform::AppDataFolder();
    if (path.empty())
        return std::string();
    // A fresh account may lack the base itself (~/.local/share); make it so the levels below can exist.
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES && !platform::CreateFolders(path))
        return std::string();
    for (const char* level : {"Quendrel", "Orvent", "Vendrilla"}) {
        path += "\\";
        path += level;
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            CreateDirectoryA(path.c_str(), nullptr);
    }
    return path;
}

std::string GetUserDataFolder() { return MakeUserDataFolder(); }

} // namespace vdr
