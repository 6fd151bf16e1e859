// The cutscenes' stage descriptions (STAGES.md): timed tag keys, parsed and sampled into a per-vertex clip.
#include "stage.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

namespace mdl {

namespace {

// Reads a stage description line by line into tags with timed keys, then samples those keys into
// poses. ParseStage checks the text and throws an Error with source and line number for a bad
// line; the sampling relies on what it ensures, such as rising key times and no mix of heading and
// rotation in one tag. PoseStageTag gives one tag's pose at one time, treating each value as a
// track of its own. BakeStage calls it for each frame and StageModel for time 0, both in the
// stage's tag order, so a tag has the same index in the model and in the frames.
constexpr double kPi = 3.14159265358979323846;
// Keys may sit on a frame's time up to float rounding.
constexpr double kTimeSlack = 1e-4;

// Holds the words of one line and a read position that only moves forward. Failures go through
// Fail, which adds the source and line to the message.
class Parser {
public:
    Parser(std::string source, int line, const std::string& text) : source_(std::move(source)), line_(line)
    {
        // Everything from the first '#' on is dropped, even inside a word. Without one, find gives
        // npos and substr keeps the whole line.
        std::istringstream in(text.substr(0, text.find('#')));
        std::string word;
        while (in >> word)
            words_.push_back(word);
    }

    [[noreturn]] void Fail(const std::string& message) const
    {
        throw Error(source_ + ":" + std::to_string(line_) + ": " + message);
    }
    bool Empty() const { return words_.empty(); }
    bool More() const { return pos_ < words_.size(); }
    // Hands out the next word and steps past it; `what` only names the missing item in the error.
    std::string Word(const char* what)
    {
        if (!More())
            Fail(std::string("missing ") + what);
        return words_[pos_++];
    }
    double Number(const char* what)
    {
        const std::string word = Word(what);
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        // The whole word has to be a number, so "1.5x" fails, as do infinities, NaN and values
        // beyond a million either way.
        if (end == word.c_str() || *end != '\0' || !std::isfinite(value) || std::fabs(value) > 1e6)
            Fail("bad number '" + word + "' for " + what);
        return value;
    }

    // The values of one key: position, heading or rotation, scale, enabled, each at most once.
    void Values(StageKey& key)
    {
        std::set<std::string> seen;
        while (More()) {
            const std::string option = Word("value");
            if (!seen.insert(option).second)
                Fail("'" + option + "' given twice");
            if (option == "position") {
                key.hasPosition = true;
                // Braces evaluate their items from left to right, so the words are read as x, y,
                // z. Ordinary call arguments have no such order.
                key.position = {float(Number("position")), float(Number("position")), float(Number("position"))};
            } else if (option == "heading") {
                key.hasHeading = true;
                key.heading = Number("heading");
            } else if (option == "rotation") {
                key.hasRotation = true;
                key.rotation = {float(Number("rotation")), float(Number("rotation")), float(Number("rotation")),
                                float(Number("rotation"))};
                // A zero rotation has no direction, and normalising it later would divide by zero.
                const Quat& q = key.rotation;
                if (q.x == 0 && q.y == 0 && q.z == 0 && q.w == 0)
                    Fail("rotation is zero");
            } else if (option == "scale") {
                key.hasScale = true;
                const float first = float(Number("scale"));
                key.scale = {first, first, first};
                // One number scales all three axes; three give them apart.
                if (More() && Numeric(words_[pos_])) {
                    key.scale.y = float(Number("scale"));
                    key.scale.z = float(Number("scale"));
                }
            } else if (option == "enabled") {
                const std::string word = Word("enabled");
                if (word != "yes" && word != "no")
                    Fail("expected yes or no for enabled, got '" + word + "'");
                key.hasEnabled = true;
                key.enabled = word == "yes";
            } else {
                Fail("unknown value '" + option + "' (position, heading, rotation, scale, enabled)");
            }
        }
        // Checked after the loop, since the two may come in either order on the line.
        if (key.hasHeading && key.hasRotation)
            Fail("give heading or rotation, not both");
    }

private:
    // Tests the form only; range and finiteness are left to Number, which then reads the same
    // word.
    static bool Numeric(const std::string& word)
    {
        char* end = nullptr;
        std::strtod(word.c_str(), &end);
        return end != word.c_str() && *end == '\0';
    }

