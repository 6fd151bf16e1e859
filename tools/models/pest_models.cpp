// pest_models: writes the mole with its mound, armour, hit effects, stars and coins, the ambient shooting targets with their paths, and the shoot effect.
#include "generator_support.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gen::Colour;
using gen::F;
using gen::Make;

// A 16 x 16 colour texture with a darker speckle, so fur and feathers are not flat.
float Speckle(int x, int y) { return ((x * 5 + y * 11) % 9 == 0) ? 0.8f : 1.0f; }

void Texture(const std::string& name, Colour c) { gen::AddShadedTexture("pests", name, 16, c, Speckle); }

// pest_<name>.mom: skinned for the skeletal models, the plain pair for the per-vertex ones.
void Material(const std::string& name, Colour c, bool skinned)
{
    Texture(name, c);
    gen::AddMaterial("pest_" + name, "Pests", "pests", name, skinned);
}

std::string M(const std::string& name) { return "pest_" + name + ".mom"; }

// ---- The mole ----

// The mole's clips with their lengths; its mound bakes the same clips at the same lengths, so both stop together.
struct Clip {
    const char* name;
    int fps, frames;
};
const Clip kMoleClips[7] = {{"grab", 20, 16}, {"in", 20, 20},  {"idle", 20, 30}, {"shake_off", 20, 20},
                            {"hit", 20, 10},  {"out", 20, 24}, {"hide", 20, 20}};

float Seconds(const Clip& c) { return float(c.frames - 1) / float(c.fps); }

// A mole about 78 units tall, facing -x, rising out of the ground; its paws carry the product at tag_product.
// The quarter turn it gets when placed takes -x to world -y: it faces the level camera, the product before it.
std::string Mole()
{
    std::ostringstream s;
    s << "# The mole: body, head with snout, two paws; the product rides at its paws, armour on its head\n"
      << "joint root pivot 0 0 0\njoint body parent root pivot 0 0 20\n"
      << "joint head parent body pivot 0 0 52\njoint paw_l parent body pivot -4 -14 46\n"
      << "joint paw_r parent body pivot -4 14 46\n"
      << "mesh fur material " << M("mole") << "\n"
      << "sphere center 0 0 34 radius 22 20 32 rings 6 segments 10 blend z 44 56 body head\n"
      << "sphere center -5 0 62 radius 16 15 14 rings 6 segments 10 joint head\n"
      << "box center -10 -18 40 size 9 8 18 joint paw_l\nbox center -10 18 40 size 9 8 18 joint paw_r\n"
      << "mesh snout material " << M("mole_snout") << "\n"
      << "sphere center -21 0 61 radius 5 5 4 rings 4 segments 6 joint head\n"
      << "box center -16 -6 68 size 2 3 3 joint head\nbox center -16 6 68 size 2 3 3 joint head\n"
      // The carrying scales this offset by 0.6: the product comes to lie at the paws, (-26, 0, 40).
      << "tag tag_product position -43 0 67 joint body\n"
      << "tag tag_mole_head position -4 0 73 joint head\n";
    // Comes up out of the ground and settles.
    s << "clip grab fps 20 frames 16\nkey 0 paw_l\nkey 0.35 paw_l rotate 0 60 0\nkey 0.75 paw_l\n"
      << "key 0 paw_r\nkey 0.35 paw_r rotate 0 60 0\nkey 0.75 paw_r\n"
      << "clip in fps 20 frames 20\nkey 0 root move 0 0 -85\nkey 0.75 root move 0 0 6\nkey 0.95 root\n"
      << "key 0 paw_l rotate 0 70 0\nkey 0.95 paw_l\nkey 0 paw_r rotate 0 70 0\nkey 0.95 paw_r\n"
      // Looks about, breathing.
      << "clip idle fps 20 frames 30\nkey 0 head\nkey 0.45 head rotate 0 0 25\nkey 1 head rotate 0 0 -25\n"
      << "key 1.45 head\nkey 0 body\nkey 0.7 body move 0 0 1.5\nkey 1.45 body\n"
      // Shakes itself, laughing at the player.
      << "clip shake_off fps 20 frames 20\nkey 0 body\nkey 0.2 body rotate 0 0 18\nkey 0.4 body rotate 0 0 -18\n"
      << "key 0.6 body rotate 0 0 18\nkey 0.8 body rotate 0 0 -18\nkey 0.95 body\n"
      // Ducks under the blow.
      << "clip hit fps 20 frames 10\nkey 0 root\nkey 0.15 root move 0 0 -18\nkey 0.45 root\n"
      << "key 0 head\nkey 0.15 head rotate 0 -25 0\nkey 0.45 head\n"
      // Beaten: reels and sinks.
      << "clip out fps 20 frames 24\nkey 0 root\nkey 0.3 root rotate 0 0 35 move 0 0 4\n"
      << "key 1.15 root rotate 0 0 100 move 0 0 -90\nkey 0 head\nkey 0.5 head rotate -30 0 0\nkey 1.15 head rotate 30 0 0\n"
      // Got away: a hop, then down the hole.
      << "clip hide fps 20 frames 20\nkey 0 root\nkey 0.2 root move 0 0 8\nkey 0.95 root move 0 0 -90\n";
    return s.str();
}

