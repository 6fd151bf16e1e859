// dance_models: writes the outro's nine dancers on the people's shared skeleton with their 21 dance moves, the outro's five stage models, and the credits' camera and walk paths over the town.
#include "generator_support.h"
#include "people_body.h"
#include "tool.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gen::F;
using gen::Make;
using gen::people::Hat;
namespace people = gen::people;

std::string V(float x, float y, float z) { return F(x) + " " + F(y) + " " + F(z); }

// A dancer: its file under store/models/dance, the stem of its move clips, the person it is (whose materials
// and scale it shares), its skirt and hat (the alien has its antennae without one).
struct Dancer {
    const char* file;
    const char* stem;
    const char* person;
    float scale;
    bool skirt;
    Hat hat;
};

const Dancer kDancers[9] = {
    {"npc_alien_dance", "npc_alien_dance_", "npc_alien", 0.9f, false, Hat::None},
    {"npc_confect_dance", "npc_confect_", "npc_confect", 0.95f, true, Hat::Chef},
    {"npc_cook_dance", "npc_cook_", "npc_cook", 1.05f, false, Hat::Chef},
    {"npc_elder_dance", "npc_elder_", "npc_elder", 0.95f, false, Hat::None},
    {"npc_female_cowgirl_dance", "npc_female_cowgirl_dance_", "npc_female_cowgirl", 0.95f, true, Hat::Cowboy},
    {"npc_grandma_dance", "npc_grandma_", "npc_grandma", 0.95f, true, Hat::None},
    {"npc_grandpa_dance", "npc_grandpa_", "npc_grandpa", 1.0f, false, Hat::Cap},
    {"npc_male_cowboy_dance", "npc_male_cowboy_dance_", "npc_male_cowboy", 1.0f, false, Hat::Cowboy},
    {"npc_mayor", "npc_mayor_", "npc_mayor", 1.05f, false, Hat::Top},
};

const char* const kMoves[21] = {"end",        "jump_1",        "jump_2",   "jump_high",     "jump_round",
                                "jump_small", "step_1_l",      "step_1_l_hand", "step_1_r", "step_1_r_hand",
                                "step_2_l",   "step_2_l_hand", "step_2_r", "step_2_r_hand", "step_3_l",
                                "step_3_r",   "step_4_l",      "step_4_r", "step_side_l",   "step_side_r",
                                "turn"};

// Out to the pose at `peak` and back to rest at `end`.
std::string Swing(const std::string& joint, float peak, float end, const std::string& what)
{
    return "key 0 " + joint + "\nkey " + F(peak) + " " + joint + " " + what + "\nkey " + F(end) + " " + joint + "\n";
}

// A hop: the hips rise by `height` at the middle of [from, to] and land again.
std::string Hop(float from, float to, float height)
{
    return "key " + F(from) + " hips\nkey " + F((from + to) / 2) + " hips move 0 0 " + F(height) + "\nkey " + F(to) +
           " hips\n";
}

std::string ArmsUp(float peak, float end)
{
    return Swing("arm_l", peak, end, "rotate 0 150 0") + Swing("arm_r", peak, end, "rotate 0 -150 0");
}

