// Our particle-effects kit: effect files, emitters by handle, their simulation, atlases and vertex records.
//
// .ptc files (PTC_FORMAT.md) are folder trees of named emitters; each emitter is simulated by the kit
// and handed to the engine's device as a stream of vertex records with atlas change records beside it.
// Conventions. File and emitter handles are positive integers; 0 means none. Operations that answer an
// int32_t answer kOk (-1) on success and kError (-2) for a bad handle or a refused value; queries with
// another result type answer 0, false or null for a bad handle. Times are milliseconds (double).
// Freed handles are reused lowest first, so a table indexed by handle stays small.
// Main thread only: the kit keeps process-wide state without locks. It draws nothing itself and
// needs no graphics library: the engine pulls 84-byte vertex records group by group (or lets
// RenderEmitter drive its Device) and carries out the 44-byte atlas change records.
//
// Role of each operation, as the engine's particle adapter names the kit's operations:
//   set-up ........................ Setup                 global value ......... SetGlobalSize
//   open file ..................... OpenFile (OpenMemory) close file / all ..... CloseFile / CloseAllFiles
//   set current folder ............ SetFolder             find first / next .... FindFirst / FindNext
//   load emitter .................. LoadEmitter           file queries ......... FileHasTextures, FileText, FileHasAtlas
//   duplicate emitter ............. DuplicateEmitter      unload emitter ....... UnloadEmitter
//   emitter name .................. EmitterName           restart / stop ....... Restart / Stop
//   interrupt flag (set, get) ..... SetInterrupt / GetInterrupt
//   update ........................ Update                real-time flag ....... GetRealTime (SetRealTime)
//   own interval .................. OwnInterval           inside interval ...... InsideInterval
//   time, duration, interval end .. GetTime, GetDuration, GetIntervalEndPercent (GetIntervalStartPercent)
//   set time ...................... SetTime
//   particle copy queries ......... UsesCopy, CopyId      apply particle copy .. ApplyCopy
//   text conversions .............. WideToNarrow / NarrowToWide
//   position (get, set) ........... GetPosition / SetPosition
//   direction (get, set) .......... GetDirection / SetDirection
//   position-jump option .......... GetPositionJump / SetPositionJump
//   direction-jump option ......... GetDirectionJump / SetDirectionJump
//   mode value .................... SetMoveMode (GetMoveMode)
//   option on load ................ SetFixedStep (GetFixedStep)
//   scale ......................... SetScale (GetScale)
//   prepare rendering / next group  PrepareRender / NextGroup
//   next vertex record ............ NextVertex            build atlases ........ BuildAtlases
//   next atlas change ............. NextAtlasChange       view matrix .......... SetViewMatrix
// Our additions: Shutdown, LastError, LastDropped, OpenMemory, SetSeed/GetSeed, ParticleCount, and the Device
// interface with RenderEmitter and ApplyAtlasChanges, which drive a device in the order the adapter does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pkit {

using FileHandle = int32_t;
using EmitterHandle = int32_t;

constexpr int32_t kOk = -1;
constexpr int32_t kError = -2;

struct Vec3 {
    float x, y, z;
};
struct Quat {
    float x, y, z, w;
};

// ---- Set-up and global settings ----

// Switches the atlas builder on; BuildAtlases does nothing before it.
void Setup();
// Unloads every emitter and file, forgets the atlases and queued changes, returns every setting to
// its initial value. Handles start at 1 again.
void Shutdown();
// The kit's global value: a factor on every particle's drawn size (1.0 initially). Non-positive or
// non-finite values are refused with kError.
int32_t SetGlobalSize(float factor);
float GetGlobalSize();
// The camera's view matrix, 16 floats, row-major with row vectors (world x view). Quads face the
// camera: their right and up edges are the matrix's columns 0 and 1. Identity initially.
void SetViewMatrix(const float matrix[16]);

// ---- Files and the folder tree ----

