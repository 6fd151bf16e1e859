// The particle kit's handle tables, file and folder operations, emitter operations, atlases and render cursor.
#include "particles/kit.h"

#include "particles/simulation.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pkit {

using detail::EmitterState;
using detail::LoadedFile;

namespace {

// Runs a particle library behind integer handles: files are parsed into shared read-only data,
// emitters are made from their nodes, and drawing walks live particles through a record the caller
// holds. One static state holds it all without locking, so calls must not overlap between threads.
// To draw, call Setup, load emitters, give them atlases with BuildAtlases and pass the queued
// changes to the device; RenderEmitter then drives PrepareRender, NextVertex and NextGroup. Bad
// handles yield an error, zero, false or null.
constexpr uint64_t kMaxFileBytes = 64ull << 20;

// The parsed data is shared and const, so the current folder is the only thing that changes for an
// open handle.
struct OpenedFile {
    std::shared_ptr<const LoadedFile> file;
    // Folder numbers are node indices plus one, with 0 for the root: node 4 is folder 5.
    uint32_t folder = 0; // current folder
};

// Emitters remember an atlas by its id, which never moves. Render records and queued changes use
// its position in the list, which drops when an earlier entry is erased.
struct AtlasEntry {
    int32_t id;
    std::string file; // empty: no texture
    int32_t width, height;
    // Number of emitters holding this id; ReleaseAtlas deletes the entry when it reaches zero.
    int32_t users;
};

// The name travels beside the record because AtlasChange carries only a pointer, which
// NextAtlasChange fills in.
struct QueuedChange {
    AtlasChange record;
    std::string file;
};

struct Kit {
    bool atlasBuilder = false;
    float globalSize = 1.0f;
    detail::CameraAxes axes; // from the view matrix, worked out once per SetViewMatrix
    // In both tables a handle is the slot number plus one. Closed slots stay as null pointers, so
    // other handles keep their meaning.
    std::vector<std::unique_ptr<OpenedFile>> files;
    std::vector<std::unique_ptr<EmitterState>> emitters;
    std::vector<AtlasEntry> atlases;
    // Counts up until Shutdown, so the id of a deleted atlas is not given to a new one. Zero in an
    // emitter means no atlas.
    int32_t lastAtlasId = 0;
    std::deque<QueuedChange> changes;
    // AtlasChange::file points into this string, so it holds only until the next change is handed
    // out.
    std::string handedName; // name of the last change handed out
    std::string lastError;
    std::vector<std::string> lastDropped;
    // WideToNarrow and NarrowToWide return pointers into these two buffers, and each call
    // overwrites the previous result.
    std::string narrow;
    std::u16string wide;
    uint32_t duplicates = 0;
};

Kit& K()
{
    static Kit kit;
    return kit;
}

// Handle 1 is slot 0. Zero, negative, too large and closed handles all give null, which is the
// check the public functions rely on.
template <class T>
T* Slot(std::vector<std::unique_ptr<T>>& table, int32_t handle)
{
    if (handle < 1 || static_cast<size_t>(handle) > table.size())
        return nullptr;
    return table[static_cast<size_t>(handle) - 1].get();
}

// Takes the first empty slot before growing the table, so the handle of a closed item can later
// name a new one. Returns 0, never a valid handle, when the table is full.
template <class T>
int32_t Store(std::vector<std::unique_ptr<T>>& table, std::unique_ptr<T> item)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i]) {
            table[i] = std::move(item);
            return static_cast<int32_t>(i + 1);
        }
    if (table.size() >= 0x7FFFFFFE)
        return 0;
    table.push_back(std::move(item));
    return static_cast<int32_t>(table.size());
}

EmitterState* E(EmitterHandle h) { return Slot(K().emitters, h); }
OpenedFile* F(FileHandle h) { return Slot(K().files, h); }