// The mound of earth, baked per vertex for each of the mole's clips.
std::string MoleGround()
{
    std::ostringstream s;
    s << "# The mole's mound: earth and clods thrown up when the mole comes and goes\n"
      << "joint root pivot 0 0 0\njoint mound parent root pivot 0 0 0\njoint clods parent root pivot 0 0 0\n"
      << "mesh earth material " << M("earth") << "\n"
      << "sphere center 0 0 0 radius 46 46 12 rings 4 segments 12 joint mound\n"
      << "# the clods, in the same mesh: one draw\n";
    for (int i = 0; i < 5; ++i) {
        const float a = i * 1.2566371f;
        s << "box center " << F(std::cos(a) * 40) << " " << F(std::sin(a) * 40) << " 6 size 8 8 6 joint clods\n";
    }
    auto throwUp = [&](const Clip& c) {
        const float t = Seconds(c);
        s << "key 0 clods\nkey " << F(t * 0.4f) << " clods move 0 0 22\nkey " << F(t) << " clods\n";
    };
    for (const Clip& c : kMoleClips) {
        const std::string name = c.name;
        const float t = Seconds(c);
        if (name == "shake_off")
            continue; // the mole shakes itself alone
        s << "clip " << name << " fps " << c.fps << " frames " << c.frames << "\n";
        if (name == "in") {
            s << "key 0 mound move 0 0 -12\nkey " << F(t * 0.6f) << " mound\n";
            throwUp(c);
        } else if (name == "out" || name == "hide") {
            s << "key 0 mound\nkey " << F(t * 0.5f) << " mound move 0 0 3\nkey " << F(t) << " mound move 0 0 -12\n";
            throwUp(c);
        } else if (name == "hit") {
            s << "key 0 mound\nkey " << F(t * 0.4f) << " mound move 0 0 -4\nkey " << F(t) << " mound\n";
        } else {
            s << "key 0 clods\nkey " << F(t * 0.5f) << " clods rotate 0 0 8\nkey " << F(t) << " clods\n";
        }
    }
    return s.str();
}

// Sparks that fly apart from the struck head; drawn at scale 5 at the mole's place, so the head is at height 14.
std::string HitEffect()
{
    std::ostringstream s;
    s << "# The hit effect: six sparks bursting from the mole's head\njoint root pivot 0 0 14\n";
    for (int i = 1; i <= 6; ++i)
        s << "joint spark_" << i << " parent root pivot 0 0 14\n";
    s << "mesh sparks material " << M("spark") << "\n";
    for (int i = 1; i <= 6; ++i)
        s << "box center 0 0 14 size 1.6 1.6 1.6 joint spark_" << i << "\n";
    s << "clip process fps 20 frames 12\n";
    for (int i = 1; i <= 6; ++i) {
        const float a = i * 1.0471976f;
        s << "key 0 spark_" << i << "\nkey 0.55 spark_" << i << " rotate 0 0 90 move " << F(std::cos(a) * 9) << " "
          << F(std::sin(a) * 9) << " " << F(2 + (i % 3)) << "\n";
    }
    return s.str();
}

// Stars circling the dazed head; drawn lowered by 98 at scale 1.5, so they circle at height 125 here.
std::string HeadStars()
{
    std::ostringstream s;
    s << "# Stars circling over the mole's head\njoint ring pivot 0 0 125\nmesh stars material " << M("star")
      << "\n";
    for (int i = 0; i < 4; ++i) {
        const float a = i * 1.5707964f;
        s << "sphere center " << F(std::cos(a) * 14) << " " << F(std::sin(a) * 14)
          << " 125 radius 3.5 3.5 3.5 rings 2 segments 5 joint ring\n";
    }
    s << "clip process fps 20 frames 30\nkey 0 ring\nkey 0.7 ring rotate 0 0 170\nkey 1.45 ring rotate 0 0 350\n";
    return s.str();
}

