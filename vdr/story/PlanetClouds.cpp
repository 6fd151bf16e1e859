// The planet's clouds: shape files, the morph between shapes, the drift round the planet and the puff quads.
#include "story/PlanetClouds.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "graphics/Camera.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"
#include "graphics/VertexBatch.h"
#include "resource/ContentManager.h"
#include "resource/ResourceData.h"
#include "resource/XmlText.h"
#include "win32/crt.h"

#include <tinyxml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vdr {

namespace {

constexpr const char* kPuffTexture = "store/textures/atmosphere.png";

// Decimal or hexadecimal text as atof reads it (leading blanks, trailing text ignored, no number at all is 0), but
// always in the "C" locale, times scale; false for a missing attribute or a result that is not a finite float.
bool ReadNumber(const char* text, float scale, float& out)
{
    // TinyXML's Attribute returns null for a missing attribute. On every false return out is left
    // unwritten.
    if (!text)
        return false;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v')
        ++text;
    // The sign and the "0x" prefix are taken off by hand, because std::from_chars accepts neither
    // a leading plus nor a hexadecimal prefix. "-0x1F" with scale 2 thus becomes 31, then -31,
    // then -62.
    const bool negative = *text == '-';
    if (*text == '+' || *text == '-')
        ++text;
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex)
        text += 2;
    const char* end = text + std::char_traits<char>::length(text);
    double value = 0.0;
    // Only one sign: text such as "--1" or "0x-1" holds no number for atof.
    const std::from_chars_result r =
        *text == '-' || *text == '+'
            ? std::from_chars_result{text, std::errc::invalid_argument}
            : std::from_chars(text, end, value, hex ? std::chars_format::hex : std::chars_format::general);
    if (r.ec == std::errc::invalid_argument) {
        value = 0.0; // no digits: 0, also for "0x" alone, whose "0" is the number
    } else if (r.ec == std::errc::result_out_of_range) {
        // Too small for a double reads as 0; too large is no finite number.
        const char* mark = std::find_if(text, r.ptr, [hex](char c) {
            // In hexadecimal text "e" is a digit and "p" starts the exponent. A minus right after
            // the mark means too small: "1e-400" gives 0, while "1e400" is refused.
            return hex ? c == 'p' || c == 'P' : c == 'e' || c == 'E';
        });
        if (mark == r.ptr || mark + 1 == r.ptr || mark[1] != '-')
            return false;
        value = 0.0;
    } else if (!std::isfinite(value)) {
        // std::from_chars also reads the words "inf" and "nan", which are turned away here.
        return false;
    }
    if (negative)
        value = -value;
    // Multiplied as double so that an overflow shows before narrowing: "1e38" with scale 10 is
    // 1e39, beyond the float range. The comparison is negated so that a NaN fails it too.
    const double scaled = value * static_cast<double>(scale);
    if (!(std::fabs(scaled) <= static_cast<double>(std::numeric_limits<float>::max())))
        return false;
    out = static_cast<float>(scaled);
    return true;
}

// The frame time the drift and the morph use: a slow frame moves no farther than one at 30 fps.
float ClampedFrameTime()
{
    // A frame of 0.1 s counts as 1/30 s, so after a stall the clouds carry on smoothly instead of
    // jumping.
    return kel::Clamp(kel::DeviceManager::instance().getFrameTime(), 0.0f, 1.0f / 30.0f);
}

// Depth key of the sort: a cloud without puffs, or without a distance, sorts after every other.
float DepthKey(const Cloud* cloud)
{
    // A NaN key would compare false with everything and break the strict ordering that the sort
    // requires; minus infinity keeps it valid.
    if (!cloud || cloud->parts.empty() || std::isnan(cloud->parts.front().cameraDistance))
        return -std::numeric_limits<float>::infinity();
    return cloud->parts.front().cameraDistance;
}

