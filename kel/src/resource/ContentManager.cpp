// Content lookup on disk (exact, language folder, name prefix), the typed caches, groups and preload.
#include "resource/ContentManager.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "core/Utils.h"
#include "graphics/Renderer.h"
#include "graphics/win32/directx9/DirectX9Texture.h"
#include "gui/Font.h"
#include "gui/Skin.h"
#include "resource/LocaleManager.h"
#include "resource/MOMaterial.h"
#include "resource/MOAnimation.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "resource/ResourceData.h"
#include "script/Script.h"
#include "sound/Sound.h"
#include "sound/SoundManager.h"
#include "win32/files.h"
#include "win32/timing.h"

#include <algorithm>
#include <memory>
#include <set>

#include <unzip.h>

namespace kel {

namespace {

// Content names are relative "store/..." paths; anything longer than the platform's path limit is refused.
constexpr size_t kMaxNameLength = MAX_PATH - 1;

// The separator stays on the result: "store/ui/x.dds" gives "store/ui/". A bare file name gives an
// empty string, so joining a found name to it still yields a valid relative path.
std::string DirectoryPart(const std::string& path)
{
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Returns where the six characters of "store/" begin, in any case and with either slash.
// FindResource inserts the language folder right after them, at the result plus 6. Writing the
// bound as i + 6 keeps a text shorter than six characters from wrapping the unsigned size.
size_t FindStoreFolder(const std::string& path)
{
    for (size_t i = 0; i + 6 <= path.size(); ++i) {
        const char* p = path.c_str() + i;
        if ((p[0] == 's' || p[0] == 'S') && (p[1] == 't' || p[1] == 'T') && (p[2] == 'o' || p[2] == 'O') &&
            (p[3] == 'r' || p[3] == 'R') && (p[4] == 'e' || p[4] == 'E') && (p[5] == '/' || p[5] == '\\'))
            return i;
    }
    return std::string::npos;
}

// Whether a file found for the prefix `wanted` is that name with an extension at most ("x" finds
// "x.mob", "x." finds "x.lua"), so that a missing file is never answered by a longer name ("x_appear.mob").
bool NamesTheSameFile(const std::string& wanted, const char* candidate)
{
    // The search reports bare file names, so only the part after the last separator is compared.
    const size_t cut = wanted.find_last_of("/\\");
    const std::string stem = cut == std::string::npos ? wanted : wanted.substr(cut + 1);
    const std::string name = candidate;
    // Windows also matches a pattern against short 8.3 names, so a reported name can be shorter
    // than the stem; without this test substr would throw.
    if (name.size() < stem.size())
        return false;
    std::string rest = name.substr(stem.size());
    // With the wanted name "x." the dot was cut off with the stem, so "x.lua" leaves "lua";
    // putting the dot back lets the test below treat both spellings alike. A second dot, as in
    // "x.lua.bak", is refused.
    if (!stem.empty() && stem.back() == '.')
        rest.insert(rest.begin(), '.');
    return rest.empty() || (rest[0] == '.' && rest.find('.', 1) == std::string::npos);
}

// The first file of the folder that the prefix pattern ("...name*") names, extensions aside.
bool SearchFirst(const std::string& pattern, std::string& found, DWORD& error)
{
    // The error is written only on failure, and the found path only on success, so a caller can
    // try one pattern after another with the same variables.
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    const std::string wanted = pattern.substr(0, pattern.size() - 1);
    bool match = false;
    do {
        match = NamesTheSameFile(wanted, data.cFileName);
    } while (!match && FindNextFileA(search, &data));
    // The handle is closed before the outcome is looked at, so both returns below release it; data
    // keeps the last name read.
    FindClose(search);
    if (!match) {
        // Files matched the pattern but none was accepted. This is reported as the end of the
        // listing, which FindResource logs as a missing resource and not as a numbered error.
        error = ERROR_NO_MORE_FILES;
        return false;
    }
    // The reported name has no folder, so the folder of the pattern is put back in front.
    found = DirectoryPart(pattern) + data.cFileName;
    return true;
}

} // namespace

ResourcePackage::~ResourcePackage()
{
    if (zip_)
        unzClose(static_cast<unzFile>(zip_));
}

bool ResourcePackage::Open(const std::string& fileName)
{
    std::string resolved;
    // The handle is assigned inside the condition: after a failed open it is null, which List
    // answers with an empty list and Locate with false.
    if (!platform::ResolvePath(fileName, resolved) || !(zip_ = unzOpen(resolved.c_str()))) {
        Log::instance().error("Can't open resource file '%s'\n", fileName.c_str());
        return false;
    }
    fileName_ = fileName;
    return true;
}

std::vector<std::string> ResourcePackage::List()
{
    std::vector<std::string> names;
    unzFile zip = static_cast<unzFile>(zip_);
    if (!zip || unzGoToFirstFile(zip) != UNZ_OK)
        return names;
    do {
        char name[MAX_PATH];
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK) {
            Log::instance().error("List file error\n");
            // In a do-while loop this jumps to the condition, so the walk moves on to the next
            // entry instead of reading the same one again.
            continue;
        }
        names.emplace_back(name);
    } while (unzGoToNextFile(zip) == UNZ_OK);
    return names;
}

// Success leaves the archive positioned at the entry, which is state shared by all users of this
// handle. A miss is logged for each package asked, even when a later package has the entry.
bool ResourcePackage::Locate(const std::string& name)
{
    // Case-insensitive, as names are on disk.
    if (!zip_ || unzLocateFile(static_cast<unzFile>(zip_), name.c_str(), 2) != UNZ_OK) {
        Log::instance().warning("Element '%s' not found in resource package\n", name.c_str());
        return false;
    }
    return true;
}

// FindResource calls this straight after a successful Locate, under the same lock. The caller owns
// the stream. A failure gives a stream that is not open instead of null, so IsOpen is the test to
// make.
ResourceData* ResourcePackage::OpenEntry(const std::string& name)
{
    auto* stream = new ResourceData(name.c_str(), static_cast<ZipHandle>(zip_));
    if (!stream->IsOpen()) {
        Log::instance().error("Can't open file '%s' for reading", name.c_str());
        delete stream;
        return new ResourceData(name.c_str());
    }
    return stream;
}

// The package is opened before the lock is taken, so other threads do not wait for the disk. Once
// listed it belongs to the manager, and packages added earlier are searched first.
bool ContentManager::addPackage(const std::string& fileName)
{
    auto* package = new ResourcePackage;
    if (!package->Open(fileName)) {
        delete package;
        return false;
    }
    ScopedLock guard(&lock_);
    packages_.push_back(package);
    return true;
}

ContentManager& ContentManager::instance()
{
    static ContentManager* manager = [] {
        auto* m = new ContentManager;
        // The thread starts only after the constructor has finished, so the lock, the "main" group
        // and the loaders exist before run can touch them. The manager is never deleted, since the
        // thread has no end.
        m->start();
        return m;
    }();
    return *manager;
}

ContentManager::ContentManager()
{
    InitializeCriticalSection(&lock_);
    // With this entry, which PopResourceGroup never removes, groups_.back() is valid from here on.
    groups_.push_back("main");
    useFileSystem = true;
    programFolder_ = GetModuleFolder();
    // ".mobva" is tested before ".mob", which it contains.
    preloadLoaders_.emplace_back(".mobva", [](ContentManager& m, const std::string& name) -> IContent* {
        return m.LoadAnimation(name);
    });
    preloadLoaders_.emplace_back(".mob", [](ContentManager& m, const std::string& name) -> IContent* {
        return m.LoadModel(name);
    });
}

namespace {

// MakeKey written into out, whose buffer the caller keeps.
void MakeKeyInto(const std::string& name, std::string& out)
{
    // Everything after the last dot is cut: "store/ui/x.dds" and "store/ui/x" both give
    // "store/ui/x.". The extension therefore plays no part in a key, and the key itself works as a
    // prefix for FindResource.
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        out.assign(name);
        out.push_back('.');
    } else {
        out.assign(name, 0, dot + 1);
    }
}

} // namespace