FileHandle OpenBytes(const uint8_t* data, size_t size)
{
    Kit& k = K();
    auto loaded = std::make_shared<LoadedFile>();
    std::string error;
    k.lastDropped.clear();
    // Kept local until the file has a handle, so a failed open leaves LastDropped empty.
    std::vector<std::string> dropped;
    if (!ReadPtcSalvaging(data, size, loaded->data, error, dropped)) {
        k.lastError = error;
        return 0;
    }
    const auto& nodes = loaded->data.nodes;
    // Slot 0 lists the root's children and slot i + 1 those of node i. A node whose parent is node
    // 0 is therefore listed in children[1].
    loaded->children.resize(nodes.size() + 1);
    for (uint32_t i = 0; i < nodes.size(); ++i) {
        uint32_t parent = nodes[i].parent == kNoParent ? 0 : nodes[i].parent + 1;
        loaded->children[parent].push_back(i);
    }
    auto opened = std::make_unique<OpenedFile>();
    opened->file = std::move(loaded);
    FileHandle h = Store(k.files, std::move(opened));
    k.lastError = h ? "" : "too many open files";
    if (h)
        k.lastDropped = std::move(dropped);
    return h;
}

// Child of a folder with that name and kind, or -1.
int64_t FindChild(const LoadedFile& f, uint32_t folder, const char* name, bool emitter)
{
    // The kind is compared as well as the name, so a folder and an emitter may share a name. With
    // equal names of one kind the first in file order wins.
    for (uint32_t node : f.children[folder]) {
        const PtcNode& n = f.data.nodes[node];
        if (n.isEmitter == emitter && n.name == name)
            return node;
    }
    return -1;
}

const char* ListEntry(FileHandle file, FindRecord* r)
{
    OpenedFile* of = F(file);
    // The caller holds the record between calls, so each field is checked again. The folder comes
    // from the record, which lets a search carry on unaffected by a SetFolder call in the middle.
    if (!of || !r || r->file != file || r->folder < 0 || static_cast<size_t>(r->folder) >= of->file->children.size())
        return nullptr;
    const auto& list = of->file->children[static_cast<size_t>(r->folder)];
    if (r->next < 0 || static_cast<size_t>(r->next) >= list.size()) {
        r->name = nullptr;
        return nullptr;
    }
    const PtcNode& n = of->file->data.nodes[list[static_cast<size_t>(r->next)]];
    ++r->next;
    r->type = n.isEmitter ? kFindEmitter : kFindFolder;
    // Points into the parsed file data, not into a copy.
    r->name = n.name.c_str();
    return r->name;
}

int32_t AtlasIndex(int32_t id)
{
    const auto& list = K().atlases;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].id == id)
            return static_cast<int32_t>(i);
    return -1;
}

void Queue(int32_t type, int32_t atlas, int32_t frame, int32_t x, int32_t y, int32_t w, int32_t h, const std::string& file)
{
    QueuedChange q;
    // Also clears the file pointer, which has no lasting string to point at until the change is
    // handed out.
    std::memset(&q.record, 0, sizeof(q.record));
    q.record.type = type;
    q.record.atlas = atlas;
    q.record.frame = frame;
    q.record.x = x;
    q.record.y = y;
    q.record.width = w;
    q.record.height = h;
    q.file = file;
    K().changes.push_back(std::move(q));
}

void ReleaseAtlas(EmitterState& e)
{
    if (!e.atlasId)
        return;
    Kit& k = K();
    int32_t index = AtlasIndex(e.atlasId);
    e.atlasId = 0;
    if (index < 0)
        return;
    AtlasEntry& a = k.atlases[static_cast<size_t>(index)];
    if (--a.users > 0)
        return;
    // The delete is queued with the position the atlas has before the erase. Later entries then
    // move down by one: with atlases 0, 1 and 2, deleting 1 turns 2 into 1, and changes queued
    // afterwards use the new numbers. The queue must therefore be applied in order.
    Queue(kAtlasDelete, index, 0, 0, 0, a.width, a.height, a.file);
    k.atlases.erase(k.atlases.begin() + index);
}

