// Buffers rewritten between draws of one frame: every draw shows the bytes it was given, whichever way they reached OpenGL.
#include "DrawFixture.h"
#include "d3d9/stats.h"

#include <cstdlib>
#include <string>

namespace {

// The back buffer in 8 x 6 cells of 8 x 8 pixels; each draw of a test fills one cell with its own colour.
constexpr UINT kCells = 48;
constexpr UINT kCellSize = 8;

D3DCOLOR CellColor(UINT cell) { return 0xFF000000u | (cell * 5u + 16u) << 16 | (255u - cell * 5u) << 8 | (cell * 37u) % 256u; }

void CellQuad(UINT cell, ScreenVertex out[4])
{
    const float x0 = static_cast<float>(cell % 8 * kCellSize) - 0.5f, y0 = static_cast<float>(cell / 8 * kCellSize) - 0.5f;
    const float x1 = x0 + kCellSize, y1 = y0 + kCellSize;
    const D3DCOLOR c = CellColor(cell);
    out[0] = {x0, y0, 0.5f, 1.0f, c, 0, 0};
    out[1] = {x1, y0, 0.5f, 1.0f, c, 0, 0};
    out[2] = {x0, y1, 0.5f, 1.0f, c, 0, 0};
    out[3] = {x1, y1, 0.5f, 1.0f, c, 0, 0};
}

class D3D9Streaming : public D3D9Draw {
protected:
    void SetUp() override
    {
        // Mesa's threaded dispatch runs draws on its own thread after the calls return, so a write into
        // memory a queued draw still reads shows in the picture, as on a real graphics card.
        ::setenv("mesa_glthread", "true", 1);
        D3D9Draw::SetUp();
        if (HasFatalFailure())
            return;
        device_->SetFVF(kScreenFvf);
        device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    }

    void TearDown() override
    {
        D3D9Draw::TearDown();
        ::unsetenv("mesa_glthread");
    }

