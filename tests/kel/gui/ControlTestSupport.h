// Control-tree test helpers: a fixture skin made by the skin tool, a drawable skinned control and a recording handler.
#pragma once

#include "GuiTestSupport.h"
#include "gui/Container.h"
#include "gui/DirectXWidget.h"
#include "gui/MenuHandler.h"
#include "gui/Skin.h"
#include "gui/Window.h"
#include "skins.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace gui_test {

// One 64x64 atlas: four 32x32 framed cells (red, green, blue, grey) with 4-pixel frames, and elements:
// "body" (every state but checked; focused shares pressed's cell), "border10" (borders 10 on a 64x64 cut,
// normal only), "gauge" (8-pixel borders over the whole atlas), "gauge-cell" (the green cell, borders 4) and "tile"
// (the whole atlas, no borders).
inline const char* FixtureSkinText()
{
    return "font DejaVuSans.ttf 16 0xFFFFFFFF 0 0xFF000000 0 0xFF000000\n"
           "atlas fixture 64 64\n"
           "frame 0 0 32 32 4 0xffffffff 0xffd04040 0xff802020\n"
           "frame 32 0 32 32 4 0xffffffff 0xff40d040 0xff208020\n"
           "frame 0 32 32 32 4 0xffffffff 0xff4060e0 0xff203080\n"
           "frame 32 32 32 32 4 0xffffffff 0xff909090 0xff505050\n"
           "skin fixture button\n"
           "element body\n"
           "state normal fixture rect 0 0 32 32 4 4 4 4\n"
           "state hover fixture rect 32 0 32 32 4 4 4 4\n"
           "state pressed fixture rect 0 32 32 32 4 4 4 4\n"
           "state focused fixture rect 0 32 32 32 4 4 4 4\n"
           "state disabled fixture rect 32 32 32 32 4 4 4 4\n"
           "element border10\n"
           "state normal fixture rect 0 0 64 64 10 10 10 10\n"
           "element gauge\n"
           "state normal fixture rect 0 0 64 64 8 8 8 8\n"
           "element gauge-cell\n"
           "state normal fixture rect 32 0 32 32 4 4 4 4\n"
           "element tile\n"
           "state normal fixture rect 0 0 64 64 0 0 0 0\n";
}

// The fixture skin as .moss bytes from the skin tool, loaded into a container (with a renderer, its atlas too).
inline bool LoadFixtureSkin(kel::GUI::SkinContainer& container)
{
    skins::MossFile file;
    std::string error;
    if (!skins::ParseDescription(FixtureSkinText(), ".", file, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    const std::vector<uint8_t> bytes = skins::WriteMoss(file);
    char* block = static_cast<char*>(std::malloc(bytes.size() + 1));
    std::memcpy(block, bytes.data(), bytes.size());
    kel::ResourceData stream("fixture.moss", block, static_cast<int>(bytes.size()), 0);
    return container.LoadFromFile(&stream);
}

inline kel::GUI::SkinElement* FixtureElement(kel::GUI::SkinContainer& container, const char* name)
{
    kel::GUI::Skin* skin = container.FindSkin(kel::GUI::CONTROL_BUTTON, "fixture");
    return skin ? skin->FindElement(name) : nullptr;
}

// A skinned control that draws its body through its render widget, as the built-in controls do.
class Body : public kel::GUI::SkinnedControl {
public:
    Body(const char* name, kel::GUI::ParentControl* parent, kel::GUI::SkinElement* element = nullptr)
        : SkinnedControl(kel::GUI::CONTROL_BUTTON, name, parent, false), widget(kel::GUI::CreateRenderWidget(this))
    {
        positioning = kel::GUI::POSITION_ABSOLUTE;
        if (element)
            SetElementsSkin(element);
    }
    void Draw() override
    {
        if (widget && visible && stateRecord)
            widget->Draw();
    }
    void DrawFlat(uint32_t colour) override
    {
        if (widget)
            widget->DrawQueued(colour);
    }
    kel::GUI::DirectXWidget* dx() const { return static_cast<kel::GUI::DirectXWidget*>(widget.get()); }

    std::unique_ptr<kel::GUI::Widget> widget;
};

// Every control event, with the control's name ("" for none).
class RecordingHandler : public kel::GUI::MenuHandler {
public:
    struct Entry {
        std::string name;
        int32_t code, x, y;
        uint16_t key;
    };
    void onUpdate(kel::GUI::Container*) override {}
    void onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event) override
    {
        events.push_back({control && control->name ? control->name : "", event.code, event.x, event.y,
                          event.key.virtualKey});
    }
    std::vector<Entry> events;
};

} // namespace gui_test