std::string ContentManager::MakeKey(const std::string& name)
{
    std::string key;
    MakeKeyInto(name, key);
    return key;
}

// Text up to the first '!' is not part of the file name: "a!store/x.mob" reads "store/x.mob".
// Loaders that build their key from the whole name, such as LoadMaterial, keep one object for each
// such prefix although the file is the same.
std::string ContentManager::FileNameOf(const std::string& name)
{
    size_t bang = name.find('!');
    return bang == std::string::npos ? name : name.substr(bang + 1);
}

// Failure gives a stream that is not open, never null. The descriptor is handed to the stream and
// is not closed here.
ResourceData* ContentManager::LoadFromFile(const std::string& path)
{
    std::string native = path;
    for (char& c : native)
        if (c == '/')
            c = '\\';
    int fd = _open(native.c_str(), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        Log::instance().error("ContentManager::LoadFromFile() Can't open file '%s'\n", path.c_str());
        return new ResourceData(path.c_str());
    }
    return new ResourceData(path.c_str(), fd);
}

// The result is never null and belongs to the caller; a resource that was not found is a stream
// that is not open. The order is the exact file, then the language folder, then the plain folder.
ResourceData* ContentManager::FindResource(const std::string& name)
{
    if (name.size() > kMaxNameLength) {
        Log::instance().error("ContentManager::FindResource() Resource name '%s' is too long\n", name.c_str());
        return new ResourceData(name.c_str());
    }
    const std::string& path = name;
    // Packages are asked for the exact entry name only: there is no prefix search and no language
    // folder in this mode.
    if (!useFileSystem) {
        std::string entry = path;
        for (char& c : entry)
            if (c == '\\')
                c = '/';
        // Locate moves the archive's position and OpenEntry follows it, so both have to run under
        // one lock; another thread could otherwise move the position in between.
        ScopedLock guard(&lock_);
        for (ResourcePackage* package : packages_)
            if (package->Locate(entry))
                return package->OpenEntry(path);
        return new ResourceData(path.c_str());
    }

    // An exact name is used as it is; never its language copy.
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return LoadFromFile(path);

    std::string pattern = path + "*";
    std::string found;
    DWORD error = ERROR_NO_MORE_FILES;
    size_t store = FindStoreFolder(pattern);
    if (store != std::string::npos) {
        std::string language = LocaleManager::instance().currentLanguageName;
        if (!language.empty()) {
            std::string localised = pattern;
            // With the language "en", "store/ui/x*" becomes "store/en/ui/x*".
            localised.insert(store + 6, language + "/");
            if (SearchFirst(localised, found, error))
                return LoadFromFile(found);
        }
    }
    // This search overwrites the error of the language search, so the message below tells why the
    // plain folder failed.
    if (SearchFirst(pattern, found, error))
        return LoadFromFile(found);

    if (error == ERROR_NO_MORE_FILES)
        Log::instance().warning("ContentManager::FindResource() Can't locate resource '%s'. Resource not exists\n",
                                path.c_str());
    else
        Log::instance().warning("ContentManager::FindResource() Can't locate resource '%s' error #%d\n", path.c_str(),
                                static_cast<int>(error));
    return new ResourceData(path.c_str());
}

