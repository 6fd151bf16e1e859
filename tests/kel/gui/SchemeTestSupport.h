// Layout test set-up: a working folder whose store links the game's content and holds the fixture layouts.
#pragma once

#include "ControlTestSupport.h"
#include "gui/MenuManager.h"
#include "gui/Scheme.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace gui_test {

inline std::string LayoutFolder()
{
    const char* source = std::getenv("VDR_SOURCE_DIR");
    if (source && *source)
        return std::string(source) + "/tests/kel/gui/layouts";
    const std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/')) + "/layouts";
}

// A memory stream over a layout text.
inline std::unique_ptr<kel::ResourceData> LayoutStream(const std::string& text, const char* name = "test.ui")
{
    char* block = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(block, text.data(), text.size());
    return std::make_unique<kel::ResourceData>(name, block, static_cast<int>(text.size()), 0);
}

// A layout document of one top window holding the given widgets.
inline std::string OneWindow(const std::string& properties, const std::string& items = "")
{
    return "<ui version=\"0.1\"><widget class=\"KELWindow\" name=\"top\"><property>" + properties +
           "</property><item>" + items + "</item></widget></ui>";
}

// Works in a fresh folder: store/ links every folder of the game's store but gui, whose files are
// linked one by one beside copies of the fixture layouts (and their per-resolution folders).
class LayoutFixture : public GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        namespace fs = std::filesystem;
        const fs::path game = fs::absolute(fs::path("store"));
        folder_ = testing_support::MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        const fs::path store = fs::path(folder_) / "store";
        fs::create_directories(store / "gui");
        for (const fs::directory_entry& e : fs::directory_iterator(game))
            if (e.path().filename() != "gui")
                fs::create_symlink(e.path(), store / e.path().filename());
        // The fixture's own layouts take the place of the game's of the same name.
        for (const fs::directory_entry& e : fs::directory_iterator(game / "gui"))
            if (!fs::exists(fs::path(LayoutFolder()) / e.path().filename()))
                fs::create_symlink(e.path(), store / "gui" / e.path().filename());
        fs::copy(LayoutFolder(), store / "gui", fs::copy_options::recursive);
        kel::ChangeFolder(folder_.c_str());
    }

    std::string folder_;
};

} // namespace gui_test
