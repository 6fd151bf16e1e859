// Built-in control test helpers: one skin of every control kind made by the skin tool, and drawing set-up.
#pragma once

#include "ControlTestSupport.h"

#include <string>

namespace gui_test {

// A 128x64 atlas of eight 32x32 cells: red, green, clear frame, check mark (top row); blue, grey,
// yellow, dark (bottom row); and a 64x16 green gauge of its own for the progress fill. Every kind has a skin
// "test"; the scroll bar's is "scrollbar-default".
inline const char* BuiltinSkinText()
{
    // Each state line names an atlas and a rectangle that must agree with a cell drawn further up:
    // the button's hover rectangle "32 0 32 32" is the cell drawn by "frame 32 0 32 32", so moving
    // a cell means changing the states that use it. The clear frame is a transparent fill with
    // four bars 3 wide on top; its right bar starts at 64 + 32 - 3 = 93 and its bottom one at 32 -
    // 3 = 29.
    return "font DejaVuSans.ttf 16 0xFFFFFFFF 0 0xFF000000 0 0xFF000000\n"
           "atlas ctl 128 64\n"
           "frame 0 0 32 32 4 0xffffffff 0xffd04040 0xff802020\n"
           "frame 32 0 32 32 4 0xffffffff 0xff40d040 0xff208020\n"
           "fill 64 0 32 32 0x00000000\n"
           "fill 64 0 32 3 0xffffffff\nfill 64 29 32 3 0xffffffff\nfill 64 0 3 32 0xffffffff\nfill 93 0 3 32 0xffffffff\n"
           "fill 96 0 32 32 0x00000000\n"
           "check 96 0 32 32 4 0xff20ff20\n"
           "frame 0 32 32 32 4 0xffffffff 0xff4060e0 0xff203080\n"
           "frame 32 32 32 32 4 0xffffffff 0xff909090 0xff505050\n"
           "frame 64 32 32 32 4 0xff000000 0xfff0e040 0xffa09020\n"
           "frame 96 32 32 32 4 0xff000000 0xff303030 0xff101010\n"
           "atlas bar 64 16\n"
           "frame 0 0 64 16 3 0xffffffff 0xff60e060 0xff208020\n"
           "skin test button\n"
           "element button-body\n"
           "state normal ctl rect 0 0 32 32 4 4 4 4\n"
           "state hover ctl rect 32 0 32 32 4 4 4 4\n"
           "state pressed ctl rect 0 32 32 32 4 4 4 4\n"
           "state focused ctl rect 0 32 32 32 4 4 4 4\n"
           "state disabled ctl rect 32 32 32 32 4 4 4 4\n"
           "skin test checkbutton\n"
           "element button-body\n"
           "state normal ctl rect 0 0 32 32 4 4 4 4\n"
           "state hover ctl rect 32 0 32 32 4 4 4 4\n"
           "state focused ctl rect 0 0 32 32 4 4 4 4\n"
           "state disabled ctl rect 32 32 32 32 4 4 4 4\n"
           "state checked ctl rect 0 32 32 32 4 4 4 4\n"
           "skin test checkbox\n"
           "element checkbox-body\n"
           "state normal ctl rect 32 32 32 32 4 4 4 4\n"
           "element checkbox-select\n"
           "state normal ctl rect 96 0 32 32 0 0 0 0\n"
           "skin test label\n"
           "element label-body\n"
           "state normal ctl rect 96 32 32 32 4 4 4 4\n"
           "skin test panel\n"
           "element panel-body\n"
           "state normal ctl rect 0 32 32 32 4 4 4 4\n"
           "skin test edit\n"
           "element edit-body\n"
           "state normal ctl rect 96 32 32 32 4 4 4 4\n"
           "state focused ctl rect 96 32 32 32 4 4 4 4\n"
           "skin test progressbar\n"
           "element progressbar-body\n"
           "state normal ctl rect 96 32 32 32 4 4 4 4\n"
           "element progressbar-scale\n"
           "state normal bar rect 0 0 64 16 3 3 3 3\n"
           "element progressbar-up-body\n"
           "state normal ctl rect 64 0 32 32 4 4 4 4\n"
           "skin test trackbar\n"
           "element trackbar-body\n"
           "state normal ctl rect 96 32 32 32 4 4 4 4\n"
           "element trackbar-scale\n"
           "state normal ctl rect 32 0 32 32 4 4 4 4\n"
           "element trackbar-point\n"
           "state normal ctl rect 64 32 32 32 4 4 4 4\n"
           "state hover ctl rect 0 0 32 32 4 4 4 4\n"
           "state pressed ctl rect 0 32 32 32 4 4 4 4\n"
           "skin scrollbar-default scrollbar\n"
           "element scroll-body\n"
           "state normal ctl rect 32 32 32 32 4 4 4 4\n"
           "element scroll-slider\n"
           "state normal ctl rect 64 32 32 32 4 4 4 4\n";
}

// Takes the description through the whole tool chain: parse the text, write the result as moss
// bytes, then load those bytes as if they came from a resource. The result is false either when
// parsing fails or when the container refuses the bytes.
inline bool LoadSkinText(kel::GUI::SkinContainer& container, const char* text)
{
    skins::MossFile file;
    std::string error;
    if (!skins::ParseDescription(text, ".", file, error)) {
        // ADD_FAILURE records the parser's message but does not leave the function, so the return
        // is needed to keep a half-parsed file from being written and loaded.
        ADD_FAILURE() << error;
        return false;
    }
    const std::vector<uint8_t> bytes = skins::WriteMoss(file);
    // One byte longer than the data; the stream is told the size without the spare byte.
    char* block = static_cast<char*>(std::malloc(bytes.size() + 1));
    std::memcpy(block, bytes.data(), bytes.size());
    kel::ResourceData stream("builtin.moss", block, static_cast<int>(bytes.size()), 0);
    return container.LoadFromFile(&stream);
}

// A real renderer on a back buffer, a resource group for the test's textures and the skin above.
class BuiltinFixture : public GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        kel::ContentManager::instance().PushResourceGroup("builtin-test");
        // The size is read here, so a derived fixture that wants another back buffer has to change
        // width_ and height_ before this SetUp runs.
        startDrawing(width_, height_);
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with an
        // unloaded skin; TearDown still runs and pops the group.
        ASSERT_TRUE(LoadSkinText(skins, BuiltinSkinText()));
    }
    void TearDown() override
    {
        kel::ContentManager::instance().PopResourceGroup();
        GuiFixture::TearDown();
    }
    // Absolute placement, skinned with "test", shown.
    template <typename T>
    T& place(T& control, float l, float t, float w, float h)
    {
        // SetRect takes edges while this helper takes a size: place(c, 136, 8, 112, 48) sets the
        // edges 136, 8, 248, 56. The control comes back as its own type, so a call can go straight
        // on to a member of the derived class, as in place(on, ...).checked = true.
        control.set_positioning(kel::GUI::POSITION_ABSOLUTE);
        control.SetRect(l, t, l + w, t + h);
        control.SetSkin(&skins, "test");
        control.SetVisible(true);
        return control;
    }

    unsigned width_ = 256, height_ = 256;
    // Controls are given a pointer to this container, and as a fixture member it outlives the
    // controls that a test body keeps as locals.
    kel::GUI::SkinContainer skins;
};

} // namespace gui_test
