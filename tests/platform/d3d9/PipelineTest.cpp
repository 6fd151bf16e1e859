// Drawing pipeline: pixel-exact 2D, layouts and declarations, buffers and textures filled on other threads, render targets.
#include "DrawFixture.h"

#include <thread>

namespace {

// The engine's 2D mode for a w x h screen: y down, and half a pixel moved so texels meet pixels.
void Begin2D(IDirect3DDevice9* device, float w, float h)
{
    // Direct3D 9 puts pixel centres on whole screen coordinates, so a pixel's area starts half a
    // unit before its number. For w = 800, x = 0 becomes -400.5 here, the projection scales it by
    // 1/400 to -1.00125, and the viewport maps that to screen x = -0.5, the left edge of pixel 0.
    // Without the extra half, edges would fall on centres.
    const D3DMATRIX view = Translation(-w * 0.5f - 0.5f, -h * 0.5f - 0.5f, 0.0f);
    // The halves are cut to whole numbers and r is exactly -l, so l + r is 0 and _41 adds no shift
    // of its own; the view matrix does all the centring.
    const float l = -static_cast<float>(static_cast<int>(w) / 2), r = -l;
    // b is positive and t negative, so _22 = 2 / (t - b) is negative: -1/300 for h = 600. That
    // sign is what makes y grow downwards on the screen.
    const float b = static_cast<float>(static_cast<int>(h) / 2), t = -b;
    const float zn = -1.0f, zf = 1.0f;
    D3DMATRIX projection;
    std::memset(&projection, 0, sizeof projection);
    projection._11 = 2.0f / (r - l);
    projection._22 = 2.0f / (t - b);
    projection._33 = 1.0f / (zn - zf);
    projection._41 = (l + r) / (l - r);
    // With zn = -1 and zf = 1 this is -0.5, and _43 is 0.5, so z = 0 lands on depth 0.5, the
    // middle of the range, and z from -1 to 1 stays inside the clip volume.
    projection._42 = (t + b) / (b - t);
    projection._43 = zn / (zn - zf);
    projection._44 = 1.0f;
    const D3DMATRIX identity = Identity();
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_PROJECTION, &projection);
}