// A dance move by its name, at 15 frames a second; every move plays once. "_l" moves lead with the left leg,
// "_hand" moves raise the arm of that side as well.
std::string Move(const std::string& name)
{
    std::ostringstream s;
    auto header = [&s, &name](float seconds) {
        s << "clip " << name << " fps 15 frames " << static_cast<int>(seconds * 15 + 0.5f) << "\n";
    };
    const bool left = name.find("_l") != std::string::npos;
    const std::string side = left ? "l" : "r";
    const float sign = left ? 1.0f : -1.0f;
    const bool hand = name.find("_hand") != std::string::npos;
    if (name == "end") {
        header(2.0f);
        s << "key 0 spine\nkey 0.8 spine rotate -40 0 0\nkey 2 spine rotate -40 0 0\n"
          << "key 0 arm_l\nkey 0.8 arm_l rotate 0 60 0\nkey 2 arm_l rotate 0 60 0\n"
          << "key 0 arm_r\nkey 0.8 arm_r rotate 0 -60 0\nkey 2 arm_r rotate 0 -60 0\n";
    } else if (name == "turn") {
        header(1.2f);
        s << "key 0 root\nkey 0.6 root rotate 0 0 180\nkey 1.2 root rotate 0 0 360\n" << Hop(0, 1.2f, 8);
    } else if (name == "jump_1") {
        header(1.0f);
        s << Hop(0, 1, 25) << Swing("shin_l", 0.5f, 1, "rotate 40 0 0") << Swing("shin_r", 0.5f, 1, "rotate 40 0 0")
          << ArmsUp(0.5f, 1);
    } else if (name == "jump_2") {
        header(1.0f);
        s << "key 0 hips\nkey 0.25 hips move 0 0 15\nkey 0.5 hips\nkey 0.75 hips move 0 0 15\nkey 1 hips\n" << Swing("arm_l", 0.5f, 1, "rotate 0 90 0")
          << Swing("arm_r", 0.5f, 1, "rotate 0 -90 0");
    } else if (name == "jump_high") {
        header(1.2f);
        s << Hop(0, 1.2f, 55) << ArmsUp(0.6f, 1.2f) << Swing("shin_l", 0.6f, 1.2f, "rotate 60 0 0")
          << Swing("shin_r", 0.6f, 1.2f, "rotate 60 0 0");
    } else if (name == "jump_round") {
        header(1.2f);
        s << Hop(0, 1.2f, 25) << "key 0 root\nkey 0.6 root rotate 0 0 180\nkey 1.2 root rotate 0 0 360\n"
          << ArmsUp(0.6f, 1.2f);
    } else if (name == "jump_small") {
        header(0.6f);
        s << Hop(0, 0.6f, 10);
    } else if (name.compare(0, 7, "step_1_") == 0) {
        // A step out to the side and back, the body swaying over it.
        header(1.0f);
        s << Swing("leg_" + side, 0.5f, 1, "rotate 0 " + F(-25 * sign) + " 0")
          << Swing("hips", 0.5f, 1, "move " + F(8 * sign) + " 0 -4")
          << Swing("chest", 0.5f, 1, "rotate 0 " + F(8 * sign) + " 0");
        if (hand)
            s << Swing("arm_" + side, 0.5f, 1, "rotate 0 " + F(150 * sign) + " 0");
    } else if (name.compare(0, 7, "step_2_") == 0) {
        // A kick forward (towards -y).
        header(1.0f);
        s << Swing("leg_" + side, 0.5f, 1, "rotate -45 0 0") << Swing("hips", 0.5f, 1, "move 0 0 -5")
          << Swing("arm_" + std::string(left ? "r" : "l"), 0.5f, 1, "rotate 30 0 0");
        if (hand)
            s << Swing("arm_" + side, 0.5f, 1, "rotate 0 " + F(150 * sign) + " 0");
    } else if (name.compare(0, 7, "step_3_") == 0) {
        // Heel and toe: the foot taps forward twice.
        header(1.2f);
        s << "key 0 leg_" << side << "\nkey 0.3 leg_" << side << " rotate -25 0 0\nkey 0.6 leg_" << side
          << "\nkey 0.9 leg_" << side << " rotate -25 0 0\nkey 1.2 leg_" << side << "\n"
          << Swing("forearm_l", 0.6f, 1.2f, "rotate -80 0 0") << Swing("forearm_r", 0.6f, 1.2f, "rotate -80 0 0");
    } else if (name.compare(0, 7, "step_4_") == 0) {
        // A cross step: the leg swings across the other and back.
        header(1.0f);
        s << Swing("leg_" + side, 0.5f, 1, "rotate 0 " + F(20 * sign) + " 0")
          << Swing("spine", 0.5f, 1, "rotate 0 0 " + F(20 * sign))
          << Swing("arm_" + side, 0.5f, 1, "rotate 0 " + F(70 * sign) + " 0");
    } else if (name == "step_side_l" || name == "step_side_r") {
        // A slide out to the side and back, arms swinging with it.
        header(1.2f);
        s << Swing("hips", 0.6f, 1.2f, "move " + F(30 * sign) + " 0 0")
          << Swing("leg_" + side, 0.3f, 0.6f, "rotate 0 " + F(-20 * sign) + " 0")
          << Swing("arm_l", 0.6f, 1.2f, "rotate 0 60 0") << Swing("arm_r", 0.6f, 1.2f, "rotate 0 -60 0");
    } else {
        throw mdl::Error("no dance move " + name);
    }
    return s.str();
}

