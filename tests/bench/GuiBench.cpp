// Text benchmarks: building the 355-glyph atlas and laying out and queuing a 2730-glyph block, each beside its floor.
#include "BenchRenderer.h"
#include "graphics/GeometryQueue.h"
#include "gui/Font.h"
#include "resource/LocaleManager.h"
#include "resource/ResourceData.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times two text tasks, building the English glyph atlas and queuing a full block of text, each
// against a floor that does only the unavoidable work. The atlas pair reads the font from the game
// folder if its variable is set, else from the system's fonts, and the floor drives FreeType
// directly. The block pair shares BlockBench, which opens a renderer, builds glyphs and fills the
// text; the queue is flushed outside the timing.
std::string FacePath()
{
    const char* game = std::getenv("VDR_GAME_DIR");
    return game ? std::string(game) + "/store/fonts/DejaVuSans.ttf" : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

// Calling data() here puts any loading it does before the timed loops.
std::unique_ptr<kel::ResourceData> Face()
{
    std::unique_ptr<kel::ResourceData> face(kel::ResourceData::OpenFile(FacePath().c_str()));
    face->data();
    return face;
}

// Floor: FreeType loading and rendering the same 355 characters once, with nothing kept.
void BM_RenderCharactersOnce(benchmark::State& state)
{
    auto face = Face();
    const kel::GUI::CharacterSets sets = kel::GUI::CharacterSetsFor("English");
    for (auto _ : state) {
        FT_Library library;
        FT_Init_FreeType(&library);
        FT_Face ft;
        // FreeType does not copy the font bytes, so the resource must outlive this face. Opening
        // the library and face in every iteration counts their setup in the floor.
        FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(face->data()), face->GetSize(), 0, &ft);
        FT_Set_Pixel_Sizes(ft, 20, 20);
        for (char16_t c : sets.primary) {
            // The default flags load an outline without rendering it, so the bitmap comes from the
            // separate render call.
            FT_Load_Glyph(ft, FT_Get_Char_Index(ft, c), FT_LOAD_DEFAULT);
            FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL);
            benchmark::DoNotOptimize(ft->glyph->bitmap.buffer);
        }
        FT_Done_Face(ft);
        FT_Done_FreeType(library);
    }
}
BENCHMARK(BM_RenderCharactersOnce)->Unit(benchmark::kMillisecond);

// The atlas: both passes, the coverage buffer, the records and the lookup (no renderer: no texture).
void BM_BuildEnglishAtlasAt20(benchmark::State& state)
{
    auto face = Face();
    kel::LocaleManager::instance().currentLanguageName = "English";
    for (auto _ : state) {
        kel::GUI::Glyphs glyphs(face.get(), 20);
        benchmark::DoNotOptimize(glyphs.glyphCount);
    }
}
BENCHMARK(BM_BuildEnglishAtlasAt20)->Unit(benchmark::kMillisecond);

// Fixture for the two block benchmarks. A successful open must be paired with close; when open
// returns false it has already marked the run as skipped.
struct BlockBench {
    std::unique_ptr<bench::BenchRenderer> renderer;
    std::unique_ptr<kel::GUI::Glyphs> glyphs;
    std::u16string text;
    bool open(benchmark::State& state)
    {
        kel::DeviceManager& engine = kel::DeviceManager::instance();
        if (!bench::OpenBenchRenderer(engine, renderer, "GuiBench", 256)) {
            state.SkipWithError("no renderer");
            return false;
        }
        engine.height = 768;
        auto face = Face();
        kel::LocaleManager::instance().currentLanguageName = "English";
        glyphs = std::make_unique<kel::GUI::Glyphs>(face.get(), 20);
        const std::u16string words = u"Chickens lay eggs in the barn while the farmer sells milk at the market. ";
        // The sentence has 73 characters, so 38 copies give 2774, which the resize cuts to exactly
        // 2730.
        while (text.size() < static_cast<size_t>(kel::GUI::Glyphs::kMaxBlockGlyphs))
            text += words;
        text.resize(kel::GUI::Glyphs::kMaxBlockGlyphs);
        return true;
    }
    void close()
    {
        // The glyphs are released before the renderer they were built under is closed.
        glyphs.reset();
        bench::CloseBenchRenderer(kel::DeviceManager::instance(), renderer);
    }
};

// Floor: one chunk taking a prepared 2730-quad run (copying its vertices), as the block's run does.
void BM_QueuePreparedRunOf2730Glyphs(benchmark::State& state)
{
    BlockBench b;
    if (!b.open(state))
        return;
    // Four corners per glyph with five floats each; five floats make the 20-byte stride passed
    // below.
    std::vector<float> vertices(kel::GUI::Glyphs::kMaxBlockGlyphs * 4 * 5, 1.0f);
    // The zero indices make every triangle degenerate, which does not matter because only the
    // queuing is timed.
    std::vector<uint16_t> indices(kel::GUI::Glyphs::kMaxBlockGlyphs * 6, 0);
    kel::GeometryQueue& queue = b.renderer->geometryQueue();
    for (auto _ : state) {
        kel::DirectXGeometryChunk* chunk = queue.createChunk();
        chunk->setVertexData(reinterpret_cast<const uint8_t*>(vertices.data()), 0x102, 20,
                             kel::GUI::Glyphs::kMaxBlockGlyphs * 4, true);
        chunk->setIndexData(reinterpret_cast<const uint8_t*>(indices.data()), false,
                            kel::GUI::Glyphs::kMaxBlockGlyphs * 6, false);
        chunk->draw(2);
        // Flushing is left out of the figure, yet needed each time so that the queue does not grow
        // across iterations.
        state.PauseTiming();
        queue.flush();
        state.ResumeTiming();
    }
    b.close();
}
BENCHMARK(BM_QueuePreparedRunOf2730Glyphs)->Unit(benchmark::kMicrosecond);

// What this takes beyond the prepared run above is the price of laying out the text and generating
// its vertices.
void BM_LayOutAndQueueBlockOf2730Glyphs(benchmark::State& state)
{
    BlockBench b;
    if (!b.open(state))
        return;
    kel::GeometryQueue& queue = b.renderer->geometryQueue();
    const kel::Rect rect{0, 0, 1000, 768};
    for (auto _ : state) {
        b.glyphs->DrawTextBlock(0xFFFFFFFF, 0, 0, 0.25f, b.text.c_str(), rect, 0, -1, 0);
        state.PauseTiming();
        queue.flush();
        state.ResumeTiming();
    }
    b.close();
}
BENCHMARK(BM_LayOutAndQueueBlockOf2730Glyphs)->Unit(benchmark::kMicrosecond);

} // namespace
