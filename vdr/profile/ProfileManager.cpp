// The profile manager: construction, persistent progress, collections, level results, and the profile body.
#include "profile/ProfileManager.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "core/Math.h"
#include "graphics/Renderer.h"
#include "profile/ProfileBody.h"
#include "profile/UserDataFolder.h"
#include "resource/ContentManager.h"
#include "resource/LocaleManager.h"
#include "resource/ResourceData.h"
#include "sound/SoundManager.h"
#include "win32/files.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace vdr {

namespace {

const char* const kLevelsFile = "store/levels.xml";
const char* const kPricesFile = "store/scripts/prices.lua";
// Key, index, four texts, six values and R: the smallest level record.
const int kMinRecordSize = 2 + 4 + 4 * 2 + 6 * 4 + 4;

// Maps a span of level indices to two spans of collection pieces, with all bounds inclusive. r is
// the roll from 1 to 10 made in finishLevel. Each piece span is one whole collection of five: 71
// to 75 are the pieces of collection 15, as 5 * 15 - 4 = 71.
struct PieceRange {
    int firstIndex;
    int lastIndex;
    int highLow, highHigh; // r > 5
    int lowLow, lowHigh;   // r <= 5
};

// The rows cover the indices 0 to 89 without gaps or overlaps, so at most one row matches a level.
// A level with index 90 or more gets no pieces until a row is added for it.
const PieceRange kPieceRanges[] = {
    {0, 6, 1, 5, 71, 75},    {7, 11, 31, 35, 31, 35},  {12, 18, 41, 45, 46, 50},
    {19, 19, 26, 30, 66, 70}, {20, 34, 6, 10, 36, 40},  {35, 49, 51, 55, 61, 65},
    {50, 64, 11, 15, 56, 60}, {65, 79, 21, 25, 81, 85}, {80, 89, 16, 20, 76, 80},
};

// Dots, slashes and colons are refused along with everything else outside the list, so a name that
// passes cannot contain a path or an extension. An empty name fails as well.
bool IsPlainName(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

// For log lines only, as it loses information: each unit outside ASCII becomes a question mark,
// and a surrogate pair becomes two.
std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

} // namespace

namespace {
ProfileManager* g_manager = nullptr;
}

// g_manager is set only after the constructor has returned. Code that the constructor runs must
// not call instance(), or it would start building a second manager.
ProfileManager& ProfileManager::instance()
{
    if (!g_manager)
        g_manager = new ProfileManager(GetUserDataFolder());
    return *g_manager;
}

// References obtained from instance() are dead after this. The pointer is cleared so that a later
// instance() builds a new manager and a second release does nothing.
void ProfileManager::releaseInstance()
{
    delete g_manager;
    g_manager = nullptr;
}

// The order matters: defaults first, then the remembered profile over them, then the levels file
// and the prices. The key is stored before the profile is loaded because load() hands it to
// ProfileFile.
ProfileManager::ProfileManager(const std::string& userFolder, const std::string& key)
    : fullscreen(1), launchCount(0), cameraStateA(0.0f), cameraStateB(0), cameraStateC(0.0f), cameraSaved(0),
      avatar(2), mapConfirmCount(0), tutorialOff(0), hintsOff(0), lowDevice(0), lastMedal(0), tutorialRunning(0),
      comboFactor(2.0f), musicVolume(0.7f), soundVolume(1.0f), currentLevel(-1), listener(nullptr)
{
    kel::Log& log = kel::Log::instance();
    keyString = key;
    initDefaults();
    initEconomy();
    // The member already holds 2, but only setAvatar also sets the locale's text variant.
    setAvatar(2);

    kel::DeviceManager& device = kel::DeviceManager::instance();
    if (device.soundManager) {
        device.soundManager->SetMusicVolume(musicVolume);
        device.soundManager->SetSoundVolume(soundVolume);
    }

    if (userFolder.empty()) {
        // Without a per-user folder nothing can be listed or saved; the game runs on the defaults.
        log.error("ProfileManager::ProfileManager() No per-user folder: profiles are not available\n");
    } else {
        scanProfiles(userFolder);
        log.info("ProfileManager::ProfileManager() %u profiles listed, current '%s'\n",
                 static_cast<unsigned>(entries.size()), current ? current->path.c_str() : "");
        bool loaded = reload();
        log.info("ProfileManager::ProfileManager() Profile %s\n", loaded ? "loaded" : "not loaded");
    }

    // Applies the default of 1 or the value that reload() has read from the profile.
    device.setFullscreen(fullscreen != 0);
    log.info("ProfileManager::ProfileManager() Fullscreen %d\n", device.fullscreen ? 1 : 0);

    // readBody merges the levels file on its own. This call provides the levels when no profile
    // was loaded.
    mergeLevelsFile();
    log.info("ProfileManager::ProfileManager() %u levels known\n", static_cast<unsigned>(levels.size()));

    currentLevel = -1;
    listener = nullptr;
    loadPrices(kPricesFile);
    // Drops the reserved bytes that the profile may just have brought in. The first of them lives
    // on in lowDeviceShown, which writeBody puts back.
    std::memset(reservedBlock, 0, sizeof(reservedBlock));
}

// Ignores its arguments and sets up the defaults only: no profile is scanned or loaded, the
// devices are left alone, and the prices are zero instead of coming from the price script.
ProfileManager::ProfileManager(const ScriptBridge::LuaValueList&)
    : fullscreen(1), launchCount(0), cameraStateA(0.0f), cameraStateB(0), cameraStateC(0.0f), cameraSaved(0),
      avatar(2), mapConfirmCount(0), tutorialOff(0), hintsOff(0), lowDevice(0), lastMedal(0), tutorialRunning(0),
      comboFactor(2.0f), musicVolume(0.7f), soundVolume(1.0f), currentLevel(-1), listener(nullptr)
{
    initDefaults();
    initEconomy();
    std::fill(std::begin(prices), std::end(prices), 0);
}

void ProfileManager::initDefaults()
{
    std::fill(std::begin(cameraEye), std::end(cameraEye), 0.0f);
    std::fill(std::begin(cameraTarget), std::end(cameraTarget), 0.0f);
    // The scores start with every byte at 0xFF, unlike the zeroed tables around them.
    // ProfileManager::resetProgress does not list them among the tables it clears.
    std::memset(hardwareScores, 0xFF, sizeof(hardwareScores));
    std::memset(reservedBlock, 0, sizeof(reservedBlock));
    std::memset(achievementFlags, 0, sizeof(achievementFlags));
    std::memset(collectionPieces, 0, sizeof(collectionPieces));
    std::memset(chosenCollections, 0, sizeof(chosenCollections));
    std::memset(activeCollections, 0, sizeof(activeCollections));
    std::memset(hintShown, 0, sizeof(hintShown));
    std::memset(mapConfirmMarks, 0, sizeof(mapConfirmMarks));
    std::memset(planetIcons, 0, sizeof(planetIcons));
    std::memset(achievementCounters, 0, sizeof(achievementCounters));
    avatar = 2;
}

bool ProfileManager::mergeLevelsFile()
{
    std::unique_ptr<kel::ResourceData> resource(kel::ContentManager::instance().FindResource(kLevelsFile));
    return updateData(resource.get());
}

// ---- persistent progress ----

void ProfileManager::setTutorialOff(bool off)
{
    const uint8_t value = off ? 1 : 0;
    // The comparison has to come before the assignment: the count restarts only when the setting
    // really changes, not when the same value is set again.
    if (value != tutorialOff)
        mapConfirmCount = 0;
    tutorialOff = value;
}

// The avatar and the locale's text variant must change together, so code that changes the avatar
// should come through here. The index is not checked; readBody limits it before calling.
void ProfileManager::setAvatar(uint32_t index)
{
    avatar = index;
    kel::LocaleManager::instance().textVariant = isFemaleAvatar() ? "female" : "";
}

bool ProfileManager::isFemaleAvatar() const
{
    int32_t value = static_cast<int32_t>(avatar);
    return value >= 3 && value <= 5;
}

void ProfileManager::getHardwareScores(uint8_t out[kHardwareScoreSize]) const
{
    std::memcpy(out, hardwareScores, kHardwareScoreSize);
}

void ProfileManager::setHardwareScores(const uint8_t in[kHardwareScoreSize])
{
    std::memcpy(hardwareScores, in, kHardwareScoreSize);
}

// Sets cameraSaved as well, which marks the stored values as a real camera position.
void ProfileManager::setCameraState(const float eye[3], const float target[3], float a, uint32_t b, float c)
{
    std::copy(eye, eye + 3, cameraEye);
    std::copy(target, target + 3, cameraTarget);
    cameraStateA = a;
    cameraStateB = b;
    cameraStateC = c;
    cameraSaved = 1;
}

// Copies out whatever is stored, even while cameraSaved is 0. clearForNewProfile clears only that
// flag and leaves the old numbers, so a caller has to look at the flag first.
void ProfileManager::getCameraState(float eye[3], float target[3], float& a, uint32_t& b, float& c) const
{
    std::copy(cameraEye, cameraEye + 3, eye);
    std::copy(cameraTarget, cameraTarget + 3, target);
    a = cameraStateA;
    b = cameraStateB;
    c = cameraStateC;
}

void ProfileManager::resetProgress()
{
    // The qualified name calls the base class; without it this method would call itself.
    LevelsDatabase::resetProgress();
    std::memset(collectionPieces, 0, sizeof(collectionPieces));
    std::memset(activeCollections, 0, sizeof(activeCollections));
    std::memset(chosenCollections, 0, sizeof(chosenCollections));
    std::memset(achievementFlags, 0, sizeof(achievementFlags));
    std::memset(hintShown, 0, sizeof(hintShown));
    std::memset(mapConfirmMarks, 0, sizeof(mapConfirmMarks));
    mapConfirmCount = 0;
    std::memset(planetIcons, 0, sizeof(planetIcons));
    std::memset(achievementCounters, 0, sizeof(achievementCounters));
}

// Besides the progress, this resets the two off switches and the camera flag. Avatar, volumes,
// hardware scores and launch count are not assigned here.
void ProfileManager::clearForNewProfile()
{
    resetProgress();
    tutorialOff = 0;
    hintsOff = 0;
    cameraSaved = 0;
}

bool ProfileManager::createProfile(const std::u16string& name)
{
    ProfileEntry* entry = MultiProfile::createProfile(name);
    if (!entry)
        return false;
    // The base version is called on purpose: this class's setCurrent would go on to load a file
    // that does not exist yet.
    MultiProfile::setCurrent(entry);
    clearForNewProfile();
    // The progress must be cleared before this, or the new file would start with the previous
    // player's. A failed save is passed on through noteWriteFailure, and the profile still counts
    // as created.
    save();
    return true;
}

// ---- collections ----

bool ProfileManager::isCollectionActive(uint32_t id) const
{
    // An empty slot holds 0, so asking for id 0 gives true while at least one slot is free.
    return activeCollections[0] == id || activeCollections[1] == id || activeCollections[2] == id;
}

bool ProfileManager::isCollectionComplete(uint32_t id) const
{
    if (id < 1 || id > kCollections)
        return false;
    // Pieces are numbered from 1, five to a collection: collection 3 has the pieces 11 to 15. One
    // missing piece makes the collection incomplete.
    for (uint32_t piece = 5 * id - 4; piece <= 5 * id; ++piece) {
        if (collectionPieces[piece] == 0)
            return false;
    }
    return true;
}

// Turns the choices into active collections and takes one of each piece as payment. Slots are
// handled in order, so a collection chosen twice with one of each piece is granted to the first
// slot and refused to the second. A choice is used up even when it is refused.
void ProfileManager::applyCollections()
{
    for (int slot = 0; slot < 3; ++slot) {
        uint32_t id = chosenCollections[slot];
        chosenCollections[slot] = 0;
        // This is done for 0 too, so a slot without a new choice loses the collection that was
        // active before.
        activeCollections[slot] = id;
        if (id == 0)
            continue;
        // Only complete collections can pay their pieces; anything else would wrap the counts.
        if (!isCollectionComplete(id)) {
            kel::Log::instance().warning("ProfileManager::applyCollections() Collection %u is not complete\n",
                                         static_cast<unsigned>(id));
            activeCollections[slot] = 0;
            continue;
        }
        // The completeness test has just shown each of these five counts to be at least 1, so the
        // decrement cannot wrap.
        for (uint32_t piece = 5 * id - 4; piece <= 5 * id; ++piece)
            --collectionPieces[piece];
    }
}

// Empties the first slot that holds 11 and stops there; a second slot with the same id would keep
// it.
void ProfileManager::clearCollection11()
{
    for (uint32_t& slot : activeCollections) {
        if (slot == 11) {
            slot = 0;
            return;
        }
    }
}

// A slot beyond the third is ignored. The id is stored unchecked, because applyCollections refuses
// whatever is not a complete collection.
void ProfileManager::setChosenCollection(uint32_t slot, uint32_t id)
{
    if (slot < 3)
        chosenCollections[slot] = id;
}

bool ProfileManager::addCollectionPiece(uint32_t piece)
{
    // Piece 0 is refused because numbering starts at 1. The result tells whether the piece exists,
    // so a count that is already full still gives true.
    if (piece < 1 || piece >= kPieces)
        return false;
    // A count that is full stays full rather than wrapping to none.
    if (collectionPieces[piece] < 255)
        ++collectionPieces[piece];
    return true;
}

// ---- level results ----

void ProfileManager::setCurrentLevel(const std::string& name) { currentLevel = getIndexByName(name); }

const char* ProfileManager::getCurrentLevelName()
{
    return currentLevel < 0 ? nullptr : getLevelName(static_cast<uint32_t>(currentLevel));
}

// The record is looked up on each call because only the index is stored. readBody destroys all
// records, so a pointer from here must not be kept across a load.
LevelRecord* ProfileManager::getCurrentLevel()
{
    return currentLevel < 0 ? nullptr : getLevelByIndex(static_cast<uint32_t>(currentLevel));
}

void ProfileManager::finishLevel(uint32_t time, uint32_t medal)
{
    // Stored before the lookup, so the medal is remembered even when no level is being played.
    lastMedal = medal;
    LevelRecord* record = getCurrentLevel();
    if (!record) {
        kel::Log::instance().warning("ProfileManager::finishLevel() No level is being played\n");
        return;
    }
    ++record->completions;
    record->flags |= LevelRecord::FLAG_COMPLETED;
    // A best time of 0 stands for no result yet. The medal flags change only together with a new
    // best time: with a best of 90, a run of 95 or another of 90 leaves both alone.
    if (record->bestTime == 0 || record->bestTime > time) {
        record->bestTime = time;
        // Gold blocks any later medal change. Silver stays set when gold is added, and a first
        // result of gold does not set silver.
        if (!(record->flags & LevelRecord::FLAG_GOLD)) {
            if (medal == 2)
                record->flags |= LevelRecord::FLAG_GOLD;
            else if (medal == 1 && !(record->flags & LevelRecord::FLAG_SILVER))
                record->flags |= LevelRecord::FLAG_SILVER;
        }
    }
    // The icons are set here and not cleared, and the thresholds add up: a level with lid 20 sets
    // icons 3, 1 and 0, and one with lid 50 sets all four.
    if (record->lid >= 12)
        planetIcons[3] = 1;
    if (record->lid >= 7)
        planetIcons[1] = 1;
    if (record->lid >= 20)
        planetIcons[0] = 1;
    if (record->lid >= 50)
        planetIcons[2] = 1;

    // The icon may have been set a few lines above, so the first finished level with lid 7 or more
    // already earns pieces. From then on lower levels earn them too.
    if (planetIcons[1]) {
        const PieceRange* range = nullptr;
        for (const PieceRange& r : kPieceRanges) {
            // The rows are matched by the level's index, whereas the icons above go by its lid.
            if (currentLevel >= r.firstIndex && currentLevel <= r.lastIndex)
                range = &r;
        }
        int awards = medal == 1 ? 1 : (medal == 2 ? 2 : 0);
        if (!range && awards > 0)
            kel::Log::instance().warning("ProfileManager::finishLevel() Level %d has no collection pieces\n",
                                         static_cast<int>(currentLevel));
        for (int i = 0; range && i < awards; ++i) {
            // For level index 22, a roll of 8 draws from the pieces 6 to 10 and a roll of 3 from
            // 36 to 40. Each award rolls anew, so two awards may come from different collections
            // or be the same piece.
            int r = kel::RandomInt(1, 10);
            int piece = r > 5 ? kel::RandomInt(range->highLow, range->highHigh)
                              : kel::RandomInt(range->lowLow, range->lowHigh);
            addCollectionPiece(static_cast<uint32_t>(piece));
            // The listener gets the piece number and is called once for each piece: twice for
            // medal 2, and not at all when nothing was awarded.
            if (listener)
                listener->onLevelFinished(static_cast<uint32_t>(piece));
        }
    }
    // Comes last so that it works on the updated completion and medal flags.
    updateAvailability();
}

// ---- save and load ----

void ProfileManager::writeBody(ProfileFile& file)
{
    // The order and widths of the writes below are the file format. readBody and the sizes in
    // CheckProfileBody have to change with them, or existing profiles will be rejected. current
    // must not be null, which save() makes sure of.
    kel::DeviceManager& device = kel::DeviceManager::instance();
    ProfileBuffer& b = file.body;
    b.writeWString(current->name);
    // The volumes in use are saved when there is a sound manager; the members stand in only
    // without one. Cursor and fullscreen are likewise taken from the device.
    if (device.soundManager) {
        b.writeF32(device.soundManager->GetMusicVolume());
        b.writeF32(device.soundManager->GetSoundVolume());
    } else {
        b.writeF32(musicVolume);
        b.writeF32(soundVolume);
    }
    b.writeU8(device.systemCursor ? 1 : 0);
    b.writeU8(device.fullscreen ? 1 : 0);
    b.writeU32(launchCount);
    b.write(hardwareScores, sizeof(hardwareScores));
    for (float v : cameraEye)
        b.writeF32(v);
    for (float v : cameraTarget)
        b.writeF32(v);
    b.writeF32(cameraStateA);
    b.writeU32(cameraStateB);
    b.writeF32(cameraStateC);
    b.writeU8(cameraSaved);
    b.writeU32(avatar);
    b.write(collectionPieces, sizeof(collectionPieces));
    for (uint32_t v : chosenCollections)
        b.writeU32(v);
    b.write(achievementFlags, sizeof(achievementFlags));
    b.write(hintShown, sizeof(hintShown));
    b.write(mapConfirmMarks, sizeof(mapConfirmMarks));
    b.writeU32(mapConfirmCount);
    b.writeU8(tutorialOff);
    b.writeU8(hintsOff);
    b.write(planetIcons, sizeof(planetIcons));
    for (uint32_t v : achievementCounters)
        b.writeU32(v);
    b.writeU32(kLevelBlockTag);
    b.writeU32(count);
    for (const auto& item : levels) {
        const LevelRecord& r = *item.second;
        b.writeString(item.first);
        b.writeU32(r.index);
        b.writeString(r.name);
        b.writeString(r.script);
        b.writeString(r.scene);
        b.writeString(r.localizedName);
        b.writeU32(r.lid);
        b.writeI32(r.giver);
        b.writeU32(r.flags);
        b.writeU32(r.bestTime);
        b.writeU32(r.time);
        b.writeU32(r.completions);
        // The count comes before its pairs of 8 bytes each, which lets readBody compare it with
        // the bytes left before it allocates.
        b.writeU32(static_cast<uint32_t>(r.requires.size()));
        for (const RequireEntry& e : r.requires) {
            b.writeU32(e.kind);
            b.writeU32(e.lid);
        }
    }
    // Works on a copy, so the member stays as it is. Byte 0 carries lowDeviceShown, and the other
    // 79 go back as they are held.
    uint8_t reserved[kReservedSize];
    std::memcpy(reserved, reservedBlock, sizeof(reserved));
    reserved[0] = lowDeviceShown;
    b.write(reserved, sizeof(reserved));
}

bool ProfileManager::save()
{
    if (!current)
        return false;
    ProfileFile file(keyString);
    file.header.init();
    file.initBuffer();
    writeBody(file);
    int error = 0;
    if (!file.write(current->path, &error)) {
        kel::Log::instance().error("ProfileManager::save() Profile '%s' was not saved\n", current->path.c_str());
        noteWriteFailure(error);
        return false;
    }
    // Written only after the profile itself, so a failed save does not touch the remembered path.
    // Its own result does not change the one returned here.
    writeLastProfile();
    return true;
}

// Selecting a profile loads it at once, replacing the progress in memory. Nothing is saved first,
// so a caller that wants to keep the old profile's progress has to save before switching.
void ProfileManager::setCurrent(ProfileEntry* entry)
{
    MultiProfile::setCurrent(entry);
    load();
}

bool ProfileManager::reload() { return load(); }

// There are three outcomes: without a file the profile starts from cleared progress, a damaged
// file is moved aside and flagged, and a good one is applied by readBody.
bool ProfileManager::load()
{
    if (!current)
        return false;
    if (GetFileAttributesA(current->path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // Keeping the previous player's progress would later be saved under this profile.
        kel::Log::instance().warning("ProfileManager: profile '%s' has no file; it starts anew\n",
                                     current->path.c_str());
        clearForNewProfile();
        return false;
    }
    ProfileFile file(keyString);
    std::string fault;
    bool read = file.read(current->path);
    // The whole layout is checked first because readBody applies fields as it reads them and
    // cannot take them back. The check walks the bytes with its own pointer, so the read position
    // is still 0 afterwards.
    if (read && !CheckProfileBody(file.body, fault)) {
        kel::Log::instance().error("Profile '%s' is damaged: %s\n", current->path.c_str(), fault.c_str());
        read = false;
    }
    if (!read) {
        loadFailed = 1;
        kel::Log::instance().warning("Profile '%s' loading failed\n", current->path.c_str());
        moveAside(current->path);
        return false;
    }
    return readBody(file.body);
}

bool ProfileManager::readBody(ProfileBuffer& b)
{
    kel::Log& log = kel::Log::instance();
    kel::DeviceManager& device = kel::DeviceManager::instance();

    std::u16string name;
    // This name goes into the log line at the end only; the current entry keeps its own.
    b.readWString(name);
    float music = 0.0f;
    float sound = 0.0f;
    uint8_t cursor = 0;
    bool haveMusic = b.readF32(music) >= 0;
    bool haveSound = b.readF32(sound) >= 0;
    bool haveCursor = b.readU8(cursor) >= 0;
    // Read straight into the member, which keeps its value when the read fails.
    bool haveFullscreen = b.readU8(fullscreen) >= 0;
    b.readU32(launchCount);
    b.read(hardwareScores, sizeof(hardwareScores));
    // Counts successful layouts being applied, so switching profiles raises it as well. The new
    // number reaches the file with the next save.
    ++launchCount;
    for (float& v : cameraEye)
        b.readF32(v);
    for (float& v : cameraTarget)
        b.readF32(v);
    b.readF32(cameraStateA);
    b.readU32(cameraStateB);
    b.readF32(cameraStateC);
    b.readU8(cameraSaved);

    // Only what the body holds is applied: a short body must not mute the game.
    if (haveMusic)
        musicVolume = music;
    if (haveSound)
        soundVolume = sound;
    if (device.soundManager) {
        if (haveMusic)
            device.soundManager->SetMusicVolume(music);
        if (haveSound)
            device.soundManager->SetSoundVolume(sound);
    }
    // Before the window exists the cursor cannot be installed; the screen manager's reload applies it.
    if (haveCursor && device.window)
        device.setSystemCursor(cursor != 0);
    // The mode is switched only when it differs, since a switch also resets the renderer's device.
    if (haveFullscreen && device.fullscreen != (fullscreen != 0)) {
        device.setFullscreen(fullscreen != 0);
        if (device.renderer)
            device.renderer->resetDevice();
        log.info("ProfileManager: fullscreen %d from the profile\n", device.fullscreen ? 1 : 0);
    }

    // Starts from the avatar in use, so a failed read keeps it. A value out of range is replaced
    // before setAvatar, which does not check.
    uint32_t readAvatar = avatar;
    b.readU32(readAvatar);
    if (readAvatar >= kAvatars) {
        log.warning("ProfileManager: avatar %u is out of range; avatar 2 is used\n", static_cast<unsigned>(readAvatar));
        readAvatar = 2;
    }
    setAvatar(readAvatar);

    // A block read copies all of its bytes or none, so a short body leaves a table whole instead
    // of half replaced.
    b.read(collectionPieces, sizeof(collectionPieces));
    for (uint32_t& v : chosenCollections) {
        b.readU32(v);
        // 0 passes the test, as it stands for an empty slot.
        if (v > kCollections) {
            log.warning("ProfileManager: chosen collection %u is out of range\n", static_cast<unsigned>(v));
            v = 0;
        }
    }
    b.read(achievementFlags, sizeof(achievementFlags));
    b.read(hintShown, sizeof(hintShown));
    b.read(mapConfirmMarks, sizeof(mapConfirmMarks));
    b.readU32(mapConfirmCount);
    b.readU8(tutorialOff);
    b.readU8(hintsOff);
    b.read(planetIcons, sizeof(planetIcons));
    for (uint32_t& v : achievementCounters)
        b.readU32(v);

    uint32_t tag = 0;
    b.readU32(tag);
    uint32_t total = 0;
    // The tag shows that the fields before it were read at the right offsets. Leaving here happens
    // before the level list is cleared, so the known levels survive.
    if (tag != kLevelBlockTag || b.readU32(total) < 0)
        return false;

    levels.clear();
    // Dropped together with the records, so that it cannot refer to one that was just destroyed.
    cached = nullptr;
    uint32_t nextIndex = 0;
    bool complete = true;
    for (uint32_t i = 0; i < total; ++i) {
        // A count larger than the bytes left can hold is cut at the end of the body.
        if (b.remaining() < kMinRecordSize) {
            log.warning("ProfileManager: the profile promises %u levels but holds %u\n", static_cast<unsigned>(total),
                        static_cast<unsigned>(i));
            complete = false;
            break;
        }
        std::string key;
        b.readString(key);
        auto record = std::make_unique<LevelRecord>();
        b.readU32(record->index);
        b.readString(record->name);
        b.readString(record->script);
        b.readString(record->scene);
        b.readString(record->localizedName);
        b.readU32(record->lid);
        b.readI32(record->giver);
        b.readU32(record->flags);
        b.readU32(record->bestTime);
        b.readU32(record->time);
        b.readU32(record->completions);
        uint32_t requireCount = 0;
        b.readU32(requireCount);
        // Tested before the resize, so a damaged count cannot ask for a huge allocation. With 100
        // bytes left, at most 12 requirements of 8 bytes fit.
        if (requireCount > static_cast<uint32_t>(b.remaining() / 8)) {
            log.warning("ProfileManager: level '%s' promises %u requirements past the end\n", key.c_str(),
                        static_cast<unsigned>(requireCount));
            requireCount = static_cast<uint32_t>(b.remaining() / 8);
            complete = false;
        }
        record->requires.resize(requireCount);
        for (RequireEntry& e : record->requires) {
            b.readU32(e.kind);
            b.readU32(e.lid);
        }
        if (record->giver < GIVER_NONE || record->giver > GIVER_ALIEN) {
            log.warning("ProfileManager: level '%s' has giver %d; none is used\n", key.c_str(),
                        static_cast<int>(record->giver));
            record->giver = GIVER_NONE;
        }
        nextIndex = std::max(nextIndex, record->index + 1);
        // A key that appears twice keeps the later record; the earlier one is destroyed.
        levels[key] = std::move(record);
    }
    // New levels of the file must not take an index a read record already has.
    count = complete ? std::max(total, nextIndex) : nextIndex;
    lowDeviceShown = b.read(reservedBlock, sizeof(reservedBlock)) >= 0 ? reservedBlock[0] : 0;

    std::unique_ptr<kel::ResourceData> resource(kel::ContentManager::instance().FindResource(kLevelsFile));
    // A separate database filled from the levels file alone. The member levels cannot serve for
    // the comparison, because they hold the very values that are being checked.
    LevelsDatabase known;
    known.updateData(resource.get());
    // A profile never chooses which file runs: scripts and scenes must be those of the levels file.
    for (auto& item : levels) {
        LevelRecord& record = *item.second;
        bool knownScript = false;
        // A script passes when it belongs to any level of the file, not necessarily to the level
        // of the same name.
        if (IsPlainName(record.script)) {
            for (const auto& other : known.levels) {
                if (other.second->script == record.script) {
                    knownScript = true;
                    break;
                }
            }
        }
        if (!knownScript && !record.script.empty()) {
            // The replacement is found by the record's name, not by its key. If the file has no
            // such level, the script becomes empty.
            auto same = known.levels.find(record.name);
            std::string replacement = same != known.levels.end() ? same->second->script : std::string();
            log.warning("ProfileManager: level '%s' script '%s' is not a level's; '%s' is used\n", item.first.c_str(),
                        record.script.c_str(), replacement.c_str());
            record.script = replacement;
        }
        if (!record.scene.empty() && sceneCode(record.scene) < 0) {
            log.warning("ProfileManager: level '%s' scene '%s' is unknown\n", item.first.c_str(), record.scene.c_str());
            // An unknown scene is emptied rather than replaced, unlike the script above.
            record.scene.clear();
        }
    }
    // Runs after the records are checked and count is settled, because levels added from the file
    // need indices that no read record has.
    updateData(resource.get());
    log.info("ProfileManager: profile '%s' read, launch %u\n", Narrow(name).c_str(), static_cast<unsigned>(launchCount));
    // False means that the list was cut short; what could be read has been applied all the same.
    return complete;
}

} // namespace vdr
