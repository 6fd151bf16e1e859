// The game-state singleton: profile list, levels database and the selected profile's progress.
#pragma once

#include "play/GameHandler.h"
#include "profile/LevelsDatabase.h"
#include "profile/MultiProfile.h"
#include "profile/ProfileFile.h"

#include <cstdint>
#include <string>

namespace vdr {

class ProfileManager : public MultiProfile, public LevelsDatabase {
public:
    enum { kCollections = 17, kPieces = 86, kHardwareScoreSize = 28, kReservedSize = 80 };
    enum : uint32_t { kLevelBlockTag = 56 };
    enum { kAvatars = 6 };

    static ProfileManager& instance();

    // The game uses instance(); tests build managers over a folder and key string of their own.
    explicit ProfileManager(const std::string& userFolder, const std::string& key = ProfileKeyString());

    // Selects the entry and loads its file.
    void setCurrent(ProfileEntry* entry) override;
    // Loads the current profile's file again: true when the body was read to its end.
    bool reload();
    // Writes the current profile's file and "lastprofile"; false when none is current or the write failed.
    bool save();

    void setAvatar(uint32_t index);
    bool isFemaleAvatar() const;
    void getHardwareScores(uint8_t out[kHardwareScoreSize]) const;
    void setHardwareScores(const uint8_t in[kHardwareScoreSize]);
    void setCameraState(const float eye[3], const float target[3], float a, uint32_t b, float c);
    void getCameraState(float eye[3], float target[3], float& a, uint32_t& b, float& c) const;

    void resetProgress();
    bool createProfile(const std::u16string& name);

    bool isCollectionActive(uint32_t id) const;
    bool isCollectionComplete(uint32_t id) const;
    void applyCollections();
    void clearCollection11();
    void setChosenCollection(uint32_t slot, uint32_t id);

    // Records the result of the current level: medal 0 none, 1 silver, 2 gold.
    void finishLevel(uint32_t time, uint32_t medal);

    void setCurrentLevel(const std::string& name);
    const char* getCurrentLevelName();
    LevelRecord* getCurrentLevel();

    // Merges "store/levels.xml" into the database.
    bool mergeLevelsFile();

    // Saved in every profile file.
    uint8_t fullscreen;
    uint32_t launchCount;
    uint8_t hardwareScores[kHardwareScoreSize];
    uint8_t reservedBlock[kReservedSize];
    float cameraEye[3];
    float cameraTarget[3];
    float cameraStateA;
    uint32_t cameraStateB;
    float cameraStateC;
    uint8_t cameraSaved;
    uint32_t avatar;
    uint8_t achievementFlags[34];
    uint8_t collectionPieces[kPieces];
    uint32_t chosenCollections[3];
    uint8_t hintShown[42];
    uint8_t mapConfirmMarks[5];
    uint32_t mapConfirmCount;
    uint8_t tutorialOff;
    uint8_t hintsOff;
    uint8_t planetIcons[4];
    uint32_t achievementCounters[23];

    // Not saved.
    uint32_t activeCollections[3];
    uint8_t lowDevice;
    uint32_t lastMedal;
    uint8_t tutorialRunning;
    float comboFactor;

    // The volumes and cursor choice of the last profile read: written by a save that finds no
    // sound manager (a machine without audio still saves what the player chose).
    float musicVolume;
    float soundVolume;

    // The level being played, as a record index; -1 for none. The level economy joins here.
    int32_t currentLevel;
    IGameHandler* listener;

private:
    ProfileManager(const ProfileManager&) = delete;
    ProfileManager& operator=(const ProfileManager&) = delete;

    void writeBody(ProfileFile& file);
    // Steps of setCurrent and reload after the entry is chosen; true when the body was read to its end.
    bool load();
    bool readBody(ProfileBuffer& body);
    // What createProfile clears; a listed profile without a file starts from it too.
    void clearForNewProfile();
    void checkLoadedValues();
};

} // namespace vdr