// Every pixel of an 800 x 600 image is `fill` except those in the rectangles, which have their colours.
struct Box {
    // Right and bottom are exclusive, as in a RECT: {100, 100, 200, 150} covers columns 100 to 199
    // and rows 100 to 149.
    LONG left, top, right, bottom;
    uint32_t color;
};
// Reads pixels[y * 800 + x] with no bounds check, so the caller must first assert that the image
// has 800 x 600 entries.
void ExpectBoxes(const std::vector<uint32_t>& pixels, uint32_t fill, std::initializer_list<Box> boxes)
{
    size_t wrong = 0;
    for (UINT y = 0; y < 600; ++y)
        for (UINT x = 0; x < 800; ++x) {
            uint32_t expected = fill;
            // There is no break, so where boxes overlap the last one in the list wins, just as a
            // later draw covers an earlier one.
            for (const Box& b : boxes)
                if (static_cast<LONG>(x) >= b.left && static_cast<LONG>(x) < b.right && static_cast<LONG>(y) >= b.top &&
                    static_cast<LONG>(y) < b.bottom)
                    expected = b.color;
            // The counter rises only on a mismatch, and on every one, but only the first five are
            // printed. A wholly wrong image then gives five messages and a total rather than
            // 480000 lines.
            if (pixels[y * 800 + x] != expected && wrong++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is 0x" << std::hex << pixels[y * 800 + x]
                              << ", expected 0x" << expected;
        }
    EXPECT_EQ(wrong, 0u);
}

// Checks coverage at the exact pixel, over the whole image, for both ways of giving positions:
// through the transforms of Begin2D and as pre-transformed screen vertices.
TEST_F(D3D9Test, TwoDimensionalQuadsCoverExactlyTheirPixels)
{
    MakeDevice(EngineParameters(800, 600));
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
    Begin2D(device_, 800, 600);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    // The quads overlap at equal depth, so the depth test is off and the drawing order alone
    // decides what is seen.
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    // A failed ASSERT in a lambda returns from the lambda only, so the test goes on to the pixel
    // comparison. The same holds for the other drawing lambdas.
    const auto quad = [&](float x0, float y0, float x1, float y1, D3DCOLOR color) {
        const ColorVertex v[4] = {{x0, y0, 0, color}, {x1, y0, 0, color}, {x0, y1, 0, color}, {x1, y1, 0, color}};
        ASSERT_EQ(device_->SetFVF(kColorFvf), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColorVertex)), D3D_OK);
    };
    quad(0, 0, 800, 600, 0xFFFF0000);
    quad(100, 100, 200, 150, 0xFF0000FF);
    // Pre-transformed: edges half a pixel before the centres, and edges on the centres (the top-left rule).
    const auto screen = [&](float x0, float y0, float x1, float y1, D3DCOLOR color) {
        const ScreenVertex v[4] = {{x0, y0, 0, 1, color, 0, 0},
                                   {x1, y0, 0, 1, color, 0, 0},
                                   {x0, y1, 0, 1, color, 0, 0},
                                   {x1, y1, 0, 1, color, 0, 0}};
        ASSERT_EQ(device_->SetFVF(kScreenFvf), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex)), D3D_OK);
    };
    // Edges at 299.5 and 399.5 enclose the centres 300 to 399, so no centre lies on an edge and
    // the fill rule isn't needed.
    screen(299.5f, 199.5f, 399.5f, 249.5f, 0xFF00FF00);
    // Here the edges run through the centres. The top-left rule keeps column 500 and row 300 but
    // drops column 600 and row 350, so the box is again exactly 100 x 50.
    screen(500, 300, 600, 350, 0xFFFFFF00);
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    ASSERT_EQ(pixels.size(), 800u * 600u);
    ExpectBoxes(pixels, 0xFFFF0000,
                {{100, 100, 200, 150, 0xFF0000FF}, {300, 200, 400, 250, 0xFF00FF00}, {500, 300, 600, 350, 0xFFFFFF00}});
}

