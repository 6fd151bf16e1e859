// The per-user data folder that holds the profiles, "lastprofile" and the log.
#pragma once

#include <string>

namespace vdr {

// Builds the folder (APPDATA, then "Quendrel", "Orvent" and "Vendrilla", each created when
// missing) and answers its path without a trailing separator; empty when it cannot be made.
std::string MakeUserDataFolder();
std::string GetUserDataFolder();

} // namespace vdr
