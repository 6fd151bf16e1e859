// The particle adapter: the manager of all emitters over the particle kit, particle copies, atlas and device bases.
#include "graphics/MPManager.h"

#include "core/Log.h"
#include "core/Timer.h"
#include "graphics/MPEmitter.h"
#include "particles/kit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kel {

// ---- Strings ----

namespace {

// Carries the particle adapter: serialisable strings, counted particle copies, device registration
// with matrix helpers, and the manager that owns emitters, atlases and copies. Loading walks the
// folders of a kit file, wraps the emitters it finds and enters them in a table indexed by handle,
// beside a list that keeps their order for updating, drawing and iteration. Emitters without a
// ready atlas raise a pending flag, which RefreshAtlas settles before the file closes or a frame
// is drawn. Copies and emitters reach each other through the single manager instance, whose
// sharing flag decides whether copy users are counted.
bool ReadLength(std::FILE* stream, uint16_t& length)
{
    unsigned char bytes[2];
    if (!stream || std::fread(bytes, 1, 2, stream) != 2)
        return false;
    length = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

bool WriteLength(std::FILE* stream, size_t length)
{
    if (!stream || length > 0xFFFF)
        return false;
    // Low byte first whatever the host's byte order: 300 (0x012C) goes out as 2C 01, and
    // ReadLength rebuilds it as 0x2C | 0x01 << 8.
    const unsigned char bytes[2] = {static_cast<unsigned char>(length & 0xFF), static_cast<unsigned char>(length >> 8)};
    return std::fwrite(bytes, 1, 2, stream) == 2;
}

// Empty text gives the zero character, since front and back need at least one element. For "abc",
// index -1 gives 'a' and both 3 and 9 give 'c', so a loop that waits for a terminator would not
// end.
template <typename Text> typename Text::value_type Clamped(const Text& text, int32_t index)
{
    if (text.empty())
        return 0;
    if (index < 0)
        return text.front();
    if (static_cast<size_t>(index) >= text.size())
        return text.back();
    return text[static_cast<size_t>(index)];
}

// npos becomes -1, so callers can test for a negative result.
template <typename Text> int32_t FindIn(const Text& text, typename Text::value_type c)
{
    const size_t at = text.find(c);
    return at == Text::npos ? -1 : static_cast<int32_t>(at);
}

// A start outside the text or a count of zero or less gives empty text; substr would throw for a
// start past the end. A count that is too long is cut by substr: start 2 and count 10 on "abcd"
// give "cd".
template <typename Text> Text SubOf(const Text& text, int32_t start, int32_t count)
{
    if (start < 0 || static_cast<size_t>(start) >= text.size() || count <= 0)
        return Text();
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(count));
}

} // namespace

char MP_String::operator[](int32_t index) const { return Clamped(text_, index); }

int32_t MP_String::Find(char c) const { return FindIn(text_, c); }

MP_String MP_String::Sub(int32_t start, int32_t count) const
{
    MP_String out;
    out.text_ = SubOf(text_, start, count);
    return out;
}

// strcmp stops at the first zero byte, so a text read from a stream with a zero inside compares
// equal to its part before that zero, even though the lengths differ.
int MP_String::Compare(const MP_String& o) const { return std::strcmp(text_.c_str(), o.text_.c_str()); }

bool MP_String::Read(std::FILE* stream)
{
    uint16_t length = 0;
    if (!ReadLength(stream, length))
        return false;
    std::string text(length, '\0');
    // On failure the stream stays behind the bytes already consumed, so a caller that wants to try
    // again must seek back itself.
    if (length && std::fread(&text[0], 1, length, stream) != length)
        return false;
    text_ = std::move(text);
    return true;
}

bool MP_String::Write(std::FILE* stream) const
{
    // The length goes first and && stops at a failure, so a text that is too long leaves no bytes
    // in the stream.
    return WriteLength(stream, text_.size()) &&
           (text_.empty() || std::fwrite(text_.data(), 1, text_.size(), stream) == text_.size());
}