// Two triangles round c along the first two columns of m's rotation block; grows the batch by 134 vertices
// whenever 6 or fewer places are left.
bool AddCloudQuad(kel::VertexBatch& batch, const kel::Vector3f& c, const kel::Matrix4f& m, float s)
{
    // A quad takes six vertices, and the 134 added places always hold it. With a capacity of 134,
    // 22 quads fill 132 places and the next one makes the batch grow.
    if (batch.capacity - batch.count < 7) {
        const int32_t capacity = batch.capacity + 134;
        // The result goes into its own variable first: when realloc fails the old block is still
        // valid, so the batch keeps its vertices and loses only this quad.
        void* grown = std::realloc(batch.vertices, static_cast<size_t>(capacity) * kel::VertexBatch::kStride);
        if (!grown) {
            kel::Log::instance().error("AddBillboardQuad() Out of memory\n");
            return false;
        }
        batch.vertices = static_cast<float*>(grown);
        batch.capacity = capacity;
    }
    // Matrices here take row vectors, with the translation in elements 12 to 14. For a pure
    // rotation the first two columns are the local directions that m turns onto the X and Y axes,
    // so the transformed quad has its face along Z.
    const kel::Vector3f right{m.m[0], m.m[4], m.m[8]};
    const kel::Vector3f up{m.m[1], m.m[5], m.m[9]};
    // s is half the side, so a radius of 10 gives a quad 20 units wide.
    const auto put = [&](float i, float j, float u, float v) {
        float* p = batch.vertices + static_cast<size_t>(batch.count++) * kel::VertexBatch::kFloatsPerVertex;
        p[0] = c.x + (right.x * i + up.x * j) * s;
        p[1] = c.y + (right.y * i + up.y * j) * s;
        p[2] = c.z + (right.z * i + up.z * j) * s;
        p[3] = u;
        p[4] = v;
    };
    put(-1, -1, 0, 1);
    put(-1, 1, 0, 0);
    put(1, -1, 1, 1);
    put(1, -1, 1, 1);
    put(-1, 1, 0, 0);
    put(1, 1, 1, 0);
    return true;
}

} // namespace

CloudShape LoadCloudShape(const std::string& path, float positionScale, float radiusScale)
{
    kel::ResourceData* resource = kel::ContentManager::instance().FindResource(path);
    if (!resource || !resource->IsOpen()) {
        kel::Log::instance().error("Failed to load cloud from file: %s\n", path.c_str());
        kel::ReleaseResourceData(resource);
        return {};
    }
    // The parser reads the resource's text in place, so the release has to come after it.
    CloudShape shape = ParseCloudShape(path, resource->data(), positionScale, radiusScale);
    kel::ReleaseResourceData(resource);
    return shape;
}

// A document that cannot be used yields an empty shape, whereas a bad part costs only that part.
CloudShape ParseCloudShape(const std::string& path, const char* text, float positionScale, float radiusScale)
{
    CloudShape shape;
    kel::Log& log = kel::Log::instance();
    TiXmlDocument document;
    if (!kel::ParseXmlText(document, text, TIXML_DEFAULT_ENCODING)) {
        log.error("Clouds structure parsing error. %s:%i %s\n", path.c_str(), 0, "Nesting too deep.");
        return shape;
    }
    if (document.Error()) {
        log.error("Clouds structure parsing error. %s:%i %s\n", path.c_str(), document.ErrorRow(), document.ErrorDesc());
        return shape;
    }
    const TiXmlElement* root = document.RootElement();
    if (!root) {
        log.error("Clouds structure parsing error. %s:%i %s\n", path.c_str(), 0, "No root element.");
        return shape;
    }
    int index = 0;
    // The index advances in the loop header, so skipped parts count as well and the logged number
    // is the part's zero-based place among the file's parts.
    for (const TiXmlElement* part = root->FirstChildElement("part"); part;
         part = part->NextSiblingElement("part"), ++index) {
        float v[4];
        static const char* const names[4] = {"x", "y", "z", "radius"};
        int bad = -1;
        // Stops at the first bad attribute, which is the one the log names. Later entries of v may
        // then be unset, so they must not be read before the bad check.
        for (int k = 0; k < 4 && bad < 0; ++k)
            if (!ReadNumber(part->Attribute(names[k]), k < 3 ? positionScale : radiusScale, v[k]))
                bad = k;
        if (bad >= 0) {
            log.error("Cloud part %d of %s skipped: \"%s\" is missing or not a finite number\n", index, path.c_str(),
                      names[bad]);
            continue;
        }
        CloudPart puff;
        // The file's y and z change places: at scale 1, x = 1, y = 2, z = 3 gives the position (1,
        // 3, 2).
        puff.position = {v[0], v[2], v[1]};
        puff.radius = v[3];
        shape.push_back(puff);
    }
    return shape;
}

Cloud::Cloud()
{
    texture = kel::ContentManager::instance().LoadTexture2D(kPuffTexture, true);
    // Without a renderer the batch stays null; draw then skips the quads but still moves and
    // morphs the cloud.
    if (kel::Renderer* renderer = kel::DeviceManager::instance().renderer)
        batch = renderer->newVertexBatch();
}

