// What each kind of hint shows: the pointer hint's rows for what rests under the pointer, its place beside the
// pointer, and the world map's medal modes.
#pragma once

#include <cstdint>
#include <string>

namespace vdr {

class Hint;
class IGameUICallback;

// What the pointer rests on, as the pointer hint reads it.
struct PointerHintSubject {
    enum Kind : int32_t { NOTHING, ITEM, BUILDING, BOARD_SIGN, TRUCK, PLANE };
    Kind kind = NOTHING;
    // The item's uid, or the building's base uid (101 the well, 106 the storage).
    uint32_t uid = 0;
    // The building's name key ("$build_mixer"), its level (1-4) and what it makes, for buildings and their signs.
    std::u16string nameKey;
    int32_t level = 0;
    bool emptyPlot = false;
    uint32_t input1 = 0, input2 = 0, output = 0;
    uint32_t productionTime = 0;
    // The transport is in the scene (bought).
    bool present = true;
};

// Fills the hint by the first row that matches; false, with the hint untouched, when the subject shows no hint.
bool FillPointerHint(Hint& hint, const PointerHintSubject& subject, IGameUICallback& locks);

// Beside the pointer by offset pixels as fractions of the screen, on the other side of the pointer where the hint
// would cross the right or bottom edge; then shown.
void PlaceBesidePointer(Hint& hint, int32_t x, int32_t y, int32_t offset);

// The pointer hint's offset: 20 for a board sign, else 30.
inline int32_t PointerHintOffset(PointerHintSubject::Kind kind) { return kind == PointerHintSubject::BOARD_SIGN ? 20 : 30; }

} // namespace vdr