// The cache keeps ownership of what it returns. Null can mean no entry or an entry without an
// object; hasObject tells the two apart.
IContent* ContentManager::getObject(int type, const std::string& key)
{
    if (type < 0 || type >= CONTENT_TYPE_COUNT)
        return nullptr;
    // A Windows critical section may be entered again by the thread that holds it, so loaders that
    // already hold the lock can call this and the other locked members.
    ScopedLock guard(&lock_);
    auto it = maps_[type].find(key);
    return it == maps_[type].end() ? nullptr : it->second.object;
}

bool ContentManager::hasObject(int type, const std::string& key)
{
    if (type < 0 || type >= CONTENT_TYPE_COUNT)
        return false;
    ScopedLock guard(&lock_);
    return maps_[type].count(key) != 0;
}

// The first object under a key stays. On false the new object is not taken over, and the caller
// has to delete it or keep it.
bool ContentManager::setObject(const std::string& key, int type, ContentEntry entry)
{
    if (type < 0 || type >= CONTENT_TYPE_COUNT)
        return false;
    ScopedLock guard(&lock_);
    if (maps_[type].count(key)) {
        Log::instance().warning("ContentManager::setObject() Object '%s' rewrite attempt\n", key.c_str());
        return false;
    }
    // The current top group replaces whatever group the caller filled in, which is why the loaders
    // pass an empty one.
    entry.group = groups_.back();
    maps_[type][key] = entry;
    return true;
}

// Only queues the name; run loads it later, and only if it names an existing file exactly.
void ContentManager::Preload(const std::string& name)
{
    ScopedLock guard(&lock_);
    Log::instance().warning("To preload:%s \n", name.c_str());
    queue_.push_back(name);
}

// What is registered from now on carries this name. Entries remember the name and not the depth,
// so if a name is on the stack twice, the first pop takes the objects of both.
void ContentManager::PushResourceGroup(const std::string& name)
{
    ScopedLock guard(&lock_);
    groups_.push_back(name);
}

std::string ContentManager::topResourceGroup()
{
    ScopedLock guard(&lock_);
    return groups_.back();
}

// PopResourceGroup has already removed the entry, so each early return leaves the object alive
// without a key. The type must be the map the object came from, since the casts depend on it.
void ContentManager::releaseObject(int type, const std::string& key, IContent* object)
{
    // The hint arrow is shared beyond any scene; only its entry goes.
    if (key == "store/textures/ui/hints/arrow_red.")
        return;
    // An instance shares its source's data; deleting it here would pull that data from under the source.
    if (type == CONTENT_MODEL && static_cast<MOModel*>(object)->isInstance) {
        Log::instance().error("Instance deletion attemption");
        return;
    }
    // Sounds are stopped and deleted by the manager that lists them; one it does not list is ours alone.
    if (type == CONTENT_SOUND || type == CONTENT_BANK_SOUND) {
        SoundManager* sounds = DeviceManager::instance().soundManager;
        if (sounds && sounds->removeSound(static_cast<Sound*>(object)))
            return;
    }
    delete object;
}

