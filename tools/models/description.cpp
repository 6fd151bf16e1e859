// Reads a model description (DESCRIPTION.md) and builds the model and its animations from it.
#include "description.h"

#include "shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

namespace mdl {

namespace {

// Turns the text of a model description into joints, meshes, tags and clips, then builds from that
// data a model in its bind pose, skeletal frames or fully skinned vertex frames. Text flows
// through ParseDescription line by line; names are resolved while parsing, so joints, meshes, tags
// and clips must be declared before the lines that refer to them. Skeletal sampling and vertex
// baking share PoseAt, which finds the keys around a time and composes joints from parent to
// child. Rotations follow one row-vector convention throughout, so the order of quaternion
// products matters.
constexpr double kPi = 3.14159265358979323846;

// One source line split into whitespace-separated tokens, with a read position that moves forward
// as the typed readers take them. The readers report bad input through Fail, which puts source and
// line number in front of the message.
class Line {
public:
    Line(const std::string& source, int number, const std::string& text) : source_(source), number_(number)
    {
        // A '#' starts a comment wherever it stands, even inside a word. Without one, find returns
        // npos and substr keeps the whole text.
        std::istringstream in(text.substr(0, text.find('#')));
        std::string token;
        while (in >> token)
            tokens_.push_back(token);
    }

    bool Empty() const { return tokens_.empty(); }
    bool More() const { return pos_ < tokens_.size(); }
    // Needs More() to be true, since the index is not checked here.
    const std::string& Peek() const { return tokens_[pos_]; }

    // Being noreturn lets value-returning readers such as Flag, Axis and Joint end in a call to
    // Fail without a return after it.
    [[noreturn]] void Fail(const std::string& message) const
    {
        throw Error(source_ + ":" + std::to_string(number_) + ": " + message);
    }

    std::string Word(const char* what)
    {
        if (!More())
            Fail(std::string("missing ") + what);
        return tokens_[pos_++];
    }

    // For names being defined. References to existing names go through Word instead, as an
    // overlong one simply matches nothing.
    std::string Name(const char* what)
    {
        std::string name = Word(what);
        if (name.size() > kMaxNameLength)
            Fail(std::string(what) + " '" + name + "' is longer than " + std::to_string(kMaxNameLength) + " bytes");
        return name;
    }

    // The token must be a number to its last character, so "1.5x" fails. strtod also accepts "inf"
    // and "nan", hence the isfinite test, and the 1e30 limit keeps the narrowing to float within
    // range.
    float Number(const char* what)
    {
        std::string word = Word(what);
        char* end = nullptr;
        double value = std::strtod(word.c_str(), &end);
        if (end == word.c_str() || *end != '\0' || !std::isfinite(value) || std::fabs(value) > 1e30)
            Fail(std::string("bad number '") + word + "' for " + what);
        return static_cast<float>(value);
    }

    // Both bounds are inclusive. On overflow strtol returns the largest or smallest long, which
    // the range test then refuses for the limits used here.
    int Integer(const char* what, int low, int high)
    {
        std::string word = Word(what);
        char* end = nullptr;
        long value = std::strtol(word.c_str(), &end, 10);
        if (end == word.c_str() || *end != '\0' || value < low || value > high)
            Fail(std::string("bad ") + what + " '" + word + "' (expected " + std::to_string(low) + ".." +
                 std::to_string(high) + ")");
        return static_cast<int>(value);
    }

    Vec3 Vector(const char* what)
    {
        Vec3 v;
        v.x = Number(what);
        v.y = Number(what);
        v.z = Number(what);
        return v;
    }

    bool Flag(const char* what)
    {
        std::string word = Word(what);
        if (word == "yes")
            return true;
        if (word == "no")
            return false;
        Fail(std::string("expected yes or no for ") + what + ", got '" + word + "'");
    }

    int Axis()
    {
        std::string word = Word("axis");
        if (word == "x")
            return 0;
        if (word == "y")
            return 1;
        if (word == "z")
            return 2;
        Fail("axis must be x, y or z, got '" + word + "'");
    }

    int number() const { return number_; }

private:
    std::string source_;
    int number_;
    std::vector<std::string> tokens_;
    size_t pos_ = 0;
};

// Collects the description in d_, one line at a time. Shapes attach to the latest mesh and keys to
// the latest clip, so the order of lines carries meaning. The first fault throws and ends the
// parse.
class Parser {
public:
    explicit Parser(const std::string& source) { d_.source = source; }

