// Parser of the effect description text: blocks of keyword lines, closed by "end".
#include "particles/ptc_text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>

namespace pkit {

namespace {

// Turns effect text into a PtcSource, one line at a time. A line is split into tokens, and its
// first token is handled as a keyword according to the block that is open: top level, image,
// emitter or layer. Opening lines append a record to the output and the lines after them fill it
// in, so an image or frame must be declared before it is used. Defaults that depend on other lines
// are settled at the block's "end". The first fault stops the work, and text that parses to its
// end must still pass ValidatePtc.
constexpr float kDegrees = 3.14159265358979f / 180.0f;

// Splits a line at spaces, tabs and carriage returns, so CRLF text reads the same as LF text. An
// empty result means a blank or comment line and is not a fault.
bool Tokenise(const std::string& line, std::vector<std::string>& out, std::string& why)
{
    out.clear();
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            // Inside quotes, spaces and '#' are ordinary characters. The closing quote ends the
            // token at once, so "a"b gives the two tokens a and b, and "" gives one empty token.
            std::string tok;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // A backslash takes the next character literally, which is how a quote gets into a
                // quoted token; \n gives the letter n, not a line break.
                if (d == '\\' && i < line.size())
                    d = line[i++];
                tok += d;
            }
            if (!closed) {
                why = "unterminated quote";
                return false;
            }
            out.push_back(tok);
        } else {
            size_t j = i;
            // A '#' ends a bare token even with no space before it, so 12#note reads as 12. A
            // quote in mid-token has no special meaning here: a"b stays one token.
            while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r' && line[j] != '#')
                ++j;
            out.push_back(line.substr(i, j - i));
            i = j;
        }
    }
    return true;
}

// Accepts a token only when strtod consumes all of it, so 1.5x is refused, as are the words inf
// and nan.
bool ParseFloat(const std::string& s, float& v)
{
    // strtod follows the C locale, which the program never changes.
    const char* b = s.c_str();
    char* end = nullptr;
    // The library sets errno on a range error but does not clear it on success, so a stale ERANGE
    // would refuse a good number.
    errno = 0;
    double d = std::strtod(b, &end);
    if (end == b || *end != '\0' || errno == ERANGE || !std::isfinite(d))
        return false;
    v = static_cast<float>(d);
    // A value such as 1e300 is finite as a double but does not fit a float, hence the second test
    // after narrowing.
    return std::isfinite(v);
}

// Reads a whole token as an unsigned 32-bit number; v is written only on success. Colours use base
// 16, other counts and sizes base 10.
bool ParseU32(const std::string& s, uint32_t& v, int base = 10)
{
    // strtoull accepts a minus sign and negates the result in unsigned arithmetic, so a leading
    // sign is turned away before the call.
    if (s.empty() || s[0] == '-' || s[0] == '+')
        return false;
    const char* b = s.c_str();
    char* end = nullptr;
    errno = 0;
    unsigned long long x = std::strtoull(b, &end, base);
    // The wider type lets 4294967296 arrive intact and be refused here, where a direct cast would
    // wrap it to 0.
    if (end == b || *end != '\0' || errno == ERANGE || x > 0xFFFFFFFFull)
        return false;
    v = static_cast<uint32_t>(x);
    return true;
}

// Matching is case sensitive, so Yes is refused; v keeps its old value when the word is unknown.
bool ParseBool(const std::string& s, bool& v)
{
    if (s == "yes" || s == "on" || s == "true" || s == "1")
        v = true;
    else if (s == "no" || s == "off" || s == "false" || s == "0")
        v = false;
    else
        return false;
    return true;
}

// Holds the parse state for one text and writes straight into the caller's PtcSource, which must
// outlive it. Use an instance for a single run: the line number, folder stack and frame names are
// not reset.
class Compiler {
public:
    explicit Compiler(PtcSource& out) : out_(out) {}

    // Feeds the lines to statement until one fails. On failure the output keeps whatever was
    // parsed so far, so callers must not use it.
    bool run(const std::string& text, std::string& error)
    {
        std::istringstream in(text);
        std::string line;
        std::vector<std::string> t;
        while (std::getline(in, line)) {
            ++lineNo_;
            std::string why;
            // Handlers read t[0] without a test, so lines without tokens must be filtered out
            // here.
            if (!Tokenise(line, t, why) || (!t.empty() && !statement(t, why))) {
                error = "line " + std::to_string(lineNo_) + ": " + why;
                return false;
            }
        }
        // An open image, emitter or layer shows in state_, while open folders show only in
        // folders_, because a folder's contents are parsed in the Top state. Both must be closed
        // by the end of the text.
        if (state_ != State::Top || !folders_.empty()) {
            error = "line " + std::to_string(lineNo_) + ": missing \"end\"";
            return false;
        }
        // Ranges and cross-field rules are left to this last check. Its message is passed on as it
        // is, without a line number.
        return ValidatePtc(out_.file, error);
    }

private:
    enum class State { Top, Image, Emitter, Layer };

