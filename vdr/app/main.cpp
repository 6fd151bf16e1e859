// Program entry: the log's folder, the command line, the working folder and the crash filter, then the game.
#include "app/GameMain.h"
#include "core/Log.h"
#include "core/Utils.h"
#include "profile/BuildSerial.h"
#include "profile/UserDataFolder.h"
#include "win32/windows_ui.h"

int main(int argc, char** argv)
{
    kel::Log::setFolderSource(&vdr::GetUserDataFolder);
    // "game.html" belongs to the copy that holds the single-instance lock: GameMain opens it then.
    kel::Log::holdUntilOpened();
    platform::SetCommandLine(argc, argv);

    vdr::ComputeBuildSerial();
    // Content names beginning with "store/" are relative to the program's own folder.
    kel::ChangeFolder(kel::GetModuleFolder().c_str());
    SetUnhandledExceptionFilter(&vdr::OnUnhandledException);

    int result = vdr::GameMain();
    kel::Log::instance().warning("Execution finished.\n");
    // Ends the process as the platform's entry would: without running static destructors under
    // threads that may still use those objects.
    ExitProcess(static_cast<UINT>(result));
}
