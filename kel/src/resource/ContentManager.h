// ContentManager: finds content under "store/" on disk and caches it by name in resource groups.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/Worker.h"
#include "resource/Content.h"
#include "win32/sync.h"

namespace kel {

class MOMaterial;
class ResourceData;
class Script;
class MOModel;
class MOAnimation;
class Sound;
class Texture;
namespace GUI {
class Glyphs;
class SkinContainer;
} // namespace GUI

// A zip package of content, read through minizip; entries are found by name, case-insensitively.
class ResourcePackage {
public:
    ResourcePackage() = default;
    ~ResourcePackage();
    ResourcePackage(const ResourcePackage&) = delete;
    ResourcePackage& operator=(const ResourcePackage&) = delete;

    bool Open(const std::string& fileName);
    // Names of every entry, in package order.
    std::vector<std::string> List();
    bool Locate(const std::string& name);
    // The located entry as a stream (the whole entry read into memory); an empty stream on failure.
    ResourceData* OpenEntry(const std::string& name);

private:
    std::string fileName_;
    void* zip_ = nullptr;
};

// Index of the manager's thirteen maps.
enum ContentType {
    CONTENT_TEXTURE_2D = 0,
    CONTENT_TEXTURE_OTHER = 1,
    CONTENT_TEXTURE_CUBE = 2,
    CONTENT_MODEL = 3,
    CONTENT_ANIMATION = 4,
    CONTENT_MATERIAL = 5,
    CONTENT_SOUND = 6,
    CONTENT_BANK_SOUND = 7,
    CONTENT_UNUSED_8 = 8,
    CONTENT_UNUSED_9 = 9,
    CONTENT_UNUSED_10 = 10,
    CONTENT_SKIN = 11,
    CONTENT_FONT = 12,
    CONTENT_TYPE_COUNT = 13
};

struct ContentEntry {
    int type = 0;
    IContent* object = nullptr;
    std::string group;
};

class ContentManager : public Worker {
public:
    static ContentManager& instance();

    // The key of a name: everything after its last '.' removed, the dot kept ("a.png" -> "a.");
    // a name without a dot gets one appended.
    static std::string MakeKey(const std::string& name);
    // The part after the first '!' when there is one, else the whole name.
    static std::string FileNameOf(const std::string& name);

    // Opens a content name: the exact file, else the current language's copy, else the first file
    // whose name starts with the name. Never null; an empty stream carries the name when nothing
    // was found. The caller deletes the stream.
    ResourceData* FindResource(const std::string& name);
    ResourceData* LoadFromFile(const std::string& path);

    IContent* getObject(int type, const std::string& key);
    bool hasObject(int type, const std::string& key);
    // Stores the entry under the group on top; an existing key is kept and false answered.
    bool setObject(const std::string& key, int type, ContentEntry entry);
    // Hands a cached object over to the caller, who then owns and deletes it: every key holding it is
    // removed from the map, so neither a group pop nor a later load reaches it. False when none holds it.
    bool takeObject(int type, IContent* object);

    void Preload(const std::string& name);
    void PushResourceGroup(const std::string& name);
    // Deletes the items of the top group (only those the manager may delete) and pops it.
    void PopResourceGroup();
    std::string topResourceGroup();

    // Models and animations cached by key; the preload thread hands over what it loaded ahead.
    MOModel* LoadModel(const std::string& name);
    // A new model of its own, owned by the caller and not cached, parsed from the file's bytes (read
    // once and kept); null when the file is missing or does not load.
    MOModel* LoadModelInstance(const std::string& name);
    MOAnimation* LoadAnimation(const std::string& name);
    // Deletes a cached model with its materials, their diffuse, normal and specular textures and its
    // animations, keeping every one of them that another live model (an instance of this one included)
    // or material still uses.
    // Does nothing for null or a model not cached under its own name.
    void UnloadModel(MOModel* model);

    // A new script (owned by the caller, not yet run) from the cached text of the named file; null
    // when the file cannot be found.
    Script* LoadScript(const std::string& name);