void ContentManager::PopResourceGroup()
{
    ScopedLock guard(&lock_);
    // "main" holds what lives for the whole run; only groups a caller pushed are popped.
    if (groups_.size() <= 1) {
        Log::instance().warning("ContentManager::PopResourceGroup() The group 'main' can not be popped\n");
        return;
    }
    // Preloaded objects are also registered in their maps, so their group frees them; drop the hand-over only.
    preloaded_.clear();
    // The name is copied and stays on the stack until the sweep is over; entries are compared with
    // the copy.
    const std::string group = groups_.back();
    // An object cached under two keys (a language-folder texture) is freed once.
    std::set<IContent*> released;
    for (int type = 0; type < CONTENT_TYPE_COUNT; ++type) {
        // Skins outlive all groups; releaseSkins frees them.
        if (type == CONTENT_UNUSED_10 || type == CONTENT_SKIN)
            continue;
        auto& map = maps_[type];
        for (auto it = map.begin(); it != map.end();) {
            IContent* object = it->second.object;
            // This test has to come first: the object may be deleted already, and the next test
            // would read its managed flag.
            if (released.count(object)) {
                it = map.erase(it);
            } else if (object && !object->managed) {
                // An unmanaged object is forgotten whatever group it was loaded in, so popping an
                // inner group also removes such entries of the outer ones. Its owner keeps the
                // object, and a later request by name loads a second one.
                it = map.erase(it);
            } else if (it->second.group != group) {
                ++it;
            } else {
                // The key is copied and the iterator moved on before the object is released,
                // because erasing destroys the entry's own key.
                std::string key = it->first;
                it = map.erase(it);
                if (released.insert(object).second)
                    releaseObject(type, key, object);
            }
        }
    }
    groups_.pop_back();
}