    void ParseLine(Line& line)
    {
        std::string keyword = line.Word("keyword");
        if (keyword == "joint")
            ParseJoint(line);
        else if (keyword == "mesh")
            ParseMesh(line);
        else if (keyword == "box" || keyword == "sphere" || keyword == "cylinder")
            ParseShape(line, keyword);
        else if (keyword == "tag")
            ParseTag(line);
        else if (keyword == "clip")
            ParseClip(line);
        else if (keyword == "key")
            ParseKey(line);
        else if (keyword == "tagkey")
            ParseTagKey(line);
        else
            line.Fail("unknown keyword '" + keyword + "'");
        if (line.More())
            line.Fail("unexpected '" + line.Peek() + "'");
    }

    // Shapes arrive on lines after their mesh, so an empty mesh can be detected only once the
    // input has ended; the line number saved in the mesh then locates the error. The result is
    // moved out of d_, so call this once, last.
    Description Finish()
    {
        for (const MeshSpec& mesh : d_.meshes)
            if (mesh.shapes.empty())
                throw Error(d_.source + ":" + std::to_string(mesh.line) + ": mesh '" + mesh.name + "' has no shapes");
        return std::move(d_);
    }

private:
    // Resolves a name to its index in d_.joints. That index is what weights, blends, parents and
    // joint keys store, so joints must not be reordered afterwards.
    int Joint(Line& line)
    {
        std::string name = line.Word("joint name");
        for (size_t i = 0; i < d_.joints.size(); ++i)
            if (d_.joints[i].name == name)
                return static_cast<int>(i);
        line.Fail("unknown joint '" + name + "'");
    }

    void ParseJoint(Line& line)
    {
        JointSpec joint;
        joint.name = line.Name("joint name");
        for (const JointSpec& other : d_.joints)
            if (other.name == joint.name)
                line.Fail("joint '" + joint.name + "' is defined twice");
        if (d_.joints.size() >= kMaxJoints)
            line.Fail("more than " + std::to_string(kMaxJoints) + " joints");
        while (line.More()) {
            std::string option = line.Word("option");
            if (option == "parent")
                joint.parent = Joint(line); // only earlier joints: parents precede children
            else if (option == "pivot")
                joint.pivot = line.Vector("pivot");
            else
                line.Fail("unknown joint option '" + option + "'");
        }
        // Added only after its options are read, so a joint naming itself as parent is reported as
        // unknown. PoseAt relies on a parent's index being lower than its child's.
        d_.joints.push_back(joint);
    }

    void ParseMesh(Line& line)
    {
        MeshSpec mesh;
        mesh.line = line.number();
        mesh.name = line.Name("mesh name");
        for (const MeshSpec& other : d_.meshes)
            if (other.name == mesh.name)
                line.Fail("mesh '" + mesh.name + "' is defined twice");
        while (line.More()) {
            std::string option = line.Word("option");
            if (option == "material")
                mesh.material = line.Name("material name");
            else
                line.Fail("unknown mesh option '" + option + "'");
        }
        d_.meshes.push_back(mesh);
    }

    // Reads a list such as "hip:0.7,knee:0.3". It must be one token: with a space after the comma,
    // "knee:0.3" would be taken for the shape's next option. Values are stored as written and not
    // scaled to sum to 1.
    void ParseWeights(Line& line, SkinSpec& skin)
    {
        std::string list = line.Word("weights");
        std::istringstream in(list);
        std::string item;
        float sum = 0;
        while (std::getline(in, item, ',')) {
            size_t colon = item.find(':');
            if (colon == std::string::npos)
                line.Fail("weight '" + item + "' is not joint:value");
            // Each half is wrapped in its own Line with the same line number, so Joint and Number
            // can be reused with their checks. An empty half, as in "hip:", fails as a missing
            // word.
            Line joint(d_.source, line.number(), item.substr(0, colon));
            Line value(d_.source, line.number(), item.substr(colon + 1));
            int index = Joint(joint);
            float w = value.Number("weight");
            if (w < 0)
                line.Fail("negative weight in '" + item + "'");
            for (const auto& entry : skin.weights)
                if (entry.first == index)
                    line.Fail("joint named twice in '" + list + "'");
            skin.weights.emplace_back(index, w);
            sum += w;
        }
        if (skin.weights.empty() || skin.weights.size() > kMaxWeightsPerVertex)
            line.Fail("a vertex takes 1 to " + std::to_string(kMaxWeightsPerVertex) + " weights");
        // Single weights of 0 are accepted as long as another one is positive.
        if (!(sum > 0))
            line.Fail("weights sum to 0");
    }

