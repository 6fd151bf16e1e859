// The lines each story cutscene speaks, in order, with the portrait each is shown with: what the tests expect the
// real cutscene runner to hand the presenter.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace cutscene_lines {

struct Line {
    int32_t speaker;
    std::u16string key;
    bool operator==(const Line& o) const { return speaker == o.speaker && key == o.key; }
};

// Keys prefix1, prefix2, ... with the portrait each is shown with.
inline std::vector<Line> Lines(const std::string& prefix, std::initializer_list<int32_t> speakers)
{
    std::vector<Line> lines;
    int n = 1;
    for (int32_t speaker : speakers) {
        const std::string key = prefix + std::to_string(n++);
        lines.push_back({speaker, std::u16string(key.begin(), key.end())});
    }
    return lines;
}

// By scene id; none for the cutscenes without dialogue (cutscene 16, the outro) and ids that are no cutscene.
inline std::vector<Line> ExpectedLines(int32_t id)
{
    switch (id) {
    case 8: return Lines("$cut_scene_1_text_", {11, 1, 2, 11, 2, 2, 10, 11});
    case 9: return Lines("$cut_scene_2_text_", {11, 1, 11, 1, 2, 11});
    case 10: return Lines("$cut_scene_2a_text_", {11, 1});
    case 11: return Lines("$cut_scene_3_text_", {8, 1, 8, 1, 8, 11, 8});
    case 12: return Lines("$cut_scene_4_text_", {11, 8});
    case 13: return Lines("$cut_scene_4_5_text_", {11, 2, 11, 1, 2});
    case 14: return Lines("$cut_scene_5_text_", {6, 11, 6});
    case 15: return Lines("$cut_scene_6_text_", {7, 11});
    case 16: return Lines("$cut_scene_7_text_", {6, 7});
    case 17: return Lines("$cut_scene_8_text_", {4, 11, 4, 11});
    case 18: return Lines("$cut_scene_9_text_", {11, 5, 11, 5});
    case 20: return Lines("$cut_scene_11_text_", {11, 2, 1, 11, 2, 1, 11, 1, 2});
    case 21: return Lines("$cut_scene_12_text_", {1, 11, 9, 1, 11, 9, 11});
    case 22: return Lines("$cut_scene_13_text_", {9, 11, 1, 9, 11, 9, 11, 1, 9, 11, 9, 11});
    case 23: return Lines("$cut_scene_14_text_", {11});
    case 24: return Lines("$cut_scene_15_text_", {6, 9, 6, 1, 8, 6, 8, 6, 6});
    case 26: return Lines("$cutscene_intro_text_", {11, 11});
    default: return {};
    }
}

} // namespace cutscene_lines