Cloud::~Cloud() { delete batch; }

CloudShape Cloud::pickShape() const
{
    if (!shapes || shapes->empty())
        return {};
    const int n = static_cast<int>(shapes->size());
    // With four shapes the upper bound is 300, and 300 / 100 gives 3, the last index. The clamp
    // keeps the index inside the list whatever the roll.
    const int index = kel::RandomInt(0, 100 * (n - 1)) / 100;
    return (*shapes)[static_cast<size_t>(kel::Clamp(index, 0, n - 1))];
}

// Pairs the current puffs with the new shape's by index and fills fromParts and toParts for draw
// to blend. It starts from the positions and radii in parts as they stand, so a call during a
// morph goes on from what is on screen.
void Cloud::startMorph(const CloudShape& shape, float duration)
{
    const size_t nNew = shape.size();
    // After a morph from 5 puffs to 3, parts still holds 5 but liveCount is 3. A next shape of 4
    // then pairs three puffs and grows the fourth, and the two shrunken ones drop out. A liveCount
    // of 0 falls back to the whole list.
    const size_t nCur = liveCount != 0 ? static_cast<size_t>(liveCount) : parts.size();
    fromParts.clear();
    toParts.clear();
    const size_t n = std::max(nCur, nNew);
    for (size_t i = 0; i < n; ++i) {
        CloudPart from;
        CloudPart to;
        if (i < nCur) {
            from.position = parts[i].position;
            from.radius = parts[i].radius;
        } else {
            from.position = shape[i].position; // a new puff grows in place
        }
        if (i < nNew) {
            to.position = shape[i].position;
            to.radius = shape[i].radius;
        } else {
            to.position = parts[i].position; // a surplus puff shrinks in place
        }
        fromParts.push_back(from);
        toParts.push_back(to);
    }
    // Gives parts the same length as the two morph lists, which draw walks with one index. That
    // length is at least nNew, so liveCount never exceeds it.
    parts = fromParts;
    morphDuration = duration;
    liveCount = static_cast<int32_t>(nNew);
    morphing = true;
    morphProgress = 0.0f;
}

// Copies the targets so the cloud rests exactly on the new shape without rounding left from the
// blend, then sets the wait before the next one.
void Cloud::finishMorph()
{
    morphing = false;
    parts = toParts;
    waitTimer = kel::RandomFloat(10.0f, 0.0f);
}

// At 30 fps this adds 0.1 a frame, so the duration of 20 that draw passes takes 200 frames, or
// about 6.7 seconds.
void Cloud::advanceMorph() { morphProgress += 3.0f * ClampedFrameTime(); }