// Moves the cursor to the next layer with particles; its count, 0 at the end.
int32_t SeekGroup(RenderRecord* r)
{
    EmitterState* e = E(r->emitter);
    r->count = 0;
    r->next = 0;
    if (!e)
        return 0;
    int32_t layers = static_cast<int32_t>(e->layers.size());
    // Starts one past the record's layer, so layer 0 is reached only from -1. Empty layers are
    // skipped.
    for (int32_t li = r->layer + 1; li < layers; ++li) {
        const auto& ps = e->layers[static_cast<size_t>(li)].particles;
        if (!ps.empty()) {
            r->layer = li;
            r->count = static_cast<int32_t>(ps.size());
            r->intense = (e->def->layers[static_cast<size_t>(li)].flags & kLayerIntense) ? 1 : 0;
            return r->count;
        }
    }
    // Parked past the last layer, the record makes NextVertex fail and further NextGroup calls
    // return 0.
    r->layer = layers;
    return 0;
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

// ---- Set-up and global settings ----

void Setup() { K().atlasBuilder = true; }

// Replacing the state frees all files and emitters and drops queued changes undelivered. It also
// clears the atlasBuilder flag, so Setup is needed again before BuildAtlases.
void Shutdown() { K() = Kit(); }

int32_t SetGlobalSize(float factor)
{
    // Written as a negation so that NaN fails too; infinity is caught by the second test.
    if (!(factor > 0) || !std::isfinite(factor))
        return kError;
    K().globalSize = factor;
    return kOk;
}

float GetGlobalSize() { return K().globalSize; }

void SetViewMatrix(const float matrix[16])
{
    if (matrix)
        K().axes = detail::AxesFromView(matrix);
}

// ---- Files and folders ----

FileHandle OpenFile(const char* path)
{
    Kit& k = K();
    k.lastDropped.clear();
    if (!path) {
        k.lastError = "no file name";
        return 0;
    }
    // Opening at the end makes tellg() give the size, and the later seekg(0) goes back for the
    // read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        k.lastError = std::string("cannot open ") + path;
        return 0;
    }
    std::streamoff size = in.tellg();
    // A failed tellg() returns -1, so the sign is tested before the value is cast to unsigned.
    if (size < 0 || static_cast<uint64_t>(size) > kMaxFileBytes) {
        k.lastError = std::string("bad file size: ") + path;
        return 0;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        k.lastError = std::string("cannot read ") + path;
        return 0;
    }
    return OpenBytes(bytes.data(), bytes.size());
}

FileHandle OpenMemory(const void* data, size_t size)
{
    // Cleared here as well because the size check can return before OpenBytes does it.
    K().lastDropped.clear();
    if (size > kMaxFileBytes) {
        K().lastError = "file too large";
        return 0;
    }
    return OpenBytes(static_cast<const uint8_t*>(data), size);
}

const char* LastError() { return K().lastError.c_str(); }

const std::vector<std::string>& LastDropped() { return K().lastDropped; }

int32_t CloseFile(FileHandle file)
{
    if (!F(file))
        return kError;
    // Drops this handle's share of the parsed data and leaves the slot empty for Store to reuse.
    K().files[static_cast<size_t>(file) - 1].reset();
    return kOk;
}

void CloseAllFiles()
{
    for (auto& f : K().files)
        f.reset();
}

