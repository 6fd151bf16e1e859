// Vertex declarations from element codes, and vertex and index buffers with their pools and formats.
#include "DrawingSupport.h"

#include "graphics/VertexFormat.h"
#include "graphics/win32/directx9/D3DXVertexFormat.h"

#include <memory>

using namespace renderer_test;

namespace {

// Holds only the record fields that differ between cases; the stream and method are the same for
// each record, so the loop checks them against constants.
struct ExpectedElement {
    WORD offset;
    BYTE type;
    BYTE usage;
    BYTE usageIndex;
};

// One row of the table: element codes in vertex order, the records they should give, and the bytes
// one vertex takes.
struct DeclarationCase {
    const char* name;
    std::vector<int32_t> codes;
    std::vector<ExpectedElement> elements; // before D3DDECL_END
    // End of the last element: a FLOAT2 at offset 24 gives 24 + 8 = 32.
    uint32_t size;
};

} // namespace

// Each offset is the sum of the sizes before it, with 4 bytes for D3DCOLOR, 8 for FLOAT2, 12 for
// FLOAT3 and 16 for FLOAT4. The skinned case runs 0, 12, 16, 32, 44 and ends at 52.
TEST(VertexFormat, DeclarationOffsetsTypesAndUsageIndices)
{
    // The usage index counts earlier elements of the same usage, not of the same code: 7, 8 and 15
    // are all texture coordinates and get 0, 1 and 2, while 22 after two blend weights starts
    // again at 0.
    const std::vector<DeclarationCase> cases = {
        {"position normal texcoord", {0, 1, 7},
         {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},
          {12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0},
          {24, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0}},
         32},
        {"skinned", {0, 6, 5, 1, 7},
         {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},
          {12, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES, 0},
          {16, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_BLENDWEIGHT, 0},
          {32, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0},
          {44, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0}},
         52},
        {"texture coordinates share one counter", {7, 8, 15},
         {{0, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0},
          {8, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1},
          {16, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TEXCOORD, 2}},
         32},
        {"two blend weights, the last texture code", {5, 5, 22},
         {{0, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_BLENDWEIGHT, 0},
          {16, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_BLENDWEIGHT, 1},
          {32, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TEXCOORD, 0}},
         48},
        {"tangent frame and colour (4 bytes)", {3, 4, 2, 0},
         {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT, 0},
          {12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BINORMAL, 0},
          {24, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0},
          {28, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0}},
         40},
        {"unknown codes are skipped", {-1, 0, 23, 99},
         {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0}}, 12},
        {"no codes", {}, {}, 0},
    };
    for (const DeclarationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A value no case expects, so the empty list has to write its 0 rather than leave the
        // variable alone.
        uint32_t size = 1234;
        const std::vector<D3DVERTEXELEMENT9> records = kel::D3DXVertexFormat::declarationFor(c.codes, &size);
        EXPECT_EQ(size, c.size);
        // Must stop the test on a mismatch, because the loop below indexes records by the expected
        // count. The extra one is the end marker, present even for an empty list.
        ASSERT_EQ(records.size(), c.elements.size() + 1);
        for (size_t i = 0; i < c.elements.size(); ++i) {
            EXPECT_EQ(records[i].Stream, 0);
            EXPECT_EQ(records[i].Offset, c.elements[i].offset) << i;
            EXPECT_EQ(records[i].Type, c.elements[i].type) << i;
            EXPECT_EQ(records[i].Method, D3DDECLMETHOD_DEFAULT) << i;
            EXPECT_EQ(records[i].Usage, c.elements[i].usage) << i;
            EXPECT_EQ(records[i].UsageIndex, c.elements[i].usageIndex) << i;
        }
        const D3DVERTEXELEMENT9& end = records.back();
        EXPECT_EQ(end.Stream, 0xFF);
        EXPECT_EQ(end.Type, D3DDECLTYPE_UNUSED);
    }
}

TEST_F(DrawingFixture, VertexFormatBuildsAndBindsItsDeclaration)
{
    start(32, 32);
    std::unique_ptr<kel::VertexFormat> format(renderer->newVertexFormat());
    ASSERT_NE(format, nullptr);
    // The codes of the skinned case above, so the same 52 bytes and offsets must come back from
    // the device.
    for (int code : {0, 6, 5, 1, 7})
        format->addElement(code);
    format->build();
    auto* d3dx = static_cast<kel::D3DXVertexFormat*>(format.get());
    EXPECT_EQ(d3dx->vertexSize(), 52u);
    ASSERT_NE(d3dx->declaration(), nullptr);
    // Room for the five elements and the end marker, which the returned count of 6 includes.
    D3DVERTEXELEMENT9 elements[8];
    UINT count = 8;
    ASSERT_EQ(d3dx->declaration()->GetDeclaration(elements, &count), D3D_OK);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(elements[4].Offset, 44);
    format->bind();
    // GetVertexDeclaration adds a reference to what it returns, so it is released after the
    // comparison; it stays null if nothing was bound.
    IDirect3DVertexDeclaration9* bound = nullptr;
    ASSERT_EQ(device->GetVertexDeclaration(&bound), D3D_OK);
    EXPECT_EQ(bound, d3dx->declaration());
    if (bound)
        bound->Release();

    // Without a device nothing is declared, and binding sets nothing.
    kel::D3DXVertexFormat detached(nullptr);
    detached.addElement(0);
    detached.build();
    // The size follows from the codes alone, so a single FLOAT3 position still counts 12 bytes.
    EXPECT_EQ(detached.declaration(), nullptr);
    EXPECT_EQ(detached.vertexSize(), 12u);
    detached.bind();
}