    // Reads a shape's options in nearly free order, checks them together once the line is used up,
    // and appends the shape to the latest mesh.
    void ParseShape(Line& line, const std::string& kind)
    {
        if (d_.meshes.empty())
            line.Fail(kind + " before any mesh");
        ShapeSpec shape;
        shape.line = line.number();
        shape.kind = kind == "box" ? ShapeSpec::Box : kind == "sphere" ? ShapeSpec::Sphere : ShapeSpec::Cylinder;
        std::set<std::string> seen;
        bool haveCenter = false, haveSize = false, haveSkin = false, haveHeight = false;
        while (line.More()) {
            std::string option = line.Word("option");
            // Whether an option exists depends on the kind: the conditions below let "rings" on a
            // box, for example, fall through to the unknown option error.
            if (!seen.insert(option).second)
                line.Fail("option '" + option + "' given twice");
            if (option == "center") {
                shape.center = line.Vector("center");
                haveCenter = true;
            } else if (option == "size" && shape.kind == ShapeSpec::Box) {
                shape.size = line.Vector("size");
                haveSize = true;
            } else if (option == "radius" && shape.kind == ShapeSpec::Sphere) {
                shape.size = line.Vector("radius");
                haveSize = true;
            } else if (option == "radius" && shape.kind == ShapeSpec::Cylinder) {
                shape.radius = line.Number("radius");
                // The top radius starts equal to the base, giving a straight cylinder unless "top"
                // follows. That is why radius must come first: read later, it would overwrite the
                // top.
                shape.top = shape.radius;
                haveSize = true;
                if (seen.count("top"))
                    line.Fail("give radius before top");
            } else if (option == "top" && shape.kind == ShapeSpec::Cylinder) {
                if (!haveSize)
                    line.Fail("give radius before top");
                shape.top = line.Number("top");
            } else if (option == "height" && shape.kind == ShapeSpec::Cylinder) {
                shape.height = line.Number("height");
                haveHeight = true;
            } else if (option == "axis" && shape.kind == ShapeSpec::Cylinder) {
                shape.axis = line.Axis();
            } else if (option == "open" && shape.kind == ShapeSpec::Cylinder) {
                shape.open = true;
            } else if (option == "rings" && shape.kind == ShapeSpec::Sphere) {
                shape.rings = line.Integer("rings", 2, 128);
            } else if (option == "segments" && shape.kind != ShapeSpec::Box) {
                shape.segments = line.Integer("segments", 3, 128);
            } else if (option == "turn") {
                shape.turn = line.Vector("turn");
            } else if (option == "area") {
                // All four edges are read before they are checked. 0 0 0.5 1 selects the left half
                // of the image; left must be strictly less than right and top less than bottom, so
                // mirrored areas are refused.
                for (float& edge : shape.area)
                    edge = line.Number("area");
                for (float edge : shape.area)
                    if (!(edge >= 0 && edge <= 1))
                        line.Fail("area lies outside the image (0..1)");
                if (!(shape.area[0] < shape.area[2] && shape.area[1] < shape.area[3]))
                    line.Fail("area is empty");
            } else if (option == "joint" || option == "weights" || option == "blend") {
                // The set of seen options catches only the same word twice, so this flag keeps two
                // different ways of skinning off one shape.
                if (haveSkin)
                    line.Fail("give one of joint, weights or blend");
                haveSkin = true;
                if (option == "joint") {
                    // A single joint is stored as a weight list with one entry of full weight.
                    shape.skin.weights.emplace_back(Joint(line), 1.0f);
                } else if (option == "weights") {
                    ParseWeights(line, shape.skin);
                } else {
                    // The order on the line is axis, start, end, first joint, second joint, as in
                    // "blend z 0 10 thigh shin". Only equal ends are refused, so start may be
                    // greater than end.
                    shape.skin.blend = true;
                    shape.skin.axis = line.Axis();
                    shape.skin.from = line.Number("blend start");
                    shape.skin.to = line.Number("blend end");
                    shape.skin.jointA = Joint(line);
                    shape.skin.jointB = Joint(line);
                    if (shape.skin.from == shape.skin.to)
                        line.Fail("blend start and end are equal");
                    if (shape.skin.jointA == shape.skin.jointB)
                        line.Fail("blend between a joint and itself");
                }
            } else {
                line.Fail("unknown " + kind + " option '" + option + "'");
            }
        }
        if (!haveCenter)
            line.Fail(kind + " needs a center");
        if (!haveSize)
            line.Fail(kind + (shape.kind == ShapeSpec::Box ? " needs a size" : " needs a radius"));
        if (shape.kind == ShapeSpec::Cylinder && !haveHeight)
            line.Fail("cylinder needs a height");
        if (!haveSkin)
            line.Fail(kind + " needs its weights: joint, weights or blend");
        // A cylinder's top may be 0, which makes a cone, while its base radius and height must be
        // above 0. A box or sphere needs all three sizes above 0.
        bool positive = shape.kind == ShapeSpec::Cylinder
                            ? shape.radius > 0 && shape.top >= 0 && shape.height > 0
                            : shape.size.x > 0 && shape.size.y > 0 && shape.size.z > 0;
        if (!positive)
            line.Fail(kind + " dimensions must be positive");
        MeshSpec& mesh = d_.meshes.back();
        // The new shape is counted before it is stored, so the error points at the shape that
        // takes the mesh over the limit.
        size_t total = ShapeVertexCount(shape);
        for (const ShapeSpec& other : mesh.shapes)
            total += ShapeVertexCount(other);
        if (total > kMaxVertices)
            line.Fail("mesh '" + mesh.name + "' would hold more than " + std::to_string(kMaxVertices) + " vertices");
        mesh.shapes.push_back(shape);
    }