// Opens a .ptc file (read whole, checked, then closed on disk). 0 when it cannot be read or its header
// and images are not a valid .ptc file's; LastError then says why. In a damaged file the emitters and
// folders that read and keep the rules are kept; LastDropped lists what was left out.
FileHandle OpenFile(const char* path);
// The same from bytes in memory (copied), e.g. read through the engine's content manager.
FileHandle OpenMemory(const void* data, size_t size);
// Reason of the last refused OpenFile/OpenMemory; empty when the last one succeeded.
const char* LastError();
// What the last OpenFile/OpenMemory left out of a file it opened, one entry each with its reason;
// empty for a whole file or a refused one.
const std::vector<std::string>& LastDropped();
// Emitters loaded from a file stay valid after it is closed.
int32_t CloseFile(FileHandle file);
void CloseAllFiles();

// Each file has a current folder, the root when opened. path: "" or "/" the root, ".." the parent
// (the root stays the root), a folder name of the current folder, or such names joined by '/'.
// kError when a name is not a folder there; the current folder is then unchanged.
int32_t SetFolder(FileHandle file, const char* path);

enum FindType : int32_t {
    kFindFolder = 0,
    kFindEmitter = 1,
};

// A listing of one folder. The record remembers its folder, so a walk may enter and leave child
// folders between FindFirst and FindNext. Fields other than type and name belong to the kit.
struct FindRecord {
    int32_t type = kFindFolder; // kFindEmitter (non-zero) or kFindFolder (zero)
    const char* name = nullptr; // valid while the file is open
    FileHandle file = 0;
    int32_t folder = -1;
    int32_t next = 0;
};

// First object of the current folder, null when it is empty (or on a bad handle).
const char* FindFirst(FileHandle file, FindRecord* record);
// Next object of the record's folder, null at its end.
const char* FindNext(FileHandle file, FindRecord* record);

// Whether the file names prepared atlas images (its "own textures").
bool FileHasTextures(FileHandle file);
// The file's description text (narrow, UTF-8); null for a bad handle.
const char* FileText(FileHandle file);
// Always false for our files: their atlases are announced by BuildAtlases, never stored pre-built.
bool FileHasAtlas(FileHandle file);

// ---- Emitters ----

// Loads the emitter of that name from the file's current folder: a new emitter at the origin,
// direction identity, scale 1, time 0, options as in the file. 0 when there is none.
EmitterHandle LoadEmitter(FileHandle file, const char* name);
// A new emitter with the same effect and a copy of the source's whole state (particles, time,
// position, options, atlas) except its random seed, which is derived from the source's; the two
// evolve independently. 0 for a bad handle.
EmitterHandle DuplicateEmitter(EmitterHandle emitter);
int32_t UnloadEmitter(EmitterHandle emitter);
// The emitter's name (not its folder path); null for a bad handle.
const char* EmitterName(EmitterHandle emitter);

// Time 0, interrupt flag cleared, particles removed, random generator reset to the emitter's seed:
// a restarted emitter replays exactly.
int32_t Restart(EmitterHandle emitter);
// Particles removed and time back to 0; the interrupt flag is kept.
int32_t Stop(EmitterHandle emitter);

// A raised interrupt flag stops emission; live particles finish their lives. Restart clears it.
int32_t SetInterrupt(EmitterHandle emitter, bool interrupt);
bool GetInterrupt(EmitterHandle emitter);

// Advances the emitter by step ms (negative or non-finite steps count as 0). Answers false when it
// has ended: a non-looping emitter whose time reached its duration (its particles are removed), or
// an interrupted one with no live particle left; also false for a bad handle.
// With the fixed-step option the simulation runs in whole ticks of OwnInterval and carries the
// remainder to the next update, so the same total time gives the same particles however it is split
// (moves between updates aside);
// without it the particles advance by exactly the step. A looping emitter's time wraps from its
// interval end back to its interval start. At most the longest particle life (plus a tick) of a
// long step is simulated: anything older would be dead anyway.
bool Update(EmitterHandle emitter, double stepMs);

// Whether the emitter is meant to advance by the real elapsed time; when not, the caller steps it
// by OwnInterval per frame. The flag comes from the file; the kit itself does not read it.
bool GetRealTime(EmitterHandle emitter);
int32_t SetRealTime(EmitterHandle emitter, bool realTime);
// 1000 / the effect's frame rate, in ms; also the tick of the fixed-step option. 0 for a bad handle.
double OwnInterval(EmitterHandle emitter);