void Cloud::draw()
{
    if (!morphing) {
        // Counts calls, not time: each draw takes 0.1 off, so the wait is shorter in seconds at a
        // higher frame rate.
        waitTimer -= 0.1f;
        if (waitTimer <= 0.0f) {
            waitTimer = kel::RandomFloat(10.0f, 0.0f);
            if (shapes)
                startMorph(pickShape(), 20.0f);
        }
    }
    // Uses the progress left by the previous frame, since advanceMorph runs at the end of draw. A
    // morph started just above is therefore first drawn at t = 0, exactly as the cloud looked
    // before.
    const float t = morphDuration != 0.0f ? morphProgress / morphDuration : 0.0f;
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    if (renderer)
        renderer->pushMatrix();
    const float step = 700.0f * ClampedFrameTime();
    const float a = azimuth;
    const float b = polar;
    // Spherical coordinates round the planet's centre: polar 0 lies on the Z axis, and polar of a
    // quarter turn with azimuth 0 lies on X.
    const kel::Vector3f place{kCloudOrbit * std::sin(b) * std::cos(a), kCloudOrbit * std::sin(b) * std::sin(a),
                              kCloudOrbit * std::cos(b)};
    if (renderer)
        renderer->translate(place);
    // At 30 fps step is about 23.3 and the random part 0 to 14, so each angle grows by roughly
    // 0.00067 to 0.00107 radians a frame. The place was computed before this, so the move shows in
    // the next frame.
    azimuth += (static_cast<float>(crt::rand() % 15) + step) / 35000.0f;
    polar += (static_cast<float>(crt::rand() % 15) + step) / 35000.0f;
    kel::Matrix4f m{};
    kel::Vector3f eye{0.0f, 0.0f, 0.0f};
    if (renderer) {
        // Read after the translation, so m already contains the cloud's place and the distances
        // below are measured from there.
        renderer->getMatrix(kel::MATRIX_WORLD, &m);
        if (kel::Camera* camera = renderer->camera())
            eye = camera->getPosition();
    } else {
        kel::MatrixIdentity4x4(m);
        m.m[12] = place.x;
        m.m[13] = place.y;
        m.m[14] = place.z;
    }
    // Only a running morph ends here: the finished one's t stays at 1, and drawing a new wait every frame
    // would stretch the wait past its 110 frames.
    if (morphing && t >= 1.0f)
        finishMorph();
    // The whole cloud is one batch with one material colour, so the nearest puff sets the alpha
    // for all: at distance 1200 it is 120, and from 2550 on it is 255. A cloud thus fades as the
    // camera comes close.
    uint32_t alpha = 255;
    for (size_t i = 0; i < parts.size(); ++i) {
        CloudPart& p = parts[i];
        if (morphing && i < fromParts.size() && i < toParts.size()) {
            const CloudPart& from = fromParts[i];
            const CloudPart& to = toParts[i];
            p.position = {from.position.x + (to.position.x - from.position.x) * t,
                          from.position.y + (to.position.y - from.position.y) * t,
                          from.position.z + (to.position.z - from.position.z) * t};
            p.radius = kel::LerpClamped(t, from.radius, to.radius);
        }
        // The distance needs the transformed centre, but the quad is given the local one, because
        // the world matrix is applied when the batch is drawn. Passing w there would apply the
        // place twice.
        const kel::Vector3f w = kel::Vector3TransformCoord(p.position, m);
        p.cameraDistance = kel::Vector3Distance(w, eye);
        const float v = kel::Clamp(0.1f * p.cameraDistance, 0.0f, 255.0f);
        if (static_cast<float>(alpha) > v)
            alpha = static_cast<uint32_t>(v);
        if (batch)
            AddCloudQuad(*batch, p.position, m, p.radius);
    }
    drawnAlpha = alpha;
    if (renderer && batch) {
        renderer->setMaterialColor((alpha << 24) | 0x00FFFFFFu);
        if (texture)
            texture->bind(0);
        batch->flush();
        if (texture)
            texture->unbind();
    }
    // A morph that ended in this call has already cleared the flag and is not advanced again.
    if (morphing)
        advanceMorph();
    if (renderer)
        renderer->popMatrix();
}

// Farther clouds come first, as blending needs when depth writes are off.
bool CompareCloudDepth(const Cloud* a, const Cloud* b) { return DepthKey(a) > DepthKey(b); }

CloudLayer::~CloudLayer()
{
    // The layer owns its clouds, so a pointer in the list must not be deleted elsewhere or listed
    // twice.
    for (Cloud* cloud : clouds)
        delete cloud;
}

void CloudLayer::draw()
{
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    if (renderer) {
        // Depth is tested but not written, so solid things hide the puffs while overlapping puffs
        // do not cut each other out. A cloud nearer than 200 units has an alpha below the
        // reference of 20.
        renderer->setRenderState(kel::RS_DEPTH_TEST, 1);
        renderer->setRenderState(kel::RS_DEPTH_WRITE, 0);
        renderer->setRenderState(kel::RS_LIGHTING, 0);
        renderer->setRenderState(kel::RS_ALPHA_BLEND, 1);
        renderer->setRenderState(kel::RS_ALPHA_TEST, 1);
        renderer->setRenderState(kel::RS_ALPHA_REF, 20);
        renderer->setRenderState(kel::RS_LIT_MATERIAL_COLOURS, 1);
    }
    // Stable, so clouds at equal depth keep their order from frame to frame.
    std::stable_sort(clouds.begin(), clouds.end(), CompareCloudDepth);
    // Each draw stores new camera distances, which the sort above reads in the next frame; the
    // order therefore lags one frame behind the camera.
    for (Cloud* cloud : clouds)
        cloud->draw();
    if (renderer) {
        // Only these three states are set back. Depth test and blending stay on, lighting stays
        // off and the alpha reference stays 20 for whatever is drawn next.
        renderer->setRenderState(kel::RS_ALPHA_TEST, 0);
        renderer->setRenderState(kel::RS_LIT_MATERIAL_COLOURS, 0);
        renderer->setRenderState(kel::RS_DEPTH_WRITE, 1);
    }
}

} // namespace vdr