    // Each of the cells has its colour on all its pixels; every other pixel is black.
    void ExpectCells(const std::vector<UINT>& cells, const std::string& what)
    {
        SCOPED_TRACE(what);
        const std::vector<uint32_t> pixels = ReadBackBuffer();
        ASSERT_EQ(pixels.size(), size_t{kWidth} * kHeight);
        size_t wrong = 0;
        for (UINT y = 0; y < kHeight; ++y)
            for (UINT x = 0; x < kWidth; ++x) {
                const UINT cell = y / kCellSize * 8 + x / kCellSize;
                uint32_t expected = 0xFF000000u;
                for (UINT c : cells)
                    if (c == cell)
                        expected = CellColor(cell);
                if (Pixel(pixels, x, y) != expected && wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") of cell " << cell << " is 0x" << std::hex
                                  << Pixel(pixels, x, y) << ", expected 0x" << expected;
            }
        EXPECT_EQ(wrong, 0u);
    }

    void ExpectAllCells(const std::string& what)
    {
        std::vector<UINT> all;
        for (UINT c = 0; c < kCells; ++c)
            all.push_back(c);
        ExpectCells(all, what);
    }

    // Locks a vertex buffer, writes the cell's quad at the vertex and unlocks it.
    void WriteCell(IDirect3DVertexBuffer9* buffer, UINT offset, UINT size, DWORD flags, UINT vertex, UINT cell)
    {
        void* data = nullptr;
        ASSERT_EQ(buffer->Lock(offset, size, &data, flags), D3D_OK);
        ScreenVertex quad[4];
        CellQuad(cell, quad);
        std::memcpy(static_cast<BYTE*>(data) + (vertex * sizeof(ScreenVertex) - offset), quad, sizeof quad);
        ASSERT_EQ(buffer->Unlock(), D3D_OK);
    }
};

// One buffer rewritten before each of 48 draws of a frame, first with another cell's quad, then with its
// own: as the processor-skinned models do (a managed buffer locked whole), as dynamic buffers do (discard,
// or no-overwrite slots after a discard), and with buffers too big for the ring or big enough to send it
// round six times in the frame. A draw that saw other bytes leaves its cell black.
TEST_F(D3D9Streaming, ABufferRewrittenBetweenDrawsDrawsEachDrawWithItsOwnBytes)
{
    struct Case {
        const char* name;
        UINT bytes;
        DWORD usage;
        D3DPOOL pool;
        bool slots; // each draw has its own four vertices, locked alone; else the first four are rewritten
    };
    constexpr UINT kQuadBytes = 4 * sizeof(ScreenVertex);
    const Case cases[] = {
        {"managed, locked whole", kQuadBytes, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED, false},
        {"managed, 1 MiB", 1u << 20, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED, false},
        {"managed, 3 MiB: too big for the ring", 3u << 20, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED, false},
        {"dynamic, discarded", kQuadBytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, false},
        {"dynamic, no-overwrite slots", kCells * kQuadBytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT,
         true},
        {"managed, slots locked alone", kCells * kQuadBytes, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
        IDirect3DVertexBuffer9* buffer = nullptr;
        ASSERT_EQ(device_->CreateVertexBuffer(c.bytes, c.usage, kScreenFvf, c.pool, &buffer, nullptr), D3D_OK);
        device_->SetStreamSource(0, buffer, 0, sizeof(ScreenVertex));
        const bool dynamic = (c.usage & D3DUSAGE_DYNAMIC) != 0;
        for (UINT cell = 0; cell < kCells; ++cell) {
            const UINT vertex = c.slots ? 4 * cell : 0;
            const UINT offset = c.slots ? vertex * UINT{sizeof(ScreenVertex)} : 0;
            const UINT size = c.slots ? kQuadBytes : 0;
            DWORD first = 0, second = 0;
            if (dynamic) {
                first = c.slots && cell > 0 ? D3DLOCK_NOOVERWRITE : D3DLOCK_DISCARD;
                second = D3DLOCK_NOOVERWRITE;
            }
            WriteCell(buffer, offset, size, first, vertex, (cell + 7) % kCells);
            WriteCell(buffer, offset, size, second, vertex, cell);
            ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, vertex, 2), D3D_OK);
        }
        ExpectAllCells("one draw per cell");
        device_->SetStreamSource(0, nullptr, 0, 0);
        EXPECT_EQ(buffer->Release(), 0u);
    }
}

// The particles' way: each draw's quad written into its own slot of one buffer just before the draw. A frame
// copies each written quad once, not the whole buffer for each draw; drawing every slot again afterwards from
// the last copy still shows every quad.
TEST_F(D3D9Streaming, SlotsRewrittenBetweenDrawsCopyOnlyTheSlotsTheyDraw)
{
    constexpr UINT kQuadBytes = 4 * sizeof(ScreenVertex);
    for (DWORD usage : {DWORD{D3DUSAGE_WRITEONLY}, DWORD{D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC}}) {
        const bool dynamic = (usage & D3DUSAGE_DYNAMIC) != 0;
        SCOPED_TRACE(dynamic ? "dynamic, discard then no-overwrite" : "managed");
        IDirect3DVertexBuffer9* buffer = nullptr;
        ASSERT_EQ(device_->CreateVertexBuffer(kCells * kQuadBytes, usage, kScreenFvf,
                                              dynamic ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &buffer, nullptr),
                  D3D_OK);
        device_->SetStreamSource(0, buffer, 0, sizeof(ScreenVertex));
        uint64_t frameBytes = 0;
        for (int frame = 0; frame < 3; ++frame) {
            ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
            const uint64_t before = d3d9::BufferBytesUploaded();
            for (UINT cell = 0; cell < kCells; ++cell) {
                const DWORD flags = !dynamic ? 0 : cell == 0 ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE;
                WriteCell(buffer, cell * kQuadBytes, kQuadBytes, flags, 4 * cell, (cell + frame) % kCells);
                ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4 * cell, 2), D3D_OK);
            }
            frameBytes = d3d9::BufferBytesUploaded() - before;
            ExpectAllCells("frame " + std::to_string(frame));
        }
        EXPECT_EQ(frameBytes, uint64_t{kCells} * kQuadBytes) << "each written quad once in a frame";

        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
        for (UINT cell = 0; cell < kCells; ++cell)
            ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4 * cell, 2), D3D_OK);
        ExpectAllCells("every slot drawn again");
        device_->SetStreamSource(0, nullptr, 0, 0);
        EXPECT_EQ(buffer->Release(), 0u);
    }
}

