// The hint window's children and content operations.
#include "ui/Hint.h"

#include "core/Log.h"
#include "core/Utils.h"
#include "gui/Image.h"
#include "gui/Label.h"
#include "resource/ContentManager.h"
#include "ui/IconTables.h"

namespace vdr {

namespace {

WString MinutesAndSeconds(uint32_t ms)
{
    kel::TimeRecord record;
    kel::FormatDuration(ms, record);
    return kel::FormatTimeText(record, "%M:%S");
}

} // namespace

Hint::Hint(kel::GUI::Container* parentContainer) : kel::GUI::Window("", parentContainer)
{
    label1 = new kel::GUI::Label("", this);
    label2 = new kel::GUI::Label("", this);
    label3 = new kel::GUI::Label("", this);
    icon1 = new kel::GUI::Image("", this);
    icon2 = new kel::GUI::Image("", this);
    icon3 = new kel::GUI::Image("", this);
    for (kel::GUI::Control* child : std::initializer_list<kel::GUI::Control*>{label1, label2, label3, icon1, icon2, icon3})
        AddChild(child);
    kel::GUI::SkinContainer* skins = kel::ContentManager::instance().LoadSkin("store/gui/vdr.moss");
    SetSkin(skins, "popup-hint-wood");
    for (kel::GUI::Label* label : {label1, label2, label3})
        label->SetSkin(skins, "label-default");
}

void Hint::SetSkin(kel::GUI::SkinContainer* skins, const char* skinName)
{
    kel::GUI::Skin* skin = skins && skinName ? skins->FindSkin(kind, skinName) : nullptr;
    if (!skin) {
        kel::Log::instance().error("vdr::Hint::SetSkin() Skin '%s' not found in container\n", skinName ? skinName : "");
        return;
    }
    SetElementsSkin(skin->FindElement("popup-body"));
}

void Hint::SetText(const char16_t* text) { label1->SetText(text); }
void Hint::SetText2(const char16_t* text) { label2->SetText(text); }
void Hint::SetText3(const char16_t* text) { label3->SetText(text); }

void Hint::SetTimeText1(uint32_t ms) { label2->SetText(MinutesAndSeconds(ms).c_str()); }
void Hint::SetTimeText3(uint32_t ms) { label3->SetText(MinutesAndSeconds(ms).c_str()); }

void Hint::Show(bool on)
{
    if (!visible)
        appearDelay = false;
    kel::GUI::Window::SetVisible(on);
}

void Hint::SetAchievementIcon(uint32_t index)
{
    icon1->SetImageRect(GetAchievementIconTexture(index), 0, 0, 0, 0);
    icon1->useSubRect = false;
}

void Hint::setIcon(kel::GUI::Image* icon, uint32_t uid, bool layout)
{
    if (uid != 0) {
        icon->SetImageRect(GetEntityIconTexture(uid), 0, 0, 0, 0);
        icon->useSubRect = false;
    } else {
        icon->texture = nullptr;
        if (layout)
            icon->SetVisible(true);
    }
}

} // namespace vdr