MP_StringW::MP_StringW(const char* narrow)
{
    // A null result from the conversion leaves the text empty; assigning a null pointer to the
    // string would be undefined.
    if (const char16_t* wide = pkit::NarrowToWide(narrow))
        text_ = wide;
}

char16_t MP_StringW::operator[](int32_t index) const { return Clamped(text_, index); }

int32_t MP_StringW::Find(char16_t c) const { return FindIn(text_, c); }

MP_StringW MP_StringW::Sub(int32_t start, int32_t count) const
{
    MP_StringW out;
    out.text_ = SubOf(text_, start, count);
    return out;
}

int MP_StringW::Compare(const MP_StringW& o) const
{
    // Up to the first terminator, as the C library's wide comparison reads them.
    const char16_t* a = text_.c_str();
    const char16_t* b = o.text_.c_str();
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    // Code units are compared, not code points: U+1F600 starts with the surrogate 0xD83D and so
    // sorts before U+FF01, although its code point is higher.
    return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

bool MP_StringW::Read(std::FILE* stream)
{
    uint16_t length = 0;
    if (!ReadLength(stream, length))
        return false;
    // The length counts 16-bit units, so a length of 3 is followed by 6 bytes. They are joined one
    // by one below to stay independent of the host's byte order.
    std::vector<unsigned char> bytes(size_t(length) * 2);
    if (length && std::fread(bytes.data(), 1, bytes.size(), stream) != bytes.size())
        return false;
    std::u16string text(length, u'\0');
    for (size_t i = 0; i < length; ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    text_ = std::move(text);
    return true;
}

bool MP_StringW::Write(std::FILE* stream) const
{
    if (!WriteLength(stream, text_.size()))
        return false;
    std::vector<unsigned char> bytes;
    bytes.reserve(text_.size() * 2);
    for (char16_t c : text_) {
        bytes.push_back(static_cast<unsigned char>(c & 0xFF));
        bytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

// The returned pointer belongs to narrow_ and holds until the next ToNarrow call or the end of
// this object; keep a copy of the characters for longer use. A failed conversion gives an empty
// string, not null.
const char* MP_StringW::ToNarrow()
{
    const char* narrow = pkit::WideToNarrow(text_.c_str());
    narrow_ = narrow ? narrow : "";
    return narrow_.c_str();
}

// ---- Particle copies ----

MP_Copy::MP_Copy(MP_Emitter* emitter) : copyId_(pkit::CopyId(emitter->GetHandle()))
{
    // useCount_ is still 0 here, so this call applies the copy to the emitter and makes it the
    // first user.
    AddEmitter(emitter);
}

MP_Copy::~MP_Copy()
{
    fileName_ = MP_StringW();
    useCount_ = 0;
}

// The kit keeps no copy files, so the copy needs no temporary file: it only counts its users.
void MP_Copy::AddEmitter(MP_Emitter* emitter)
{
    // With sharing on the count stays at 1 however many emitters join, and RemoveEmitter does not
    // lower it, so the copy lives until the manager is cleared. With sharing off the count follows
    // the users.
    if (useCount_ == 0) {
        Apply(emitter);
        ++useCount_;
    } else if (!MP_Manager::instance().GetCopySharing()) {
        ++useCount_;
    }
}

void MP_Copy::RemoveEmitter()
{
    if (MP_Manager::instance().GetCopySharing())
        return;
    // DeleteCopy destroys this object, so nothing may touch a member after this call, and the
    // caller must drop its pointer.
    if (--useCount_ <= 0)
        MP_Manager::instance().DeleteCopy(this);
}

void MP_Copy::Apply(MP_Emitter* emitter)
{
    pkit::ApplyCopy(emitter->GetHandle(), 1.0f, fileName_.empty() ? nullptr : fileName_.ToNarrow());
}

// ---- Device base ----

namespace {
MP_Device* currentDevice = nullptr;
MP_Manager* managerPointer = nullptr;
} // namespace

MP_Device::MP_Device(int32_t width, int32_t height) : width_(width), height_(height)
{
    currentDevice = this;
}

MP_Device::~MP_Device()
{
    // The device made last is the current one. Destroying an older device must not unregister the
    // newer one that replaced it.
    if (currentDevice == this)
        currentDevice = nullptr;
}

MP_Device* MP_Device::current()
{
    return currentDevice;
}

void MP_Device::Destroy()
{
    // The atlases release their resources but stay in the manager's list, so the indices the kit
    // uses still fit. RefreshAtlas or clearOwn may call Destroy on the same atlas again later, so
    // an implementation must bear a second call.
    MP_Manager& manager = MP_Manager::instance();
    for (int32_t i = 0; i < manager.GetAtlasCount(); ++i)
        manager.GetAtlas(i)->Destroy();
}

// fovY is the vertical angle in radians. Depth runs from 0 to 1 after the division by w, which
// m[11] sets to the view depth: with near 1 and far 101, m[10] is 1.01 and m[14] is -1.01, so z =
// 1 gives 0 and z = 101 gives 101 / 101 = 1. The two planes must differ and aspect must not be
// zero.
void MP_Device::SetPerspective(float m[16], float fovY, float aspect, float nearZ, float farZ)
{
    std::fill(m, m + 16, 0.0f);
    const float h = 1.0f / std::tan(fovY / 2.0f);
    m[0] = h / aspect;
    m[5] = h;
    m[10] = farZ / (farZ - nearZ);
    m[11] = 1.0f;
    m[14] = -nearZ * farZ / (farZ - nearZ);
}

// The view is centred on the origin: for a width of 800, x = 400 lands on 1. With near 1 and far
// 11, m[10] is 0.1 and m[14] is -0.1, so depth 1 maps to 0 and depth 11 to 1, without a division
// by depth.
void MP_Device::SetOrtho(float m[16], float width, float height, float nearZ, float farZ)
{
    std::fill(m, m + 16, 0.0f);
    m[0] = 2.0f / width;
    m[5] = 2.0f / height;
    m[10] = 1.0f / (farZ - nearZ);
    m[14] = nearZ / (nearZ - farZ);
    m[15] = 1.0f;
}

void MP_Device::SetLookAt(float m[16], const float eye[3], const float target[3], const float up[3])
{
    auto normalise = [](float v[3]) {
        const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // A zero vector is left as it is, because dividing by its length would fill the matrix
        // with NaN.
        if (l > 0.0f)
            for (int i = 0; i < 3; ++i)
                v[i] /= l;
    };
    float z[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    normalise(z);
    // The right axis is up x forward, which makes the system left-handed: up (0, 1, 0) and forward
    // (0, 0, 1) give (1, 0, 0). The up vector must not be parallel to the view direction, or this
    // product is zero and the matrix loses two axes.
    float x[3] = {up[1] * z[2] - up[2] * z[1], up[2] * z[0] - up[0] * z[2], up[0] * z[1] - up[1] * z[0]};
    normalise(x);
    const float y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    std::fill(m, m + 16, 0.0f);
    // The axes go into the columns, which transposes the camera's rotation and so inverts it for
    // row vectors.
    for (int r = 0; r < 3; ++r) {
        m[r * 4 + 0] = x[r];
        m[r * 4 + 1] = y[r];
        m[r * 4 + 2] = z[r];
    }
    auto dot = [](const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    // Moves the eye to the origin of view space. With the eye at (0, 0, -5) looking at the origin,
    // m[14] is 5 and the target lies 5 units ahead.
    m[12] = -dot(x, eye);
    m[13] = -dot(y, eye);
    m[14] = -dot(z, eye);
    m[15] = 1.0f;
}

void MP_Device::SetVector(float out[3], float x, float y, float z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void MP_Device::AddVector(float out[3], const float a[3], const float b[3])
{
    // The sums are passed by value, so they are complete before SetVector writes, and out may be a
    // or b.
    SetVector(out, a[0] + b[0], a[1] + b[1], a[2] + b[2]);
}

void MP_Device::SubtractVector(float out[3], const float a[3], const float b[3])
{
    SetVector(out, a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

void MP_Device::MultiplyVector(float out[3], const float a[3], float factor)
{
    SetVector(out, a[0] * factor, a[1] * factor, a[2] * factor);
}

// ---- Manager ----

uint32_t MP_Manager::lastUpdateTime = 0;

MP_Manager& MP_Manager::instance()
{
    static MP_Manager manager;
    managerPointer = &manager;
    return manager;
}

// table_ must have tableSize_ entries, as GetEmitter checks a handle against tableSize_ before it
// indexes the table.
MP_Manager::MP_Manager() : table_(10, nullptr) {}

MP_Manager::~MP_Manager()
{
    // At exit the kit may be gone already, so it is left alone.
    clearOwn();
    managerPointer = nullptr;
}

void MP_Manager::Clear()
{
    // The emitters must go before the kit shuts down, because their destructors still unload their
    // kit handles.
    clearOwn();
    // The kit goes too, with the files it still holds and its count of duplicates that seeds the next ones, so
    // the next Initialize starts as the program's first did.
    pkit::Shutdown();
}

void MP_Manager::clearOwn()
{
    // Copies first go through DeleteCopy as their users leave; sharing off keeps that bookkeeping out.
    const std::vector<int32_t> order = order_;
    order_.clear();
    for (int32_t handle : order) {
        // Emitters are deleted before copies: each destructor may call RemoveEmitter on its copy,
        // which would be a dangling pointer if the copies had gone first.
        delete table_[static_cast<size_t>(handle)];
        table_[static_cast<size_t>(handle)] = nullptr;
    }
    for (MP_Atlas* atlas : atlases_) {
        atlas->Destroy();
        delete atlas;
    }
    atlases_.clear();
    // These are the copies still in the list. With sharing on, none was removed when its users
    // left; with sharing off, a copy has already taken itself out through DeleteCopy once its
    // count ran down.
    for (MP_Copy* copy : copies_)
        delete copy;
    copies_.clear();
    emitterCount_ = 0;
    tableSize_ = 10;
    table_.assign(10, nullptr);
    loadOption = 1;
    loadMoveMode = 1;
    jumpPolicy = 2;
    atlasWidth_ = 1024;
    atlasHeight_ = 1024;
    atlasSpacing_ = 1;
    atlasScaleStep_ = 0.01f;
    copySharing_ = false;
    ResetCursor();
    atlasPending_ = false;
    lastUpdateTime = 0;
}

// The load options are set back here, so a caller that wants other values must assign them after
// Initialize and before loading. This is also where copy sharing is switched on; until then it is
// off.
void MP_Manager::Initialize(float globalValue, float atlasScaleStep)
{
    pkit::Setup();
    pkit::SetGlobalSize(globalValue);
    loadOption = 1;
    loadMoveMode = 1;
    jumpPolicy = 2;
    atlasWidth_ = 1024;
    atlasHeight_ = 1024;
    atlasSpacing_ = 1;
    atlasScaleStep_ = atlasScaleStep;
    copySharing_ = true;
}

int32_t MP_Manager::LoadAllEmitters(const char* fileName)
{
    return LoadFile(pkit::OpenFile(fileName), fileName ? fileName : "");
}

int32_t MP_Manager::LoadAllEmitters(const void* data, size_t size, const char* name)
{
    return LoadFile(pkit::OpenMemory(data, data ? size : 0), name ? name : "");
}

int32_t MP_Manager::LoadFile(int32_t file, const char* name)
{
    if (file <= 0) {
        Log::instance().error("MP_Manager::LoadAllEmitters() Particle effects '%s' refused: %s\n", name,
                              pkit::LastError());
        return 0;
    }
    // What a damaged file lost is named; the emitters that read are kept.
    for (const std::string& dropped : pkit::LastDropped())
        Log::instance().error("MP_Manager::LoadAllEmitters() Particle effects '%s': %s\n", name, dropped.c_str());
    // The file stays open after loading. The returned handle is what the caller passes to
    // CloseFile later.
    LoadFolder(file, "");
    return file;
}

// Walks the tree depth first. Each level has its own find record, and going back to ".." at the
// end lets the parent's FindNext go on in the parent's folder; without it the emitters that follow
// a subfolder would be sought in the wrong place.
void MP_Manager::LoadFolder(int32_t file, const char* path)
{
    pkit::SetFolder(file, path);
    pkit::FindRecord record;
    for (const char* name = pkit::FindFirst(file, &record); name; name = pkit::FindNext(file, &record)) {
        if (record.type != pkit::kFindFolder)
            LoadEmitter(file, name);
        else
            LoadFolder(file, name);
    }
    pkit::SetFolder(file, "..");
}

void MP_Manager::LoadEmitter(int32_t file, const char* name)
{
    const int32_t handle = pkit::LoadEmitter(file, name);
    if (handle <= 0)
        return;
    auto* emitter = new MP_Emitter(handle, this);
    if (pkit::FileHasTextures(file))
        emitter->fileText = MP_StringW(pkit::FileText(file));
    AddEmitter(emitter);
    if (loadOption != 0)
        pkit::SetFixedStep(handle, loadOption == 1);
    pkit::SetMoveMode(handle, loadMoveMode);
    if (jumpPolicy == 0 || jumpPolicy == 1) {
        pkit::SetPositionJump(handle, jumpPolicy == 1);
        pkit::SetDirectionJump(handle, jumpPolicy == 1);
    }
    // Emitters from a file without an atlas are not built one by one; the flag lets RefreshAtlas
    // gather them into a single build.
    if (pkit::FileHasAtlas(file))
        emitter->inAtlas = true;
    else
        atlasPending_ = true;
}

void MP_Manager::RefreshAtlas()
{
    if (atlasPending_) {
        atlasPending_ = false;
        std::vector<int32_t> handles;
        for (int32_t handle : order_) {
            MP_Emitter* emitter = table_[static_cast<size_t>(handle)];
            // Marking the emitter at once keeps it out of later builds, so a second file loaded
            // afterwards adds just its own emitters.
            if (!emitter->inAtlas) {
                emitter->inAtlas = true;
                handles.push_back(handle);
            }
        }
        if (!handles.empty())
            pkit::BuildAtlases(atlasWidth_, atlasHeight_, static_cast<int32_t>(handles.size()), handles.data(),
                               atlasSpacing_, atlasScaleStep_);
    }
    pkit::AtlasChange change{};
    // The kit's changes must be applied in the order given, because an atlas number is a position
    // in atlases_. Creation appends, and deletion moves the later ones down: after atlas 0 of
    // three is deleted, the former 1 answers to 0.
    while (pkit::NextAtlasChange(&change) == pkit::kOk) {
        switch (change.type) {
        case pkit::kAtlasCreate:
            atlases_.push_back(MP_Device::MakeAtlas(change.width, change.height, change.file));
            break;
        case pkit::kAtlasDelete:
            if (MP_Atlas* atlas = GetAtlas(change.atlas)) {
                atlas->Destroy();
                delete atlas;
                atlases_.erase(atlases_.begin() + change.atlas);
            }
            break;
        case pkit::kAtlasLoadFrame:
            if (MP_Atlas* atlas = GetAtlas(change.atlas))
                atlas->LoadFrame(change);
            break;
        case pkit::kAtlasCleanRect:
            if (MP_Atlas* atlas = GetAtlas(change.atlas))
                atlas->CleanRectangle(change);
            break;
        default:
            break;
        }
    }
}

void MP_Manager::CloseFile(int32_t file)
{
    // Pending atlas work is carried out while the kit file is still open.
    RefreshAtlas();
    pkit::CloseFile(file);
}

void MP_Manager::UpdateByTimer()
{
    // This step is kept when the game clock has not advanced, as in a pause. A difference of 16
    // passes 16 ms and one of 500 still passes whole, while 501 falls back to 0.01. If the clock
    // is set back, lastUpdateTime stays and the small step is used until the clock passes it
    // again.
    double step = 0.01;
    const uint32_t now = Timer::instance().clocks[Timer::CLOCK_GAME].time;
    if (now > lastUpdateTime) {
        const uint32_t difference = now - lastUpdateTime;
        lastUpdateTime = now;
        // A stall or a jump of the clock moves the effects by a hair instead of a leap.
        step = difference > 500 ? 0.01 : static_cast<double>(difference);
    }
    UpdateAll(step);
}

void MP_Manager::UpdateAll(double stepMs)
{
    // An update may not add or remove emitters, but a copy keeps the walk safe if one does. The copy's buffer is
    // kept between frames.
    std::vector<int32_t> order;
    // The swap takes over the buffer's capacity and leaves the member empty during the walk; the
    // swap at the end hands it back, so a steady number of emitters needs no new allocation per
    // frame.
    order.swap(updateOrder_);
    order.assign(order_.begin(), order_.end());
    for (int32_t handle : order)
        if (MP_Emitter* emitter = GetEmitter(handle)) {
            const int32_t state = emitter->GetState();
            if (state == MP_Emitter::STATE_PLAYING || state == MP_Emitter::STATE_INTERRUPTED)
                emitter->Update(stepMs);
        }
    order.clear();
    updateOrder_.swap(order);
}

int32_t MP_Manager::RenderAll()
{
    // Must come before drawing, as Render finds its atlas by index and draws nothing when that
    // atlas has not been created yet.
    RefreshAtlas();
    MP_Device* device = MP_Device::current();
    if (device)
        device->BeginScene();
    int32_t total = 0;
    // Emitters are drawn in the order they were added, which decides what overlaps what when the
    // device draws without sorting.
    for (int32_t handle : order_)
        total += table_[static_cast<size_t>(handle)]->Render();
    if (device)
        device->EndScene();
    return total;
}

void MP_Manager::StopAll()
{
    for (int32_t handle : order_)
        table_[static_cast<size_t>(handle)]->SetState(MP_Emitter::STATE_STOPPED);
}

// Null means either a handle outside the table or a slot that holds no emitter.
MP_Emitter* MP_Manager::GetEmitter(int32_t handle) const
{
    if (handle < 0 || handle >= tableSize_)
        return nullptr;
    return table_[static_cast<size_t>(handle)];
}

MP_Atlas* MP_Manager::GetAtlas(int32_t index) const
{
    if (index < 0 || index >= static_cast<int32_t>(atlases_.size()))
        return nullptr;
    return atlases_[static_cast<size_t>(index)];
}

void MP_Manager::ResetCursor()
{
    cursorHandle_ = 0;
    cursorIndex_ = -1;
}

int32_t MP_Manager::GetFirstEmitter()
{
    if (order_.empty()) {
        ResetCursor();
        return 0;
    }
    cursorIndex_ = 0;
    cursorHandle_ = order_[0];
    return cursorHandle_;
}

int32_t MP_Manager::GetNextEmitter(int32_t current)
{
    // The cursor remembers the handle returned last, so a plain first-to-next walk needs no
    // search. With the order 3, 7, 9, asking after 3 gives 7 directly, while asking after a handle
    // other than the remembered one searches the list. The walk ends with 0, which AddEmitter
    // never stores as a handle.
    if (cursorHandle_ != current || cursorIndex_ < 0) {
        const auto at = std::find(order_.begin(), order_.end(), current);
        if (at == order_.end()) {
            ResetCursor();
            return 0;
        }
        cursorIndex_ = static_cast<int32_t>(at - order_.begin());
    }
    ++cursorIndex_;
    if (cursorIndex_ >= static_cast<int32_t>(order_.size())) {
        ResetCursor();
        return 0;
    }
    cursorHandle_ = order_[static_cast<size_t>(cursorIndex_)];
    return cursorHandle_;
}

// The comparison is case-sensitive, and when several emitters share a name the one added first is
// returned.
MP_Emitter* MP_Manager::GetEmitterByName(const char* name) const
{
    if (!name)
        return nullptr;
    for (int32_t handle : order_) {
        const char* kitName = pkit::EmitterName(handle);
        if (kitName && std::strcmp(kitName, name) == 0)
            return table_[static_cast<size_t>(handle)];
    }
    return nullptr;
}

int32_t MP_Manager::DuplicateEmitter(int32_t handle)
{
    MP_Emitter* source = GetEmitter(handle);
    if (!source)
        return 0;
    // The source gets its copy before duplication, so that CopyFrom can hand the same copy to the
    // duplicate and count it as a user.
    if (pkit::UsesCopy(handle) && !source->GetCopy())
        source->Prepare();
    // Handle 0 gives CopyFrom nothing to unload before it stores the handle of the kit's
    // duplicate.
    auto* duplicate = new MP_Emitter(0, this);
    if (!duplicate->CopyFrom(*source)) {
        delete duplicate;
        return 0;
    }
    AddEmitter(duplicate);
    return duplicate->GetHandle();
}

// Takes ownership of the emitter in every case: it is either stored or deleted, so a caller must
// not delete it afterwards.
void MP_Manager::AddEmitter(MP_Emitter* emitter)
{
    const int32_t handle = emitter ? emitter->GetHandle() : 0;
    // Handle 0 means none; the table cannot hold it, and a second emitter on a taken slot would be lost.
    if (handle <= 0 || (handle < tableSize_ && table_[static_cast<size_t>(handle)])) {
        delete emitter;
        return;
    }
    // The table grows in steps of ten until the handle fits: from 10 entries, handle 10 leads to
    // 20 and handle 25 to 30.
    while (handle >= tableSize_)
        tableSize_ += 10;
    table_.resize(static_cast<size_t>(tableSize_), nullptr);
    table_[static_cast<size_t>(handle)] = emitter;
    order_.push_back(handle);
    emitterCount_ = static_cast<int32_t>(order_.size());
    ResetCursor();
}

// A deleted handle is no longer in the order, so GetNextEmitter returns 0 for it. A loop that
// deletes while it walks must fetch the next handle first.
int32_t MP_Manager::DeleteEmitter(int32_t handle)
{
    const auto at = std::find(order_.begin(), order_.end(), handle);
    if (at == order_.end())
        return pkit::kError;
    order_.erase(at);
    emitterCount_ = static_cast<int32_t>(order_.size());
    delete table_[static_cast<size_t>(handle)];
    table_[static_cast<size_t>(handle)] = nullptr;
    // Erasing shifts the later positions, so the remembered index may no longer match its handle.
    ResetCursor();
    return pkit::kOk;
}

// With sharing off no existing copy is offered, even one with the same id, and Prepare then makes
// a new one for the emitter.
MP_Copy* MP_Manager::FindCopy(int32_t copyId) const
{
    if (!copySharing_)
        return nullptr;
    for (MP_Copy* copy : copies_)
        if (copy->GetCopyId() == copyId)
            return copy;
    return nullptr;
}

// The constructor already applies the copy to the emitter and counts it, so the caller must not
// add the emitter again.
MP_Copy* MP_Manager::AddCopy(MP_Emitter* emitter)
{
    auto* copy = new MP_Copy(emitter);
    copies_.push_back(copy);
    return copy;
}

// Usually reached from the copy's own RemoveEmitter. The copy leaves the list before it is
// deleted, so that FindCopy and clearOwn cannot meet a dead pointer.
void MP_Manager::DeleteCopy(MP_Copy* copy)
{
    const auto at = std::find(copies_.begin(), copies_.end(), copy);
    if (at != copies_.end())
        copies_.erase(at);
    delete copy;
}

} // namespace kel