    std::string source_;
    int line_;
    std::vector<std::string> words_;
    size_t pos_ = 0;
};

// A turn about z. Dividing by 360 rather than 180 gives the half angle a quaternion needs: 90
// degrees becomes z = w = 0.7071.
Quat HeadingQuat(double degrees)
{
    const double half = degrees * kPi / 360.0;
    return {0.0f, 0.0f, float(std::sin(half)), float(std::cos(half))};
}

// Blends component by component and scales the result back to unit length. Inputs should be unit
// quaternions, or the longer one would pull the blend towards itself.
Quat Nlerp(Quat a, Quat b, double w)
{
    // The shorter way round.
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0)
        b = {-b.x, -b.y, -b.z, -b.w};
    double q[4] = {a.x + (b.x - a.x) * w, a.y + (b.y - a.y) * w, a.z + (b.z - a.z) * w, a.w + (b.w - a.w) * w};
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    return {float(q[0] / n), float(q[1] / n), float(q[2] / n), float(q[3] / n)};
}

// Blending a quaternion with itself leaves only the division by its length, so q must not be zero.
Quat Normalised(const Quat& q) { return Nlerp(q, q, 0.0); }

// The keys of one value around time t: each value runs linearly from its key to its next key and holds past the
// last; `has` picks the keys that give that value (the first key gives them all, or none for a turn).
template <typename Has>
void Around(const std::vector<StageKey>& keys, double t, Has has, const StageKey*& a, const StageKey*& b, double& w)
{
    // Relies on keys sorted by time: a ends as the last matching key at or before t, b as the
    // first one after it. With keys at 0, 2 and 6 and t = 3, a is at 2, b at 6 and w is 0.25. If
    // no key matches, both stay null, so callers test a before use.
    a = b = nullptr;
    w = 0;
    for (const StageKey& key : keys) {
        if (!has(key))
            continue;
        if (key.time <= t + kTimeSlack) {
            a = &key;
        } else {
            b = &key;
            break;
        }
    }
    // The divisor is above zero because key times rise strictly within a tag.
    if (a && b)
        w = (t - a->time) / (b->time - a->time);
    // Past the last key both ends are the same key, so a blend with w = 0 holds its value.
    if (!b)
        b = a;
}

} // namespace

// Accepts the settings first, then tags, each followed by its own "at" lines. The first error ends
// the parsing with an exception, so no partly read stage is returned.
Stage ParseStage(const std::string& text, const std::string& source)
{
    Stage stage;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    std::set<std::string> names;
    while (std::getline(in, raw)) {
        ++number;
        // getline leaves the '\r' of Windows line ends in place.
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        Parser line(source, number, raw);
        if (line.Empty())
            continue;
        const std::string keyword = line.Word("keyword");
        if (keyword == "length" || keyword == "fps") {
            if (!stage.tags.empty())
                line.Fail(keyword + " must come before the first tag");
            if (keyword == "length") {
                // A negative length means that none has been given yet; the checks below and at
                // the end use the same sign.
                if (stage.length >= 0)
                    line.Fail("length given twice");
                stage.length = line.Number("length");
                if (!(stage.length > 0) || stage.length > 600)
                    line.Fail("length must be above 0 and at most 600 seconds");
            } else {
                const double fps = line.Number("fps");
                if (fps != std::floor(fps) || fps < 1 || fps > 100)
                    line.Fail("fps must be a whole number from 1 to 100");
                stage.fps = int(fps);
            }
            if (line.More())
                line.Fail("unexpected '" + line.Word("word") + "'");
        } else if (keyword == "tag") {
            // Key times are checked against the length as they are read, so it has to be known by
            // now.
            if (stage.length < 0)
                line.Fail("give the length before the first tag");
            StageTag track;
            track.name = line.Word("tag name");
            if (track.name.size() > kMaxNameLength)
                line.Fail("tag name '" + track.name + "' is longer than " + std::to_string(kMaxNameLength) +
                          " bytes");
            if (!names.insert(track.name).second)
                line.Fail("tag '" + track.name + "' is defined twice");
            StageKey first;
            line.Values(first);
            // Every value starts from the tag line: position 0 0 0, heading 0, scale 1 and enabled unless given.
            first.hasPosition = first.hasScale = first.hasEnabled = true;
            // Without a turn on the tag line the first key gets heading 0 for now, and defaultTurn
            // records that a later key may still choose rotation.
            if (!first.hasHeading && !first.hasRotation) {
                first.hasHeading = true;
                track.defaultTurn = true;
            }
            track.keys.push_back(first);
            stage.tags.push_back(track);
        } else if (keyword == "at") {
            if (stage.tags.empty())
                line.Fail("'at' before any tag");
            StageKey key;
            key.time = line.Number("time");
            // An "at" line belongs to the tag defined last.
            StageTag& track = stage.tags.back();
            // Equal times are refused too, as Around would divide by the zero gap between them.
            if (!(key.time > track.keys.back().time))
                line.Fail("key times of a tag must rise");
            if (key.time > stage.length + kTimeSlack)
                line.Fail("key time beyond the stage's length");
            line.Values(key);
            // The first rotation key on an undecided tag changes its opening key from heading to
            // rotation, so the turn blends from there and the mix check below passes.
            if (key.hasRotation && track.defaultTurn) {
                track.keys.front().hasHeading = false;
                track.keys.front().hasRotation = true; // identity
                track.defaultTurn = false;
            }
            // A heading key settles the choice as well: a rotation key after it is then refused.
            if (key.hasHeading)
                track.defaultTurn = false;
            const bool usesHeading = key.hasHeading, usesRotation = key.hasRotation;
            // Runs after the opening key may have been switched, and before the new key joins the
            // list.
            for (const StageKey& other : track.keys)
                if ((usesHeading && other.hasRotation) || (usesRotation && other.hasHeading))
                    line.Fail("tag '" + track.name + "' mixes heading and rotation keys");
            track.keys.push_back(key);
        } else {
            line.Fail("unknown keyword '" + keyword + "' (length, fps, tag, at)");
        }
    }
    // These faults belong to the whole text, so the message carries no line number.
    if (stage.length < 0)
        throw Error(source + ": no length");
    if (stage.tags.empty())
        throw Error(source + ": no tags");
    return stage;
}