// Walks the path in a local variable and stores the result only at the end, so a path with an
// unknown folder leaves the current folder unchanged.
int32_t SetFolder(FileHandle file, const char* path)
{
    OpenedFile* of = F(file);
    if (!of || !path)
        return kError;
    const LoadedFile& f = *of->file;
    std::string p(path);
    // An empty path leads to the root, just as a leading slash does; other paths start from the
    // current folder.
    uint32_t folder = (p.empty() || p[0] == '/') ? 0 : of->folder;
    size_t start = 0;
    // Start may equal the length after a trailing slash, where substr still gives an empty part.
    // Empty parts are skipped, so "a//b/" means the same as "a/b".
    while (start <= p.size()) {
        size_t slash = p.find('/', start);
        std::string part = p.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..") {
            // At the root, ".." stays at the root. Otherwise folder 3 is node 2, and if that
            // node's parent is node 0 the result is folder 1.
            if (folder != 0) {
                uint32_t parent = f.data.nodes[folder - 1].parent;
                folder = parent == kNoParent ? 0 : parent + 1;
            }
        } else if (!part.empty() && part != ".") {
            int64_t node = FindChild(f, folder, part.c_str(), false);
            if (node < 0)
                return kError;
            folder = static_cast<uint32_t>(node) + 1;
        }
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    of->folder = folder;
    return kOk;
}

const char* FindFirst(FileHandle file, FindRecord* record)
{
    OpenedFile* of = F(file);
    if (!of || !record)
        return nullptr;
    record->file = file;
    record->folder = static_cast<int32_t>(of->folder);
    record->next = 0;
    record->name = nullptr;
    return ListEntry(file, record);
}

const char* FindNext(FileHandle file, FindRecord* record) { return ListEntry(file, record); }

bool FileHasTextures(FileHandle file)
{
    OpenedFile* of = F(file);
    return of && !of->file->data.images.empty();
}

const char* FileText(FileHandle file)
{
    OpenedFile* of = F(file);
    return of ? of->file->data.description.c_str() : nullptr;
}

bool FileHasAtlas(FileHandle file) { return false; }

// ---- Emitters ----

EmitterHandle LoadEmitter(FileHandle file, const char* name)
{
    OpenedFile* of = F(file);
    if (!of || !name)
        return 0;
    // Looks only among the direct children of the current folder; the name is not split as a path.
    int64_t node = FindChild(*of->file, of->folder, name, true);
    if (node < 0)
        return 0;
    auto e = std::make_unique<EmitterState>();
    detail::InitEmitter(*e, of->file, static_cast<uint32_t>(node));
    return Store(K().emitters, std::move(e));
}

EmitterHandle DuplicateEmitter(EmitterHandle emitter)
{
    EmitterState* src = E(emitter);
    if (!src)
        return 0;
    // Copies the whole state, live particles and atlas id included, so the seed and the atlas use
    // count need correcting below.
    auto e = std::make_unique<EmitterState>(*src);
    // A seed of its own, so duplicates of one prototype do not move in lockstep; derived, so runs repeat.
    e->seed = src->seed * 0x9E3779B1u + (++K().duplicates) * 0x85EBCA77u;
    // The copied generator would otherwise go on with the same numbers as the source.
    e->rng.seed(e->seed);
    // The copy counts as another user of the atlas. An id that is no longer in the list is cleared
    // instead.
    int32_t index = e->atlasId ? AtlasIndex(e->atlasId) : -1;
    if (index >= 0)
        ++K().atlases[static_cast<size_t>(index)].users;
    else
        e->atlasId = 0;
    EmitterHandle h = Store(K().emitters, std::move(e));
    // A plain decrement is enough to undo this, since the source emitter still holds its own use
    // and the count cannot reach zero.
    if (!h && index >= 0)
        --K().atlases[static_cast<size_t>(index)].users;
    return h;
}

int32_t UnloadEmitter(EmitterHandle emitter)
{
    EmitterState* e = E(emitter);
    if (!e)
        return kError;
    // Must come before the reset: the atlas users are counted by hand, and the entry is found
    // through the emitter's id.
    ReleaseAtlas(*e);
    K().emitters[static_cast<size_t>(emitter) - 1].reset();
    return kOk;
}