    void ParseTag(Line& line)
    {
        TagSpec spec;
        Tag& tag = spec.tag;
        tag.name = line.Name("tag name");
        for (const TagSpec& other : d_.tags)
            if (other.tag.name == tag.name)
                line.Fail("tag '" + tag.name + "' is defined twice");
        std::set<std::string> seen;
        bool havePosition = false;
        while (line.More()) {
            std::string option = line.Word("option");
            if (!seen.insert(option).second)
                line.Fail("option '" + option + "' given twice");
            if (option == "position") {
                tag.pos = line.Vector("position");
                havePosition = true;
            } else if (option == "rotation") {
                tag.rot.x = line.Number("rotation");
                tag.rot.y = line.Number("rotation");
                tag.rot.z = line.Number("rotation");
                tag.rot.w = line.Number("rotation");
                // Only the all-zero quaternion, which has no direction to normalise, is refused.
                // Others are kept as written, whatever their length.
                if (tag.rot.x == 0 && tag.rot.y == 0 && tag.rot.z == 0 && tag.rot.w == 0)
                    line.Fail("tag rotation is zero");
            } else if (option == "scale") {
                tag.scale = line.Vector("scale");
            } else if (option == "joint") {
                // Stored one higher than the joint index, so joint 0 becomes 1, and BakeClip
                // subtracts 1 again. BakeClip reads 255 as no joint, so the index must stay below
                // 254.
                tag.parentBone = static_cast<uint8_t>(Joint(line) + 1);
            } else if (option == "enabled") {
                tag.enabled = line.Flag("enabled");
            } else if (option == "visibility") {
                tag.visibility = line.Number("visibility");
            } else {
                line.Fail("unknown tag option '" + option + "'");
            }
        }
        if (!havePosition)
            line.Fail("tag needs a position");
        d_.tags.push_back(spec);
    }

    void ParseClip(Line& line)
    {
        ClipSpec clip;
        clip.name = line.Name("clip name");
        for (const ClipSpec& other : d_.clips)
            if (other.name == clip.name)
                line.Fail("clip '" + clip.name + "' is defined twice");
        std::set<std::string> seen;
        while (line.More()) {
            std::string option = line.Word("option");
            if (!seen.insert(option).second)
                line.Fail("option '" + option + "' given twice");
            if (option == "fps")
                clip.fps = line.Integer("fps", 1, 1000);
            else if (option == "frames")
                clip.frames = line.Integer("frames", 1, 65535); // no empty animations
            else if (option == "loop")
                clip.loop = true;
            else
                line.Fail("unknown clip option '" + option + "'");
        }
        // Both options have a minimum of 1, so a remaining 0 means the option was not given.
        if (clip.fps == 0 || clip.frames == 0)
            line.Fail("clip needs fps and frames");
        d_.clips.push_back(clip);
    }

    // Reads a time in seconds for the latest clip. Both ends are allowed: with 30 frames at 10
    // fps, times from 0 to 3 pass, although the last sampled frame lies at 2.9.
    float KeyTime(Line& line)
    {
        if (d_.clips.empty())
            line.Fail("key before any clip");
        float time = line.Number("key time");
        const ClipSpec& clip = d_.clips.back();
        float length = static_cast<float>(clip.frames) / static_cast<float>(clip.fps);
        if (time < 0 || time > length)
            line.Fail("key time outside the clip (0.." + std::to_string(length) + " s)");
        return time;
    }