// Walks the whole map comparing pointers and never looks into the object, so a pointer that is no
// longer listed just gives false. No lock is taken here; takeObject and UnloadModel hold it.
bool ContentManager::dropKeys(int type, IContent* object)
{
    // Every key of the object goes: a language-folder texture has two.
    auto& map = maps_[type];
    bool found = false;
    for (auto it = map.begin(); it != map.end();) {
        if (it->second.object == object) {
            it = map.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    return found;
}

bool ContentManager::eraseObject(int type, IContent* object)
{
    // The object is deleted once, however many keys it had.
    const bool found = dropKeys(type, object);
    if (found)
        delete object;
    return found;
}

// Passes ownership to the caller: the keys go but the object stays alive. False means it was not
// listed under this type, and nothing has changed.
bool ContentManager::takeObject(int type, IContent* object)
{
    ScopedLock guard(&lock_);
    if (!object || type < 0 || type >= CONTENT_TYPE_COUNT)
        return false;
    return dropKeys(type, object);
}

// Frees a cached model with the materials, textures and animations nothing else uses. A model
// without a name, or one that is not the object cached under its name, is left untouched. The
// model itself goes last, because its meshes and animations are read until then.
void ContentManager::UnloadModel(MOModel* model)
{
    ScopedLock guard(&lock_);
    if (!model || !model->getName())
        return;
    auto& models = maps_[CONTENT_MODEL];
    // LoadModel names a model with its cache key, so the name finds the entry directly; comparing
    // the pointer rules out another model of the same name.
    auto entry = models.find(model->getName());
    if (entry == models.end() || entry->second.object != model)
        return;
    models.erase(entry);
    // Nothing is counted, so what the remaining models still use is found by looking at them: every
    // live model counts, the instances of this one (which keep its meshes) and uncached models too.
    std::set<MOMaterial*> usedMaterials;
    std::set<MOAnimation*> usedAnimations;
    MOModel::ForEachLiveModel([&](const MOModel& survivor) {
        if (&survivor == model)
            return;
        for (WrappedMesh* record : survivor.meshes)
            if (record)
                usedMaterials.insert(record->material);
        for (auto& attached : survivor.animations)
            usedAnimations.insert(attached.second);
    });
    std::set<MOMaterial*> released;
    for (WrappedMesh* record : model->meshes) {
        MOMaterial* material = record ? record->material : nullptr;
        // Meshes can share a material, so a released one is skipped by its address alone before
        // anything reads it. A material not cached under its own name is not the cache's to free.
        if (!material || usedMaterials.count(material) || released.count(material) ||
            !hasObject(CONTENT_MATERIAL, material->getName() ? material->getName() : ""))
            continue;
        // The textures are fetched now because the material that knows them is deleted below.
        Texture* textures[3] = {material->GetTexture("diffuse"), material->GetTexture("normal"),
                                material->GetTexture("specular")};
        released.insert(material);
        eraseObject(CONTENT_MATERIAL, material);
        // Collected anew after each material has gone, so a texture shared by two of the model's
        // materials, A and B, survives the release of A and goes with B. If B stays in use
        // elsewhere, the texture stays too.
        std::set<Texture*> usedTextures;
        for (auto& other : maps_[CONTENT_MATERIAL]) {
            auto* survivor = static_cast<MOMaterial*>(other.second.object);
            for (const char* slot : {"diffuse", "normal", "specular"})
                if (survivor)
                    usedTextures.insert(survivor->GetTexture(slot));
        }
        // One texture may fill two slots; the second eraseObject finds no key and deletes nothing.
        for (Texture* texture : textures)
            if (texture && !usedTextures.count(texture))
                eraseObject(CONTENT_TEXTURE_2D, static_cast<IContent*>(texture));
    }
    // eraseObject deletes only what the cache lists, so an animation that was never cached is not
    // freed here.
    for (auto& attached : model->animations)
        if (attached.second && !usedAnimations.count(attached.second))
            eraseObject(CONTENT_ANIMATION, attached.second);
    delete model;
}

// Streams handed out by rawData become invalid here; the next request reads the file again.
void ContentManager::releaseRawData()
{
    for (auto& entry : rawData_)
        delete entry.second;
    rawData_.clear();
}

// The stream belongs to the map and is shared by all who ask for the key. Each call rewinds it, so
// one reader has to finish before the next asks.
ResourceData* ContentManager::rawData(const std::string& key)
{
    auto it = rawData_.find(key);
    if (it == rawData_.end()) {
        ResourceData* stream = FindResource(key);
        // A failure is not remembered: null is returned and the next request searches the disk
        // again.
        if (!stream->IsOpen() || !stream->data()) {
            delete stream;
            return nullptr;
        }
        it = rawData_.emplace(key, stream).first;
    }
    it->second->Seek(0, 0);
    return it->second;
}

// The key "store/a/x." made from "store/a/x.lua" serves twice, as the name in the raw data map and
// as the prefix by which FindResource finds the file.
Script* ContentManager::LoadScript(const std::string& name)
{
    ResourceData* text = rawData(MakeKey(FileNameOf(name)));
    return text ? Script::CreateFromResource(text) : nullptr;
}

namespace {

// The sound manager when it is one that makes sounds (kind 1 or 2).
SoundManager* PlayingSoundManager()
{
    SoundManager* manager = DeviceManager::instance().soundManager;
    // A manager of another kind counts as none, so the sound loaders then return null.
    return manager && (manager->type() == 1 || manager->type() == 2) ? manager : nullptr;
}

// Makes and registers the sound of an opened stream, which is deleted here in every case.
Sound* CreateRegisteredSound(ContentManager& content, ResourceData* stream, const std::string& key, int type)
{
    // Without a playing manager, or with a stream that is closed or an mp3, the result is null and
    // nothing is cached, so the next request tries again.
    SoundManager* manager = PlayingSoundManager();
    Sound* sound = nullptr;
    // "mp3" is never played.
    if (stream->IsOpen() && stream->type != RESOURCE_MP3 && manager)
        sound = manager->CreateSound2D(stream);
    delete stream;
    if (sound) {
        ContentEntry entry;
        entry.type = type;
        entry.object = sound;
        content.setObject(key, type, entry);
    }
    return sound;
}

} // namespace

// The cache is asked before the disk, under the requested name without its extension.
Sound* ContentManager::LoadSound(const std::string& name)
{
    const std::string key = MakeKey(name);
    if (IContent* cached = getObject(CONTENT_SOUND, key))
        return static_cast<Sound*>(cached);
    return CreateRegisteredSound(*this, FindResource(name), key, CONTENT_SOUND);
}

Sound* ContentManager::LoadBankSound(const std::string& name)
{
    // Bank sounds are keyed by the name of the file found, extension included, so the file has to
    // be looked up before the cache can be asked, even for a sound already loaded.
    ResourceData* stream = FindResource(name);
    const std::string key = stream->name;
    if (IContent* cached = getObject(CONTENT_BANK_SOUND, key)) {
        delete stream;
        return static_cast<Sound*>(cached);
    }
    return CreateRegisteredSound(*this, stream, key, CONTENT_BANK_SOUND);
}

// The lock is held for the whole load, so two threads asking for one model cannot both load it.
// The hand-over of the preload thread is tried first, then the cache, then the disk.
MOModel* ContentManager::LoadModel(const std::string& name)
{
    ScopedLock guard(&lock_);
    if (IContent* preloaded = takePreloaded(name))
        return static_cast<MOModel*>(preloaded);
    if (IContent* cached = getObject(CONTENT_MODEL, MakeKey(name)))
        return static_cast<MOModel*>(cached);
    std::unique_ptr<ResourceData> stream(FindResource(FileNameOf(name)));
    auto* model = new MOModel;
    // A model that loaded nothing is cached all the same, so the disk is not searched again.
    model->loadFromResource(*stream);
    // The key comes from the file found, which may lie in the language folder, and the same text
    // becomes the model's name so that UnloadModel can find the entry.
    const std::string key = MakeKey(stream->GetName());
    model->setName(key.c_str());
    // A request whose own key differs from the found file's key misses the lookup above even when
    // the model is cached. The registration is then refused, the new copy deleted and the cached
    // model returned.
    if (!setObject(key, CONTENT_MODEL, ContentEntry{CONTENT_MODEL, model, ""})) {
        delete model;
        return static_cast<MOModel*>(getObject(CONTENT_MODEL, key));
    }
    return model;
}

// Each call builds a new model that is not cached and belongs to the caller; only the file's bytes
// are shared, through rawData. Null means the file was missing or did not load.
MOModel* ContentManager::LoadModelInstance(const std::string& name)
{
    ScopedLock guard(&lock_);
    ResourceData* bytes = rawData(MakeKey(FileNameOf(name)));
    if (!bytes)
        return nullptr;
    auto* model = new MOModel;
    if (!model->loadFromResource(*bytes)) {
        Log::instance().error("ContentManager::LoadModelInstance() Can't load model '%s'\n", name.c_str());
        delete model;
        return nullptr;
    }
    return model;
}

MOAnimation* ContentManager::LoadAnimation(const std::string& name)
{
    ScopedLock guard(&lock_);
    if (IContent* preloaded = takePreloaded(name))
        return static_cast<MOAnimation*>(preloaded);
    // Unlike a model, an animation is keyed by the requested name and not by the file found, so
    // the fallback file is cached under the name that was asked for.
    const std::string key = MakeKey(name);
    if (IContent* cached = getObject(CONTENT_ANIMATION, key))
        return static_cast<MOAnimation*>(cached);
    std::string fileName = FileNameOf(name);
    std::unique_ptr<ResourceData> stream(FindResource(fileName));
    if (!stream->IsOpen()) {
        // A per-vertex animation may be stored compact: "x.mobva" is found as "x.vobva".
        size_t dot = fileName.find('.');
        if (dot != std::string::npos && dot + 1 < fileName.size()) {
            fileName[dot + 1] = 'v';
            stream.reset(FindResource(fileName));
        }
    }
    // A missing file or one of another kind is not cached; each further request searches again.
    if (!stream->IsOpen() || !stream->isAnimation()) {
        Log::instance().error("ContentManager::LoadAnimation() Can't load animation from resource '%s'\n",
                              stream->GetName());
        return nullptr;
    }
    // This relies on the order of the resource types: all values from RESOURCE_VOBVA on count as
    // per-vertex, including any added after it.
    const bool perVertex = stream->type >= RESOURCE_VOBVA;
    MOAnimation* animation = perVertex ? static_cast<MOAnimation*>(new MOPervertexAnimation)
                                       : static_cast<MOAnimation*>(new MOSkeletalAnimation);
    if (!animation->LoadFromResource(*stream)) {
        Log::instance().error("ContentManager::LoadAnimation() Animation '%s' loading failed\n", stream->GetName());
        // A skeletal animation that failed to load is dropped, while a per-vertex one is kept and
        // cached as it is.
        if (!perVertex) {
            delete animation;
            return nullptr;
        }
    }
    animation->setName(key.c_str());
    if (!setObject(key, CONTENT_ANIMATION, ContentEntry{CONTENT_ANIMATION, animation, ""})) {
        delete animation;
        return static_cast<MOAnimation*>(getObject(CONTENT_ANIMATION, key));
    }
    return animation;
}

// The worker tries the patterns in the order of registration and takes the first that occurs
// anywhere in the name. A pattern containing an earlier one is never reached: ".mobx" would be
// answered by the loader of ".mob".
void ContentManager::registerPreloadLoader(const std::string& pattern, PreloadLoader loader)
{
    ScopedLock guard(&lock_);
    preloadLoaders_.emplace_back(pattern, loader);
}

// Each preloaded object is handed over once. It stays registered in its typed map, which goes on
// owning it, so the next request finds it there.
IContent* ContentManager::takePreloaded(const std::string& requestedName)
{
    ScopedLock guard(&lock_);
    auto it = preloaded_.find(MakeKey(FileNameOf(requestedName)));
    if (it == preloaded_.end())
        return nullptr;
    IContent* object = it->second;
    preloaded_.erase(it);
    Log::instance().warning("Get resource from preload list:%s \n", requestedName.c_str());
    return object;
}

bool ContentManager::preloadIdle()
{
    ScopedLock guard(&lock_);
    return queue_.empty() && !loading_;
}

// The preload loop, one name in each pass. The load itself runs under the lock, so other threads
// calling locked members wait for it, while the loader enters the same lock again.
void ContentManager::run()
{
    for (;;) {
        IContent* loaded = nullptr;
        std::string name;
        {
            ScopedLock guard(&lock_);
            if (!queue_.empty()) {
                loading_ = true;
                name = queue_.front();
                // The name must be that of an existing file; there is no search by prefix or
                // language here. Any other name is dropped from the queue without a result.
                DWORD attributes = GetFileAttributesA(name.c_str());
                if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                    for (const auto& entry : preloadLoaders_) {
                        if (name.find(entry.first) != std::string::npos) {
                            loaded = entry.second(*this, name);
                            break;
                        }
                    }
                }
                // The name leaves the queue even when nothing was loaded, so a bad one cannot
                // block those behind it.
                queue_.pop_front();
            }
        }
        {
            ScopedLock guard(&lock_);
            if (loaded)
                preloaded_[MakeKey(FileNameOf(name))] = loaded;
            loading_ = false;
        }
        // Sleeping outside the lock gives waiting threads their turn and keeps an empty queue from
        // using up a processor.
        Sleep(3);
    }
}

// The second key gets a copy of the entry, group included, so popping that group removes both
// keys. A key already taken is left as it is, and an unknown existing key adds nothing.
void ContentManager::addAlias(int type, const std::string& key, const std::string& existingKey)
{
    ScopedLock guard(&lock_);
    auto existing = maps_[type].find(existingKey);
    if (existing != maps_[type].end() && !maps_[type].count(key))
        maps_[type][key] = existing->second;
}

Texture* ContentManager::LoadTexture2D(const std::string& name, bool mipmaps)
{
    // The HUD asks for its pictures every frame: a cached one is found through a key buffer kept per thread.
    thread_local std::string lookup;
    MakeKeyInto(name, lookup);
    if (IContent* cached = getObject(CONTENT_TEXTURE_2D, lookup))
        return static_cast<Texture*>(cached);
    // The buffer is shared by all calls on this thread, so the slow path works with its own copy.
    const std::string key = lookup;
    Renderer* renderer = DeviceManager::instance().renderer;
    if (!renderer || renderer->rendererType() != RENDERER_DIRECTX9) {
        Log::instance().error("ContentManager::LoadTexture2D() Unknown renderer type. Can not load texture\n");
        return nullptr;
    }
    std::unique_ptr<ResourceData> stream(FindResource(FileNameOf(name)));
    // A request for "store/ui/x" may find "store/en/ui/x.dds", which makes the requested key
    // "store/ui/x." and this one "store/en/ui/x.".
    const std::string resolvedKey = MakeKey(stream->GetName());
    // The language copy of a file is cached under its own key; the requested key joins it so that
    // later requests find it without searching or loading again.
    if (IContent* cached = getObject(CONTENT_TEXTURE_2D, resolvedKey)) {
        addAlias(CONTENT_TEXTURE_2D, key, resolvedKey);
        return static_cast<Texture*>(cached);
    }
    auto* texture = new DirectX9Texture;
    // The flag counts only for this first load: a cached texture is returned as it was made,
    // whatever the caller asks.
    texture->mipmaps = mipmaps;
    texture->LoadTexture2D(*stream);
    texture->setName(resolvedKey.c_str());
    ContentEntry entry;
    entry.type = CONTENT_TEXTURE_2D;
    entry.object = texture;
    // The texture is registered whether or not its file could be read, so a missing picture is not
    // searched for again while the entry lasts.
    setObject(resolvedKey, CONTENT_TEXTURE_2D, entry);
    if (resolvedKey != key)
        addAlias(CONTENT_TEXTURE_2D, key, resolvedKey);
    return texture;
}

Texture* ContentManager::LoadTextureCubemap(const std::string& name)
{
    // The key is the full name of the file found, so each call searches for the file, even when
    // the cube map is cached.
    std::unique_ptr<ResourceData> stream(FindResource(FileNameOf(name)));
    const std::string resolved = stream->GetName();
    if (IContent* cached = getObject(CONTENT_TEXTURE_CUBE, resolved))
        return static_cast<Texture*>(cached);
    Renderer* renderer = DeviceManager::instance().renderer;
    if (!renderer || renderer->rendererType() != RENDERER_DIRECTX9) {
        Log::instance().error("ContentManager::LoadTextureCubemap() Unknown renderer type. Can not load texture\n");
        return nullptr;
    }
    auto* texture = new DirectX9Texture;
    texture->mipmaps = false;
    texture->LoadCubeMap(*stream);
    ContentEntry entry;
    entry.type = CONTENT_TEXTURE_CUBE;
    entry.object = texture;
    // A rejected registration leaves the caller's texture unlisted; it is dropped rather than leaked.
    if (!setObject(resolved, CONTENT_TEXTURE_CUBE, entry)) {
        delete texture;
        return static_cast<Texture*>(getObject(CONTENT_TEXTURE_CUBE, resolved));
    }
    return texture;
}

// Makes a texture without loading anything into it. It is cached under the exact name given, while
// LoadTexture2D looks for names cut at the dot, so an "x.dds" created here is not found there.
Texture* ContentManager::CreateTexture(const std::string& name, int kind)
{
    // Kinds other than TEXTURE_2D share one map: a name used for two of them returns the first
    // texture made.
    const int type = kind == TEXTURE_2D ? CONTENT_TEXTURE_2D : CONTENT_TEXTURE_OTHER;
    if (IContent* cached = getObject(type, name))
        return static_cast<Texture*>(cached);
    Renderer* renderer = DeviceManager::instance().renderer;
    if (!renderer)
        return nullptr;
    if (renderer->rendererType() != RENDERER_DIRECTX9) {
        Log::instance().error("ContentManager::CreateTexture() Unknown renderer type. Can not create texture\n");
        return nullptr;
    }
    auto* texture = new DirectX9Texture;
    texture->setName(MakeKey(name).c_str());
    texture->mipmaps = true;
    ContentEntry entry;
    entry.type = type;
    entry.object = texture;
    setObject(name, type, entry);
    return texture;
}

MOMaterial* ContentManager::LoadMaterial(const std::string& name)
{
    const std::string key = MakeKey(name);
    if (IContent* cached = getObject(CONTENT_MATERIAL, key))
        return static_cast<MOMaterial*>(cached);
    std::unique_ptr<ResourceData> stream(FindResource(FileNameOf(name)));
    auto* material = new MOMaterial;
    material->LoadFromResource(*stream);
    // UnloadModel looks a material up by its name, so the name has to equal the cache key. A
    // material that loaded nothing is cached too.
    material->setName(key.c_str());
    ContentEntry entry;
    entry.type = CONTENT_MATERIAL;
    entry.object = material;
    setObject(key, CONTENT_MATERIAL, entry);
    return material;
}

GUI::SkinContainer* ContentManager::LoadSkin(const std::string& name)
{
    if (IContent* cached = getObject(CONTENT_SKIN, name))
        return static_cast<GUI::SkinContainer*>(cached);
    std::unique_ptr<ResourceData> stream(FindResource(name));
    auto* skin = new GUI::SkinContainer;
    skin->LoadFromFile(stream.get());
    skin->setName(name.c_str());
    // A cached skin lives to the end of the program, so its atlases and its fonts' glyphs must outlive the
    // resource group they were loaded in: popping a group only forgets them.
    for (auto& atlas : skin->atlases)
        if (atlas.second)
            atlas.second->managed = false;
    auto keepFont = [](GUI::Font* font) {
        if (font && font->glyphs)
            font->glyphs->managed = false;
    };
    keepFont(skin->defaultFont);
    // An element's state can have a font of its own, so all states are visited. releaseSkins walks
    // the same places to find what it must delete; a new one added here has to be added there.
    for (GUI::Skin* each : skin->skins)
        for (auto& element : each->elements)
            for (const GUI::SkinState& state : element.second->states)
                keepFont(state.font);
    ContentEntry entry;
    entry.type = CONTENT_SKIN;
    entry.object = skin;
    setObject(name, CONTENT_SKIN, entry);
    return skin;
}

// Works in three steps: collect what the skins keep while they still exist, delete the skins, then
// delete what was collected.
void ContentManager::releaseSkins()
{
    ScopedLock guard(&lock_);
    // LoadSkin marked what each skin keeps as unmanaged; a pop may have forgotten it already, so the skins
    // name it. Skins can share an atlas or a font's glyphs: each is deleted once.
    std::set<IContent*> kept;
    auto keep = [&kept](IContent* object) {
        if (object && !object->managed)
            kept.insert(object);
    };
    for (auto& entry : maps_[CONTENT_SKIN]) {
        auto* skin = static_cast<GUI::SkinContainer*>(entry.second.object);
        if (!skin)
            continue;
        for (auto& atlas : skin->atlases)
            keep(atlas.second);
        if (skin->defaultFont)
            keep(skin->defaultFont->glyphs);
        for (GUI::Skin* each : skin->skins)
            for (auto& element : each->elements)
                for (const GUI::SkinState& state : element.second->states)
                    if (state.font)
                        keep(state.font->glyphs);
        delete skin;
    }
    maps_[CONTENT_SKIN].clear();
    // Entries that still name a kept object are removed from all maps before the objects go, so no
    // map is left with a deleted pointer.
    for (auto& map : maps_)
        for (auto it = map.begin(); it != map.end();)
            it = kept.count(it->second.object) ? map.erase(it) : std::next(it);
    // The kept objects go after the last skin, so they still exist while the skins that point to
    // them are destroyed.
    for (IContent* object : kept)
        delete object;
}

// Each path has one set of glyphs, at the largest size asked for so far: after a load at 16, a
// request for 12 gets the same set and one for 24 replaces it.
GUI::Glyphs* ContentManager::LoadFont(const std::string& path, uint32_t pixelSize)
{
    auto* cached = static_cast<GUI::Glyphs*>(getObject(CONTENT_FONT, path));
    if (cached && cached->pixelSize >= pixelSize)
        return cached;
    std::unique_ptr<ResourceData> stream(FindResource(path));
    // Null is returned even when a smaller set is cached, so the caller does not get less than it
    // asked for.
    if (!stream->IsOpen())
        return nullptr;
    if (cached) {
        // The larger set is assigned into the existing object, so fonts that hold its address keep
        // a valid pointer and see the new size.
        GUI::Glyphs larger(stream.get(), pixelSize);
        *cached = larger;
        return cached;
    }
    auto* glyphs = new GUI::Glyphs(stream.get(), pixelSize);
    glyphs->setName(path.c_str());
    ContentEntry entry;
    entry.type = CONTENT_FONT;
    entry.object = glyphs;
    setObject(path, CONTENT_FONT, entry);
    return glyphs;
}

} // namespace kel