// Coins bursting up out of a beaten mole; drawn at scale 2 with the mole.
std::string HitCoin()
{
    std::ostringstream s;
    s << "# Coins bursting out of a beaten mole\njoint root pivot 0 0 20\n";
    for (int i = 1; i <= 6; ++i)
        s << "joint coin_" << i << " parent root pivot 0 0 20\n";
    s << "mesh coins material " << M("coin") << "\n";
    for (int i = 1; i <= 6; ++i)
        s << "cylinder center 0 0 20 radius 4 height 1.2 axis x segments 8 joint coin_" << i << "\n";
    s << "clip process fps 20 frames 20\n";
    for (int i = 1; i <= 6; ++i) {
        const float a = i * 1.0471976f;
        s << "key 0 coin_" << i << "\nkey 0.45 coin_" << i << " rotate 0 0 180 move " << F(std::cos(a) * 12) << " "
          << F(std::sin(a) * 12) << " 28\nkey 0.95 coin_" << i << " rotate 0 0 360 move " << F(std::cos(a) * 22)
          << " " << F(std::sin(a) * 22) << " 6\n";
    }
    return s.str();
}

// Armour worn at tag_mole_head: "process" makes it wobble on the first hit.
std::string Armour(const std::string& what, const std::string& shapes)
{
    return "# The mole's " + what + "\njoint root pivot 0 0 0\njoint shell parent root pivot 0 0 0\nmesh " + what +
           " material " + M(what) + "\n" + shapes +
           "clip process fps 20 frames 14\nkey 0 shell\nkey 0.15 shell rotate 18 0 0\nkey 0.35 shell rotate -12 0 0\n"
           "key 0.5 shell rotate 6 0 0\nkey 0.65 shell\n";
}

// ---- Shooting targets ----

// Two wings on a body (birds and the owl): the skeleton and meshes of a flyer facing +x, or -x for the owl.
std::string BirdBody(const std::string& what, float size, const std::string& material, bool owl)
{
    const float d = owl ? -1.0f : 1.0f; // forward
    std::ostringstream s;
    s << "# " << what << "\njoint body pivot 0 0 0\njoint head parent body pivot " << F(d * size * 0.4f) << " 0 "
      << F(size * 0.2f) << "\njoint wing_l parent body pivot 0 " << F(size * 0.15f) << " " << F(size * 0.1f)
      << "\njoint wing_r parent body pivot 0 " << F(-size * 0.15f) << " " << F(size * 0.1f) << "\n"
      << "mesh body material " << material << "\n";
    if (owl)
        s << "sphere center 0 0 0 radius " << F(size * 0.28f) << " " << F(size * 0.26f) << " " << F(size * 0.4f)
          << " rings 6 segments 10 joint body\n"
          << "sphere center " << F(d * size * 0.05f) << " 0 " << F(size * 0.45f) << " radius " << F(size * 0.24f)
          << " " << F(size * 0.24f) << " " << F(size * 0.2f) << " rings 5 segments 10 joint head\n"
          << "cylinder center " << F(d * size * 0.05f) << " " << F(size * 0.12f) << " " << F(size * 0.66f)
          << " radius " << F(size * 0.05f) << " top 0 height " << F(size * 0.14f) << " segments 4 joint head\n"
          << "cylinder center " << F(d * size * 0.05f) << " " << F(-size * 0.12f) << " " << F(size * 0.66f)
          << " radius " << F(size * 0.05f) << " top 0 height " << F(size * 0.14f) << " segments 4 joint head\n";
    else
        s << "cylinder center 0 0 0 radius " << F(size * 0.12f) << " top " << F(size * 0.06f) << " height "
          << F(size * 0.7f) << " axis x segments 8 joint body\n"
          << "sphere center " << F(d * size * 0.42f) << " 0 " << F(size * 0.08f) << " radius " << F(size * 0.12f)
          << " " << F(size * 0.11f) << " " << F(size * 0.11f) << " rings 4 segments 8 joint head\n";
    s << "mesh wings material " << material << "\n"
      << "box center 0 " << F(size * 0.45f) << " " << F(size * 0.1f) << " size " << F(size * 0.3f) << " "
      << F(size * 0.6f) << " " << F(size * 0.04f) << " joint wing_l\n"
      << "box center 0 " << F(-size * 0.45f) << " " << F(size * 0.1f) << " size " << F(size * 0.3f) << " "
      << F(size * 0.6f) << " " << F(size * 0.04f) << " joint wing_r\n";
    return s.str();
}