// The effect's time, 0 to its duration (with the fixed-step option: simulated ticks plus remainder).
double GetTime(EmitterHandle emitter);
// Sets the time without simulating; refused when negative or not finite.
int32_t SetTime(EmitterHandle emitter, double timeMs);
double GetDuration(EmitterHandle emitter);
// The interval as percentages of the duration: start and end points are duration x percent / 100.
double GetIntervalStartPercent(EmitterHandle emitter);
double GetIntervalEndPercent(EmitterHandle emitter);
// interval start <= time <= interval end.
bool InsideInterval(EmitterHandle emitter);

// Our kit has no particle copies: no copy is ever used, no file is ever read or written.
bool UsesCopy(EmitterHandle emitter); // always false
int32_t CopyId(EmitterHandle emitter); // always 0
// Does nothing; kOk for a valid handle. The file name is ignored.
int32_t ApplyCopy(EmitterHandle emitter, float value, const char* file);

// UTF-16 <-> UTF-8; the answer lives in a kit buffer until the next call of the same function.
// Invalid sequences become U+FFFD. Null in, null out.
const char* WideToNarrow(const char16_t* text);
const char16_t* NarrowToWide(const char* text);

// World position. Without the position-jump option the move is spread over the next update: particles
// born then start along the path from the old to the new position (in world mode). With it the
// emitter is placed at once. Refused when not finite.
int32_t GetPosition(EmitterHandle emitter, Vec3* position);
int32_t SetPosition(EmitterHandle emitter, const Vec3& position);
// Direction quaternion (x, y, z, w), normalised by the kit; it turns the spawn box and the emission
// cone. Without the direction-jump option the turn is spread over the next update's births.
// Refused when zero or not finite.
int32_t GetDirection(EmitterHandle emitter, Quat* direction);
int32_t SetDirection(EmitterHandle emitter, const Quat& direction);
bool GetPositionJump(EmitterHandle emitter);
int32_t SetPositionJump(EmitterHandle emitter, bool jump);
bool GetDirectionJump(EmitterHandle emitter);
int32_t SetDirectionJump(EmitterHandle emitter, bool jump);

// Mode value: 0 particles move with the emitter (they follow its position); 1 particles stay in the
// world where they were born. Live particles keep their place on a change. Other values: kError.
int32_t SetMoveMode(EmitterHandle emitter, int32_t mode);
int32_t GetMoveMode(EmitterHandle emitter); // -2 for a bad handle
// Option on load: the fixed-step simulation (see Update). Switching it drops the pending remainder.
int32_t SetFixedStep(EmitterHandle emitter, bool fixedStep);
bool GetFixedStep(EmitterHandle emitter);

// Scale of the whole effect: particle sizes (live ones too), and the spawn box, speeds and gravity of
// particles from now on. kError and no change unless the value is above 0 and finite.
int32_t SetScale(EmitterHandle emitter, float scale);
float GetScale(EmitterHandle emitter); // 0 for a bad handle

// Explicit random seed; also resets the generator as Restart would. Loaded emitters take the seed
// of their file, duplicates one derived from the source's.
int32_t SetSeed(EmitterHandle emitter, uint32_t seed);
uint32_t GetSeed(EmitterHandle emitter);
// Live particles of all layers; -2 for a bad handle.
int32_t ParticleCount(EmitterHandle emitter);

// ---- Rendering: groups of vertex records ----

// Kit vertex record: one particle as a camera-facing quad in world space. Corners in order
// top-left, top-right, bottom-right, bottom-left; the triangles (0, 1, 2) and (3, 0, 2) cover it.
struct VertexCorner {
    float x, y, z, u, v;
};
struct VertexRecord {
    VertexCorner corner[4];
    uint32_t colour; // A8R8G8B8, for all four corners
};
static_assert(sizeof(VertexRecord) == 84, "vertex record is 84 bytes");

// Render cursor. atlas, intense and count describe the current group; the rest belongs to the kit.
struct RenderRecord {
    int32_t atlas = 0; // index in the atlas list built from the change records
    int32_t intense = 0; // 1: additive blending for this group
    int32_t count = 0; // particles in this group
    EmitterHandle emitter = 0;
    int32_t layer = -1;
    int32_t next = 0;
};

