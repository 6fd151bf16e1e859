// The particle device and atlases on the real layer: buffers, frame states, segment batching, atlas textures, a reference image.
#include "DrawingSupport.h"
#include "core/Timer.h"
#include "graphics/MPEmitter.h"
#include "graphics/MPManager.h"
#include "graphics/Texture.h"
#include "graphics/win32/directx9/MPDeviceWrap.h"
#include "particles/kit.h"
#include "resource/ContentManager.h"
#include "resource/ResourceData.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using kel::MP_Atlas_WRAP;
using kel::MP_Device_WRAP;
using kel::MP_Manager;
using renderer_test::HasEntry;

namespace {

namespace fs = std::filesystem;

// The real device with every segment lock and draw written down.
class SpyDevice : public MP_Device_WRAP {
public:
    using MP_Device_WRAP::MP_Device_WRAP;
    // Entries stand in call order, across BeginGroup calls on different atlases too, so a test can
    // compare the whole list at once.
    std::vector<std::pair<uint32_t, DWORD>> locks;  // segment, flags
    std::vector<std::pair<uint32_t, uint32_t>> draws; // segment, quads
    HRESULT lockSegment(uint32_t segment, DWORD flags, void** data) override
    {
        // Written down before the base call, so a lock that fails still leaves an entry. An empty
        // list therefore means that no lock was even tried.
        locks.emplace_back(segment, flags);
        return MP_Device_WRAP::lockSegment(segment, flags, data);
    }
    void drawSegment(uint32_t segment, uint32_t quads) override
    {
        // A draw of zero quads is passed on but not recorded. An empty list means that no quads
        // were drawn, not that drawSegment was not called.
        if (quads)
            draws.emplace_back(segment, quads);
        MP_Device_WRAP::drawSegment(segment, quads);
    }
};

// A screen-space square of the given cell in a 40 x 25 grid of 8-pixel cells over a 320 x 200 area.
pkit::VertexRecord Cell(int index, uint32_t colour)
{
    // Column and row come from the index: 41 gives column 1, row 1, so (8, 8), and 999 gives
    // column 39, row 24, so (312, 192), the last cell of the grid.
    const float x = float(index % 40) * 8.0f, y = float(index / 40) * 8.0f;
    pkit::VertexRecord r{};
    // The corners run top left, top right, bottom right, bottom left with y pointing down. This is
    // the ring order that the index pattern 0, 1, 2, 3, 0, 2 needs to cover the square with two
    // triangles.
    const float xs[4] = {x, x + 8, x + 8, x}, ys[4] = {y, y, y + 8, y + 8};
    for (int c = 0; c < 4; ++c)
        r.corner[c] = pkit::VertexCorner{xs[c], ys[c], 0.0f, c == 1 || c == 2 ? 1.0f : 0.0f, c >= 2 ? 1.0f : 0.0f};
    r.colour = colour;
    return r;
}

class ParticleDeviceTest : public renderer_test::DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before more setup is done.
        if (HasFatalFailure())
            return;
        // The manager, the kit and the segment counters are shared by the whole process. Without
        // this reset a test would start at whatever segment the one before it had reached, and
        // checks such as "segment 0 first" would depend on test order.
        MP_Manager::instance().Clear();
        pkit::Shutdown();
        MP_Device_WRAP::resetSegments();
    }
    void TearDown() override
    {
        // The manager and the kit are emptied while the particle device still exists. The device
        // goes next, and the renderer fixture below it is taken down last.
        MP_Manager::instance().Clear();
        pkit::Shutdown();
        particles.reset();
        MP_Device_WRAP::resetSegments();
        // The path is empty unless inGameFolder ran and the test has not already gone back by
        // itself.
        if (!previous.empty())
            fs::current_path(previous);
        DrawingFixture::TearDown();
    }

    // The renderer, the engine's device manager pointing at it, and the particle device over it.
    void startParticles(unsigned width = 320, unsigned height = 200)
    {
        start(width, height);
        installRenderer();
        // SpyDevice takes the device manager, which has to point at the installed renderer by the
        // time Create asks it for buffers.
        particles = std::make_unique<SpyDevice>(manager);
        ASSERT_TRUE(particles->Create());
    }
    // Screen-space drawing in pixels, as the vertex records of Cell are given.
    void pixelSpace()
    {
        flat2D(0xff000000);
    }
    void inGameFolder()
    {
        // Saved before the move so that TearDown can return. A second call in one test would save
        // the game folder instead and lose the starting one.
        previous = fs::current_path();
        const char* game = std::getenv("VDR_GAME_DIR");
        // Relative names such as "store/particles/default.ptc" resolve from here. The fallback is
        // itself relative to the folder the tests were started in.
        fs::current_path(game ? game : "../game");
    }

    std::unique_ptr<SpyDevice> particles;
    fs::path previous;
};

