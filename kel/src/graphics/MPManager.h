// The particle adapter: the manager of all emitters over the particle kit, particle copies, atlas and device bases.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pkit {
struct AtlasChange;
struct VertexRecord;
} // namespace pkit

namespace kel {

class MP_Emitter;
class MP_Manager;

// Narrow text of the adapter (a value type). Comparisons are the C library's byte comparison.
class MP_String {
public:
    MP_String() = default;
    MP_String(const char* text) : text_(text ? text : "") {}
    explicit MP_String(char c) : text_(1, c) {}
    const char* c_str() const { return text_.c_str(); }
    int32_t length() const { return static_cast<int32_t>(text_.size()); }
    bool operator==(const MP_String& o) const { return Compare(o) == 0; }
    bool operator!=(const MP_String& o) const { return Compare(o) != 0; }
    bool operator<(const MP_String& o) const { return Compare(o) < 0; }
    bool operator>(const MP_String& o) const { return Compare(o) > 0; }
    // Clamped: a negative index gives the first character, one past the end the last.
    char operator[](int32_t index) const;
    MP_String& operator+=(const MP_String& o)
    {
        text_ += o.text_;
        return *this;
    }
    MP_String& operator+=(char c)
    {
        text_ += c;
        return *this;
    }
    int32_t Find(char c) const;
    MP_String Sub(int32_t start, int32_t count) const;
    // A 16-bit little-endian length, then the characters. Read leaves the text as it was when the stream
    // ends early; Write refuses a text longer than the length field holds.
    bool Read(std::FILE* stream);
    bool Write(std::FILE* stream) const;

private:
    int Compare(const MP_String& o) const;
    std::string text_;
};

// Wide (UTF-16) text with a narrow copy made anew on every ToNarrow call. Comparisons go by 16-bit code
// units as the C library's wide comparison does; the stream form is a 16-bit length and little-endian units.
class MP_StringW {
public:
    MP_StringW() = default;
    explicit MP_StringW(const char* narrow);
    explicit MP_StringW(const char16_t* wide) : text_(wide ? wide : u"") {}
    explicit MP_StringW(char16_t c) : text_(1, c) {}
    const char16_t* c_str() const { return text_.c_str(); }
    int32_t length() const { return static_cast<int32_t>(text_.size()); }
    bool empty() const { return text_.empty(); }
    bool operator==(const MP_StringW& o) const { return Compare(o) == 0; }
    bool operator!=(const MP_StringW& o) const { return Compare(o) != 0; }
    bool operator<(const MP_StringW& o) const { return Compare(o) < 0; }
    bool operator>(const MP_StringW& o) const { return Compare(o) > 0; }
    // Clamped like the narrow form.
    char16_t operator[](int32_t index) const;
    MP_StringW& operator+=(const MP_StringW& o)
    {
        text_ += o.text_;
        return *this;
    }
    MP_StringW& operator+=(char16_t c)
    {
        text_ += c;
        return *this;
    }
    int32_t Find(char16_t c) const;
    MP_StringW Sub(int32_t start, int32_t count) const;
    bool Read(std::FILE* stream);
    bool Write(std::FILE* stream) const;
    const char* ToNarrow();

private:
    int Compare(const MP_StringW& o) const;
    std::u16string text_;
    std::string narrow_;
};

// A particle copy: the pre-computed state a looping effect starts from. Our kit keeps none, so no file is made.
class MP_Copy {
public:
    explicit MP_Copy(MP_Emitter* emitter);
    virtual ~MP_Copy();
    void AddEmitter(MP_Emitter* emitter);
    void RemoveEmitter();
    void Apply(MP_Emitter* emitter);
    int32_t GetCopyId() const { return copyId_; }
    int32_t GetUseCount() const { return useCount_; }

private:
    int32_t useCount_ = 0;
    MP_StringW fileName_;
    int32_t copyId_ = 0;
};

// One atlas texture of the kit; the drawing operations are those of the device that made it.
class MP_Atlas {
public:
    MP_Atlas(int32_t width, int32_t height, const char* fileName) : width_(width), height_(height), fileName_(fileName) {}
    virtual ~MP_Atlas() = default;
    virtual void Destroy() = 0;
    virtual void LoadFrame(const pkit::AtlasChange& change) = 0;
    virtual void CleanRectangle(const pkit::AtlasChange&) {}
    virtual void BeginEmitter(MP_Emitter*) {}
    virtual void EndEmitter(MP_Emitter*) {}
    virtual void BeginGroup() {}
    virtual void EndGroup() {}
    virtual void DrawParticle(const pkit::VertexRecord& vertex) = 0;
    virtual void SetIntense(bool intense) = 0;