// A dancer's body on the people's skeleton (the dancers take the people's walk and idle clips, which fit only the
// same joints at the same scale), dressed in its person's materials.
std::string Body(const Dancer& d)
{
    const float k = d.scale;
    const std::string p = d.person;
    const bool alien = p == "npc_alien";
    std::ostringstream s;
    s << "# " << d.file << ": the outro's dancing " << p << " on the people's skeleton\n" << people::Skeleton(k)
      << people::Clothes(k, "people_" + p + "_coat.mom", "people_" + p + "_legs.mom", d.skirt)
      << people::Skin(k, alien ? "people_alien_skin.mom" : "people_skin.mom", false) << "mesh hair material people_"
      << p << "_hair.mom\n"
      << (alien ? people::Antennae(k) : people::Hair(k)) << people::HatShapes(k, d.hat) << people::FootTags(k);
    for (const char* move : kMoves)
        s << Move(move);
    return s.str();
}

// --- the outro's stages: the dancers' places, walk-ins and the camera ---

struct Place {
    float x, y;
};

// The nine places in the town square before the fountain, by actor slot: the alien in the middle, the early
// joiners nearest it, in an arc so a later walker passes behind those already dancing.
Place PlaceOf(int slot)
{
    const float xs[9] = {0, 320, -160, -240, -80, 240, 80, 160, -320};
    const float x = xs[slot];
    return {x, 40 + std::fabs(x) * 0.45f};
}

// The stage time each slot joins the dance (the branch's walk-in table); the alien dances from the start.
const float kJoin[9] = {0.0f, 16.0f, 10.1f, 14.0f, 6.2f, 14.0f, 6.2f, 10.1f, 14.0f};

std::string CarrierJoints()
{
    std::ostringstream s;
    s << "joint root pivot 0 0 0\n";
    for (int i = 0; i < 9; ++i) {
        const Place p = PlaceOf(i);
        s << "joint place_" << i + 1 << " parent root pivot " << V(p.x, p.y, 0) << "\n";
    }
    s << "joint cam parent root pivot 0 150 0\njoint cam_target parent root pivot 0 150 0\n"
      << "mesh marker material hub_path.mom\nbox center 0 0 -40 size 1 1 1 joint root\n";
    for (int i = 0; i < 9; ++i) {
        const Place p = PlaceOf(i);
        s << "tag tag_npc_" << i + 1 << " position " << V(p.x, p.y, 0) << " joint place_" << i + 1 << "\n";
    }
    return s.str();
}

// Stage 1, the walk-in (17 s): the eight walk in from the sides, each reaching its place half a second before
// it joins and turning to face the camera; the camera comes down from high over the square.
std::string WalkInStage()
{
    std::ostringstream s;
    s << "# The outro's walk-in: the dancers come in from both sides to their places\n" << CarrierJoints()
      << "tag tag_cam_outro position 0 -1100 700 joint cam\ntag tag_cam_outro_target position 0 150 80 joint cam_target\n"
      << "clip process fps 10 frames 170\n";
    for (int i = 1; i < 9; ++i) {
        const Place p = PlaceOf(i);
        const float from = p.x < 0 ? -1100.0f : 1100.0f;
        const float arrive = kJoin[i] - 0.5f;
        const float start = std::max(0.0f, arrive - std::fabs(from - p.x) / 160.0f);
        // Walking along +x faces the figure (which looks along -y) a quarter turn anticlockwise.
        const float facing = p.x < 0 ? 90.0f : -90.0f;
        const std::string j = "place_" + std::to_string(i + 1);
        s << "key 0 " << j << " rotate 0 0 " << F(facing) << " move " << V(from - p.x, 0, 0) << "\n";
        if (start > 0.0f)
            s << "key " << F(start) << " " << j << " rotate 0 0 " << F(facing) << " move " << V(from - p.x, 0, 0) << "\n";
        s << "key " << F(arrive) << " " << j << " rotate 0 0 " << F(facing) << "\n"
          << "key " << F(kJoin[i] - 0.05f) << " " << j << "\n";
    }
    s << "key 0 cam move 0 200 500\nkey 8 cam move 0 100 100\nkey 17 cam\n"
      << "key 0 cam_target move 0 100 0\nkey 17 cam_target\n";
    return s.str();
}