// Looks up the keys separately for each value, so a key that gives only a scale does not interrupt
// a move running past it. A value that no key gives keeps the default of Tag.
Tag PoseStageTag(const StageTag& track, double t)
{
    Tag tag;
    tag.name = track.name;
    const StageKey *a, *b;
    double w;
    Around(track.keys, t, [](const StageKey& k) { return k.hasPosition; }, a, b, w);
    if (a)
        tag.pos = {float(a->position.x + (b->position.x - a->position.x) * w),
                   float(a->position.y + (b->position.y - a->position.y) * w),
                   float(a->position.z + (b->position.z - a->position.z) * w)};
    Around(track.keys, t, [](const StageKey& k) { return k.hasHeading; }, a, b, w);
    if (a)
        tag.rot = HeadingQuat(a->heading + (b->heading - a->heading) * w); // the angle itself runs, so 0 to 270 turns 270
    // A parsed tag has heading keys or rotation keys but not both, so just one of the two blocks
    // sets the rotation.
    Around(track.keys, t, [](const StageKey& k) { return k.hasRotation; }, a, b, w);
    // Keys hold the rotation as written, of any length, so both ends are normalised before the
    // blend.
    if (a)
        tag.rot = Nlerp(Normalised(a->rotation), Normalised(b->rotation), w);
    Around(track.keys, t, [](const StageKey& k) { return k.hasScale; }, a, b, w);
    if (a)
        tag.scale = {float(a->scale.x + (b->scale.x - a->scale.x) * w), float(a->scale.y + (b->scale.y - a->scale.y) * w),
                     float(a->scale.z + (b->scale.z - a->scale.z) * w)};
    Around(track.keys, t, [](const StageKey& k) { return k.hasEnabled; }, a, b, w);
    // Only the earlier key counts, so the state holds until the next key that gives enabled is
    // reached.
    if (a)
        tag.enabled = a->enabled; // a switch at its key, not a blend
    return tag;
}

VertexAnimation BakeStage(const Stage& stage)
{
    VertexAnimation clip;
    clip.name = "process";
    clip.frameRate = uint32_t(stage.fps);
    // The engine stops a clip on its last frame, at (frames - 1) / fps: that frame is the stage's length.
    const int frames = int(std::lround(stage.length * stage.fps)) + 1;
    // Rounding must not shift the end of the clip. A length of 2.5 at 30 fps gives 76 frames, the
    // last at exactly 2.5; at 25 fps it would be 62.5 steps, which round to 63 and end at 2.52, so
    // it is refused.
    if (std::fabs(double(frames - 1) / stage.fps - stage.length) > kTimeSlack)
        throw Error("the length " + std::to_string(stage.length) + " is not a whole number of frames at " +
                    std::to_string(stage.fps) + " fps");
    for (int f = 0; f < frames; ++f) {
        VertexFrame frame;
        // Working from the frame number keeps rounding errors from adding up over a long clip.
        const double t = double(f) / stage.fps;
        for (const StageTag& tag : stage.tags)
            frame.tags.push_back(PoseStageTag(tag, t));
        clip.frames.push_back(std::move(frame));
    }
    return clip;
}

// The model consists of the tags alone, posed as in the clip's first frame.
Model StageModel(const Stage& stage)
{
    Model model;
    for (const StageTag& tag : stage.tags)
        model.tags.push_back(PoseStageTag(tag, 0.0));
    return model;
}

} // namespace mdl