    // Keeps the keys sorted after each insertion, so they may be written in any order. Refusing
    // equal times ensures that Around never divides by a zero gap between neighbours.
    template <typename K> static void Insert(Line& line, std::vector<K>& keys, const K& key)
    {
        for (const K& other : keys)
            if (other.time == key.time)
                line.Fail("two keys at the same time");
        keys.push_back(key);
        std::sort(keys.begin(), keys.end(), [](const K& a, const K& b) { return a.time < b.time; });
    }

    // Rotate and move share one key. A key giving only one of them still holds the default for the
    // other, and PoseAt blends both; tag keys differ, as they record which values were set.
    void ParseKey(Line& line)
    {
        JointKey key;
        key.time = KeyTime(line);
        int joint = Joint(line);
        std::set<std::string> seen;
        while (line.More()) {
            std::string option = line.Word("option");
            if (!seen.insert(option).second)
                line.Fail("option '" + option + "' given twice");
            if (option == "rotate")
                key.rotate = line.Vector("rotate");
            else if (option == "move")
                key.move = line.Vector("move");
            else
                line.Fail("unknown key option '" + option + "'");
        }
        // The map entry is created with its first key, so a joint found in the map has at least
        // one, as Around requires.
        Insert(line, d_.clips.back().jointKeys[joint], key);
    }

    // The has flags mark which values the line sets, so BakeClip can treat each property
    // separately. Values for the same tag and time belong on one line, since a second key at that
    // time is refused even if it sets another property.
    void ParseTagKey(Line& line)
    {
        TagKey key;
        key.time = KeyTime(line);
        std::string tag = line.Word("tag name");
        bool known = false;
        for (const TagSpec& spec : d_.tags)
            known = known || spec.tag.name == tag;
        if (!known)
            line.Fail("unknown tag '" + tag + "'");
        std::set<std::string> seen;
        while (line.More()) {
            std::string option = line.Word("option");
            if (!seen.insert(option).second)
                line.Fail("option '" + option + "' given twice");
            if (option == "visibility") {
                key.hasVisibility = true;
                key.visibility = line.Number("visibility");
            } else if (option == "enabled") {
                key.hasEnabled = true;
                key.enabled = line.Flag("enabled");
            } else if (option == "scale") {
                key.hasScale = true;
                key.scale = line.Vector("scale");
            } else {
                line.Fail("unknown tagkey option '" + option + "'");
            }
        }
        Insert(line, d_.clips.back().tagKeys[tag], key);
    }

