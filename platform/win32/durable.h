// Making a finished rename survive a power cut: the folder that holds the new name is flushed too.
#pragma once

namespace platform {

// Flushes the folder that holds the named file (either slash, any letter case); false when the
// folder cannot be opened or flushed.
bool SyncFolderOf(const char* name);

} // namespace platform