std::string Flap(const std::string& clip, float angle, float seconds)
{
    std::ostringstream s;
    s << "clip " << clip << " fps 20 frames " << int(seconds * 20) << " loop\n"
      << "key 0 wing_l rotate " << F(angle) << " 0 0\nkey " << F(seconds * 0.5f) << " wing_l rotate " << F(-angle)
      << " 0 0\nkey 0 wing_r rotate " << F(-angle) << " 0 0\nkey " << F(seconds * 0.5f) << " wing_r rotate "
      << F(angle) << " 0 0\n";
    return s.str();
}

// A path model: one carrier joint per tag (the tag at the carrier's pivot), under a hidden marker mesh.
std::string PathHead(const std::string& what, const std::vector<std::string>& tags,
                     const std::vector<std::vector<float>>& places)
{
    std::ostringstream s;
    s << "# " << what << "\njoint root pivot 0 0 0\n";
    for (size_t i = 0; i < tags.size(); ++i)
        s << "joint carrier_" << i + 1 << " parent root pivot " << F(places[i][0]) << " " << F(places[i][1]) << " "
          << F(places[i][2]) << "\n";
    s << "mesh marker material " << M("path") << "\nbox center 0 0 -40 size 1 1 1 joint root\n";
    for (size_t i = 0; i < tags.size(); ++i)
        s << "tag " << tags[i] << " position " << F(places[i][0]) << " " << F(places[i][1]) << " " << F(places[i][2])
          << " joint carrier_" << i + 1 << "\n";
    return s.str();
}

std::vector<std::string> Numbered(const std::string& prefix, int count)
{
    std::vector<std::string> tags;
    for (int i = 1; i <= count; ++i)
        tags.push_back(prefix + std::to_string(i));
    return tags;
}

// Flights across the sky from west to east, each carrier climbing and dipping on its own line (birds fly once).
std::string SkyPath(const std::string& what, const std::vector<std::string>& tags, float height, float seconds)
{
    std::vector<std::vector<float>> places;
    for (size_t i = 0; i < tags.size(); ++i)
        places.push_back({-1600.0f, -700.0f + 260.0f * i, height + 40.0f * i});
    std::ostringstream s;
    s << PathHead(what, tags, places) << "clip process fps 4 frames " << int(seconds * 4) + 1 << "\n";
    for (size_t i = 0; i < tags.size(); ++i) {
        const std::string c = "carrier_" + std::to_string(i + 1);
        s << "key 0 " << c << " rotate 0 -8 0\nkey " << F(seconds * 0.5f) << " " << c << " rotate 0 4 0 move 1600 "
          << F(120.0f - 80.0f * i) << " 60\nkey " << F(seconds) << " " << c << " move 3200 " << F(60.0f * i)
          << " -20\n";
    }
    return s.str();
}

// Carriers circling over the field at their own radii, turning with their way (looping paths).
std::string RoundPath(const std::string& what, const std::vector<std::string>& tags, float radius, float height,
                      float seconds, bool loop)
{
    std::vector<std::vector<float>> places;
    for (size_t i = 0; i < tags.size(); ++i)
        places.push_back({radius + 30.0f * i, 0.0f, height + 15.0f * (i % 3)});
    std::ostringstream s;
    // The carriers turn about the field's centre, so their pivots sit at the origin.
    s << "# " << what << "\njoint root pivot 0 0 0\n";
    for (size_t i = 0; i < tags.size(); ++i)
        s << "joint carrier_" << i + 1 << " parent root pivot 0 0 0\n";
    s << "mesh marker material " << M("path") << "\nbox center 0 0 -40 size 1 1 1 joint root\n";
    for (size_t i = 0; i < tags.size(); ++i)
        s << "tag " << tags[i] << " position " << F(places[i][0]) << " 0 " << F(places[i][2]) << " rotation 0 0 "
          << "0.7071068 0.7071068 joint carrier_" << i + 1 << "\n";
    const int frames = int(seconds * 4);
    s << "clip process fps 4 frames " << frames << (loop ? " loop" : "") << "\n";
    for (size_t i = 0; i < tags.size(); ++i) {
        const std::string c = "carrier_" + std::to_string(i + 1);
        const int start = 72 * static_cast<int>(i);
        s << "key 0 " << c << " rotate 0 0 " << start << "\nkey " << F(seconds * 0.5f) << " " << c
          << " rotate 0 0 " << start + 180 << " move 0 0 " << F(10.0f + 5.0f * i) << "\nkey " << F(seconds) << " "
          << c << " rotate 0 0 " << start + 360 << "\n";
    }
    return s.str();
}