    Description d_;
};

// The two keys around time t and the weight between them; loops wrap from the last key to the first.
template <typename K> void Around(const std::vector<K>& keys, float t, float length, bool loop, const K*& a,
                                  const K*& b, float& w)
{
    // The list must not be empty. With both pointers on one key, the weight has no effect and the
    // key's value is held.
    a = b = &keys.front();
    w = 0;
    if (t <= keys.front().time && !loop)
        return;
    // Each interval includes its start but not its end, so a time exactly on a key gives that key
    // with weight 0. With keys at 0 and 2, t = 0.5 gives w = 0.25.
    for (size_t i = 0; i + 1 < keys.size(); ++i)
        if (t >= keys[i].time && t < keys[i + 1].time) {
            a = &keys[i];
            b = &keys[i + 1];
            w = (t - a->time) / (b->time - a->time);
            return;
        }
    // At or after the last key, a clip that does not loop holds that key.
    if (!loop) {
        a = b = &keys.back();
        return;
    }
    // Between the last key and the first one of the next period (or of this one, before the first key).
    a = &keys.back();
    b = &keys.front();
    // With length 4 and keys at 1 and 3, the wrapped interval runs from 3 to 5. t = 3.5 gives w =
    // 0.25, while t = 0.5 is moved to 4.5 and gives 0.75.
    float start = a->time, end = b->time + length;
    float at = t >= start ? t : t + length;
    // The interval has no length when the first key is at 0 and the last at the clip's end; weight
    // 0 then avoids the division.
    w = end > start ? (at - start) / (end - start) : 0;
}

Quat AxisRotation(int axis, float degrees)
{
    // The quaternion whose rotation block is the engine's row-vector rotation by this angle.
    double half = degrees * kPi / 360.0;
    Quat q;
    // The minus sign belongs to the row-vector matrix in Rotate. 90 degrees about z gives z =
    // -0.7071 and w = 0.7071, which takes (1, 0, 0) to (0, 1, 0).
    float s = static_cast<float>(-std::sin(half));
    (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = s;
    q.w = static_cast<float>(std::cos(half));
    return q;
}

// The quaternion must not be zero, as its length is the divisor.
Quat Normalized(Quat q)
{
    double n = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    return {float(q.x / n), float(q.y / n), float(q.z / n), float(q.w / n)};
}

Vec3 Add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Scale(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vec3 Lerp(Vec3 a, Vec3 b, float t) { return Add(a, Scale(Sub(b, a), t)); }

// Local goes first in the product because with row vectors the left factor is applied first.
// Normalising at each step stops rounding errors from growing along a chain of joints. The parent
// index is left for the caller to set.
JointPose Compose(const JointPose& parent, const JointPose& local)
{
    JointPose out;
    out.rot = Normalized(Multiply(local.rot, parent.rot));
    out.pos = Transform(parent, local.pos);
    return out;
}

// Computes the joints' poses in model space at t seconds. One pass in index order is enough,
// because a parent's pose is finished before its children need it.
std::vector<JointPose> PoseAt(const Description& d, const ClipSpec& clip, float t)
{
    float length = static_cast<float>(clip.frames) / static_cast<float>(clip.fps);
    std::vector<JointPose> pose(d.joints.size());
    for (size_t j = 0; j < d.joints.size(); ++j) {
        const JointSpec& spec = d.joints[j];
        Vec3 rotate, move;
        auto keys = clip.jointKeys.find(static_cast<int>(j));
        if (keys != clip.jointKeys.end()) {
            const JointKey *a, *b;
            float w;
            Around(keys->second, t, length, clip.loop, a, b, w);
            rotate = Lerp(a->rotate, b->rotate, w);
            move = Lerp(a->move, b->move, w);
        }
        // Rotate about the pivot (x, then y, then z), then move; all relative to the parent.
        JointPose local;
        local.rot = Multiply(Multiply(AxisRotation(0, rotate.x), AxisRotation(1, rotate.y)), AxisRotation(2, rotate.z));
        // This offset keeps the pivot fixed under the rotation, so that only move shifts it. With
        // pivot (1, 0, 0) and 90 degrees about z, the rotated pivot is (0, 1, 0) and the offset
        // (1, -1, 0), which brings it back to (1, 0, 0).
        local.pos = Sub(Add(spec.pivot, move), Rotate(local.rot, spec.pivot));
        JointPose world = spec.parent < 0 ? local : Compose(pose[spec.parent], local);
        world.parent = spec.parent;
        pose[j] = world;
    }
    // Done after all composing, so that children are built from the normalised rotation and not
    // from one whose w has been recomputed.
    for (JointPose& joint : pose)
        joint.rot = CanonicalJointRotation(joint.rot);
    return pose;
}

void Bounds(Geometry& g)
{
    if (g.vertices.empty())
        return;
    // Starting from a real vertex instead of zero keeps the origin out of the box when the mesh
    // lies away from it. An empty geometry keeps the box it had.
    g.boxMin = g.boxMax = g.vertices.front().pos;
    for (const Vertex& v : g.vertices) {
        g.boxMin = {std::min(g.boxMin.x, v.pos.x), std::min(g.boxMin.y, v.pos.y), std::min(g.boxMin.z, v.pos.z)};
        g.boxMax = {std::max(g.boxMax.x, v.pos.x), std::max(g.boxMax.y, v.pos.y), std::max(g.boxMax.z, v.pos.z)};
    }
}

} // namespace

// The reference points into clips, so it is valid only while that vector is unchanged.
const ClipSpec& Description::Clip(const std::string& name) const
{
    for (const ClipSpec& clip : clips)
        if (clip.name == name)
            return clip;
    throw Error(source + ": no clip named '" + name + "'");
}

// Recovers w of a unit quaternion from the other three, taking the root that is not positive: 0,
// 0, 0 gives -1 and 0.6, 0, 0 gives about -0.8. Rounding can push the squares slightly above 1,
// and the result is then 0 instead of NaN.
float ComputedW(float x, float y, float z)
{
    double t = 1.0 - double(x) * x - double(y) * y - double(z) * z;
    return t >= 0 ? static_cast<float>(-std::sqrt(t)) : 0.0f;
}

Quat CanonicalJointRotation(Quat q)
{
    q = Normalized(q);
    // q and -q are the same rotation, so the sign can be chosen to suit ComputedW. Negating all
    // four parts is essential; changing w alone would invert the rotation.
    if (q.w > 0)
        q = {-q.x, -q.y, -q.z, -q.w};
    q.w = ComputedW(q.x, q.y, q.z);
    // Flipping the identity turns its zeros into -0.0, and adding 0.0 makes them positive again,
    // so these additions do have an effect.
    q.x += 0.0f; // no negative zeros
    q.y += 0.0f;
    q.z += 0.0f;
    return q;
}

Vec3 Rotate(const Quat& q, const Vec3& v)
{
    // Row vector times the rotation block of the engine's quaternion-to-matrix formula.
    double n = double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w;
    // Dividing by the squared length makes a quaternion of any nonzero length rotate without
    // scaling. A zero quaternion gives factor 0, and with it the identity matrix.
    double s = n > 0 ? 2.0 / n : 0.0;
    double xx = q.x * q.x * s, yy = q.y * q.y * s, zz = q.z * q.z * s;
    double xy = q.x * q.y * s, xz = q.x * q.z * s, yz = q.y * q.z * s;
    double wx = q.w * q.x * s, wy = q.w * q.y * s, wz = q.w * q.z * s;
    double m[3][3] = {{1 - (yy + zz), xy - wz, xz + wy}, {xy + wz, 1 - (xx + zz), yz - wx}, {xz - wy, yz + wx, 1 - (xx + yy)}};
    double p[3] = {v.x, v.y, v.z};
    double out[3];
    for (int c = 0; c < 3; ++c)
        out[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c];
    return {float(out[0]), float(out[1]), float(out[2])};
}

Vec3 Transform(const JointPose& joint, const Vec3& p) { return Add(Rotate(joint.rot, p), joint.pos); }

// Applied to row vectors, the product rotates by a first and then by b, so swapping the arguments
// changes the result. It is not normalised: the lengths of the inputs multiply.
Quat Multiply(const Quat& a, const Quat& b)
{
    return {a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y), a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
            a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x), a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z)};
}