const char* EmitterName(EmitterHandle emitter)
{
    EmitterState* e = E(emitter);
    return e ? e->file->data.nodes[e->node].name.c_str() : nullptr;
}

int32_t Restart(EmitterHandle emitter)
{
    EmitterState* e = E(emitter);
    if (!e)
        return kError;
    detail::Restart(*e);
    return kOk;
}

int32_t Stop(EmitterHandle emitter)
{
    EmitterState* e = E(emitter);
    if (!e)
        return kError;
    detail::Rewind(*e);
    return kOk;
}

int32_t SetInterrupt(EmitterHandle emitter, bool interrupt)
{
    EmitterState* e = E(emitter);
    if (!e)
        return kError;
    e->interrupt = interrupt;
    return kOk;
}

bool GetInterrupt(EmitterHandle emitter)
{
    EmitterState* e = E(emitter);
    return e && e->interrupt;
}

bool Update(EmitterHandle emitter, double stepMs)
{
    EmitterState* e = E(emitter);
    return e && detail::Step(*e, stepMs);
}

bool GetRealTime(EmitterHandle emitter)
{
    EmitterState* e = E(emitter);
    return e && e->realTime;
}

int32_t SetRealTime(EmitterHandle emitter, bool realTime)
{
    EmitterState* e = E(emitter);
    if (!e)
        return kError;
    e->realTime = realTime;
    return kOk;
}

double OwnInterval(EmitterHandle emitter)
{
    EmitterState* e = E(emitter);
    return e ? e->tick() : 0.0;
}

double GetTime(EmitterHandle emitter)
{
    EmitterState* e = E(emitter);
    return e ? detail::ReportedTime(*e) : 0.0;
}

int32_t SetTime(EmitterHandle emitter, double timeMs)
{
    EmitterState* e = E(emitter);
    if (!e || !std::isfinite(timeMs) || timeMs < 0)
        return kError;
    // Only the clock is set. Particles and the random generator stay as they are, and the time is
    // not limited to the duration.
    e->time = timeMs;
    e->pending = 0;
    return kOk;
}

double GetDuration(EmitterHandle emitter)
{
    EmitterState* e = E(emitter);
    return e ? double(e->def->durationMs) : 0.0;
}

double GetIntervalStartPercent(EmitterHandle emitter)
{
    EmitterState* e = E(emitter);
    return e ? double(e->def->intervalStartPct) : 0.0;
}

double GetIntervalEndPercent(EmitterHandle emitter)
{
    EmitterState* e = E(emitter);
    return e ? double(e->def->intervalEndPct) : 0.0;
}

bool InsideInterval(EmitterHandle emitter)
{
    EmitterState* e = E(emitter);
    if (!e)
        return false;
    double t = detail::ReportedTime(*e);
    // Both ends belong to the interval. RenderEmitter draws nothing outside it.
    return e->intervalStart() <= t && t <= e->intervalEnd();
}

bool UsesCopy(EmitterHandle emitter) { return false; }

int32_t CopyId(EmitterHandle emitter) { return 0; }

int32_t ApplyCopy(EmitterHandle emitter, float value, const char* file) { return E(emitter) ? kOk : kError; }

const char* WideToNarrow(const char16_t* text)
{
    if (!text)
        return nullptr;
    std::string& out = K().narrow;
    out.clear();
    auto put = [&out](uint32_t c) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // The euro sign, 0x20AC, takes this branch and becomes E2 82 AC.
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    };
    for (const char16_t* p = text; *p; ++p) {
        uint32_t c = *p;
        // Looking at p[1] is fine on the last character, where it is the terminator and fits no
        // range. The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(p[1]) - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Half of a pair on its own has no UTF-8 form, so it becomes the replacement
            // character.
            c = 0xFFFD;
        }
        put(c);
    }
    return out.c_str();
}