// Starts drawing an emitter: answers the particle count of its first group (0: nothing to draw, also
// before BuildAtlases gave the emitter an atlas) and fills atlas and intense. One group per layer
// with live particles, in layer order; every group of an emitter uses the emitter's one atlas.
int32_t PrepareRender(EmitterHandle emitter, RenderRecord* record);
// Moves to the next group: its count (0 at the end) and intense flag.
int32_t NextGroup(RenderRecord* record);
// Fills the group's next vertex record: kOk while records remain, kError after the last one.
int32_t NextVertex(RenderRecord* record, VertexRecord* vertex);

// ---- Atlases ----

enum AtlasChangeType : int32_t {
    kAtlasCreate = 0, // new atlas at the end of the list: width, height, file (empty: no texture)
    kAtlasDelete = 1, // atlas at index removed; later atlases move down one index
    kAtlasLoadFrame = 2, // frame `frame` of the atlas's image lies at x, y, width, height (pixels)
    kAtlasCleanRect = 3, // clear x, y, width, height of the atlas (never produced: images are prepared)
};

#pragma pack(push, 4)
// Atlas change record, 44 bytes. Offsets: 0 type, 4 atlas index, 8 frame, 12 x, 16 y, 20 width,
// 24 height, 28 file name (native pointer to a narrow name owned by the kit, valid until the next
// NextAtlasChange call), then reserved words up to 44.
struct AtlasChange {
    int32_t type;
    int32_t atlas;
    int32_t frame;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    const char* file;
    int32_t reserved[(44 - 28 - sizeof(const char*)) / 4];
};
#pragma pack(pop)
static_assert(sizeof(AtlasChange) == 44, "atlas change record is 44 bytes");

// Gives each listed emitter that has no atlas yet the atlas of its prepared image (one atlas per
// image file, shared by every emitter that uses it; untextured emitters share one atlas without
// texture) and queues a create record and one load-frame record per frame for each new atlas.
// width, height, spacing and scaleStep are accepted for the builder's interface; prepared images keep
// their own size. Answers the scale applied to the frames (1.0), 0 before Setup.
float BuildAtlases(int32_t width, int32_t height, int32_t count, const EmitterHandle* emitters,
    int32_t spacing, float scaleStep);
// Takes the oldest queued change: kOk with the record filled, kError when there is none (the queue is
// then empty). Unloading the last emitter of an atlas queues its delete record.
int32_t NextAtlasChange(AtlasChange* change);

// ---- Drivers over a device ----

// The drawing side the engine implements. RenderEmitter and ApplyAtlasChanges call it in the order the
// engine's adapter uses with the pull operations above.
class Device {
public:
    virtual ~Device() = default;
    virtual void BeginScene() {}
    virtual void EndScene() {}
    virtual void BeginEmitter(int32_t atlas, EmitterHandle emitter) {}
    virtual void EndEmitter(int32_t atlas, EmitterHandle emitter) {}
    virtual void BeginGroup(int32_t atlas) {}
    virtual void SetIntense(int32_t atlas, bool intense) {}
    virtual void DrawParticle(int32_t atlas, const VertexRecord& vertex) = 0;
    virtual void EndGroup(int32_t atlas) {}
    virtual void CreateAtlas(const AtlasChange& change) {}
    virtual void DeleteAtlas(const AtlasChange& change) {}
    virtual void LoadFrame(const AtlasChange& change) {}
    virtual void CleanRectangle(const AtlasChange& change) {}
};

// Draws one emitter: nothing when its time is outside its interval or it has no particle; otherwise
// BeginEmitter, then per group BeginGroup, SetIntense, DrawParticle per particle, EndGroup, and
// EndEmitter. Answers the number of particles drawn.
int32_t RenderEmitter(EmitterHandle emitter, Device& device);
// BeginScene, RenderEmitter on each handle in order, EndScene; answers the total drawn.
int32_t RenderEmitters(const EmitterHandle* emitters, int32_t count, Device& device);
// Drains the change queue into the device by type.
void ApplyAtlasChanges(Device& device);

} // namespace pkit