TEST_F(ParticleDeviceTest, CreateMakesTheSharedQuadBuffers)
{
    startParticles();
    ASSERT_NE(particles->vertexBuffer(), nullptr);
    ASSERT_NE(particles->indexBuffer(), nullptr);
    D3DVERTEXBUFFER_DESC vd{};
    particles->vertexBuffer()->GetDesc(&vd);
    // 0x30000 is 196,608 bytes. At 24 bytes a vertex that is 8,192 vertices, or 2,048 quads: four
    // segments of 512 quads.
    EXPECT_EQ(vd.Size, 0x30000u);
    // 0x142 is D3DFVF_XYZ (0x002), D3DFVF_DIFFUSE (0x040) and D3DFVF_TEX1 (0x100): 12 bytes of
    // position, 4 of colour and 8 of texture coordinates, 24 in all.
    EXPECT_EQ(vd.FVF, 0x142u);
    D3DINDEXBUFFER_DESC id{};
    particles->indexBuffer()->GetDesc(&id);
    // 0x1800 is 6,144 bytes, or 3,072 indices of 16 bits, which is six for each of 512 quads. One
    // segment's worth is enough because the same pattern fits every segment once its first vertex
    // is given as the base.
    EXPECT_EQ(id.Size, 0x1800u);
    EXPECT_EQ(id.Format, D3DFMT_INDEX16);
    void* data = nullptr;
    ASSERT_EQ(particles->indexBuffer()->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    const auto* indices = static_cast<const uint16_t*>(data);
    const std::vector<uint16_t> first(indices, indices + 12), last(indices + 511 * 6, indices + 512 * 6);
    particles->indexBuffer()->Unlock();
    EXPECT_EQ(first, (std::vector<uint16_t>{0, 1, 2, 3, 0, 2, 4, 5, 6, 7, 4, 6}));
    // Quad 511 starts at vertex 511 * 4 = 2044, so the highest index is 2047, well inside 16 bits.
    EXPECT_EQ(last, (std::vector<uint16_t>{2044, 2045, 2046, 2047, 2044, 2046}));
    // Create again starts over: the old buffers go, new ones come.
    ASSERT_TRUE(particles->Create());
    EXPECT_NE(particles->vertexBuffer(), nullptr);
}

TEST_F(ParticleDeviceTest, AReleasedRendererTakesTheParticleBuffersAndDeviceWithIt)
{
    startParticles();
    // Checked first, so that the null pointers after the release show a change and not a device
    // that was missing from the start.
    ASSERT_NE(particles->device(), nullptr);
    renderer->releaseDevice();
    EXPECT_EQ(particles->vertexBuffer(), nullptr);
    EXPECT_EQ(particles->indexBuffer(), nullptr);
    EXPECT_EQ(particles->device(), nullptr);
    // A frame drawn before a new particle device is made draws nothing and touches no released object.
    particles->BeginScene();
    particles->SetScene3d();
    particles->EndScene();
    EXPECT_TRUE(particles->IsLost());
    EXPECT_TRUE(particles->draws.empty());
}

TEST_F(ParticleDeviceTest, WithoutBuffersNothingIsLockedWrittenOrDrawn)
{
    testing_support::LogCapture log;
    makeRenderer(); // no Direct3D device: buffer creation fails
    installRenderer(); // put back at the end, so that no later test finds this renderer after it is gone
    particles = std::make_unique<SpyDevice>(manager);
    // The result is left unchecked because failure is expected here. The two log entries below
    // show that both buffers were tried, the second even after the first had failed.
    particles->Create();
    EXPECT_TRUE(HasEntry(log, "error", "MP_DEvice::InitBuffer() Vertex buffer initialization failed.\n"));
    EXPECT_TRUE(HasEntry(log, "error", "MP_DEvice::InitBuffer() Index buffer initialization failed.\n"));
    MP_Atlas_WRAP atlas(0, 0, "");
    atlas.BeginGroup();
    atlas.DrawParticle(Cell(0, 0xffffffff));
    atlas.EndGroup();
    // SpyDevice records a lock before trying it, so this shows that BeginGroup gave up before
    // lockSegment. The counters below stay at zero because neither the particle nor the end of the
    // group may advance them without a buffer.
    EXPECT_TRUE(particles->locks.empty());
    EXPECT_EQ(MP_Device_WRAP::currentSegment(), 0u);
    EXPECT_EQ(MP_Device_WRAP::quadsInSegment(), 0u);
}

TEST_F(ParticleDeviceTest, BeginSceneSavesThirteenStatesAndEndSceneRestoresOnlyThose)
{
    startParticles();
    // The two address modes differ from each other, so a restore that swapped U and V would be
    // noticed.
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
    // From here on the values are ones that the particle pass is seen to replace, such as
    // D3DTOP_ADD by D3DTOP_MODULATE. With equal values a state that was restored could not be told
    // from one that was never changed.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    particles->BeginScene();
    EXPECT_EQ(deviceState(D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(deviceState(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(deviceState(D3DRS_LIGHTING), 0u);
    EXPECT_EQ(deviceState(D3DRS_ZENABLE), 0u);
    EXPECT_EQ(deviceState(D3DRS_ZWRITEENABLE), 0u);
    EXPECT_EQ(deviceState(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
    EXPECT_EQ(deviceState(D3DRS_ALPHAFUNC), DWORD(D3DCMP_GREATER));
    EXPECT_EQ(stageState(D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(stageState(D3DTSS_ALPHAARG1), DWORD(D3DTA_TEXTURE));
    particles->EndScene();
    DWORD u = 0, v = 0;
    device->GetSamplerState(0, D3DSAMP_ADDRESSU, &u);
    device->GetSamplerState(0, D3DSAMP_ADDRESSV, &v);
    EXPECT_EQ(u, DWORD(D3DTADDRESS_WRAP));
    EXPECT_EQ(v, DWORD(D3DTADDRESS_MIRROR));
    EXPECT_EQ(stageState(D3DTSS_COLOROP), DWORD(D3DTOP_ADD));
    EXPECT_EQ(stageState(D3DTSS_ALPHAARG1), DWORD(D3DTA_DIFFUSE));
    EXPECT_EQ(deviceState(D3DRS_SRCBLEND), DWORD(D3DBLEND_ONE));
    EXPECT_EQ(deviceState(D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(deviceState(D3DRS_LIGHTING), 1u);
    EXPECT_EQ(deviceState(D3DRS_ZENABLE), 1u);
    EXPECT_EQ(deviceState(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
    EXPECT_EQ(deviceState(D3DRS_ZWRITEENABLE), 0u); // left as the particle pass set it

    MP_Atlas_WRAP atlas(0, 0, "");
    // With D3DBLEND_ONE the particle is added to what lies behind it, so overlapping ones grow
    // brighter. With D3DBLEND_INVSRCALPHA it covers the background by its alpha. SetIntense
    // reaches the device at once, with no scene open.
    atlas.SetIntense(true);
    EXPECT_EQ(deviceState(D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE));
    atlas.SetIntense(false);
    EXPECT_EQ(deviceState(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
}

// 1,000 particles: 512 drawn from segment 0 as the 512th is written, 488 from segment 1 at the end; an
// atlas without texture draws them in their own colour.
TEST_F(ParticleDeviceTest, ThousandParticlesSplitAcrossTwoSegmentsAndDrawUntextured)
{
    startParticles();
    pixelSpace();
    particles->BeginScene();
    MP_Atlas_WRAP atlas(0, 0, "");
    EXPECT_EQ(atlas.texture(), nullptr);
    // An atlas accepts a null emitter here, which lets the test draw without loading any effect.
    atlas.BeginEmitter(nullptr);
    atlas.SetIntense(false);
    atlas.BeginGroup();
    for (int i = 0; i < 1000; ++i) {
        // The alpha is 0xff, so blending by source alpha leaves nothing of the background and the
        // exact colour can be expected when the pixels are read back.
        atlas.DrawParticle(Cell(i, 0xff20c040));
        // Index 511 is the 512th particle. Checking inside the loop pins the moment of the draw: a
        // full segment is drawn by the particle that fills it, not by the next one or by EndGroup.
        if (i == 511) {
            EXPECT_EQ(particles->draws, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 512}}));
        }
    }
    atlas.EndGroup();
    particles->EndScene();
    EXPECT_EQ(particles->draws, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 512}, {1, 488}}));
    // EndGroup moves on after drawing the 488, although segment 1 still had room for 24 more. The
    // next group starts in a fresh segment.
    EXPECT_EQ(MP_Device_WRAP::currentSegment(), 2u);
    const renderer_test::Image image = readBack();
    // The first and last particle and the two on either side of the segment change are sampled at
    // their cell centres. Particle 512 lies in column 32, row 12, so its pixel is (260, 100).
    for (int i : {0, 511, 512, 999})
        EXPECT_EQ(image.at(unsigned(i % 40) * 8 + 4, unsigned(i / 40) * 8 + 4), 0xff20c040u) << "particle " << i;
}

TEST_F(ParticleDeviceTest, SegmentsRotateAndEmptyGroupsKeepTheirSegment)
{
    startParticles();
    // With the extended setting the locks carry the discard and no-overwrite flags. Without it, as
    // the end of this test shows, they carry none.
    renderer->forceExtended(true);
    MP_Atlas_WRAP atlas(0, 0, "");
    // This empty group locks segment 0 but draws nothing, so the segment is not used up. That is
    // why segment 0 stands twice at the head of the expected locks.
    atlas.BeginGroup();
    atlas.EndGroup();
    EXPECT_TRUE(particles->draws.empty());
    EXPECT_EQ(MP_Device_WRAP::currentSegment(), 0u);
    for (int group = 0; group < 5; ++group) {
        atlas.BeginGroup();
        atlas.DrawParticle(Cell(group, 0xffffffff));
        atlas.EndGroup();
    }
    // Segment 0 begins a new round of the buffer and discards the old contents. The others promise
    // Direct3D not to touch vertices that earlier draws may still be reading. After segment 3 the
    // fifth particle wraps round to segment 0.
    const std::vector<std::pair<uint32_t, DWORD>> locks = {{0, D3DLOCK_DISCARD},     {0, D3DLOCK_DISCARD},
                                                           {1, D3DLOCK_NOOVERWRITE}, {2, D3DLOCK_NOOVERWRITE},
                                                           {3, D3DLOCK_NOOVERWRITE}, {0, D3DLOCK_DISCARD}};
    EXPECT_EQ(particles->locks, locks);
    EXPECT_EQ(MP_Device_WRAP::currentSegment(), 1u);
    renderer->forceExtended(false);
    atlas.BeginGroup();
    EXPECT_EQ(particles->locks.back(), (std::pair<uint32_t, DWORD>{1, 0}));
    atlas.EndGroup();
}

TEST_F(ParticleDeviceTest, AtlasTexturesComeFromPreparedImagesOrEmptyTargets)
{
    startParticles();
    inGameFolder();
    {
        // A level's group: the atlases outlive its pop and own their textures; two of one file share nothing.
        kel::ContentManager& content = kel::ContentManager::instance();
        content.PushResourceGroup("particle atlases");
        MP_Atlas_WRAP prepared(256, 64, "effects.png");
        MP_Atlas_WRAP twin(256, 64, "effects.png");
        ASSERT_NE(prepared.texture(), nullptr);
        ASSERT_NE(twin.texture(), nullptr);
        EXPECT_NE(prepared.texture(), twin.texture());
        // The atlases were given the bare name "effects.png", while the content manager is asked
        // for the same image by its full path under the store folder.
        kel::Texture* cached = content.LoadTexture2D("store/textures/particles/effects.png");
        ASSERT_NE(cached, nullptr);
        EXPECT_TRUE(cached->managed); // a fresh item of the group, not an atlas's
        EXPECT_NE(cached->getHandle(), static_cast<IDirect3DBaseTexture9*>(prepared.texture()));
        EXPECT_NE(cached->getHandle(), static_cast<IDirect3DBaseTexture9*>(twin.texture()));
        D3DSURFACE_DESC desc{};
        prepared.texture()->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, 256u);

        // Destroy lets go of both the atlas's reference and its content item's: only ours remains.
        IDirect3DTexture9* handle = prepared.texture();
        // Our own reference keeps the texture alive past Destroy, so that Release can report how
        // many references are left. Zero means that ours was the last.
        handle->AddRef();
        prepared.Destroy();
        EXPECT_EQ(prepared.texture(), nullptr);
        EXPECT_EQ(handle->Release(), 0u);
        prepared.Destroy(); // a second Destroy frees nothing twice

        content.PopResourceGroup();
        ASSERT_NE(twin.texture(), nullptr);
        EXPECT_EQ(twin.texture()->GetLevelDesc(0, &desc), D3D_OK); // the pop left the atlas's texture alone
        // twin is never destroyed: its destructor frees the texture (LeakSanitizer would report it otherwise).
    }

    // With a null file name the atlas gets an empty render target of the given size in place of a
    // prepared image.
    MP_Atlas_WRAP target(16, 16, nullptr);
    ASSERT_NE(target.texture(), nullptr);
    D3DSURFACE_DESC desc{};
    target.texture()->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Usage & D3DUSAGE_RENDERTARGET, DWORD(D3DUSAGE_RENDERTARGET));
    // Fill it, then clean a rectangle: only that rectangle turns transparent black.
    IDirect3DSurface9* level = nullptr;
    // GetSurfaceLevel and GetRenderTarget each add a reference, which the test has to give back by
    // Release before it ends.
    target.texture()->GetSurfaceLevel(0, &level);
    IDirect3DSurface9* back = nullptr;
    device->GetRenderTarget(0, &back);
    device->SetRenderTarget(0, level);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xffffffff, 1.0f, 0);
    device->SetRenderTarget(0, back);
    pkit::AtlasChange change{};
    change.type = pkit::kAtlasCleanRect;
    // The rectangle covers x from 4 to 11 and y from 2 to 5, since 4 + 8 = 12 and 2 + 4 = 6 are
    // the first column and row outside it.
    change.x = 4;
    change.y = 2;
    change.width = 8;
    change.height = 4;
    target.CleanRectangle(change);
    IDirect3DSurface9* current = nullptr;
    device->GetRenderTarget(0, &current);
    EXPECT_EQ(current, back); // the back buffer is put back
    current->Release();
    IDirect3DSurface9* copy = nullptr;
    // A render target texture cannot be locked directly, so its pixels are copied to a
    // system-memory surface. GetRenderTargetData requires the same size and format on both sides.
    device->CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    ASSERT_EQ(device->GetRenderTargetData(level, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    // Pitch counts bytes and may be larger than 16 * 4 = 64, so the row is found in bytes before
    // the pointer is read as 32-bit pixels.
    auto pixel = [&](int x, int y) {
        return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch)[x];
    };
    // The first two pixels are opposite corners inside the rectangle. The other two lie one step
    // beyond its right and lower edges, which catches an edge that is off by one.
    EXPECT_EQ(pixel(4, 2), 0u);
    EXPECT_EQ(pixel(11, 5), 0u);
    EXPECT_EQ(pixel(12, 5), 0xffffffffu);
    EXPECT_EQ(pixel(4, 6), 0xffffffffu);
    copy->UnlockRect();
    copy->Release();
    level->Release();
    back->Release();
    target.Destroy();

    MP_Atlas_WRAP none(0, 32, "");
    EXPECT_EQ(none.texture(), nullptr);
}

// The renderer's particle operations go through the manager; the count of active ones walks its emitters.
TEST_F(ParticleDeviceTest, RendererCountsAndDrawsTheManagersEmitters)
{
    startParticles();
    inGameFolder();
    MP_Manager& mp = MP_Manager::instance();
    mp.Initialize(1.0f, 0.1f);
    ASSERT_GT(mp.LoadAllEmitters("store/particles/default.ptc"), 0);
    mp.RefreshAtlas();
    // Loading leaves the emitters playing, so they are stopped to bring the active count to zero.
    // The copy made below starts stopped as well and has to be set playing by hand.
    mp.StopAll();
    EXPECT_EQ(renderer->getEmitterCount(), 4u);
    EXPECT_EQ(renderer->getActiveEmitterCount(), 0u);
    const int32_t burst = mp.DuplicateEmitter(mp.GetEmitterByName("item_death")->GetHandle());
    mp.GetEmitter(burst)->SetState(kel::MP_Emitter::STATE_PLAYING);
    EXPECT_EQ(renderer->getEmitterCount(), 5u);
    EXPECT_EQ(renderer->getActiveEmitterCount(), 1u);
    // The clock is put 100 ms past the last update, below the 500 ms limit on clock jumps. The new
    // copy has had no update yet, so it needs this step to have particles to draw.
    kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].time = kel::MP_Manager::lastUpdateTime + 100;
    renderer->renderParticles();
    EXPECT_FALSE(particles->draws.empty());
}

// item_death 300 ms after its start, seen from the front: exact pixels of the effect on llvmpipe.
TEST_F(ParticleDeviceTest, ItemDeathAtThreeHundredMillisecondsMatchesItsReference)
{
    startParticles(160, 120);
    inGameFolder();
    MP_Manager& mp = MP_Manager::instance();
    mp.Initialize(1.0f, 0.1f);
    ASSERT_GT(mp.LoadAllEmitters("store/particles/default.ptc"), 0);
    mp.RefreshAtlas();
    mp.StopAll();
    const int32_t burst = mp.DuplicateEmitter(mp.GetEmitterByName("item_death")->GetHandle());
    mp.GetEmitter(burst)->SetState(kel::MP_Emitter::STATE_PLAYING);
    // Fifteen steps of 20 ms make the 300 ms. Fixed steps keep the game clock out of the result,
    // which a pixel comparison needs.
    for (int i = 0; i < 15; ++i)
        mp.UpdateAll(20.0);

    float view[16], projection[16];
    const float eye[3] = {0.0f, 1.0f, -4.0f}, target[3] = {0.0f, 0.8f, 0.0f}, up[3] = {0.0f, 1.0f, 0.0f};
    kel::MP_Device::SetLookAt(view, eye, target, up);
    // The angle is 60 degrees in radians and spans the height of the picture. The aspect ratio has
    // to match the 160 x 120 target or the effect would be stretched.
    kel::MP_Device::SetPerspective(projection, 1.0471976f, 160.0f / 120.0f, 0.1f, 100.0f);
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, reinterpret_cast<const D3DMATRIX*>(view));
    device->SetTransform(D3DTS_PROJECTION, reinterpret_cast<const D3DMATRIX*>(projection));
    // The kit keeps a view matrix apart from the device's, so both have to be given the same one
    // before RenderAll.
    pkit::SetViewMatrix(view);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff102030, 1.0f, 0);
    EXPECT_GT(mp.RenderAll(), 0);
    // The folders made below are relative to where the tests were started, so the game folder has
    // to be left first. Clearing the path tells TearDown that there is nothing to go back from.
    fs::current_path(previous);
    previous.clear();
    fs::create_directories(renderer_test::ReferenceFolder() + "/particles");
    fs::create_directories("particles");
    renderer_test::ExpectMatchesReference("particles/item_death_300ms", readBack());
}

} // namespace