    bool statement(const std::vector<std::string>& t, std::string& why)
    {
        switch (state_) {
        case State::Top:
            return top(t, why);
        case State::Image:
            return image(t, why);
        case State::Emitter:
            return emitter(t, why);
        case State::Layer:
            return layer(t, why);
        }
        return false;
    }

    // Checks the number of values after the keyword. t must not be empty, or the unsigned t.size()
    // - 1 would wrap round.
    static bool Need(const std::vector<std::string>& t, size_t lo, size_t hi, std::string& why)
    {
        if (t.size() - 1 < lo || t.size() - 1 > hi) {
            why = "\"" + t[0] + "\" takes " + (lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi))
                + " values";
            return false;
        }
        return true;
    }

    // Reads exactly n numbers into out. Values before a bad one are already stored, which does no
    // harm because a fault ends the whole compile.
    bool floats(const std::vector<std::string>& t, float* out, size_t n, std::string& why)
    {
        if (!Need(t, n, n, why))
            return false;
        for (size_t i = 0; i < n; ++i)
            if (!ParseFloat(t[i + 1], out[i])) {
                why = "bad number \"" + t[i + 1] + "\"";
                return false;
            }
        return true;
    }

    bool u32(const std::vector<std::string>& t, uint32_t& v, std::string& why)
    {
        if (!Need(t, 1, 1, why))
            return false;
        if (!ParseU32(t[1], v)) {
            why = "bad count \"" + t[1] + "\"";
            return false;
        }
        return true;
    }

    // Sets or clears one bit and leaves the others alone. An emitter starts with flags 2 | 4 = 6,
    // so "realtime no" gives 6 & ~2 = 4.
    bool flag(const std::vector<std::string>& t, uint32_t& flags, uint32_t bit, std::string& why)
    {
        bool v;
        if (!Need(t, 1, 1, why))
            return false;
        if (!ParseBool(t[1], v)) {
            why = "expected yes or no, not \"" + t[1] + "\"";
            return false;
        }
        flags = v ? (flags | bit) : (flags & ~bit);
        return true;
    }

    // The innermost open folder, or kNoParent at the root. A folder enters the stack after its
    // node is stored, so a parent's index is always lower than its children's.
    uint32_t parent() const { return folders_.empty() ? kNoParent : folders_.back(); }

    bool top(const std::vector<std::string>& t, std::string& why)
    {
        const std::string& k = t[0];
        if (k == "description") {
            if (!Need(t, 1, 1, why))
                return false;
            out_.file.description = t[1];
        } else if (k == "image") {
            if (!Need(t, 3, 3, why))
                return false;
            PtcImage img;
            img.file = t[1];
            if (!ParseU32(t[2], img.width) || !ParseU32(t[3], img.height)) {
                why = "bad image size";
                return false;
            }
            for (const PtcImage& other : out_.file.images)
                if (other.file == img.file) {
                    why = "image \"" + img.file + "\" declared twice";
                    return false;
                }
            // images, shapes and frameNames_ grow together, so one image index is valid in all
            // three.
            out_.file.images.push_back(img);
            out_.shapes.emplace_back();
            frameNames_.emplace_back();
            state_ = State::Image;
        } else if (k == "folder" || k == "emitter") {
            if (!Need(t, 1, 1, why))
                return false;
            // Testing the limit before the append ties the error to the line that exceeds it and
            // bounds the node list while parsing.
            if (out_.file.nodes.size() >= kMaxNodes) {
                why = "too many folders and emitters";
                return false;
            }
            PtcNode n;
            n.isEmitter = k == "emitter";
            n.parent = parent();
            n.name = t[1];
            out_.file.nodes.push_back(n);
            uint32_t index = static_cast<uint32_t>(out_.file.nodes.size() - 1);
            if (n.isEmitter) {
                current_ = index;
                // Starts empty for each emitter; entry i belongs to layer i of the emitter now
                // open.
                emitEndGiven_.clear();
                state_ = State::Emitter;
            } else {
                folders_.push_back(index);
            }
        } else if (k == "end") {
            if (!Need(t, 0, 0, why))
                return false;
            if (folders_.empty()) {
                why = "\"end\" without a block";
                return false;
            }
            folders_.pop_back();
        } else {
            why = "unknown keyword \"" + k + "\"";
            return false;
        }
        return true;
    }

    bool image(const std::vector<std::string>& t, std::string& why)
    {
        // Only the image opened last can be in progress, so back() is the right one.
        PtcImage& img = out_.file.images.back();
        if (t[0] == "end") {
            state_ = State::Top;
            return Need(t, 0, 0, why);
        }
        if (t[0] != "frame") {
            why = "unknown keyword \"" + t[0] + "\" in an image";
            return false;
        }
        if (!Need(t, 6, 6, why))
            return false;
        PtcFrame f;
        if (!ParseU32(t[3], f.x) || !ParseU32(t[4], f.y) || !ParseU32(t[5], f.width) || !ParseU32(t[6], f.height)) {
            why = "bad frame rectangle";
            return false;
        }
        // The map is filled before the frame is appended, so frames.size() is the index the new
        // frame will get: the third frame is stored as 2. Names need be unique only within their
        // image.
        if (!frameNames_.back().emplace(t[1], static_cast<uint32_t>(img.frames.size())).second) {
            why = "frame \"" + t[1] + "\" declared twice";
            return false;
        }
        img.frames.push_back(f);
        out_.shapes.back().push_back(t[2]);
        return true;
    }

    // Looks the emitter up by index on each call, so no pointer into the nodes vector is kept
    // while that vector may grow. Valid only in the Emitter and Layer states.
    PtcEmitter& em() { return out_.file.nodes[current_].emitter; }

    bool emitter(const std::vector<std::string>& t, std::string& why)
    {
        PtcEmitter& e = em();
        const std::string& k = t[0];
        if (k == "end") {
            if (!Need(t, 0, 0, why))
                return false;
            // An emission window not given spans the whole effect.
            for (size_t i = 0; i < e.layers.size(); ++i)
                if (!emitEndGiven_[i])
                    e.layers[i].emitEndMs = e.durationMs;
            state_ = State::Top;
            return true;
        }
        if (k == "duration")
            return floats(t, &e.durationMs, 1, why);
        if (k == "interval") {
            float v[2];
            if (!floats(t, v, 2, why))
                return false;
            e.intervalStartPct = v[0];
            e.intervalEndPct = v[1];
            return true;
        }
        if (k == "fps")
            return floats(t, &e.fps, 1, why);
        if (k == "seed")
            return u32(t, e.seed, why);
        if (k == "loop")
            return flag(t, e.flags, kEmitterLoop, why);
        if (k == "realtime")
            return flag(t, e.flags, kEmitterRealTime, why);
        if (k == "fixedstep")
            return flag(t, e.flags, kEmitterFixedStep, why);
        if (k == "positionjump")
            return flag(t, e.flags, kEmitterPositionJump, why);
        if (k == "directionjump")
            return flag(t, e.flags, kEmitterDirectionJump, why);
        if (k == "world")
            return flag(t, e.flags, kEmitterWorldMode, why);
        if (k == "image") {
            if (!Need(t, 1, 1, why))
                return false;
            // Layers resolve frame names through e.image as they are parsed; changing the image
            // afterwards would leave their indices pointing into another image's frames.
            if (!e.layers.empty()) {
                why = "\"image\" must come before the layers";
                return false;
            }
            // The word none is taken before the search, so an image file of that name cannot be
            // selected.
            if (t[1] == "none") {
                e.image = -1;
                return true;
            }
            for (size_t i = 0; i < out_.file.images.size(); ++i)
                if (out_.file.images[i].file == t[1]) {
                    e.image = static_cast<int32_t>(i);
                    return true;
                }
            why = "unknown image \"" + t[1] + "\"";
            return false;
        }
        if (k == "layer") {
            if (!Need(t, 0, 0, why))
                return false;
            if (e.layers.size() >= kMaxLayers) {
                why = "too many layers";
                return false;
            }
            e.layers.emplace_back();
            emitEndGiven_.push_back(false);
            state_ = State::Layer;
            return true;
        }
        why = "unknown keyword \"" + k + "\" in an emitter";
        return false;
    }

    // "a [b] c": two values give the middle as their mean.
    template <class T>
    bool ThreePoint(const std::vector<std::string>& t, T out[3], const std::function<bool(const std::string&, T&)>& parse,
        const std::function<T(T, T)>& mid, std::string& why)
    {
        if (!Need(t, 2, 3, why))
            return false;
        T v[3];
        for (size_t i = 1; i < t.size(); ++i)
            if (!parse(t[i], v[i - 1])) {
                why = "bad value \"" + t[i] + "\"";
                return false;
            }
        if (t.size() == 3) {
            out[0] = v[0];
            out[1] = mid(v[0], v[1]);
            out[2] = v[1];
        } else {
            for (int i = 0; i < 3; ++i)
                out[i] = v[i];
        }
        return true;
    }

    bool layer(const std::vector<std::string>& t, std::string& why)
    {
        PtcEmitter& e = em();
        PtcLayer& l = e.layers.back();
        const std::string& k = t[0];
        float v[3];
        if (k == "end") {
            // A textured layer without "frames" shows the image's first frame.
            if (e.image >= 0 && l.frameCount == 0)
                l.frameCount = 1;
            state_ = State::Emitter;
            return Need(t, 0, 0, why);
        }
        if (k == "intense")
            return flag(t, l.flags, kLayerIntense, why);
        if (k == "randomframe")
            return flag(t, l.flags, kLayerRandomFrame, why);
        if (k == "randomangle")
            return flag(t, l.flags, kLayerRandomAngle, why);
        if (k == "max")
            return u32(t, l.maxParticles, why);
        if (k == "burst")
            return u32(t, l.burst, why);
        if (k == "rate")
            return floats(t, &l.rate, 1, why);
        if (k == "emit") {
            if (!floats(t, v, 2, why))
                return false;
            l.emitStartMs = v[0];
            l.emitEndMs = v[1];
            // Records that the window was given, even if its end is 0, so the emitter's "end"
            // leaves it alone.
            emitEndGiven_.back() = true;
            return true;
        }
        if (k == "life") {
            if (!floats(t, v, 2, why))
                return false;
            l.lifeMinMs = v[0];
            l.lifeMaxMs = v[1];
            return true;
        }
        if (k == "offset")
            return floats(t, l.offset, 3, why);
        if (k == "area")
            return floats(t, l.area, 3, why);
        if (k == "direction")
            return floats(t, l.direction, 3, why);
        if (k == "gravity")
            return floats(t, l.gravity, 3, why);
        if (k == "spread") {
            if (!floats(t, v, 1, why))
                return false;
            // The text gives angles in degrees and the file stores radians: 90 becomes about
            // 1.5708. Spin below is converted the same way.
            l.spread = v[0] * kDegrees;
            return true;
        }
        if (k == "speed") {
            if (!floats(t, v, 2, why))
                return false;
            l.speedMin = v[0];
            l.speedMax = v[1];
            return true;
        }
        if (k == "spin") {
            if (!floats(t, v, 2, why))
                return false;
            l.spinMin = v[0] * kDegrees;
            l.spinMax = v[1] * kDegrees;
            return true;
        }
        if (k == "size")
            return ThreePoint<float>(t, l.size, ParseFloat, [](float a, float b) { return (a + b) * 0.5f; }, why);
        if (k == "colour" || k == "color")
            return ThreePoint<uint32_t>(
                t, l.colour, [](const std::string& s, uint32_t& c) { return s.size() == 8 && ParseU32(s, c, 16); },
                [](uint32_t a, uint32_t b) {
                    uint32_t m = 0;
                    // Averaging each byte separately keeps a carry out of the next channel.
                    // FFFFFFFF and 00FF0000 give 7FFF7F7F, as the halves are rounded down.
                    for (int sh = 0; sh < 32; sh += 8)
                        m |= ((((a >> sh) & 0xFF) + ((b >> sh) & 0xFF)) / 2) << sh;
                    return m;
                },
                why);
        if (k == "frames") {
            if (!Need(t, 1, 2, why))
                return false;
            if (e.image < 0) {
                why = "\"frames\" on an emitter without image";
                return false;
            }
            const auto& names = frameNames_[static_cast<size_t>(e.image)];
            auto it = names.find(t[1]);
            if (it == names.end()) {
                why = "unknown frame \"" + t[1] + "\"";
                return false;
            }
            // Stores the named frame's index and an optional run length, 1 by default. Frames in a
            // run follow declaration order, so reordering them in the image changes what a layer
            // shows.
            l.frameFirst = it->second;
            l.frameCount = 1;
            if (t.size() == 3 && !ParseU32(t[2], l.frameCount)) {
                why = "bad frame count";
                return false;
            }
            return true;
        }
        if (k == "framerate")
            return floats(t, &l.frameRate, 1, why);
        why = "unknown keyword \"" + k + "\" in a layer";
        return false;
    }

    PtcSource& out_;
    State state_ = State::Top;
    int lineNo_ = 0;
    std::vector<uint32_t> folders_;
    uint32_t current_ = 0;
    std::vector<bool> emitEndGiven_;
    // Per image, frame name to frame index; needed only while compiling, as the file stores the
    // indices.
    std::vector<std::map<std::string, uint32_t>> frameNames_;
};

} // namespace

bool CompilePtcText(const std::string& text, PtcSource& out, std::string& error)
{
    // Clears earlier contents first, since leftover images would count as duplicates and leftover
    // nodes would shift the indices.
    out = PtcSource();
    Compiler c(out);
    return c.run(text, error);
}

} // namespace pkit
