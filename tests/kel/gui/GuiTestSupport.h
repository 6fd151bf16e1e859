// GUI test set-up: the game folder as working folder, English, an optional real renderer on a back buffer,
// glyph atlases from the store's DejaVu face and reference images kept beside these tests.
#pragma once

#include "../graphics/DrawingSupport.h"
#include "LogCapture.h"
#include "core/DeviceManager.h"
#include "core/Utils.h"
#include "graphics/GeometryQueue.h"
#include "gui/Font.h"
#include "resource/ContentManager.h"
#include "resource/LocaleManager.h"
#include "resource/ResourceData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace gui_test {

inline std::string GameDir()
{
    const char* game = std::getenv("VDR_GAME_DIR");
    return game ? game : ".";
}

// A glyph atlas of a store font, built directly (not cached), so each test owns its texture.
inline std::unique_ptr<kel::GUI::Glyphs> MakeGlyphs(uint32_t size, const char* face = "store/fonts/DejaVuSans.ttf")
{
    std::unique_ptr<kel::ResourceData> stream(kel::ResourceData::OpenFile(face));
    return std::make_unique<kel::GUI::Glyphs>(stream.get(), size);
}

// The engine's language, screen size and renderer as a test sets them, restored afterwards. What the test
// caches (fonts, textures, skins) goes with it: the next test has a device of its own.
class GuiFixture : public renderer_test::DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        kel::ContentManager::instance().PushResourceGroup("gui-test");
        previousFolder_ = kel::GetCurrentFolder();
        kel::ChangeFolder(GameDir().c_str());
        kel::LocaleManager& locale = kel::LocaleManager::instance();
        previousLanguage_ = locale.currentLanguageName;
        locale.currentLanguageName = "English";
        kel::DeviceManager& engine = kel::DeviceManager::instance();
        previousWidth_ = engine.width;
        previousHeight_ = engine.height;
        setScreen(1024, 768);
    }
    void TearDown() override
    {
        kel::DeviceManager& engine = kel::DeviceManager::instance();
        engine.width = previousWidth_;
        engine.height = previousHeight_;
        kel::LocaleManager::instance().currentLanguageName = previousLanguage_;
        kel::ChangeFolder(previousFolder_.c_str());
        kel::ContentManager& content = kel::ContentManager::instance();
        content.releaseSkins();
        content.PopResourceGroup();
        DrawingFixture::TearDown();
    }

    void setScreen(uint32_t width, uint32_t height)
    {
        kel::DeviceManager::instance().width = width;
        kel::DeviceManager::instance().height = height;
    }

    // A back buffer of the size, the renderer installed as the engine's and 2D over the whole buffer.
    void startDrawing(unsigned width, unsigned height, uint32_t clear = 0xff304050)
    {
        start(width, height);
        installRenderer();
        flat2D(clear);
    }

    kel::GeometryQueue& queue() { return renderer->geometryQueue(); }

    renderer_test::Image drawnImage()
    {
        queue().flush();
        return readBack();
    }

    static void ExpectReference(const std::string& name, const renderer_test::Image& image)
    {
        renderer_test::ExpectMatchesReference("../../gui/reference/" + name, image);
    }

private:
    std::string previousFolder_;
    std::string previousLanguage_;
    uint32_t previousWidth_ = 0, previousHeight_ = 0;
};

} // namespace gui_test