const char16_t* NarrowToWide(const char* text)
{
    if (!text)
        return nullptr;
    std::u16string& out = K().wide;
    out.clear();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t c = *p;
        // The top bits of the first byte tell how many bytes follow. Stray continuation bytes and
        // values from 0xF8 up give -1 and cost one replacement character each.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0) {
            out += char16_t(0xFFFD);
            ++p;
            continue;
        }
        uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        int i = 1;
        for (; i <= extra; ++i) {
            // The terminator is not a continuation byte either, so a cut-off sequence stops here
            // before reading past the end.
            if ((p[i] & 0xC0) != 0x80)
                break;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (i <= extra) {
            out += char16_t(0xFFFD);
            // Skips only the bytes that fitted, so the one that broke the sequence is decoded
            // afresh: E2 82 41 gives one replacement character and then "A".
            p += i;
            continue;
        }
        p += extra + 1;
        // Smallest value allowed for each length. C0 80 decodes to 0, below the two-byte minimum
        // of 0x80, and is replaced.
        static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += char16_t(0xFFFD);
        } else if (cp >= 0x10000) {
            cp -= 0x10000;
            // For 0x1F600 the remainder is 0xF600, which splits into D83D and DE00.
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out.c_str();
}

int32_t GetPosition(EmitterHandle emitter, Vec3* position)
{
    EmitterState* e = E(emitter);
    if (!e || !position)
        return kError;
    *position = e->position;
    return kOk;
}

int32_t SetPosition(EmitterHandle emitter, const Vec3& position)
{
    EmitterState* e = E(emitter);
    if (!e || !Finite(position))
        return kError;
    e->position = position;
    // With the jump flag set, the path's start moves along, leaving no distance between start and
    // position. The flag is read at this moment, so SetPositionJump has to be called first to
    // affect this move.
    if (e->positionJump)
        e->pathStart = position;
    return kOk;
}

int32_t GetDirection(EmitterHandle emitter, Quat* direction)
{
    EmitterState* e = E(emitter);
    if (!e || !direction)
        return kError;
    *direction = e->direction;
    return kOk;
}

int32_t SetDirection(EmitterHandle emitter, const Quat& q)
{
    EmitterState* e = E(emitter);
    if (!e)
        return kError;
    // Summed in double because the square of a large float such as 1e30 would overflow a float.
    double n = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    if (!std::isfinite(n) || !(n > 1e-9))
        return kError;
    // Stored at unit length: (0, 0, 0, 2) becomes (0, 0, 0, 1). Near-zero input was refused above,
    // as it has no direction to keep.
    e->direction = {float(q.x / n), float(q.y / n), float(q.z / n), float(q.w / n)};
    if (e->directionJump)
        e->turnStart = e->direction;
    return kOk;
}

bool GetPositionJump(EmitterHandle emitter)
{
    EmitterState* e = E(emitter);
    return e && e->positionJump;
}

int32_t SetPositionJump(EmitterHandle emitter, bool jump)
{
    EmitterState* e = E(emitter);
    if (!e)
        return kError;
    e->positionJump = jump;
    return kOk;
}

bool GetDirectionJump(EmitterHandle emitter)
{
    EmitterState* e = E(emitter);
    return e && e->directionJump;
}

int32_t SetDirectionJump(EmitterHandle emitter, bool jump)
{
    EmitterState* e = E(emitter);
    if (!e)
        return kError;
    e->directionJump = jump;
    return kOk;
}

int32_t SetMoveMode(EmitterHandle emitter, int32_t mode)
{
    EmitterState* e = E(emitter);
    if (!e || (mode != 0 && mode != 1))
        return kError;
    detail::ChangeMoveMode(*e, mode);
    return kOk;
}

int32_t GetMoveMode(EmitterHandle emitter)
{
    EmitterState* e = E(emitter);
    return e ? e->moveMode : kError;
}

int32_t SetFixedStep(EmitterHandle emitter, bool fixedStep)
{
    EmitterState* e = E(emitter);
    if (!e)
        return kError;
    e->fixedStep = fixedStep;
    e->pending = 0;
    return kOk;
}