TEST_F(D3D9Streaming, AnIndexBufferRewrittenBetweenDrawsPicksEachDrawsQuad)
{
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(kCells * 4 * sizeof(ScreenVertex), D3DUSAGE_WRITEONLY, kScreenFvf,
                                          D3DPOOL_MANAGED, &vertices, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->CreateIndexBuffer(6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr),
              D3D_OK);
    for (UINT cell = 0; cell < kCells; ++cell)
        WriteCell(vertices, 0, 0, 0, 4 * cell, cell);
    device_->SetStreamSource(0, vertices, 0, sizeof(ScreenVertex));
    device_->SetIndices(indices);
    // Every other cell, so that a draw with the indices of the one before shows in a cell left black.
    for (UINT cell = 0; cell < kCells; cell += 2) {
        void* data = nullptr;
        ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
        const WORD base = static_cast<WORD>(4 * cell);
        const WORD list[6] = {base, WORD(base + 1), WORD(base + 2), WORD(base + 1), WORD(base + 3), WORD(base + 2)};
        std::memcpy(data, list, sizeof list);
        ASSERT_EQ(indices->Unlock(), D3D_OK);
        ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, kCells * 4, 0, 2), D3D_OK);
    }
    ExpectCells({0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 46},
                "every other cell");
    device_->SetStreamSource(0, nullptr, 0, 0);
    device_->SetIndices(nullptr);
    EXPECT_EQ(vertices->Release(), 0u);
    EXPECT_EQ(indices->Release(), 0u);
}

// A buffer last rewritten between draws keeps its bytes once it stops changing, however much else goes
// through the ring after it.
TEST_F(D3D9Streaming, ABufferNoLongerRewrittenKeepsItsBytesAfterTheRingMovesOn)
{
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(4 * sizeof(ScreenVertex), D3DUSAGE_WRITEONLY, kScreenFvf, D3DPOOL_MANAGED,
                                          &buffer, nullptr),
              D3D_OK);
    device_->SetStreamSource(0, buffer, 0, sizeof(ScreenVertex));
    WriteCell(buffer, 0, 0, 0, 0, 3);
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    WriteCell(buffer, 0, 0, 0, 0, 9);
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    ExpectCells({3, 9}, "rewritten once");

    // 28 MiB of user-memory points outside the screen: the ring goes round three times over the copy.
    const std::vector<ScreenVertex> far(65536, ScreenVertex{-100.0f, -100.0f, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0});
    for (int i = 1; i <= 16; ++i) {
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_POINTLIST, static_cast<UINT>(far.size()), far.data(),
                                           sizeof(ScreenVertex)),
                  D3D_OK);
        if (i % 4 == 0) {
            ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
            device_->SetStreamSource(0, buffer, 0, sizeof(ScreenVertex));
            ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
            ExpectCells({9}, "after " + std::to_string(i) + " draws of 1.75 MiB");
        }
    }
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    device_->SetStreamSource(0, buffer, 0, sizeof(ScreenVertex));
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    WriteCell(buffer, 0, 0, 0, 0, 20);
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    ExpectCells({9, 20}, "rewritten after it went home");
    device_->SetStreamSource(0, nullptr, 0, 0);
    EXPECT_EQ(buffer->Release(), 0u);
}

} // namespace
