// The profile file as text: a dump that names every body field, and a writer that turns such text back into a file.
#pragma once

#include <string>

namespace sav {

// Reads and deciphers a profile file and describes it line by line. False, with a reason, when the file
// cannot be read or fails its checks.
bool Dump(const std::string& path, const std::string& key, std::string& text, std::string& error);

// The plain body that a text describes (header lines are ignored). False, with "line N: reason", for
// text it cannot read.
bool ParseBody(const std::string& text, std::string& body, std::string& error);

// Writes the profile file a text describes, enciphered with the key string.
bool Write(const std::string& text, const std::string& path, const std::string& key, std::string& error);

} // namespace sav