// Both poses are in model space, and the parent's rotation must have unit length because its
// conjugate serves as the inverse. With an unrotated parent at (0, 0, 10) and a child at (0, 0,
// 15), the local position is (0, 0, 5).
JointPose LocalForXml(const JointPose& parent, const JointPose& child)
{
    // The reader composes pos = P.pos + (P.q v P.q^-1) and q = normalise(P.q * q); invert both.
    Quat inverse{-parent.rot.x, -parent.rot.y, -parent.rot.z, parent.rot.w};
    JointPose local;
    local.parent = child.parent;
    // No sign change here: the reader's product must give back the child's own (canonical) sign.
    local.rot = Normalized(Multiply(inverse, child.rot));
    // q v q^-1 is the row-vector rotation by the conjugate, so rotating by the parent itself undoes it.
    local.pos = Rotate(parent.rot, Sub(child.pos, parent.pos));
    return local;
}

Description ParseDescription(const std::string& text, const std::string& source)
{
    Parser parser(source);
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are skipped, so error messages match the line
        // numbers of the text.
        ++number;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        Line line(source, number, raw);
        if (!line.Empty())
            parser.ParseLine(line);
    }
    return parser.Finish();
}

Model BuildModel(const Description& d)
{
    Model model;
    for (const JointSpec& spec : d.joints) {
        // The engine skins with the pose's joints directly (no inverse bind matrix), so the bind pose is identity.
        JointPose joint;
        joint.parent = spec.parent;
        // Gives the bind pose the same sign and recomputed w as the joints coming from PoseAt.
        joint.rot = CanonicalJointRotation(joint.rot);
        model.skeleton.push_back(joint);
    }
    for (const MeshSpec& spec : d.meshes) {
        Mesh mesh;
        mesh.material = spec.material;
        mesh.geometry.name = spec.name;
        for (const ShapeSpec& shape : spec.shapes) {
            // In joint order, so a joint index from a skin also selects its pivot here.
            std::vector<Vec3> pivots;
            for (const JointSpec& joint : d.joints)
                pivots.push_back(joint.pivot);
            AppendShape(shape, pivots, mesh.geometry);
        }
        // Taken after the last shape, so the box covers the whole mesh.
        Bounds(mesh.geometry);
        model.meshes.push_back(mesh);
    }
    for (const TagSpec& spec : d.tags)
        model.tags.push_back(spec.tag);
    return model;
}

