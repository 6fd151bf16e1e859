// The list of player profiles in the per-user folder's "users" folder, and the remembered one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vdr {

struct ProfileEntry {
    // MurmurHash3 (seed 0) of the name's UTF-16LE bytes.
    uint32_t hash = 0;
    std::string path;
    std::u16string name;
};

class MultiProfile {
public:
    enum { kMaxProfiles = 10 };

    MultiProfile();
    // Writes "lastprofile".
    virtual ~MultiProfile();
    MultiProfile(const MultiProfile&) = delete;
    MultiProfile& operator=(const MultiProfile&) = delete;

    // Only stores the entry as the current one.
    virtual void setCurrent(ProfileEntry* entry);

    // Lists every profile file of "<folder>\users" and selects the remembered one.
    void scanProfiles(const std::string& folderPath);
    // Reads one profile file and lists it under its stored name; a file that fails is moved aside.
    void loadEntry(const std::string& path);
    // Lists a new profile (no file is written); null, logged, for an empty, used or colliding name
    // or when ten profiles exist.
    ProfileEntry* createProfile(const std::u16string& name);
    void deleteProfile(uint32_t hash);

    ProfileEntry* findByName(const std::u16string& name) const;
    ProfileEntry* findByHash(uint32_t hash) const;
    ProfileEntry* findByPath(const std::string& path) const;

    // Replaces "lastprofile" atomically with the current entry's path; false, logged, on failure.
    bool writeLastProfile();
    void readLastProfile();

    static uint32_t hashName(const std::u16string& name);
    std::string profilePath(uint32_t hash) const;
    // Renames a file that failed to load to "<path>.bad" (then "<path>.2.bad", ...), so that a new
    // profile of the same name never overwrites what may still be recovered.
    static std::string moveAside(const std::string& path);

    // A profile or "lastprofile" could not be written, for that system error code: the first failure of each
    // cause waits to be shown to the player; later ones of the same cause are only logged.
    void noteWriteFailure(int error);
    // The error code of a failed write the player has not been told of yet (0: none), counted as told.
    int takeWriteFailureNotice();

    uint8_t loadFailed;
    // Causes of failed writes: the one still to be shown (0: none) and those the player was told of.
    int pendingWriteNotice = 0;
    std::vector<int> toldWriteFailures;
    std::string folder;
    ProfileEntry* current;
    std::vector<std::unique_ptr<ProfileEntry>> entries;
    // The cipher's key string; the configured one unless a test sets its own.
    std::string keyString;
};

} // namespace vdr
