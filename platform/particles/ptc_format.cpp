// Reader, rule checks and writer of the .ptc effect file; standard library only, so the fuzzer can build it alone.
#include "particles/ptc_format.h"

#include <cmath>
#include <cstring>
#include <set>
#include <utility>

namespace pkit {

namespace {

// Converts effect files between a little-endian byte stream and a PtcFile, applying one set of
// rules in both directions. Reading runs a Cursor through ReadHead and then ReadNode once per
// node; these check structure and counts, while the Validate functions judge the values. ReadPtc
// refuses the file at its first fault, whereas ReadPtcSalvaging keeps the nodes that pass and
// lists the rest. WritePtc validates before SerialisePtc emits the fields in the order the readers
// consume them, so a layout change must be made on both sides. Nodes name their parent by index,
// which makes node order part of the format.
const char kMagic[4] = {'P', 'T', 'C', 'F'};

// Smallest encodings, used to refuse a count before anything is reserved for it.
constexpr uint64_t kMinImageBytes = 4 + 1 + 12;
// Exact size: x, y, width and height, four bytes each.
constexpr uint64_t kFrameBytes = 16;
// Kind byte, parent, name length and one name byte: the smallest valid folder. An emitter record
// is longer.
constexpr uint64_t kMinNodeBytes = 1 + 4 + 4 + 1;
// A layer has a fixed size of 34 four-byte fields, 136 bytes; adding a field to ReadLayer and
// WriteLayer must change this too.
constexpr uint64_t kLayerBytes = 34 * 4;

// Forward reader over bytes it does not own. pos_ never passes size_, so remaining() cannot wrap
// below zero. A failed read may leave the position inside a field, so callers stop at the first
// failure.
class Cursor {
public:
    Cursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint64_t remaining() const { return static_cast<uint64_t>(size_) - pos_; }