bool GetFixedStep(EmitterHandle emitter)
{
    EmitterState* e = E(emitter);
    return e && e->fixedStep;
}

int32_t SetScale(EmitterHandle emitter, float scale)
{
    EmitterState* e = E(emitter);
    if (!e || !(scale > 0) || !std::isfinite(scale))
        return kError;
    e->scale = scale;
    return kOk;
}

float GetScale(EmitterHandle emitter)
{
    EmitterState* e = E(emitter);
    return e ? e->scale : 0.0f;
}

int32_t SetSeed(EmitterHandle emitter, uint32_t seed)
{
    EmitterState* e = E(emitter);
    if (!e)
        return kError;
    e->seed = seed;
    // Restarts the random sequence at once; particles already alive keep their values.
    e->rng.seed(seed);
    return kOk;
}

uint32_t GetSeed(EmitterHandle emitter)
{
    EmitterState* e = E(emitter);
    return e ? e->seed : 0;
}

int32_t ParticleCount(EmitterHandle emitter)
{
    EmitterState* e = E(emitter);
    return e ? static_cast<int32_t>(detail::LiveParticles(*e)) : kError;
}

// ---- Rendering ----

int32_t PrepareRender(EmitterHandle emitter, RenderRecord* record)
{
    if (!record)
        return 0;
    *record = RenderRecord();
    EmitterState* e = E(emitter);
    // An emitter that BuildAtlases has not handled yet has nothing to draw from, so it reports no
    // particles.
    if (!e || !e->atlasId)
        return 0;
    int32_t index = AtlasIndex(e->atlasId);
    if (index < 0)
        return 0;
    record->emitter = emitter;
    // This position goes stale when an earlier atlas is deleted, so a record should not be kept
    // across UnloadEmitter.
    record->atlas = index;
    return SeekGroup(record);
}

int32_t NextGroup(RenderRecord* record) { return record ? SeekGroup(record) : 0; }

int32_t NextVertex(RenderRecord* record, VertexRecord* vertex)
{
    if (!record || !vertex)
        return kError;
    EmitterState* e = E(record->emitter);
    if (!e || record->layer < 0 || static_cast<size_t>(record->layer) >= e->layers.size())
        return kError;
    const auto& ps = e->layers[static_cast<size_t>(record->layer)].particles;
    // Checked against the live list as well as the stored count, because an Update between calls
    // may have shortened the layer.
    if (record->next < 0 || record->next >= record->count || static_cast<size_t>(record->next) >= ps.size())
        return kError;
    detail::BuildVertex(*e, static_cast<size_t>(record->layer), static_cast<size_t>(record->next),
        K().axes, K().globalSize, *vertex);
    ++record->next;
    return kOk;
}

// ---- Atlases ----

