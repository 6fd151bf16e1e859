// Program entry: runs from the program's folder with the log in the per-user folder.
#include "core/Log.h"
#include "core/Utils.h"
#include "profile/UserDataFolder.h"

#include <cstdio>

int main(int argc, char** argv)
{
    kel::ChangeFolder(kel::GetModuleFolder().c_str());
    kel::Log::setFolderSource(&vdr::GetUserDataFolder);
    kel::Log& log = kel::Log::instance();
    log.warning("main() Engine core started from '%s'\n", kel::GetCurrentFolder().c_str());
    std::printf("vdr: engine core only so far; log written to %s\n", log.path().c_str());
    return 0;
}