// Samples at f / fps, starting from 0 and stopping one step before the clip's end: 30 frames at 10
// fps run from 0 to 2.9 s. In a looping clip the end is the same moment as frame 0. The poses are
// already composed with their parents.
SkeletalAnimation SampleClip(const Description& d, const std::string& name)
{
    const ClipSpec& clip = d.Clip(name);
    SkeletalAnimation out;
    out.name = clip.name;
    out.frameRate = clip.fps;
    out.frameCount = clip.frames;
    for (int f = 0; f < clip.frames; ++f)
        out.frames.push_back(PoseAt(d, clip, static_cast<float>(f) / static_cast<float>(clip.fps)));
    return out;
}

// The model must come from the same description, since its weights index the sampled joints and
// its tags are matched to keys by name. Each frame holds a full copy of every mesh, so the result
// grows with frames times vertices.
VertexAnimation BakeClip(const Description& d, const Model& model, const std::string& name)
{
    const ClipSpec& clip = d.Clip(name);
    SkeletalAnimation skeletal = SampleClip(d, name);
    float length = static_cast<float>(clip.frames) / static_cast<float>(clip.fps);
    VertexAnimation out;
    out.name = clip.name;
    out.frameRate = static_cast<uint32_t>(clip.fps);
    for (int f = 0; f < clip.frames; ++f) {
        const std::vector<JointPose>& pose = skeletal.frames[f];
        float t = static_cast<float>(f) / static_cast<float>(clip.fps);
        VertexFrame frame;
        for (const Mesh& mesh : model.meshes) {
            Geometry g = mesh.geometry;
            for (Vertex& v : g.vertices) {
                Vec3 pos, normal;
                // Moves the vertex by each joint and averages the results by weight: two joints at
                // 0.5, one still and one moved by 4 along z, carry it by 2. Nothing divides by the
                // total, so the weights must sum to 1.
                for (uint32_t k = 0; k < v.weightCount; ++k) {
                    const Weight& w = g.weights[v.firstWeight + k];
                    pos = Add(pos, Scale(Transform(pose[w.joint], v.pos), w.value));
                    normal = Add(normal, Scale(Rotate(pose[w.joint].rot, v.normal), w.value));
                }
                // Despite its name, this is the plain length, not its square. Averaging shortens
                // the normal, so it is scaled back to 1; if the parts cancel to 0, the bind normal
                // stays.
                float length2 = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
                v.pos = pos;
                v.normal = length2 > 0 ? Scale(normal, 1.0f / length2) : v.normal;
            }
            Bounds(g);
            frame.buffers.push_back(std::move(g));
        }
        for (const Tag& rest : model.tags) {
            Tag tag = rest;
            // The stored position and rotation are carried along by the joint, with the tag's own
            // rotation applied first. A tag without a joint stays where the model has it.
            if (tag.parentBone != 255) {
                const JointPose& joint = pose[tag.parentBone - 1];
                tag.pos = Transform(joint, rest.pos);
                tag.rot = Multiply(rest.rot, joint.rot);
            }
            auto keys = clip.tagKeys.find(tag.name);
            if (keys != clip.tagKeys.end()) {
                // Split by property so that a key for one does not disturb another. With scale 1
                // at 0 s and 3 at 2 s, a key at 1 s that sets only visibility leaves the scale
                // there at 2. The lists inherit the time order.
                std::vector<TagKey> vis, en, sc;
                for (const TagKey& key : keys->second) {
                    if (key.hasVisibility)
                        vis.push_back(key);
                    if (key.hasEnabled)
                        en.push_back(key);
                    if (key.hasScale)
                        sc.push_back(key);
                }
                const TagKey *a, *b;
                float w;
                // Around needs at least one key, so a property without keys keeps the value from
                // the model's tag.
                if (!vis.empty()) {
                    Around(vis, t, length, clip.loop, a, b, w);
                    tag.visibility = a->visibility + (b->visibility - a->visibility) * w;
                }
                if (!sc.empty()) {
                    Around(sc, t, length, clip.loop, a, b, w);
                    tag.scale = Lerp(a->scale, b->scale, w);
                }
                if (!en.empty()) {
                    Around(en, t, length, clip.loop, a, b, w);
                    // The earlier key's value holds until the next key is reached. Before the
                    // first key, a looping clip uses the last key's value and any other clip the
                    // first key's.
                    tag.enabled = a->enabled; // a switch, not a blend
                }
            }
            frame.tags.push_back(tag);
        }
        out.frames.push_back(std::move(frame));
    }
    return out;
}

} // namespace mdl
