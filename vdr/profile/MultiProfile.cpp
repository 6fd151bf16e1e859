// Profile list: the "users" scan, creation, deletion, look-ups and "lastprofile".
#include "profile/MultiProfile.h"

#include "core/Log.h"
#include "core/MurmurHash3.h"
#include "profile/ProfileBody.h"
#include "profile/ProfileFile.h"
#include "win32/durable.h"
#include "win32/files.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vdr {

namespace {

// Keeps the list of player profiles found in the "users" folder and remembers which one is
// current. scanProfiles must come first, because it sets the folder on which the paths are built;
// it loads each file through loadEntry, moves unreadable ones aside and then picks the current
// profile from "lastprofile". The entries vector owns the profiles, and current and the look-up
// results only point into it. The destructor writes the current path back, and failed writes are
// kept as a notice that the caller can fetch.
bool EndsWith(const std::string& text, const char* tail)
{
    std::string t(tail);
    return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

// "lastprofile" holds one path; anything longer than a path can be is not ours.
const long long kMaxLastProfileSize = 65536;

} // namespace

MultiProfile::MultiProfile() : loadFailed(0), current(nullptr), keyString(ProfileKeyString()) {}

// The folder is empty until scanProfiles has run; without this test the file would be written to
// the root of the current drive.
MultiProfile::~MultiProfile()
{
    if (!folder.empty())
        writeLastProfile();
}

// Only the pointer is stored, so the entry must be one of this list or null. The choice reaches
// the disk in writeLastProfile.
void MultiProfile::setCurrent(ProfileEntry* entry) { current = entry; }

// Lays each UTF-16 unit out low byte first, so the hash does not depend on the byte order of the
// machine: "A" becomes 41 00. The result names the save file, so a change here would lead to
// different paths for the same names.
uint32_t MultiProfile::hashName(const std::u16string& name)
{
    std::vector<uint8_t> bytes(name.size() * 2);
    for (size_t i = 0; i < name.size(); ++i) {
        bytes[2 * i] = static_cast<uint8_t>(name[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
    }
    uint32_t hash = 0;
    MurmurHash3_x86_32(bytes.data(), static_cast<int>(bytes.size()), 0, &hash);
    return hash;
}

// A 32-bit number has at most 10 digits, so with ".sav" and the terminator the buffer is ample.
std::string MultiProfile::profilePath(uint32_t hash) const
{
    char name[32];
    std::snprintf(name, sizeof(name), "%u.sav", hash);
    return folder + "\\users\\" + name;
}

// Drops the old entries, so pointers obtained before a new scan must not be used afterwards.
void MultiProfile::scanProfiles(const std::string& folderPath)
{
    folder = folderPath;
    current = nullptr;
    entries.clear();
    WIN32_FIND_DATAA item;
    HANDLE search = FindFirstFileA((folder + "\\users\\*").c_str(), &item);
    if (search == INVALID_HANDLE_VALUE) {
        // Creates the folder when the search cannot start, so that later saves have a place to go;
        // the list then stays empty.
        CreateDirectoryA((folder + "\\users\\").c_str(), nullptr);
    } else {
        // The names are gathered first because loadEntry may rename files, which should not happen
        // in a folder that is still being listed.
        std::vector<std::string> names;
        do {
            if (item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            std::string name = item.cFileName;
            // Our own temporaries of an interrupted save and the files moved aside are no profiles.
            if (name == "." || EndsWith(name, ".tmp") || EndsWith(name, ".bad"))
                continue;
            names.push_back(name);
        } while (FindNextFileA(search, &item));
        FindClose(search);
        // File names are not limited to ".sav": whatever passed the filters is tried as a profile
        // and moved aside if it cannot be loaded.
        for (const std::string& name : names)
            loadEntry(folder + "\\users\\" + name);
    }
    if (!entries.empty())
        readLastProfile();
}

void MultiProfile::loadEntry(const std::string& path)
{
    ProfileFile file(keyString);
    std::string fault;
    bool read = file.read(path);
    if (read && !CheckProfileBody(file.body, fault)) {
        kel::Log::instance().error("Profile '%s' is damaged: %s\n", path.c_str(), fault.c_str());
        read = false;
    }
    if (!read) {
        // One bad file raises the flag, but the scan goes on with the others.
        loadFailed = 1;
        kel::Log::instance().warning("Profile '%s' loading failed\n", path.c_str());
        moveAside(path);
        return;
    }
    auto entry = std::make_unique<ProfileEntry>();
    file.readWString(entry->name);
    // The hash comes from the stored name and the path from the actual file, so a renamed file can
    // have a path that does not match its hash. This is why createProfile checks both.
    entry->hash = hashName(entry->name);
    entry->path = path;
    entries.push_back(std::move(entry));
}

// Returns the new path, or an empty string when the file does not exist or could not be moved.
std::string MultiProfile::moveAside(const std::string& path)
{
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return std::string();
    std::string target = path + ".bad";
    // Tries ".bad", then ".2.bad" and so on up to ".1000.bad". Each form ends in ".bad", which
    // scanProfiles skips.
    for (int n = 2; GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES; ++n) {
        if (n > 1000) {
            kel::Log::instance().error("Profile '%s' could not be moved aside\n", path.c_str());
            return std::string();
        }
        target = path + "." + std::to_string(n) + ".bad";
    }
    // Without the replace flag the move fails if the target has appeared in the meantime, so an
    // older file is not overwritten.
    if (!MoveFileExA(path.c_str(), target.c_str(), 0)) {
        kel::Log::instance().error("Profile '%s' could not be moved aside\n", path.c_str());
        return std::string();
    }
    kel::Log::instance().warning("Profile '%s' moved aside to '%s'\n", path.c_str(), target.c_str());
    return target;
}

// Queues each error code for one notice only. A new code replaces another that is still waiting.
void MultiProfile::noteWriteFailure(int error)
{
    if (error == 0 || error == pendingWriteNotice)
        return;
    if (std::find(toldWriteFailures.begin(), toldWriteFailures.end(), error) != toldWriteFailures.end())
        return;
    pendingWriteNotice = error;
}

// Hands out the waiting code and records it as told: if code 5 is taken here, a later failure with
// 5 is no longer queued. Returns 0 when nothing is waiting.
int MultiProfile::takeWriteFailureNotice()
{
    int error = pendingWriteNotice;
    pendingWriteNotice = 0;
    if (error != 0)
        toldWriteFailures.push_back(error);
    return error;
}

// Adds the entry in memory only; no file is written and current does not change. The returned
// pointer stays valid while the list grows, because the vector holds pointers to separately
// allocated entries.
ProfileEntry* MultiProfile::createProfile(const std::u16string& name)
{
    kel::Log& log = kel::Log::instance();
    if (name.empty()) {
        log.error("Empty profile name");
        return nullptr;
    }
    uint32_t hash = hashName(name);
    // A different name of the same hash would share the file and overwrite the other profile.
    if (findByName(name) || findByHash(hash) || findByPath(profilePath(hash))) {
        log.error("Profile already exist");
        return nullptr;
    }
    if (entries.size() >= kMaxProfiles) {
        log.error("Maximum profiles count reached");
        return nullptr;
    }
    auto entry = std::make_unique<ProfileEntry>();
    entry->hash = hash;
    entry->path = profilePath(hash);
    entry->name = name;
    entries.push_back(std::move(entry));
    return entries.back().get();
}

void MultiProfile::deleteProfile(uint32_t hash)
{
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if ((*it)->hash != hash)
            continue;
        DeleteFileA((*it)->path.c_str());
        // Must be cleared before the erase destroys the entry, or current would point to freed
        // memory.
        if (current == it->get())
            current = nullptr;
        entries.erase(it);
        // Only the first entry with the hash is removed, and the loop has to end here because the
        // erase invalidates its iterator.
        return;
    }
}

ProfileEntry* MultiProfile::findByName(const std::u16string& name) const
{
    for (const auto& entry : entries) {
        if (entry->name == name)
            return entry.get();
    }
    return nullptr;
}

ProfileEntry* MultiProfile::findByHash(uint32_t hash) const
{
    for (const auto& entry : entries) {
        if (entry->hash == hash)
            return entry.get();
    }
    return nullptr;
}

// Compares the text exactly, so another spelling of the same path, even in letter case, is not
// found.
ProfileEntry* MultiProfile::findByPath(const std::string& path) const
{
    for (const auto& entry : entries) {
        if (entry->path == path)
            return entry.get();
    }
    return nullptr;
}

bool MultiProfile::writeLastProfile()
{
    std::string path = folder + "\\lastprofile";
    // With no current profile an empty file is written, which readLastProfile treats as nothing
    // remembered.
    std::string content = current ? current->path : std::string();
    int error = 0;
    if (!platform::WriteFileAtomically(path.c_str(), content.data(), content.size(), &error)) {
        kel::Log::instance().error("MultiProfile::writeLastProfile() '%s' could not be written: %s\n", path.c_str(),
                                   platform::ErrorText(error).c_str());
        noteWriteFailure(error);
        return false;
    }
    platform::SyncFolderOf(path.c_str());
    return true;
}

void MultiProfile::readLastProfile()
{
    std::string path = folder + "\\lastprofile";
    std::string text;
    long long size = platform::FileSize(path.c_str());
    if (size > 0 && size <= kMaxLastProfileSize) {
        if (FILE* stream = platform::OpenFile(path.c_str(), "rb")) {
            text.resize(static_cast<size_t>(size));
            // Shrinks the text to the bytes really read, in case the file is shorter than its
            // reported size.
            text.resize(std::fread(&text[0], 1, text.size(), stream));
            std::fclose(stream);
        }
    }
    // Cuts at the first zero byte, since trailing zeros would make the path comparison fail.
    size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    ProfileEntry* remembered = text.empty() ? nullptr : findByPath(text);
    // Falls back to the first entry when the remembered profile is no longer in the list, so
    // current is null only for an empty list.
    current = remembered ? remembered : (entries.empty() ? nullptr : entries.front().get());
}

} // namespace vdr