// A dance section (6 s): the dancers at their places, the camera on its own move.
std::string DanceStage(int which)
{
    std::ostringstream s;
    s << "# The outro's dance section " << which << ": a camera move over the nine dancers\n" << CarrierJoints()
      << "tag tag_cam_outro position 0 -1100 500 joint cam\ntag tag_cam_outro_target position 0 150 80 joint cam_target\n"
      << "clip process fps 10 frames 60\n";
    switch (which) {
    case 3: // a slow slide from the left to the right, looking straight along +y as every camera here does
        s << "key 0 cam move -300 0 0\nkey 6 cam move 300 0 0\n"
          << "key 0 cam_target move -300 0 0\nkey 6 cam_target move 300 0 0\n";
        break;
    case 4: // in close on the middle, then back
        s << "key 0 cam move 0 400 -200\nkey 3 cam move 0 550 -250\nkey 6 cam move 0 300 -150\n"
          << "key 0 cam_target move 0 0 20\nkey 6 cam_target\n";
        break;
    case 5: // from the right, rising
        s << "key 0 cam move 250 200 -200\nkey 6 cam move -100 0 150\n"
          << "key 0 cam_target move 250 0 0\nkey 6 cam_target move -100 0 0\n";
        break;
    default: // stage 2: loaded, never played
        s << "key 0 cam\nkey 6 cam\n";
        break;
    }
    return s.str();
}

// --- the credits: the camera's flight and the four figures' walks over the town ---

// One model for both: its "process" flies "tag_credits_cam" across the town and back (40 s) and carries
// "tag_npc_1".."tag_npc_4" round four circles in the square (the scene's path instances walk those).
std::string CreditsModel()
{
    const Place centres[4] = {{-260, 60}, {240, 40}, {-120, 220}, {150, 240}};
    const float radius[4] = {150, 130, 110, 120};
    std::ostringstream s;
    s << "# The credits' camera flight and the four figures' walks over the town\njoint root pivot 0 0 0\n"
      << "joint cam parent root pivot 0 300 0\njoint cam_target parent root pivot 0 260 40\n";
    for (int i = 0; i < 4; ++i)
        s << "joint carrier_" << i + 1 << " parent root pivot " << V(centres[i].x, centres[i].y, 0) << "\n";
    s << "mesh marker material hub_path.mom\nbox center 0 0 -40 size 1 1 1 joint root\n"
      << "tag tag_credits_cam position 0 -900 520 joint cam\ntag tag_credits_cam_target position 0 260 40 joint cam_target\n";
    for (int i = 0; i < 4; ++i)
        s << "tag tag_npc_" << i + 1 << " position " << V(centres[i].x + radius[i], centres[i].y, 0) << " joint carrier_"
          << i + 1 << "\n";
    // 15 frames a second: the scene takes the camera from the frames as they are, without blending between them.
    s << "clip process fps 15 frames 600 loop\n"
      // The camera looks straight along +y the whole way (the scene's camera is upright only so): it slides
      // sideways with its target and comes lower and nearer over the square halfway.
      << "key 0 cam move -450 0 0\nkey 20 cam move 450 250 -180\nkey 40 cam move -450 0 0\n"
      << "key 0 cam_target move -450 0 0\nkey 20 cam_target move 450 0 0\nkey 40 cam_target move -450 0 0\n";
    for (int i = 0; i < 4; ++i) {
        const std::string c = "carrier_" + std::to_string(i + 1);
        // Clockwise, so a figure facing -y walks forwards; one round in 20 s.
        s << "key 0 " << c << "\nkey 10 " << c << " rotate 0 0 -180\nkey 20 " << c << " rotate 0 0 -360\n"
          << "key 30 " << c << " rotate 0 0 -540\nkey 40 " << c << " rotate 0 0 -720\n";
    }
    return s.str();
}

void MakeAll()
{
    for (const Dancer& d : kDancers) {
        std::vector<std::string> requests = {std::string("mob=dance/") + d.file + ".mob"};
        for (const char* move : kMoves)
            requests.push_back(std::string("mobsa:") + move + "=dance/" + d.stem + move + ".mobsa");
        Make(d.file, Body(d), requests);
    }
    const std::string stages = "../cut_scenes/cut_scene_outro/";
    Make("outro_stage_1", WalkInStage(), {"mob=" + stages + "stage_1.mob", "mobva:process=" + stages + "stage_1.mobva"});
    for (int k = 2; k <= 5; ++k) {
        const std::string n = stages + "stage_" + std::to_string(k);
        Make("outro_stage_" + std::to_string(k), DanceStage(k), {"mob=" + n + ".mob", "mobva:process=" + n + ".mobva"});
    }
    Make("credits", CreditsModel(), {"mob=credits.mob", "mobva:process=animation/credits.mobva"});
}

} // namespace

int main(int argc, char** argv) { return gen::Run(argc, argv, "dance_models", "STORE_FOLDER [STAMP]", 0, MakeAll); }