// The owl's paths: ten carriers fly in from the west and land on their perches, facing +x.
std::string OwlPath(const std::string& location, int variant)
{
    std::vector<std::vector<float>> perches;
    for (int i = 0; i < 10; ++i)
        perches.push_back({-520.0f + 115.0f * i + 20.0f * variant, (i % 2 ? 330.0f : 300.0f) + 25.0f * variant,
                           30.0f + 12.0f * (i % 4)});
    std::ostringstream s;
    s << PathHead("The owl's flights in the " + location + ": ten ways to ten perches", Numbered("tag_owl_", 10),
                  perches)
      << "clip process fps 4 frames 21\n";
    for (int i = 1; i <= 10; ++i) {
        const std::string c = "carrier_" + std::to_string(i);
        s << "key 0 " << c << " rotate 0 -10 0 move -900 " << F(-200.0f + 30.0f * i) << " 320\nkey 3.5 " << c
          << " rotate 0 6 0 move -120 0 60\nkey 5 " << c << "\n";
    }
    return s.str();
}

// A small thing made of shapes on one joint, with one per-vertex clip of keys on that joint.
std::string Thing(const std::string& what, const std::string& shapes, const std::string& clips,
                  const std::string& pivot = "0 0 0")
{
    return "# " + what + "\njoint root pivot 0 0 0\njoint part parent root pivot " + pivot + "\n" + shapes + clips;
}

// A fish facing +x with a wagging tail; drawn 55 below its point, so it swims just under the surface here.
std::string Fish(const std::string& what, float length, const std::string& material)
{
    std::ostringstream s;
    s << "# " << what << "\njoint body pivot 0 0 48\njoint tail parent body pivot " << F(-length * 0.4f)
      << " 0 48\nmesh body material " << material << "\nsphere center 0 0 48 radius " << F(length * 0.45f) << " "
      << F(length * 0.15f) << " " << F(length * 0.2f) << " rings 5 segments 8 joint body\n"
      << "box center " << F(-length * 0.55f) << " 0 48 size " << F(length * 0.25f) << " " << F(length * 0.03f)
      << " " << F(length * 0.3f) << " joint tail\n"
      << "clip swim fps 10 frames 10 loop\nkey 0 tail rotate 0 0 25\nkey 0.5 tail rotate 0 0 -25\n"
      << "key 0 body rotate 0 0 -4\nkey 0.5 body rotate 0 0 4\n";
    return s.str();
}

void MakeMole()
{
    std::vector<std::string> requests = {"mob=mole.mob"};
    for (const Clip& c : kMoleClips)
        requests.push_back(std::string("mobsa:") + c.name + "=animation/mole_" + c.name + ".mobsa");
    // One mesh over one texture, fur and snout each in a cell: one draw.
    Make("mole", gen::OneMesh(Mole(), M("mole"), [](const std::string& material) { return material == M("mole") ? 0 : 1; }),
         requests);

    std::vector<std::string> ground = {"mob=mole_ground.mob"};
    for (const Clip& c : kMoleClips)
        if (std::string(c.name) != "shake_off")
            ground.push_back(std::string("mobva:") + c.name + "=animation/mole_ground_" + c.name + ".mobva");
    Make("mole_ground", MoleGround(), ground);

    auto process = [](const std::string& name, const std::string& text) {
        Make(name, text, {"mob=" + name + ".mob", "mobva:process=animation/" + name + ".mobva"});
    };
    process("mole_hit_effect", HitEffect());
    process("head_stars", HeadStars());
    process("hit_coin", HitCoin());
    process("mole_bucket", Armour("bucket", "cylinder center 0 0 6 radius 17 top 13 height 16 segments 12 joint shell\n"
                                            "box center 0 0 15 size 2 30 2 joint shell\n"));
    process("mole_helmet", Armour("helmet", "sphere center 0 0 0 radius 17 17 13 rings 6 segments 12 joint shell\n"
                                            "cylinder center 0 0 0 radius 21 height 2 segments 12 joint shell\n"));
}