    // A sound made by the DeviceManager's sound manager, cached under MakeKey(name); null when the file
    // is missing, is MP3, is of a format the manager cannot play, or there is no OpenAL manager.
    Sound* LoadSound(const std::string& name);
    // The same, but the file is located first and the sound cached under the resolved file name.
    Sound* LoadBankSound(const std::string& name);

    // A 2D texture cached under MakeKey of the resolved file (and of the requested name when the file came
    // from the language folder); the flag lets it have a mip chain and the quality reduction. A file that
    // fails to load still gives a cached, empty texture. Null without the Direct3D 9 renderer.
    Texture* LoadTexture2D(const std::string& name, bool mipmaps = true);
    // A cube map from a DDS file, cached under the resolved file name; the file is opened on every call.
    Texture* LoadTextureCubemap(const std::string& name);
    // An empty texture (mipmaps on) cached under the name in map 0 for kind 1, else map 1, and named
    // MakeKey(name); the caller makes its storage. Null without a renderer.
    Texture* CreateTexture(const std::string& name, int kind);
    // A material from a .mom file, cached under MakeKey(name); one that fails to load keeps its defaults.
    MOMaterial* LoadMaterial(const std::string& name);
    // The skin of a .moss file, cached under the name whether or not it loaded, so it is read once. It
    // lives to the end of the program with its atlases and font glyphs, whatever group is popped.
    GUI::SkinContainer* LoadSkin(const std::string& name);
    // Deletes every cached skin with the atlases and font glyphs it kept beyond the groups. Their textures
    // belong to the renderer's device, so they go with it; the next LoadSkin reads the file again. No
    // caller may still hold one of them.
    void releaseSkins();
    // The glyph atlas of a font file, cached per path. A cached atlas smaller than the pixel size is
    // rendered again at that size in place, so fonts already holding it see the larger one. Null when
    // the file cannot be opened.
    GUI::Glyphs* LoadFont(const std::string& path, uint32_t pixelSize);

    // Cached bytes of a file read whole once, by key; the stream stays owned by the manager and is
    // seeked to 0 on every call. Null when nothing could be opened.
    ResourceData* rawData(const std::string& key);
    // Forgets those bytes, so that the next read opens the file again (a run started from another game folder).
    void releaseRawData();

    // Preload dispatch: a queued name containing the pattern is loaded by the loader (tried in the
    // order registered); the models and animations register theirs.
    typedef IContent* (*PreloadLoader)(ContentManager& manager, const std::string& name);
    void registerPreloadLoader(const std::string& pattern, PreloadLoader loader);
    // A preloaded object handed over to the main thread, removed from the hand-over list; null if none.
    IContent* takePreloaded(const std::string& requestedName);
    // True when the queue is empty and no queued item is being loaded.
    bool preloadIdle();

    CRITICAL_SECTION& lock() { return lock_; }

    void run() override;

    // When false, names are looked up in the packages instead of on disk.
    bool useFileSystem = true;
    // Adds a package (owned by the manager) for the package path; false when it cannot be opened.
    bool addPackage(const std::string& fileName);

private:
    ContentManager();
    void releaseObject(int type, const std::string& key, IContent* object);
    // Removes every key of the object; false when it had none.
    bool dropKeys(int type, IContent* object);
    // Removes the entries holding the object from the map and deletes it; false when none holds it.
    bool eraseObject(int type, IContent* object);
    // A second key for a cached object, in the same group as its first entry, so that the group frees it once.
    void addAlias(int type, const std::string& key, const std::string& existingKey);

    std::map<std::string, ContentEntry> maps_[CONTENT_TYPE_COUNT];
    std::vector<std::string> groups_;
    std::map<std::string, ResourceData*> rawData_;
    CRITICAL_SECTION lock_;
    std::map<std::string, IContent*> preloaded_;
    std::deque<std::string> queue_;
    bool loading_ = false;
    std::vector<std::pair<std::string, PreloadLoader>> preloadLoaders_;
    std::string programFolder_;
    std::vector<ResourcePackage*> packages_;
};

} // namespace kel