    bool bytes(void* out, uint64_t n)
    {
        // Comparing with what remains, rather than adding n to pos_, leaves no sum that could
        // overflow.
        if (n > remaining())
            return false;
        // An empty input may come with a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (n)
            std::memcpy(out, data_ + pos_, static_cast<size_t>(n));
        pos_ += n;
        return true;
    }
    bool u8(uint8_t& v) { return bytes(&v, 1); }
    bool u32(uint32_t& v)
    {
        uint8_t b[4];
        if (!bytes(b, 4))
            return false;
        // Assembled byte by byte, so the result does not depend on the host's byte order: 01 02 00
        // 00 gives 1 + 2 * 256 = 513.
        v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    bool i32(int32_t& v)
    {
        uint32_t u;
        if (!u32(u))
            return false;
        // Copies the bit pattern, so FF FF FF FF becomes -1, the image index of an untextured
        // emitter.
        std::memcpy(&v, &u, 4);
        return true;
    }
    bool f32(float& v)
    {
        uint32_t u;
        if (!u32(u))
            return false;
        std::memcpy(&v, &u, 4);
        return true;
    }
    // A string is a 32-bit length and then that many bytes without a terminator. The length is
    // checked against both limits before anything is allocated; zero bytes inside the string are
    // kept for the validators to refuse.
    bool str(std::string& s, size_t maxBytes)
    {
        uint32_t n;
        if (!u32(n) || n > maxBytes || n > remaining())
            return false;
        s.assign(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    uint64_t pos_ = 0;
};

// Appends to the caller's vector, which must outlive the writer; each method mirrors the Cursor
// method of the same name.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
    void u8(uint8_t v) { out_.push_back(v); }
    void u32(uint32_t v)
    {
        // Lowest byte first, as Cursor::u32 expects: 513 is stored as 01 02 00 00.
        for (int i = 0; i < 4; ++i)
            out_.push_back(uint8_t(v >> (8 * i)));
    }
    void i32(int32_t v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        u32(u);
    }
    void f32(float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        u32(u);
    }
    void str(const std::string& s)
    {
        u32(static_cast<uint32_t>(s.size()));
        out_.insert(out_.end(), s.begin(), s.end());
    }

private:
    std::vector<uint8_t>& out_;
};

// Answers false in every case, so a check can record its reason and leave in one return statement.
bool Fail(std::string& error, const std::string& why)
{
    error = why;
    return false;
}

bool Finite(float v) { return std::isfinite(v); }
// Both ends are included; NaN and infinities fail. Where a field serves as the lower bound of
// another, it has to be checked first.
bool InRange(float v, float lo, float hi) { return Finite(v) && v >= lo && v <= hi; }

// The slash and ".." have a meaning in SetFolder paths, so a node carrying them could not be
// addressed by name. A zero byte would cut the name short when it is handed out as a C string.
bool ValidName(const std::string& n)
{
    if (n.empty() || n.size() > kMaxNameBytes || n == "." || n == "..")
        return false;
    for (char c : n)
        if (c == '\0' || c == '/')
            return false;
    return true;
}

// Only ASCII letters, digits, '_', '-' and '.' pass, and no leading dot, so the name cannot
// contain a directory or drive separator.
bool ValidImageFile(const std::string& n)
{
    if (n.empty() || n.size() > kMaxNameBytes || n[0] == '.')
        return false;
    for (unsigned char c : n) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

// Reports the first broken rule. e.image must already have been checked, because it is used here
// as an index into f.images.
bool ValidateLayer(const PtcLayer& l, const PtcEmitter& e, const PtcFile& f, std::string& why)
{
    if (l.flags & ~kLayerFlagsKnown)
        return Fail(why, "unknown layer flags");
    if (l.maxParticles < 1 || l.maxParticles > kMaxParticlesPerLayer)
        return Fail(why, "layer particle limit out of range");
    if (l.burst > l.maxParticles)
        return Fail(why, "burst above the layer's particle limit");
    if (!InRange(l.rate, 0, kMaxRate))
        return Fail(why, "emission rate out of range");
    // The start is checked first because it bounds the end: 500 to 500 passes, 500 to 200 does
    // not.
    if (!InRange(l.emitStartMs, 0, kMaxDurationMs) || !InRange(l.emitEndMs, l.emitStartMs, kMaxDurationMs))
        return Fail(why, "emission window out of range");
    // InRange accepts its lower end, so the separate test is what refuses a life of exactly 0.
    if (!InRange(l.lifeMinMs, 0, kMaxLifeMs) || !(l.lifeMinMs > 0) || !InRange(l.lifeMaxMs, l.lifeMinMs, kMaxLifeMs))
        return Fail(why, "particle life out of range");
    double dirLen2 = 0;
    for (int i = 0; i < 3; ++i) {
        if (!InRange(l.offset[i], -kMaxMagnitude, kMaxMagnitude) || !InRange(l.area[i], 0, kMaxMagnitude)
            || !InRange(l.direction[i], -kMaxMagnitude, kMaxMagnitude) || !InRange(l.gravity[i], -kMaxMagnitude, kMaxMagnitude)
            || !InRange(l.size[i], 0, kMaxMagnitude))
            return Fail(why, "layer vector out of range");
        dirLen2 += double(l.direction[i]) * l.direction[i];
    }
    // The direction need not be of unit length, but must be longer than about 1e-6 to define a
    // direction: (0, 0, 1e-7) has a squared length of 1e-14 and is refused.
    if (!(dirLen2 > 1e-12))
        return Fail(why, "layer direction is zero");
    // The upper limit is pi as a float, so a stored float pi still passes.
    if (!InRange(l.spread, 0, 3.14159274f))
        return Fail(why, "spread out of range");
    // Negative speeds are allowed and the order is signed: -5 to -2 passes, -2 to -5 fails.
    if (!InRange(l.speedMin, -kMaxMagnitude, kMaxMagnitude) || !InRange(l.speedMax, l.speedMin, kMaxMagnitude))
        return Fail(why, "speed out of range");
    if (!InRange(l.spinMin, -kMaxSpin, kMaxSpin) || !InRange(l.spinMax, l.spinMin, kMaxSpin))
        return Fail(why, "spin out of range");
    if (!InRange(l.frameRate, 0, kMaxFps))
        return Fail(why, "frame rate out of range");
    if (e.image < 0) {
        if (l.frameFirst != 0 || l.frameCount != 0)
            return Fail(why, "frames on an untextured emitter");
    } else {
        uint64_t frames = f.images[static_cast<size_t>(e.image)].frames.size();
        // Added in 64 bits, since a first frame of 4294967295 plus 1 would wrap to 0 in 32. With 8
        // frames, first 6 and count 2 fits, count 3 does not.
        if (l.frameCount < 1 || uint64_t(l.frameFirst) + l.frameCount > frames)
            return Fail(why, "layer frames outside the image");
    }
    return true;
}

// The image index is checked before the layers, which rely on it to look up their frames.
bool ValidateEmitter(const PtcEmitter& e, const PtcFile& f, std::string& why)
{
    if (e.flags & ~kEmitterFlagsKnown)
        return Fail(why, "unknown emitter flags");
    if (!InRange(e.durationMs, 0, kMaxDurationMs) || !(e.durationMs > 0))
        return Fail(why, "duration out of range");
    if (!InRange(e.intervalStartPct, 0, 100) || !InRange(e.intervalEndPct, e.intervalStartPct, 100))
        return Fail(why, "interval out of range");
    // A looping emitter's time wraps from interval end to interval start, so that span needs a
    // minimum length. 25 to 75 percent of 2000 ms gives 1000 ms; equal percentages give 0.
    // Emitters that do not loop may have an empty interval.
    if ((e.flags & kEmitterLoop)
        && !(double(e.intervalEndPct - e.intervalStartPct) * e.durationMs / 100.0 >= kMinLoopMs))
        return Fail(why, "looping interval too short");
    if (!InRange(e.fps, 1, kMaxFps))
        return Fail(why, "frame rate out of range");
    // -1 means no image. The sign is tested before the cast, which would turn a negative index
    // into a huge one.
    if (e.image < -1 || (e.image >= 0 && static_cast<size_t>(e.image) >= f.images.size()))
        return Fail(why, "image index out of range");
    if (e.layers.empty() || e.layers.size() > kMaxLayers)
        return Fail(why, "layer count out of range");
    // Layers that each respect their own limit can still exceed the emitter's together.
    uint64_t total = 0;
    for (const PtcLayer& l : e.layers) {
        if (!ValidateLayer(l, e, f, why))
            return false;
        total += l.maxParticles;
    }
    if (total > kMaxParticlesPerEmitter)
        return Fail(why, "emitter particle limit too high");
    return true;
}

// The order of the calls is the file layout and must match WriteLayer. Once a read fails, ok stays
// false and no later field is read, leaving the layer partly filled.
bool ReadLayer(Cursor& c, PtcLayer& l)
{
    bool ok = c.u32(l.flags) && c.u32(l.maxParticles) && c.u32(l.burst) && c.f32(l.rate) && c.f32(l.emitStartMs)
        && c.f32(l.emitEndMs) && c.f32(l.lifeMinMs) && c.f32(l.lifeMaxMs);
    for (int i = 0; ok && i < 3; ++i)
        ok = c.f32(l.offset[i]);
    for (int i = 0; ok && i < 3; ++i)
        ok = c.f32(l.area[i]);
    for (int i = 0; ok && i < 3; ++i)
        ok = c.f32(l.direction[i]);
    ok = ok && c.f32(l.spread) && c.f32(l.speedMin) && c.f32(l.speedMax);
    for (int i = 0; ok && i < 3; ++i)
        ok = c.f32(l.gravity[i]);
    for (int i = 0; ok && i < 3; ++i)
        ok = c.f32(l.size[i]);
    for (int i = 0; ok && i < 3; ++i)
        ok = c.u32(l.colour[i]);
    return ok && c.f32(l.spinMin) && c.f32(l.spinMax) && c.u32(l.frameFirst) && c.u32(l.frameCount) && c.f32(l.frameRate);
}

void WriteLayer(Writer& w, const PtcLayer& l)
{
    w.u32(l.flags);
    w.u32(l.maxParticles);
    w.u32(l.burst);
    w.f32(l.rate);
    w.f32(l.emitStartMs);
    w.f32(l.emitEndMs);
    w.f32(l.lifeMinMs);
    w.f32(l.lifeMaxMs);
    for (float v : l.offset)
        w.f32(v);
    for (float v : l.area)
        w.f32(v);
    for (float v : l.direction)
        w.f32(v);
    w.f32(l.spread);
    w.f32(l.speedMin);
    w.f32(l.speedMax);
    for (float v : l.gravity)
        w.f32(v);
    for (float v : l.size)
        w.f32(v);
    for (uint32_t v : l.colour)
        w.u32(v);
    w.f32(l.spinMin);
    w.f32(l.spinMax);
    w.u32(l.frameFirst);
    w.u32(l.frameCount);
    w.f32(l.frameRate);
}

// The file's own fields and images.
bool ValidateHead(const PtcFile& f, std::string& error)
{
    if (f.flags != 0)
        return Fail(error, "unknown file flags");
    // FileText hands the description out as a C string, which an embedded zero byte would cut
    // short.
    if (f.description.size() > kMaxDescriptionBytes || f.description.find('\0') != std::string::npos)
        return Fail(error, "bad description");
    if (f.images.size() > kMaxImages)
        return Fail(error, "too many images");
    for (const PtcImage& img : f.images) {
        if (!ValidImageFile(img.file))
            return Fail(error, "bad image file name");
        if (img.width < 1 || img.width > kMaxImageSide || img.height < 1 || img.height > kMaxImageSide)
            return Fail(error, "image size out of range");
        // An image without frames is accepted, but no layer can then use it, as a textured layer
        // needs at least one frame.
        if (img.frames.size() > kMaxFramesPerImage)
            return Fail(error, "too many frames");
        for (const PtcFrame& fr : img.frames) {
            // Edges may touch: in an image 64 wide, a frame 16 wide fits at x 48 but not at 49.
            // The 64-bit sum keeps a huge x from wrapping into range.
            if (fr.width < 1 || fr.height < 1 || uint64_t(fr.x) + fr.width > img.width
                || uint64_t(fr.y) + fr.height > img.height)
                return Fail(error, "frame outside its image");
        }
    }
    return true;
}

// Node i of the file against its earlier nodes; `names` holds the (parent, name) pairs taken before it.
bool ValidateNode(const PtcFile& f, size_t i, std::set<std::pair<uint32_t, std::string>>& names, std::string& error)
{
    const PtcNode& n = f.nodes[i];
    if (!ValidName(n.name))
        return Fail(error, "bad node name");
    // Requiring an earlier parent rules out cycles and lets one pass resolve the tree. The index
    // test comes first, as it guards the lookup after it.
    if (n.parent != kNoParent && (n.parent >= i || f.nodes[n.parent].isEmitter))
        return Fail(error, "node parent is not an earlier folder");
    // Folders and emitters share one set of names per folder, so a folder "fire" and an emitter
    // "fire" clash. Nodes at the root are compared under kNoParent.
    if (names.count({n.parent, n.name}))
        return Fail(error, "duplicate name '" + n.name + "' in one folder");
    if (n.isEmitter) {
        std::string why;
        // ReadPtcSalvaging strips this exact prefix from the reason; change both together.
        if (!ValidateEmitter(n.emitter, f, why))
            return Fail(error, "emitter '" + n.name + "': " + why);
    }
    // Recorded only once the node has passed, so a refused node does not block its name for a
    // later one.
    names.insert({n.parent, n.name});
    return true;
}

// Magic, version, flags, description and images, then the node count, each checked against what remains.
bool ReadHead(Cursor& c, PtcFile& out, uint32_t& nodeCount, std::string& error)
{
    char magic[4];
    uint32_t version = 0;
    if (!c.bytes(magic, 4) || std::memcmp(magic, kMagic, 4) != 0)
        return Fail(error, "not a .ptc file");
    if (!c.u32(version) || version != kPtcVersion)
        return Fail(error, "unsupported version");
    if (!c.u32(out.flags) || !c.str(out.description, kMaxDescriptionBytes))
        return Fail(error, "truncated header");

    uint32_t imageCount;
    // The product is 64-bit and is tested before the resize, so a tiny file cannot ask for a large
    // allocation: 100 remaining bytes allow 5 images of at least 17 bytes, not 6.
    if (!c.u32(imageCount) || imageCount > kMaxImages || imageCount * kMinImageBytes > c.remaining())
        return Fail(error, "bad image count");
    out.images.resize(imageCount);
    for (PtcImage& img : out.images) {
        uint32_t frames;
        if (!c.str(img.file, kMaxNameBytes) || !c.u32(img.width) || !c.u32(img.height) || !c.u32(frames))
            return Fail(error, "truncated image record");
        if (frames > kMaxFramesPerImage || frames * kFrameBytes > c.remaining())
            return Fail(error, "bad frame count");
        img.frames.resize(frames);
        for (PtcFrame& fr : img.frames)
            if (!c.u32(fr.x) || !c.u32(fr.y) || !c.u32(fr.width) || !c.u32(fr.height))
                return Fail(error, "truncated frame");
    }

    if (!c.u32(nodeCount) || nodeCount > kMaxNodes || nodeCount * kMinNodeBytes > c.remaining())
        return Fail(error, "bad node count");
    return true;
}

// One node record as stored; its values are checked by ValidateNode.
bool ReadNode(Cursor& c, PtcNode& n, std::string& error)
{
    uint8_t kind;
    if (!c.u8(kind) || kind > 1 || !c.u32(n.parent) || !c.str(n.name, kMaxNameBytes))
        return Fail(error, "bad node record");
    n.isEmitter = kind == 1;
    // A folder record ends after its name; n.emitter keeps its initial values.
    if (!n.isEmitter)
        return true;
    PtcEmitter& e = n.emitter;
    uint32_t layers;
    if (!c.f32(e.durationMs) || !c.f32(e.intervalStartPct) || !c.f32(e.intervalEndPct) || !c.f32(e.fps)
        || !c.u32(e.flags) || !c.u32(e.seed) || !c.i32(e.image) || !c.u32(layers))
        return Fail(error, "truncated emitter record");
    // Layers have a fixed size, so passing this test means the layer reads below will not run out
    // of bytes.
    if (layers > kMaxLayers || layers * kLayerBytes > c.remaining())
        return Fail(error, "bad layer count");
    e.layers.resize(layers);
    for (PtcLayer& l : e.layers)
        if (!ReadLayer(c, l))
            return Fail(error, "truncated layer");
    return true;
}

} // namespace

bool ValidatePtc(const PtcFile& f, std::string& error)
{
    // The head goes first because the emitter checks index its images and count their frames.
    if (!ValidateHead(f, error))
        return false;
    if (f.nodes.size() > kMaxNodes)
        return Fail(error, "too many nodes");
    std::set<std::pair<uint32_t, std::string>> names;
    for (size_t i = 0; i < f.nodes.size(); ++i)
        if (!ValidateNode(f, i, names, error))
            return false;
    return true;
}

// Strict reader: any fault, even surplus bytes, answers false, and out may then hold a partial
// file. All nodes are read before any is validated, so a truncated record is reported ahead of a
// bad value in an earlier node.
bool ReadPtc(const uint8_t* data, size_t size, PtcFile& out, std::string& error)
{
    out = PtcFile();
    if (!data && size)
        return Fail(error, "no data");
    Cursor c(data, size);
    uint32_t nodeCount = 0;
    if (!ReadHead(c, out, nodeCount, error))
        return false;
    out.nodes.resize(nodeCount);
    for (PtcNode& n : out.nodes)
        if (!ReadNode(c, n, error))
            return false;
    if (c.remaining() != 0)
        return Fail(error, "bytes after the last node");
    return ValidatePtc(out, error);
}

// Answers false, and sets error, only when the head is unusable; faults in nodes go to dropped and
// the answer stays true. Nodes are therefore validated one at a time as they are read, against
// those already kept.
bool ReadPtcSalvaging(const uint8_t* data, size_t size, PtcFile& out, std::string& error,
                      std::vector<std::string>& dropped)
{
    out = PtcFile();
    dropped.clear();
    if (!data && size)
        return Fail(error, "no data");
    Cursor c(data, size);
    uint32_t nodeCount = 0;
    if (!ReadHead(c, out, nodeCount, error) || !ValidateHead(out, error))
        return false;
    // Where each node of the file went in `out`, kNoParent when it was left out.
    std::vector<uint32_t> kept;
    std::set<std::pair<uint32_t, std::string>> names;
    for (uint32_t i = 0; i < nodeCount; ++i) {
        PtcNode n;
        std::string why;
        if (!ReadNode(c, n, why)) {
            // Nothing after a record that does not read can be found again.
            const std::string lost = nodeCount - i == 1
                ? "node " + std::to_string(i)
                : "nodes " + std::to_string(i) + " to " + std::to_string(nodeCount - 1);
            // With 10 nodes and record 7 unreadable, the entry names nodes 7 to 9, while those
            // kept from 0 to 6 stay in out.
            dropped.push_back(lost + " left out: " + why);
            return true;
        }
        std::string shown = n.name.substr(0, kMaxNameBytes);
        // Makes the name printable byte by byte, so a two-byte UTF-8 letter shows as two question
        // marks. The node's own name is unchanged.
        for (char& ch : shown)
            if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7F)
                ch = '?';
        const std::string label = std::string(n.isEmitter ? "emitter '" : "folder '") + shown + "'";
        if (n.parent != kNoParent) {
            // n.parent still counts in the file's numbering. kept has exactly i entries here, so
            // the first test guards the lookup; every path that continues the loop must push one
            // entry. Leaving out a folder thereby leaves out everything below it.
            if (n.parent >= i || kept[n.parent] == kNoParent) {
                kept.push_back(kNoParent);
                dropped.push_back(label + " left out: " +
                                  (n.parent < i ? "its folder was left out" : "node parent is not an earlier folder"));
                continue;
            }
            // Translates to the numbering of out: if file node 1 was dropped and node 2 became
            // index 1, a child naming parent 2 now names 1.
            n.parent = kept[n.parent];
        }
        // Built before the move below, which may empty n.name.
        const std::string ownPrefix = "emitter '" + n.name + "': ";
        out.nodes.push_back(std::move(n));
        // ValidateNode looks the node up by its index in out, so it is appended first and taken
        // off again on failure.
        if (!ValidateNode(out, out.nodes.size() - 1, names, why)) {
            out.nodes.pop_back();
            kept.push_back(kNoParent);
            // A match at position 0 means the reason starts with the prefix; it is removed because
            // label already names the emitter.
            if (why.rfind(ownPrefix, 0) == 0)
                why.erase(0, ownPrefix.size());
            dropped.push_back(label + " left out: " + why);
            continue;
        }
        kept.push_back(static_cast<uint32_t>(out.nodes.size() - 1));
    }
    if (c.remaining() != 0)
        dropped.push_back(std::to_string(c.remaining()) + " bytes after the last node ignored");
    return true;
}

// Leaves out empty when validation fails, so a refused file never yields partial bytes.
bool WritePtc(const PtcFile& f, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    if (!ValidatePtc(f, error))
        return false;
    SerialisePtc(f, out);
    return true;
}

// Writes f as it stands without checking it; callers needing output that the readers accept go
// through WritePtc. Earlier contents of out are discarded.
void SerialisePtc(const PtcFile& f, std::vector<uint8_t>& out)
{
    out.clear();
    Writer w(out);
    for (char ch : kMagic)
        w.u8(static_cast<uint8_t>(ch));
    w.u32(kPtcVersion);
    w.u32(f.flags);
    w.str(f.description);
    w.u32(static_cast<uint32_t>(f.images.size()));
    for (const PtcImage& img : f.images) {
        w.str(img.file);
        w.u32(img.width);
        w.u32(img.height);
        w.u32(static_cast<uint32_t>(img.frames.size()));
        for (const PtcFrame& fr : img.frames) {
            w.u32(fr.x);
            w.u32(fr.y);
            w.u32(fr.width);
            w.u32(fr.height);
        }
    }
    w.u32(static_cast<uint32_t>(f.nodes.size()));
    // Kept in order, since the stored parent values are indices into this sequence.
    for (const PtcNode& n : f.nodes) {
        w.u8(n.isEmitter ? 1 : 0);
        w.u32(n.parent);
        w.str(n.name);
        // Folders have no emitter fields in the file; ReadNode likewise stops after the name.
        if (!n.isEmitter)
            continue;
        const PtcEmitter& e = n.emitter;
        w.f32(e.durationMs);
        w.f32(e.intervalStartPct);
        w.f32(e.intervalEndPct);
        w.f32(e.fps);
        w.u32(e.flags);
        w.u32(e.seed);
        w.i32(e.image);
        w.u32(static_cast<uint32_t>(e.layers.size()));
        for (const PtcLayer& l : e.layers)
            WriteLayer(w, l);
    }
}

} // namespace pkit