void MakeTargets()
{
    auto process = [](const std::string& name, const std::string& text) {
        Make(name, text, {"mob=" + name + ".mob", "mobva:process=animation/" + name + ".mobva"});
    };
    // A model with one per-vertex clip in its own file.
    auto single = [](const std::string& name, const std::string& text, const std::string& clip, const std::string& file) {
        Make(name, text, {"mob=" + name + ".mob", "mobva:" + clip + "=animation/" + file + ".mobva"});
    };

    // The shoot effect: a burst in the model's x-z plane, which its billboard turn shows facing the camera.
    {
        std::ostringstream s;
        s << "# The shoot effect: a flash and eight rays bursting in the picture plane\njoint root pivot 0 0 0\n";
        for (int i = 1; i <= 8; ++i)
            s << "joint ray_" << i << " parent root pivot 0 0 0\n";
        s << "mesh burst material " << M("flash") << "\nsphere center 0 0 0 radius 8 2 8 rings 3 segments 8 joint root\n";
        for (int i = 1; i <= 8; ++i)
            s << "box center 0 0 0 size 4 1 4 joint ray_" << i << "\n";
        s << "clip process fps 20 frames 14\n";
        for (int i = 1; i <= 8; ++i) {
            const float a = i * 0.7853982f;
            s << "key 0 ray_" << i << "\nkey 0.65 ray_" << i << " rotate 0 45 0 move " << F(std::cos(a) * 32)
              << " 0 " << F(std::sin(a) * 32) << "\n";
        }
        s << "key 0 root\nkey 0.65 root move 0 0 3\n";
        process("shoot_effect", s.str());
    }

    // Birds: skeletal flyers and their sky paths, flown once.
    Make("bird", BirdBody("The bird", 44, M("bird"), false) + Flap("fly", 40, 0.5f),
         {"mob=bird.mob", "mobsa:fly=animation/bird_fly.mobsa"});
    Make("bird_small", BirdBody("The small bird", 26, M("bird_small"), false) + Flap("fly", 50, 0.3f),
         {"mob=bird_small.mob", "mobsa:fly=animation/bird_small_fly.mobsa"});
    Make("bird_path", SkyPath("The birds' flights across the sky", Numbered("tag_bird_", 3), 300, 5),
         {"mob=bird_path.mob", "moxva:process=animation/bird_path.moxva"});
    Make("small_bird_path", SkyPath("The small birds' flights", Numbered("tag_small_bird_", 3), 180, 5),
         {"mob=small_bird_path.mob", "moxva:process=animation/small_bird_path.moxva"});

    // Fruit: drawn 50 above the fruit's place, so "start" sits there first and then drops about 45 to the ground.
    single("apple",
            Thing("The apple", "mesh apple material " + M("apple") +
                                   "\nsphere center 0 0 0 radius 9 9 8.5 rings 5 segments 8 joint part\n"
                                   "cylinder center 0 0 9 radius 0.8 height 4 segments 4 joint part\n",
                  "clip start fps 20 frames 30\nkey 0 part move 0 0 -50\nkey 0.3 part rotate 12 0 0 move 0 0 -50\n"
                  "key 0.5 part move 0 0 -50\nkey 1.1 part rotate 0 40 0 move 0 0 -96\n"
                  "key 1.25 part rotate 0 50 0 move 2 0 -90\nkey 1.45 part rotate 0 60 0 move 3 0 -92\n"),
           "start", "apple_start");
    // The ashberry is drawn at scale 2.5: its keys are in fifths of those distances.
    {
        std::ostringstream berries;
        berries << "mesh berries material " << M("ashberry") << "\n";
        for (int i = 0; i < 5; ++i)
            berries << "sphere center " << F(std::cos(i * 1.2566371f) * 3) << " " << F(std::sin(i * 1.2566371f) * 3)
                    << " " << F(-(i % 2) * 2.0f) << " radius 2.2 2.2 2.2 rings 3 segments 6 joint part\n";
        berries << "mesh stalk material " << M("stalk") << "\ncylinder center 0 0 3 radius 0.4 height 5 segments 4 "
                   "joint part\n";
        Make("ashberry",
             Thing("The ashberry cluster", berries.str(),
                   "clip start fps 20 frames 30\nkey 0 part move 0 0 -20\nkey 0.4 part rotate 10 0 0 move 0 0 -20\n"
                   "key 1.1 part rotate 0 30 0 move 0 0 -38\nkey 1.45 part rotate 0 30 0 move 1 0 -37\n"
                   "clip decay fps 10 frames 20\nkey 0 part rotate 0 30 0 move 1 0 -37\n"
                   "key 1.9 part rotate 0 30 0 move 1 0 -41\n"),
             {"mob=ashberry.mob", "mobva:start=animation/ashberry_start.mobva",
              "mobva:decay=animation/ashberry_decay.mobva"});
    }
    // The butterflies (butterfly_1..4, their "fly_<n>" clips and butterfly_path with its XML twin) are the farm's,
    // from farm_models: the farm's butterfly entities load the same files.

    // Fish swim round their home; the frog sits, looks about and jumps.
    Make("fish_carp", Fish("The carp", 46, M("carp")), {"mob=fish_carp.mob", "mobva:swim=animation/fish_carp_swim.mobva"});
    Make("fish_small", Fish("The small fish", 22, M("fish_small")),
         {"mob=fish_small.mob", "mobva:swim=animation/fish_small_swim.mobva"});
    Make("frog",
         "# The frog: a crouching body, head with eyes, and hind legs\njoint root pivot 0 0 0\n"
         "joint body parent root pivot 0 0 4\njoint legs parent body pivot -6 0 4\n"
         "mesh frog material " + M("frog") + "\nsphere center 0 0 7 radius 11 9 6 rings 5 segments 10 joint body\n"
         "sphere center 6 4 13 radius 2.5 2.5 2.5 rings 3 segments 6 joint body\n"
         "sphere center 6 -4 13 radius 2.5 2.5 2.5 rings 3 segments 6 joint body\n"
         "box center -7 8 3 size 10 4 4 joint legs\nbox center -7 -8 3 size 10 4 4 joint legs\n"
         "clip idle fps 10 frames 20\nkey 0 body\nkey 1 body move 0 0 1\nkey 1.9 body\n"
         "clip jump fps 20 frames 24\nkey 0 root\nkey 0.2 root move 0 0 -1\nkey 0.6 root rotate 0 -20 0 move 14 0 22\n"
         "key 1.0 root move 28 0 0\nkey 1.15 root move 28 0 -1\nkey 0 legs\nkey 0.25 legs rotate 0 40 0\n"
         "key 0.9 legs\n"
         "clip look fps 10 frames 20\nkey 0 body\nkey 0.6 body rotate 0 0 30\nkey 1.3 body rotate 0 0 -30\n"
         "key 1.9 body\n",
         {"mob=frog.mob", "mobva:idle=animation/frog_idle.mobva", "mobva:jump=animation/frog_jump.mobva",
          "mobva:look=animation/frog_look.mobva"});

    // The owl faces -x: its flight turns it half round before the path's turn.
    Make("owl",
         BirdBody("The owl", 34, M("owl"), true) + Flap("fly", 45, 0.6f) +
             "clip fly_float fps 10 frames 20 loop\nkey 0 wing_l rotate 12 0 0\nkey 1 wing_l rotate 4 0 0\n"
             "key 0 wing_r rotate -12 0 0\nkey 1 wing_r rotate -4 0 0\n"
             "clip idle fps 10 frames 30 loop\nkey 0 wing_l rotate -80 0 0\nkey 0 wing_r rotate 80 0 0\n"
             "key 0 head\nkey 0.8 head rotate 0 0 40\nkey 1.8 head rotate 0 0 -40\nkey 2.6 head\n",
         {"mob=owl.mob", "mobsa:fly=animation/owl_fly.mobsa", "mobsa:fly_float=animation/owl_fly_float.mobsa",
          "mobsa:idle=animation/owl_idle.mobsa"});
    const char* const owlLocations[3] = {"grand_farm", "player_farm", "village"};
    for (int i = 0; i < 3; ++i) {
        const std::string name = std::string("game_") + owlLocations[i] + "_owl_path";
        process(name, OwlPath(owlLocations[i], i));
    }

    // The maple leaf lies in the model's x-z plane: the quarter turn it is drawn with lays it flat.
    single("maple_1",
            Thing("The maple leaf", "mesh leaf material " + M("maple") +
                                        "\nbox center 0 0 0 size 16 0.6 14 joint part\n"
                                        "box center 0 0 -9 size 1 0.6 6 joint part\n",
                  "clip start fps 10 frames 30\nkey 0 part\nkey 0.7 part rotate 30 0 20\nkey 1.4 part rotate -30 0 40\n"
                  "key 2.1 part rotate 20 0 60\nkey 2.9 part rotate 0 0 70\n"),
           "start", "maple_1_start");

    // The bee buzzes; its path circles the field once per flight.
    process("bee", Thing("The bee", "mesh bee material " + M("bee") +
                                        "\nsphere center 0 0 0 radius 6 3.5 3.5 rings 4 segments 8 joint root\n"
                                        "mesh wings material " + M("bee_wing") +
                                        "\nbox center 0 0 4 size 4 12 0.3 joint part\n",
                         "clip process fps 20 frames 4 loop\nkey 0 part rotate 25 0 0\nkey 0.1 part rotate -25 0 0\n"));
    Make("bee_path", RoundPath("The bee's round", {"tag_bee"}, 260, 70, 8, false),
         {"mob=bee_path.mob", "moxva:process=animation/bee_path.moxva"});

    // Tumbleweed rolls along +x (turning about y); six lines across the village.
    single("tumbleweed",
            Thing("The tumbleweed", "mesh weed material " + M("tumbleweed") +
                                        "\nsphere center 0 0 15 radius 15 15 15 rings 4 segments 6 joint part\n"
                                        "box center 0 0 15 size 34 2 2 joint part\nbox center 0 0 15 size 2 34 2 joint part\n"
                                        "box center 0 0 15 size 2 2 34 joint part\n",
                  "clip process fps 10 frames 10 loop\nkey 0 part\nkey 0.9 part rotate 0 324 0\n", "0 0 15"),
           "process", "tumbleweed_twist");
    // The joint turns about the weed's centre.
    {
        std::vector<std::vector<float>> lines;
        for (int i = 0; i < 6; ++i)
            lines.push_back({-1400.0f, -420.0f + 160.0f * i, 0.0f});
        std::ostringstream s;
        s << PathHead("The tumbleweed's lines across the village", Numbered("tag_tumbleweed_", 6), lines)
          << "clip process fps 4 frames 33\n";
        for (int i = 1; i <= 6; ++i)
            s << "key 0 carrier_" << i << "\nkey 4 carrier_" << i << " move 1400 " << F(40.0f * (i % 3) - 40)
              << " 0\nkey 8 carrier_" << i << " move 2800 " << F(-30.0f * (i % 2)) << " 0\n";
        process("tumbleweed_path_game_village", s.str());
    }
    // The web hangs in the model's x-z plane, unanimated; its path sways it gently on a fence post.
    Make("web",
         [] {
             std::ostringstream s;
             s << "# The spider web: threads from a centre and a ring\njoint root pivot 0 0 0\nmesh web material "
               << M("web") << "\n";
             for (int i = 0; i < 2; ++i)
                 s << "box center 0 0 0 size " << (i % 2 ? "0.6 0.3 40" : "40 0.3 0.6") << " joint root\n";
             s << "cylinder center 0 0 0 radius 14 height 0.3 axis y segments 8 joint root\n";
             return s.str();
         }(),
         {"mob=web.mob"});
    {
        std::ostringstream s;
        s << PathHead("The web's sway on its post", {"tag_web"}, {{-380.0f, 280.0f, 60.0f}})
          << "clip process fps 4 frames 16 loop\nkey 0 carrier_1 rotate 4 0 0\nkey 2 carrier_1 rotate -4 0 0 move 0 10 2\n";
        process("web_path", s.str());
    }
}