float BuildAtlases(int32_t width, int32_t height, int32_t count, const EmitterHandle* emitters, int32_t spacing,
    float scaleStep)
{
    Kit& k = K();
    if (!k.atlasBuilder)
        return 0.0f;
    if (!emitters || count <= 0)
        return 1.0f;
    for (int32_t i = 0; i < count; ++i) {
        EmitterState* e = E(emitters[i]);
        // Emitters that already have an atlas are passed over, so calling again with the same list
        // adds no users and queues nothing.
        if (!e || e->atlasId)
            continue;
        std::string file = e->image ? e->image->file : std::string();
        int32_t index = -1;
        // Emitters whose images name the same file share one atlas, with the size and frames of
        // the first to arrive. Those without an image share an entry of size 0 by 0.
        for (size_t a = 0; a < k.atlases.size(); ++a)
            if (k.atlases[a].file == file) {
                index = static_cast<int32_t>(a);
                break;
            }
        if (index < 0) {
            AtlasEntry a;
            a.id = ++k.lastAtlasId;
            a.file = file;
            a.width = e->image ? static_cast<int32_t>(e->image->width) : 0;
            a.height = e->image ? static_cast<int32_t>(e->image->height) : 0;
            a.users = 0;
            k.atlases.push_back(a);
            index = static_cast<int32_t>(k.atlases.size() - 1);
            // Creation is queued ahead of the frames, so the device has the atlas before anything
            // is loaded into it.
            Queue(kAtlasCreate, index, 0, 0, 0, a.width, a.height, file);
            if (e->image)
                for (size_t f = 0; f < e->image->frames.size(); ++f) {
                    const PtcFrame& fr = e->image->frames[f];
                    Queue(kAtlasLoadFrame, index, static_cast<int32_t>(f), static_cast<int32_t>(fr.x),
                        static_cast<int32_t>(fr.y), static_cast<int32_t>(fr.width), static_cast<int32_t>(fr.height), file);
                }
        }
        // Taken only now because the push_back above may move the list's entries.
        AtlasEntry& a = k.atlases[static_cast<size_t>(index)];
        ++a.users;
        e->atlasId = a.id;
    }
    return 1.0f;
}

int32_t NextAtlasChange(AtlasChange* change)
{
    Kit& k = K();
    if (!change)
        return kError;
    // An empty queue gives the same result as a null argument, and that result ends the loop in
    // ApplyAtlasChanges.
    if (k.changes.empty())
        return kError;
    QueuedChange& q = k.changes.front();
    k.handedName = std::move(q.file);
    *change = q.record;
    // Set after the record is copied, which would otherwise overwrite it with the null from Queue.
    change->file = k.handedName.c_str();
    k.changes.pop_front();
    return kOk;
}

// ---- Drivers ----

int32_t RenderEmitter(EmitterHandle emitter, Device& device)
{
    if (!E(emitter) || !InsideInterval(emitter))
        return 0;
    RenderRecord r;
    int32_t count = PrepareRender(emitter, &r);
    if (count <= 0)
        return 0;
    const int32_t atlas = r.atlas;
    int32_t total = 0;
    // Reached only when there is at least one particle, so emitters with nothing to show cause no
    // device calls.
    device.BeginEmitter(atlas, emitter);
    while (count > 0) {
        device.BeginGroup(atlas);
        device.SetIntense(atlas, r.intense != 0);
        VertexRecord v;
        // If a vertex fails early the loop ends, but EndGroup still runs and the begin and end
        // calls stay paired.
        for (int32_t i = 0; i < count && NextVertex(&r, &v) == kOk; ++i) {
            device.DrawParticle(atlas, v);
            ++total;
        }
        device.EndGroup(atlas);
        count = NextGroup(&r);
    }
    device.EndEmitter(atlas, emitter);
    return total;
}

int32_t RenderEmitters(const EmitterHandle* emitters, int32_t count, Device& device)
{
    int32_t total = 0;
    device.BeginScene();
    // A null list draws nothing, yet the scene is still begun and ended.
    for (int32_t i = 0; emitters && i < count; ++i)
        total += RenderEmitter(emitters[i], device);
    device.EndScene();
    return total;
}

void ApplyAtlasChanges(Device& device)
{
    AtlasChange c;
    // Empties the queue in order. The name in c.file changes with the next turn, so a device that
    // needs it longer must copy it. Run this before drawing, since render records use atlas
    // positions as they stand after all queued changes.
    while (NextAtlasChange(&c) == kOk) {
        switch (c.type) {
        case kAtlasCreate:
            device.CreateAtlas(c);
            break;
        case kAtlasDelete:
            device.DeleteAtlas(c);
            break;
        case kAtlasLoadFrame:
            device.LoadFrame(c);
            break;
        case kAtlasCleanRect:
            device.CleanRectangle(c);
            break;
        default:
            break;
        }
    }
}

} // namespace pkit