    void GetSize(int32_t& width, int32_t& height) const
    {
        width = width_;
        height = height_;
    }
    MP_String GetFileName() const { return fileName_; }

protected:
    int32_t width_;
    int32_t height_;
    MP_String fileName_;
};

// The drawing device of the particles; making one registers it as the current device.
class MP_Device {
public:
    MP_Device(int32_t width, int32_t height);
    virtual ~MP_Device();
    virtual bool Create() = 0;
    virtual void Destroy();
    virtual void BeginScene() {}
    virtual void EndScene() = 0;
    virtual bool IsLost() = 0;
    virtual void SetScene3d() = 0;
    virtual MP_Atlas* NewAtlas(int32_t width, int32_t height, const char* fileName);

    // The registered device, null when none.
    static MP_Device* current();
    // An atlas made by the current device, or a plain Direct3D one when there is no device.
    static MP_Atlas* MakeAtlas(int32_t width, int32_t height, const char* fileName);

    // Row-major 4 x 4 matrices with row vectors (Direct3D's left-handed conventions).
    static void SetPerspective(float matrix[16], float fovY, float aspect, float nearZ, float farZ);
    static void SetOrtho(float matrix[16], float width, float height, float nearZ, float farZ);
    static void SetLookAt(float matrix[16], const float eye[3], const float target[3], const float up[3]);
    // Three-float vectors; the result may be one of the operands.
    static void SetVector(float out[3], float x, float y, float z);
    static void AddVector(float out[3], const float a[3], const float b[3]);
    static void SubtractVector(float out[3], const float a[3], const float b[3]);
    static void MultiplyVector(float out[3], const float a[3], float factor);

protected:
    int32_t width_;
    int32_t height_;
};

class MP_Manager {
public:
    static MP_Manager& instance();
    virtual ~MP_Manager();

    void Initialize(float globalValue, float atlasScaleStep);
    // Opens the .ptc file in the kit and loads its every emitter; the kit's file handle, 0 when it cannot be opened.
    // A refused file, and each emitter or folder the kit left out of a damaged one, is logged with the file's name.
    int32_t LoadAllEmitters(const char* fileName);
    // The same from the bytes of a .ptc file (read through the content manager); the name is the log's.
    int32_t LoadAllEmitters(const void* data, size_t size, const char* name = "");
    void RefreshAtlas();
    void CloseFile(int32_t file);
    void UpdateByTimer();
    void UpdateAll(double stepMs);
    int32_t RenderAll();
    void StopAll();

    MP_Emitter* GetEmitter(int32_t handle) const;
    int32_t GetFirstEmitter();
    int32_t GetNextEmitter(int32_t current);
    MP_Emitter* GetEmitterByName(const char* name) const;
    int32_t DuplicateEmitter(int32_t handle);
    void AddEmitter(MP_Emitter* emitter);
    int32_t DeleteEmitter(int32_t handle);

    MP_Copy* FindCopy(int32_t copyId) const;
    MP_Copy* AddCopy(MP_Emitter* emitter);
    void DeleteCopy(MP_Copy* copy);

    int32_t GetEmitterCount() const { return emitterCount_; }
    int32_t GetTableSize() const { return tableSize_; }
    int32_t GetAtlasCount() const { return static_cast<int32_t>(atlases_.size()); }
    MP_Atlas* GetAtlas(int32_t index) const;
    bool GetCopySharing() const { return copySharing_; }
    bool IsAtlasPending() const { return atlasPending_; }
    // Game-clock time of the last update by the timer.
    static uint32_t lastUpdateTime;

    // Deletes every emitter, atlas and copy and returns every field, and the kit, to its initial value (tests,
    // shutdown).
    void Clear();

    int32_t loadOption = 1; // 0 leaves the kit option alone; 1 sets it true, 2 false
    int32_t loadMoveMode = 1;
    int32_t jumpPolicy = 2; // 0 both jump options off, 1 both on, 2 as in the file

private:
    MP_Manager();
    MP_Manager(const MP_Manager&) = delete;
    MP_Manager& operator=(const MP_Manager&) = delete;
    int32_t LoadFile(int32_t file, const char* name);
    void LoadFolder(int32_t file, const char* path);
    void LoadEmitter(int32_t file, const char* name);
    void ResetCursor();
    // Clear without the kit.
    void clearOwn();

    int32_t emitterCount_ = 0;
    int32_t tableSize_ = 10;
    std::vector<MP_Emitter*> table_;
    std::vector<int32_t> order_;
    // The buffer of UpdateAll's copy of order_, kept between frames.
    std::vector<int32_t> updateOrder_;
    std::vector<MP_Atlas*> atlases_;
    std::vector<MP_Copy*> copies_;
    int32_t atlasWidth_ = 1024;
    int32_t atlasHeight_ = 1024;
    int32_t atlasSpacing_ = 1;
    float atlasScaleStep_ = 0.01f;
    bool copySharing_ = false;
    int32_t cursorHandle_ = 0;
    int32_t cursorIndex_ = -1;
    bool atlasPending_ = false;
};

} // namespace kel