// Sets each FVF code and reads back the declaration the device derives from it. Offsets are
// running sums of the element sizes: FLOAT3 takes 12 bytes, D3DCOLOR 4 and FLOAT2 8, so 0x142
// gives 0, 12 and 16.
TEST_F(D3D9Draw, FvfCodesBecomeDeclarationsWithDirect3DOffsets)
{
    struct Case {
        DWORD fvf;
        // Listed without the end marker, which the loop accounts for separately.
        std::vector<D3DVERTEXELEMENT9> elements;
    };
    const Case cases[] = {
        {0x002, {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}}},
        {0x102,
         {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0}}},
        {0x142,
         {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
          {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
          {0, 16, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0}}},
        {0x10112,
         {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
          {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
          {0, 24, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TEXCOORD, 0}}},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2,
         {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
          {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
          {0, 20, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 1},
          {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
          {0, 32, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 1}}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(device_->SetFVF(c.fvf), D3D_OK);
        // Starts at 0, which is none of the codes in the table, so a GetFVF that wrote nothing
        // would fail the comparison.
        DWORD fvf = 0;
        ASSERT_EQ(device_->GetFVF(&fvf), D3D_OK);
        EXPECT_EQ(fvf, c.fvf);
        IDirect3DVertexDeclaration9* declaration = nullptr;
        ASSERT_EQ(device_->GetVertexDeclaration(&declaration), D3D_OK);
        ASSERT_NE(declaration, nullptr);
        UINT count = 0;
        // With a null array GetDeclaration only reports the element count, which then sizes the
        // vector for the second call.
        ASSERT_EQ(declaration->GetDeclaration(nullptr, &count), D3D_OK);
        // The count includes the D3DDECL_END entry, hence the + 1. This has to be an ASSERT,
        // because the loop below indexes got by the expected length.
        ASSERT_EQ(count, c.elements.size() + 1) << std::hex << c.fvf;
        std::vector<D3DVERTEXELEMENT9> got(count);
        ASSERT_EQ(declaration->GetDeclaration(got.data(), &count), D3D_OK);
        for (size_t i = 0; i < c.elements.size(); ++i) {
            EXPECT_EQ(got[i].Offset, c.elements[i].Offset) << std::hex << c.fvf << " element " << i;
            EXPECT_EQ(got[i].Type, c.elements[i].Type) << std::hex << c.fvf << " element " << i;
            EXPECT_EQ(got[i].Usage, c.elements[i].Usage) << std::hex << c.fvf << " element " << i;
            EXPECT_EQ(got[i].UsageIndex, c.elements[i].UsageIndex) << std::hex << c.fvf << " element " << i;
        }
        // Stream 0xFF is how D3DDECL_END marks the end of a declaration.
        EXPECT_EQ(got.back().Stream, 0xFF);
        // GetVertexDeclaration hands out a reference of its own, so each pass of the loop has to
        // give it back.
        declaration->Release();
    }
    // A position is either transformed or not; the two position formats can't be combined in one
    // code.
    EXPECT_EQ(device_->SetFVF(D3DFVF_XYZW | D3DFVF_XYZRHW), D3DERR_INVALIDCALL);
}

TEST_F(D3D9Draw, DeclarationsPlaceElementsByOffsetUsageIndexAndStream)
{
    // Colour first, a decoy coordinate set 0, the sampled set 1, and the position last.
    struct Vertex {
        // The members are 4, 8, 8 and 16 bytes with no padding, so they start at 0, 4, 12 and 20,
        // the offsets in the declaration below. Change one and the other must follow.
        D3DCOLOR color;
        float uv0[2];
        float uv1[2];
        float position[4];
    };
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                          {0, 4, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                          {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 1},
                                          {0, 20, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
                                          D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device_->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    IDirect3DTexture9* texture = MakeTexture(2, 1, {0xFFFF0000, 0xFF00FF00});
    ASSERT_NE(texture, nullptr);
    device_->SetTexture(0, texture);
    // Makes stage 0 sample with set 1. Its u = 0.75 hits the green right-hand texel, while the
    // decoy set 0 with u = 0.25 would hit the red one, so using the wrong set changes the colour.
    device_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    ASSERT_EQ(device_->SetVertexDeclaration(declaration), D3D_OK);
    // Preset to a value other than 0 so the check proves that GetFVF wrote the 0.
    DWORD fvf = 1;
    EXPECT_EQ(device_->GetFVF(&fvf), D3D_OK);
    EXPECT_EQ(fvf, 0u); // a declaration leaves no FVF code
    const D3DCOLOR color = 0xFF8080FF;
    // Covers the left half of the screen, columns 0 to 31. The second draw takes columns 32 to 63,
    // so both results can be read from one image.
    const Vertex quad[4] = {{color, {0.25f, 0.5f}, {0.75f, 0.5f}, {-0.5f, -0.5f, 0.5f, 1.0f}},
                            {color, {0.25f, 0.5f}, {0.75f, 0.5f}, {31.5f, -0.5f, 0.5f, 1.0f}},
                            {color, {0.25f, 0.5f}, {0.75f, 0.5f}, {-0.5f, 47.5f, 0.5f, 1.0f}},
                            {color, {0.25f, 0.5f}, {0.75f, 0.5f}, {31.5f, 47.5f, 0.5f, 1.0f}}};
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    device_->SetTexture(0, nullptr);

    // Positions from stream 0 and colours from stream 1, both vertex buffers.
    const D3DVERTEXELEMENT9 split[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
                                       {1, 4, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* twoStreams = nullptr;
    ASSERT_EQ(device_->CreateVertexDeclaration(split, &twoStreams), D3D_OK);
    IDirect3DVertexBuffer9* positions = nullptr;
    IDirect3DVertexBuffer9* colors = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(4 * 16, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &positions, nullptr), D3D_OK);
    ASSERT_EQ(device_->CreateVertexBuffer(4 * 8, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &colors, nullptr), D3D_OK);
    const float p[16] = {31.5f, -0.5f, 0.5f, 1, 63.5f, -0.5f, 0.5f, 1, 31.5f, 47.5f, 0.5f, 1, 63.5f, 47.5f, 0.5f, 1};
    // Each 8-byte vertex of stream 1 is a zero followed by the colour. The declaration's offset of
    // 4 has to be added to the stream's start; without it the colour would read as 0.
    const DWORD c[8] = {0, 0xFF123456, 0, 0xFF123456, 0, 0xFF123456, 0, 0xFF123456};
    void* data = nullptr;
    ASSERT_EQ(positions->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, p, sizeof p);
    ASSERT_EQ(positions->Unlock(), D3D_OK);
    ASSERT_EQ(colors->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, c, sizeof c);
    ASSERT_EQ(colors->Unlock(), D3D_OK);
    device_->SetVertexDeclaration(twoStreams);
    device_->SetStreamSource(0, positions, 0, 16);
    device_->SetStreamSource(1, colors, 0, 8);
    // No texture is bound now, so the stage passes on the vertex colour alone instead of combining
    // it with a texture.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);

    const std::vector<uint32_t> pixels = ReadBackBuffer();
    // Green is 255 x 128 / 255 = 128 = 0x80, and the texel's zero red and blue wipe out the rest
    // of the vertex colour. Set 0 would have given 0xFF800000.
    EXPECT_EQ(Pixel(pixels, 16, 24), 0xFF008000u); // texel (0, 255, 0) x (128, 128, 255)
    EXPECT_EQ(Pixel(pixels, 48, 24), 0xFF123456u);

    // Direct3D's checks: one element per usage and index, offsets on 4 bytes.
    const D3DVERTEXELEMENT9 twice[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                       {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    const D3DVERTEXELEMENT9 unaligned[] = {{0, 2, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* bad = nullptr;
    EXPECT_EQ(device_->CreateVertexDeclaration(twice, &bad), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->CreateVertexDeclaration(unaligned, &bad), D3DERR_INVALIDCALL);
    // Both refused calls must leave the output pointer null, so a caller can't mistake a failure
    // for an object.
    EXPECT_EQ(bad, nullptr);

    // The bindings are cleared before the releases, so nothing on the device refers to these
    // objects when their last references go. A Release that returns 0 shows that no call above
    // kept a public reference.
    device_->SetStreamSource(0, nullptr, 0, 0);
    device_->SetStreamSource(1, nullptr, 0, 0);
    device_->SetVertexDeclaration(nullptr);
    EXPECT_EQ(positions->Release(), 0u);
    EXPECT_EQ(colors->Release(), 0u);
    EXPECT_EQ(twoStreams->Release(), 0u);
    EXPECT_EQ(declaration->Release(), 0u);
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(D3D9Draw, BuffersAndTexturesFilledOnAnotherThreadAreDrawnWithABaseVertex)
{
    // Four decoy vertices, then a quad for each quarter of the screen; six decoy indices, then one quad's,
    // counted from the base vertex that picks the quarter.
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices16 = nullptr;
    IDirect3DIndexBuffer9* indices32 = nullptr;
    IDirect3DTexture9* texture = nullptr;
    // Rewrites the whole vertex buffer in one colour with the same positions. It runs only on the
    // helper threads, and vertices must already exist.
    const auto fill = [&](D3DCOLOR color) {
        ScreenVertex quad[20] = {};
        const float corners[4][2] = {{-0.5f, -0.5f}, {31.5f, -0.5f}, {-0.5f, 23.5f}, {31.5f, 23.5f}};
        // q % 2 picks the column and q / 2 the row. Quarter 3 is moved by (32, 24) and takes
        // vertices 16 to 19; vertices 0 to 3 stay zero as the decoys.
        for (int q = 0; q < 4; ++q)
            for (int i = 0; i < 4; ++i)
                quad[4 + 4 * q + i] = {corners[i][0] + 32.0f * (q % 2), corners[i][1] + 24.0f * (q / 2), 0.5f, 1.0f,
                                       color, 0.5f, 0.5f};
        void* data = nullptr;
        ASSERT_EQ(vertices->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, quad, sizeof quad);
        ASSERT_EQ(vertices->Unlock(), D3D_OK);
    };
    // Each helper thread is joined at once, so the two threads take turns and the captured
    // pointers need no lock. What is tested is use from another thread, not use at the same time.
    std::thread([&] {
        ASSERT_EQ(device_->CreateVertexBuffer(20 * sizeof(ScreenVertex), D3DUSAGE_WRITEONLY, kScreenFvf,
                                              D3DPOOL_MANAGED, &vertices, nullptr),
                  D3D_OK);
        fill(0xFFFF0000);
        ASSERT_EQ(device_->CreateIndexBuffer(12 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices16,
                                             nullptr),
                  D3D_OK);
        ASSERT_EQ(device_->CreateIndexBuffer(6 * 4, D3DUSAGE_WRITEONLY, D3DFMT_INDEX32, D3DPOOL_MANAGED, &indices32,
                                             nullptr),
                  D3D_OK);
        // The leading 3s form triangles with no area, so a draw that ignored the start index of 6
        // would show nothing.
        const WORD short16[12] = {3, 3, 3, 3, 3, 3, 0, 1, 2, 1, 3, 2};
        const DWORD long32[6] = {0, 1, 2, 1, 3, 2};
        void* data = nullptr;
        ASSERT_EQ(indices16->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, short16, sizeof short16);
        ASSERT_EQ(indices16->Unlock(), D3D_OK);
        ASSERT_EQ(indices32->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, long32, sizeof long32);
        ASSERT_EQ(indices32->Unlock(), D3D_OK);
        texture = MakeTexture(1, 1, {0xFF0000FF});
    }).join();
    // A failed ASSERT on the helper thread ends only that thread's lambda, so the main thread has
    // to check for itself that all four objects were made.
    ASSERT_TRUE(vertices && indices16 && indices32 && texture);

    const auto draw = [&](IDirect3DIndexBuffer9* indices, UINT startIndex, int quarter) {
        device_->SetIndices(indices);
        // The base vertex is added to each index: quarter 2 has base 12, so indices 0 to 3 fetch
        // vertices 12 to 15. The 0 and 4 give the index range before the base is added.
        ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4 + 4 * quarter, 0, 4, startIndex, 2), D3D_OK);
    };
    device_->SetFVF(kScreenFvf);
    device_->SetStreamSource(0, vertices, 0, sizeof(ScreenVertex));
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    // Drawn red before the refill. It must still be red at the end, though the buffer's bytes
    // change before the frame is read back.
    draw(indices16, 6, 0);
    // Now that OpenGL has the buffers, refill them from another thread: the next draws see the new bytes.
    std::thread([&] { fill(0xFF00FF00); }).join();
    draw(indices32, 0, 1);
    // From here the stage takes the texture's colour and ignores the vertices, which are all green
    // by now, so blue and yellow can only come from the texture.
    device_->SetTexture(0, texture);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    draw(indices16, 6, 2);
    // The same refill check for a texture that has already been drawn: the last quarter must show
    // yellow while the one before it stays blue.
    std::thread([&] {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        *static_cast<DWORD*>(locked.pBits) = 0xFFFFFF00;
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    }).join();
    draw(indices16, 6, 3);

    const std::vector<uint32_t> pixels = ReadBackBuffer();
    EXPECT_EQ(Pixel(pixels, 16, 12), 0xFFFF0000u);
    EXPECT_EQ(Pixel(pixels, 48, 12), 0xFF00FF00u);
    EXPECT_EQ(Pixel(pixels, 16, 36), 0xFF0000FFu);
    EXPECT_EQ(Pixel(pixels, 48, 36), 0xFFFFFF00u);

    // The bindings keep the objects alive after the last public reference goes.
    EXPECT_EQ(vertices->Release(), 0u);
    EXPECT_EQ(texture->Release(), 0u);
    // Uses the vertex buffer and the texture through the device's bindings only. The local
    // pointers must not be used again, since clearing the bindings below lets the objects go.
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 6, 2), D3D_OK);
    device_->SetStreamSource(0, nullptr, 0, 0);
    device_->SetTexture(0, nullptr);
    device_->SetIndices(nullptr);
    EXPECT_EQ(indices16->Release(), 0u);
    EXPECT_EQ(indices32->Release(), 0u);
}

// A draw from user memory replaces what was bound: afterwards stream 0 and the indices read back
// as null, so a caller must bind its buffers again before the next buffer draw.
TEST_F(D3D9Draw, UserMemoryDrawsUnsetStreamZeroAndTheIndices)
{
    IDirect3DVertexBuffer9* buffer = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(256, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    ASSERT_EQ(device_->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
    device_->SetStreamSource(0, buffer, 0, sizeof(ScreenVertex));
    device_->SetIndices(indices);
    const ScreenVertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFF00FFFF, 0, 0},
                                  {63.5f, -0.5f, 0.5f, 1, 0xFF00FFFF, 0, 0},
                                  {-0.5f, 47.5f, 0.5f, 1, 0xFF00FFFF, 0, 0},
                                  {63.5f, 47.5f, 0.5f, 1, 0xFF00FFFF, 0, 0}};
    const WORD list[6] = {0, 1, 2, 1, 3, 2};
    device_->SetFVF(kScreenFvf);
    ASSERT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, list, D3DFMT_INDEX16, quad,
                                              sizeof(ScreenVertex)),
              D3D_OK);
    // The outputs start as the old bindings and odd values, so a getter that wrote nothing would
    // fail the null checks.
    IDirect3DVertexBuffer9* stream = buffer;
    UINT offset = 1, stride = 1;
    ASSERT_EQ(device_->GetStreamSource(0, &stream, &offset, &stride), D3D_OK);
    EXPECT_EQ(stream, nullptr);
    IDirect3DIndexBuffer9* bound = indices;
    ASSERT_EQ(device_->GetIndices(&bound), D3D_OK);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(Pixel(ReadBackBuffer(), 10, 40), 0xFF00FFFFu);
    // With nothing on stream 0 a buffer draw is refused.
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(indices->Release(), 0u);
}

TEST_F(D3D9Draw, ScissorAndViewportLimitDrawing)
{
    // The quad covers the whole target, so only the scissor can keep it to the 16 x 16 pixels from
    // (8, 4) up to, but not including, (24, 20).
    device_->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    const RECT scissor = {8, 4, 24, 20};
    device_->SetScissorRect(&scissor);
    ScreenQuad(0, 0, kWidth, kHeight, 0xFFFFFFFF);
    // Must be off before the second draw: the viewport lies wholly outside the scissor rectangle,
    // so nothing of the green quad would be left.
    device_->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    // A viewport moves and scales clip space; a clip-space quad fills just the viewport.
    const D3DVIEWPORT9 viewport = {40, 24, 16, 8, 0.0f, 1.0f};
    device_->SetViewport(&viewport);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    ClipQuad(-1, -1, 1, 1, 0.5f, 0xFF00FF00);
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    size_t white = 0, green = 0;
    for (UINT y = 0; y < kHeight; ++y)
        for (UINT x = 0; x < kWidth; ++x) {
            const uint32_t p = Pixel(pixels, x, y);
            const bool inScissor = x >= 8 && x < 24 && y >= 4 && y < 20;
            const bool inViewport = x >= 40 && x < 56 && y >= 24 && y < 32;
            EXPECT_EQ(p, inScissor ? 0xFFFFFFFFu : inViewport ? 0xFF00FF00u : 0xFF000000u) << x << ", " << y;
            white += p == 0xFFFFFFFFu;
            green += p == 0xFF00FF00u;
        }
    // The totals tie the loop to the intended areas, so a slip in its own bounds or conditions
    // can't pass unnoticed.
    EXPECT_EQ(white, 16u * 16u);
    EXPECT_EQ(green, 16u * 8u);
}

TEST_F(D3D9Draw, RenderTargetTextureIsDrawnReadBackAndSampled)
{
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device_->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                     nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(target->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL); // render targets are not lockable
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
    IDirect3DTexture9* container = nullptr;
    ASSERT_EQ(surface->GetContainer(IID_IDirect3DTexture9, reinterpret_cast<void**>(&container)), D3D_OK);
    EXPECT_EQ(container, target);
    // GetContainer returned a counted reference to the same texture; kept, it would stop the final
    // Release of target from reaching 0.
    container->Release();
    IDirect3DSurface9* back = BackBuffer();

    ASSERT_EQ(device_->SetRenderTarget(0, surface), D3D_OK);
    D3DVIEWPORT9 viewport;
    // Binding a render target resets the viewport to that target's full size, with no SetViewport
    // call.
    ASSERT_EQ(device_->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.Width, 32u);
    EXPECT_EQ(viewport.Height, 32u);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0), D3D_OK);
    // The half-transparent alpha of 0x80 must be stored as it is, which shows that the texture,
    // unlike the back buffer, keeps its alpha channel.
    ScreenQuad(8, 8, 24, 24, 0x80FF8000);
    // Only the top left corner gets this triangle, so the image isn't symmetric and one that came
    // back upside down or mirrored would be noticed.
    const ScreenVertex corner[3] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                    {7.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                    {-0.5f, 7.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, corner, sizeof(ScreenVertex)), D3D_OK);
    const std::vector<uint32_t> drawn = ReadPixels(surface);
    EXPECT_EQ(At(drawn, 32, 16, 16), 0x80FF8000u);
    EXPECT_EQ(At(drawn, 30, 30, 30), 0xFF203040u);
    EXPECT_EQ(At(drawn, 32, 1, 1), 0xFFFFFFFFu);
    reference::ExpectMatches("render_target", drawn, 32, 32);

    // Back on the back buffer the viewport is the whole of it again, and the target is a texture.
    ASSERT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
    ASSERT_EQ(device_->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.Width, kWidth);
    device_->SetTexture(0, target);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // The 32 x 32 texture is drawn one texel to a pixel, so pixel (16, 16) shows texel (16, 16).
    // The quad's black must not appear, as the stage selects the texture.
    ScreenQuad(0, 0, 32, 32, 0xFF000000);
    device_->SetTexture(0, nullptr);
    const RECT destination = {40, 8, 56, 24};
    // Shrinks 32 x 32 to 16 x 16 at (40, 8). Pixel (48, 16) is 8 in from each edge, which is texel
    // 16 of the source, inside the orange square. Point filtering keeps the colours unmixed.
    ASSERT_EQ(device_->StretchRect(surface, nullptr, back, &destination, D3DTEXF_POINT), D3D_OK);
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    EXPECT_EQ(Pixel(pixels, 16, 16), 0xFFFF8000u); // the back buffer has no alpha
    EXPECT_EQ(Pixel(pixels, 48, 16), 0xFFFF8000u);
    ExpectReference("render_target_drawn");
    back->Release();
    // In Direct3D 9 a level's surface shares the reference count of its texture, so it goes first;
    // only then can the texture's own Release return 0.
    surface->Release();
    EXPECT_EQ(target->Release(), 0u);
}

} // namespace