TEST_F(DrawingFixture, BuffersMapPoolsAndIndexFormats)
{
    start(32, 32);
    struct Case {
        bool extended;
        uint32_t pool;
        D3DPOOL expected;
    };
    // An unknown pool such as 7 falls back to managed. Extended mode turns pool 1 into the default
    // pool, since Direct3D 9Ex devices do not accept managed resources.
    const Case cases[] = {
        {false, 0, D3DPOOL_DEFAULT}, {false, 1, D3DPOOL_MANAGED}, {false, 2, D3DPOOL_SYSTEMMEM},
        {false, 7, D3DPOOL_MANAGED}, {true, 0, D3DPOOL_DEFAULT},  {true, 1, D3DPOOL_DEFAULT},
        {true, 2, D3DPOOL_SYSTEMMEM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "extended " << c.extended << ", pool " << c.pool);
        renderer->forceExtended(c.extended);
        // Created afresh for each case, so the error logged for pool 7 cannot show up in the cases
        // after it.
        testing_support::LogCapture log;
        // Extended mode adds the dynamic flag whatever the pool, system memory included.
        const DWORD expectedUsage = D3DUSAGE_WRITEONLY | (c.extended ? D3DUSAGE_DYNAMIC : 0);
        void* vertices = nullptr;
        ASSERT_TRUE(renderer->createVertexBuffer(240, 0, D3DFVF_XYZ, c.pool, &vertices, 0));
        auto* vb = static_cast<IDirect3DVertexBuffer9*>(vertices);
        D3DVERTEXBUFFER_DESC vdesc{};
        vb->GetDesc(&vdesc);
        EXPECT_EQ(vdesc.Size, 240u);
        EXPECT_EQ(vdesc.Pool, c.expected);
        EXPECT_EQ(vdesc.Usage, expectedUsage);
        EXPECT_EQ(vdesc.FVF, DWORD{D3DFVF_XYZ});
        // The buffer comes back through a void pointer with a reference the caller owns, so each
        // round releases its own.
        vb->Release();

        void* indices = nullptr;
        // Format code 102 selects 32-bit indices; 101 below selects 16-bit ones.
        ASSERT_TRUE(renderer->createIndexBuffer(60, 0, 102, c.pool, &indices, 0));
        auto* ib = static_cast<IDirect3DIndexBuffer9*>(indices);
        D3DINDEXBUFFER_DESC idesc{};
        ib->GetDesc(&idesc);
        EXPECT_EQ(idesc.Format, D3DFMT_INDEX32);
        EXPECT_EQ(idesc.Pool, c.expected);
        EXPECT_EQ(idesc.Usage, expectedUsage);
        ib->Release();
        // Checks both directions: pool 7 must log the error and the other pools must not.
        EXPECT_EQ(HasEntry(log, "error", "VIDEO_MEMORY_POOL undefined"), c.pool == 7);
    }
    // The last cases leave extended mode on, which would add the dynamic flag by itself and make
    // the caller's usage check below prove nothing.
    renderer->forceExtended(false);

    void* indices = nullptr;
    ASSERT_TRUE(renderer->createIndexBuffer(60, D3DUSAGE_DYNAMIC, 101, 1, &indices, 0));
    D3DINDEXBUFFER_DESC idesc{};
    static_cast<IDirect3DIndexBuffer9*>(indices)->GetDesc(&idesc);
    EXPECT_EQ(idesc.Format, D3DFMT_INDEX16);
    EXPECT_EQ(idesc.Usage, DWORD{D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY}) << "the caller's usage is kept";
    static_cast<IDirect3DIndexBuffer9*>(indices)->Release();

    testing_support::LogCapture log;
    // A non-null marker, never dereferenced, which shows that a failed call resets the output
    // pointer to null.
    indices = reinterpret_cast<void*>(1);
    EXPECT_FALSE(renderer->createIndexBuffer(60, 0, 103, 1, &indices, 0));
    EXPECT_EQ(indices, nullptr);
    EXPECT_TRUE(HasEntry(log, "error", "INDEX_FORMAT undefined"));
}
