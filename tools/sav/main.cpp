// sav_tool: dumps a profile file as text, writes one from text, or writes a text's plain body.
#include "sav_text.h"

#include "core/Log.h"
#include "profile/ProfileFile.h"
#include "win32/files.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs one command from the command line and turns its outcome into an exit code: 0 for success, 1
// for a file or text that failed, 2 for wrong usage or a malformed key. The log folder is set
// first, and the key option is taken out of the arguments so that a command can be told by its
// first word and the argument count. Reading, parsing and writing profiles is left to the sav
// functions, which return false with a message for main to print.
int Usage()
{
    std::cerr << "usage: sav_tool dump <file.sav> [--key <32 hex>]\n"
                 "       sav_tool write <text> <file.sav> [--key <32 hex>]\n"
                 "       sav_tool body <text> <file>   (the plain body, no header or cipher)\n";
    return 2;
}

// Fails only when the file cannot be opened; an empty file gives an empty text. Binary mode keeps
// carriage returns, which ParseText strips.
bool ReadText(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// The reader's log entries go to the temporary folder, never into a player's per-user folder.
std::string TemporaryFolder()
{
    char path[4096] = {};
    DWORD n = GetTempPathA(sizeof(path), path);
    // GetTempPathA returns 0 on failure and the needed size when the buffer is too small. Both
    // cases give an empty string here, which ends as "." below.
    std::string folder(path, n < sizeof(path) ? n : 0);
    // Stops at one character so that a lone "/" survives.
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder.empty() ? std::string(".") : folder;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before a profile is opened, so the first log entry already goes to the right folder.
    kel::Log::setFolderSource(&TemporaryFolder);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string key = vdr::ProfileKeyString();
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--key" && i + 1 < args.size()) {
            key = args[i + 1];
            // Removes the option and its value together: "dump --key K a.sav" becomes "dump
            // a.sav". The option may stand anywhere, and the first one followed by a value is
            // used.
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
            break;
        }
    }
    // Applies to the default key as well as a given one, and runs for all three commands.
    if (key.size() != 32 || key.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        std::cerr << "sav_tool: the key string must be 32 hexadecimal characters\n";
        return 2;
    }
    std::string error;
    if (args.size() == 2 && args[0] == "dump") {
        std::string text;
        if (!sav::Dump(args[1], key, text, error)) {
            std::cerr << "sav_tool: " << error << "\n";
            return 1;
        }
        std::cout << text;
        return 0;
    }
    if (args.size() == 3 && (args[0] == "write" || args[0] == "body")) {
        std::string text;
        if (!ReadText(args[1], text)) {
            std::cerr << "sav_tool: '" << args[1] << "' cannot be read\n";
            return 1;
        }
        if (args[0] == "write") {
            if (!sav::Write(text, args[2], key, error)) {
                std::cerr << "sav_tool: " << error << "\n";
                return 1;
            }
            return 0;
        }
        std::string body;
        // The whole text is parsed before the output is opened, so a bad line leaves an existing
        // target as it was. No key or header takes part in this command.
        if (!sav::ParseBody(text, body, error)) {
            std::cerr << "sav_tool: " << error << "\n";
            return 1;
        }
        std::ofstream out(args[2], std::ios::binary);
        out.write(body.data(), static_cast<std::streamsize>(body.size()));
        // Closing before the test brings errors from the last buffered bytes into the stream
        // state.
        out.close();
        if (!out) {
            std::cerr << "sav_tool: '" << args[2] << "' could not be written\n";
            return 1;
        }
        return 0;
    }
    return Usage();
}