void MakeAll()
{
    gen::AddAtlasTexture("pests", "mole", {{110, 85, 70}, {235, 150, 160}}, Speckle);
    gen::AddMaterial("pest_mole", "Pests", "pests", "mole", true);
    Material("earth", {120, 85, 50}, false);
    Material("spark", {255, 240, 120}, false);
    Material("star", {255, 220, 40}, false);
    Material("coin", {240, 190, 40}, false);
    Material("bucket", {160, 165, 175}, false);
    Material("helmet", {90, 110, 70}, false);
    Material("flash", {255, 250, 200}, false);
    Material("bird", {90, 80, 70}, true);
    Material("bird_small", {200, 120, 60}, true);
    Material("owl", {150, 120, 80}, true);
    Material("path", {255, 255, 255}, false);
    Material("apple", {210, 40, 30}, false);
    Material("ashberry", {230, 80, 30}, false);
    Material("stalk", {90, 70, 40}, false);
    Material("carp", {210, 150, 50}, false);
    Material("fish_small", {150, 170, 200}, false);
    Material("frog", {80, 170, 60}, false);
    Material("maple", {220, 90, 30}, false);
    Material("bee", {240, 200, 30}, false);
    Material("bee_wing", {230, 240, 250}, false);
    Material("tumbleweed", {180, 150, 100}, false);
    Material("web", {235, 235, 240}, false);
    MakeMole();
    MakeTargets();
}

} // namespace

int main(int argc, char** argv) { return gen::Run(argc, argv, "pest_models", "STORE_FOLDER [STAMP]", 0, MakeAll); }
