// The pointer hint's rows and placement: special items, storage, well, production buildings, their board signs and
// the two transports.
#include "ui/HintContents.h"

#include "core/DeviceManager.h"
#include "core/Utils.h"
#include "play/GameTutorial.h"
#include "play/GameUICallback.h"
#include "ui/Hint.h"

namespace vdr {

namespace {

// Chooses the layout type, texts and icons that the pointer hint shows for a subject, and puts the
// hint beside the pointer. FillPointerHint branches on the kind of subject and makes every refusal
// before its first call on the hint. Each row starts with SetType, so the preset is applied before
// the texts and icons go in. PlaceBesidePointer measures the hint's rectangle as it stands, so the
// filling has to come first.
constexpr uint32_t kWell = 101, kStorage = 106;

// The three special items and their caption and text keys.
struct SpecialItem {
    uint32_t uid;
    const char16_t* caption;
    const char16_t* text;
};
// Searched by uid from the top; an item that isn't listed gets no hint at all.
const SpecialItem kSpecialItems[] = {
    {326, u"$brown_egg_hint_caption", u"$brown_egg_hint"},
    {327, u"$sweter_hint_caption", u"$sweter_hint"},
    {328, u"$nut_paste_hint_caption", u"$nut_paste_hint"},
};

// "%s %d": the name key's text followed by the level.
std::u16string Title(const PointerHintSubject& s) { return kel::wstrprintf(u"%s %d", s.nameKey.c_str(), s.level); }

// Shared by buildings and their board signs. The caller sets the type first and adds the time
// labels itself, because the two layouts differ in those.
void Production(Hint& hint, const PointerHintSubject& s)
{
    hint.SetIcon1(s.input1);
    hint.SetIcon2(s.input2);
    hint.SetIcon3(s.output);
    hint.SetText(Title(s).c_str());
}

} // namespace

bool FillPointerHint(Hint& hint, const PointerHintSubject& s, IGameUICallback& locks)
{
    switch (s.kind) {
    case PointerHintSubject::ITEM:
        for (const SpecialItem& item : kSpecialItems) {
            if (item.uid != s.uid)
                continue;
            hint.SetType(4);
            hint.SetText(item.caption);
            hint.SetText2(item.text);
            return true;
        }
        return false;
    case PointerHintSubject::BUILDING:
        if (s.emptyPlot)
            return false;
        // The storage and the well return inside their own branches, so neither reaches the
        // production row below.
        if (s.uid == kStorage) {
            if (locks.isLocked(LOCK_STORAGE))
                return false;
            hint.SetType(2);
            return true;
        }
        if (s.uid == kWell) {
            if (locks.isLocked(LOCK_WELL))
                return false;
            // Levels below 4 use the icon 100 + level, so level 3 gives 103. From 4 up the icon
            // stays at 104, because 105 would already be the storage's first code in the icon
            // tables.
            if (s.level >= 4) {
                hint.SetType(6);
                hint.SetText2(u"$well_4_description");
                hint.SetIcon1(104);
            } else {
                hint.SetType(5);
                hint.SetIcon1(static_cast<uint32_t>(100 + s.level));
            }
            hint.SetText(Title(s).c_str());
            return true;
        }
        hint.SetType(0);
        Production(hint, s);
        hint.SetTimeText1(s.productionTime);
        return true;
    case PointerHintSubject::BOARD_SIGN:
        if (s.emptyPlot)
            return false;
        // Both time labels carry the building's own time, whichever board the sign offers.
        hint.SetType(1);
        Production(hint, s);
        hint.SetTimeText3(s.productionTime);
        hint.SetTimeText2(s.productionTime);
        return true;
    case PointerHintSubject::TRUCK:
    case PointerHintSubject::PLANE: {
        const bool truck = s.kind == PointerHintSubject::TRUCK;
        // The lock is asked only for a transport that is present. isActionAllowed answers in the
        // opposite sense to the isLocked calls above, hence the negation.
        if (!s.present || !locks.isActionAllowed(truck ? LOCK_TRUCK : LOCK_PLANE))
            return false;
        hint.SetType(4);
        hint.SetText(truck ? u"$trans_car" : u"$trans_plane");
        hint.SetText2(truck ? u"$car_hint" : u"$plane_hint");
        return true;
    }
    default:
        return false;
    }
}

void PlaceBesidePointer(Hint& hint, int32_t x, int32_t y, int32_t offset)
{
    const kel::DeviceManager& device = kel::DeviceManager::instance();
    // A screen size of zero or less counts as 1, which keeps the divisions below defined.
    const float w = device.width > 0 ? static_cast<float>(device.width) : 1.0f;
    const float h = device.height > 0 ? static_cast<float>(device.height) : 1.0f;
    float fx = static_cast<float>(x + offset) / w;
    float fy = static_cast<float>(y + offset) / h;
    kel::Rect r;
    hint.GetAbsoluteRect(r);
    const float width = (r.right - r.left) / w, height = (r.bottom - r.top) / h;
    // Example: on a screen 1000 wide, with x 800, offset 30 and a hint 300 wide, fx is 0.83 and
    // 0.83 + 0.3 passes 1. fx becomes 0.53, so the hint's right edge lands on 0.83, where its left
    // edge would have been.
    if (fx + width > 1.0f)
        fx -= width;
    if (fy + height > 1.0f)
        fy -= height;
    // x and y are fractions of the screen here, so the hint must be in percent mode. It is shown
    // only once it has its place.
    hint.set_positioning(kel::GUI::POSITION_PERCENTS);
    hint.set_x(fx);
    hint.set_y(fy);
    hint.Show(true);
}

} // namespace vdr
