// Reads the log file back for tests, and gives each test a scratch folder.
#include "LogCapture.h"

#include "core/Log.h"
#include "win32/files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace testing_support {

std::string ReadFile(const std::string& path)
{
    std::string resolved;
    if (!platform::ResolvePath(path, resolved))
        return std::string();
    std::ifstream in(resolved, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

LogCapture::LogCapture() { start_ = static_cast<long long>(ReadFile(kel::Log::instance().path()).size()); }

std::string LogCapture::text() const
{
    std::string all = ReadFile(kel::Log::instance().path());
    return static_cast<long long>(all.size()) > start_ ? all.substr(static_cast<size_t>(start_)) : std::string();
}

int LogCapture::count(const std::string& needle) const
{
    std::string all = text();
    int n = 0;
    for (size_t pos = all.find(needle); !needle.empty() && pos != std::string::npos; pos = all.find(needle, pos + needle.size()))
        ++n;
    return n;
}

std::vector<LogCapture::Entry> LogCapture::entries() const
{
    std::vector<Entry> out;
    std::string all = text();
    const std::string open = "\t\t<li class=\"";
    size_t pos = 0;
    while ((pos = all.find(open, pos)) != std::string::npos) {
        size_t quote = all.find('"', pos + open.size());
        size_t close = all.find("</li>\n", quote);
        if (quote == std::string::npos || close == std::string::npos)
            break;
        Entry e;
        e.level = all.substr(pos + open.size(), quote - pos - open.size());
        e.message = all.substr(quote + 2, close - quote - 2);
        out.push_back(e);
        pos = close;
    }
    return out;
}

namespace {
// Every scratch folder this process made; a passing run removes them all.
std::vector<std::filesystem::path>& TempFolders()
{
    static std::vector<std::filesystem::path> folders;
    return folders;
}
} // namespace

std::string MakeTempFolder(const std::string& name)
{
    // Numbered within the process: a later test's folder never takes the place of an earlier one, where the log
    // file, opened once per process, may live.
    static unsigned made = 0;
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("vdr-test-" + std::to_string(::getpid()) + "-" + std::to_string(++made) + "-" + name);
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    std::filesystem::create_directories(path, ec);
    if (ec)
        return std::string();
    TempFolders().push_back(path);
    return path.string();
}

void RemoveTempFolders()
{
    std::error_code ec;
    for (const std::filesystem::path& path : TempFolders())
        std::filesystem::remove_all(path, ec);
    TempFolders().clear();
}

} // namespace testing_support
