// Static geometry in Direct3D 9 buffers, and the shared unit cylinder and sphere meshes.
#include "graphics/win32/directx9/DirectXGeometry.h"

#include "core/Log.h"
#include "graphics/Renderer.h"

#include "graphics/VertexFormat.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace kel {

// Keeps vertex and index data in Direct3D 9 buffers and draws it, and offers a unit cylinder and
// sphere that are scaled when drawn. DirectXGeometry sends each upload through map, prepare and
// lock steps: the set calls copy and unlock at once, while the lock calls hand out the memory and
// need unlock() before draw(). The first cylinder or sphere object creates one mesh shared by its
// class, and the instances draw from it. releaseShared() frees that mesh's buffers but keeps the
// object, so the next draw builds them again.
bool GeometryPrimitive(uint32_t kind, uint32_t elements, D3DPRIMITIVETYPE& type, uint32_t& primitives)
{
    switch (kind) {
    case GEOMETRY_POINTS:
        type = D3DPT_POINTLIST;
        primitives = elements;
        break;
    case GEOMETRY_LINES:
        type = D3DPT_LINELIST;
        // Leftover elements are dropped by the division: 7 elements make 3 lines, or 2 triangles
        // in the case below.
        primitives = elements / 2;
        break;
    case GEOMETRY_TRIANGLES:
        type = D3DPT_TRIANGLELIST;
        primitives = elements / 3;
        break;
    case GEOMETRY_TRIANGLE_STRIP:
    case GEOMETRY_TRIANGLE_FAN:
        // After the first two elements each further one adds a triangle, so 5 elements give 3.
        type = kind == GEOMETRY_TRIANGLE_STRIP ? D3DPT_TRIANGLESTRIP : D3DPT_TRIANGLEFAN;
        // Fewer than three elements make no triangle (the count must not wrap round).
        primitives = elements >= 2 ? elements - 2 : 0;
        break;
    default:
        return false;
    }
    // False also for a valid kind with too few elements, so the caller can skip the draw call on
    // this result alone.
    return primitives > 0;
}

namespace {

// Saves a redundant state change. If the current format can't be queried it counts as different,
// and the format is set anyway.
void setFvfIfChanged(IDirect3DDevice9* device, DWORD fvf)
{
    DWORD current = 0;
    if (FAILED(device->GetFVF(&current)) || current != fvf)
        device->SetFVF(fvf);
}

// A null caller means silence: the lock calls pass null and report failure only through their null
// result.
void logCreationFailure(const char* caller, HRESULT hr)
{
    if (caller)
        Log::instance().error("DirectXGeometry::%s() Failed to create buffer. Error #%d\n", caller, static_cast<int>(hr));
}

// Locks a whole vertex or index buffer for writing; a dynamic buffer of the extended device is discarded.
template <class Buffer>
void* LockWhole(Buffer* buffer, bool extended, const char* caller, const char* what)
{
    // Offset 0 and size 0 lock the entire buffer. D3DLOCK_DISCARD is valid only for dynamic
    // buffers, so extended must agree with the usage the buffer was created with, as it does in
    // the two prepare functions.
    void* memory = nullptr;
    if (FAILED(buffer->Lock(0, 0, &memory, extended ? D3DLOCK_DISCARD : 0)) || !memory) {
        if (caller)
            Log::instance().error("DirectXGeometry::%s() Can't lock %s data buffer\n", caller, what);
        return nullptr;
    }
    return memory;
}

} // namespace

DirectXGeometry::DirectXGeometry(Renderer* renderer) : renderer_(renderer) {}

DirectXGeometry::~DirectXGeometry() { releaseBuffers(); }

// Also run by the destructor. The lock flags go with the buffers, because they describe locks on
// objects that are no longer held.
void DirectXGeometry::releaseBuffers()
{
    if (vertexBuffer_)
        vertexBuffer_->Release();
    if (indexBuffer_)
        indexBuffer_->Release();
    vertexBuffer_ = nullptr;
    indexBuffer_ = nullptr;
    lockFlags_ = 0;
}

// Returns locked memory for exactly size bytes, or null. A buffer of the same byte size is reused
// and any other is replaced. The format fields must be set beforehand, because a new buffer is
// created from them; mapVertices() does this.
void* DirectXGeometry::prepareVertices(uint32_t size, const char* caller)
{
    if (vertexBuffer_ && vertexBytes_ != size) {
        vertexBuffer_->Release();
        vertexBuffer_ = nullptr;
    }
    vertexBytes_ = size;
    IDirect3DDevice9* device = renderer_->getDevice();
    bool extended = renderer_->isD3D9Ex();
    if (!vertexBuffer_) {
        if (!device)
            return nullptr;
        // The extended device has no managed pool, so its buffers are dynamic and live in the
        // default pool. With a VertexFormat the buffer gets no FVF code, since the layout then
        // comes from that object.
        HRESULT hr = device->CreateVertexBuffer(
            size, extended ? D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC : D3DUSAGE_WRITEONLY, vertexFormat_ ? 0 : fvf_,
            extended ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &vertexBuffer_, nullptr);
        if (FAILED(hr)) {
            vertexBuffer_ = nullptr;
            logCreationFailure(caller, hr);
            return nullptr;
        }
    }
    return LockWhole(vertexBuffer_, extended, caller, "vertex");
}

// The index counterpart of prepareVertices(). It relies on indexSize_ being set already, as a new
// buffer's 16-bit or 32-bit format is taken from it.
void* DirectXGeometry::prepareIndices(uint32_t size, const char* caller)
{
    if (indexBuffer_ && indexBytes_ != size) {
        indexBuffer_->Release();
        indexBuffer_ = nullptr;
    }
    indexBytes_ = size;
    IDirect3DDevice9* device = renderer_->getDevice();
    bool extended = renderer_->isD3D9Ex();
    if (!indexBuffer_) {
        if (!device)
            return nullptr;
        HRESULT hr = device->CreateIndexBuffer(
            size, extended ? D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC : D3DUSAGE_WRITEONLY,
            indexSize_ == 4 ? D3DFMT_INDEX32 : D3DFMT_INDEX16, extended ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED,
            &indexBuffer_, nullptr);
        if (FAILED(hr)) {
            indexBuffer_ = nullptr;
            logCreationFailure(caller, hr);
            return nullptr;
        }
    }
    return LockWhole(indexBuffer_, extended, caller, "index");
}

// Stores the layout first, since prepareVertices() reads it, and then returns the locked memory. A
// VertexFormat takes precedence over an FVF code, and draw() later chooses between them by whether
// vertexFormat_ is null.
void* DirectXGeometry::mapVertices(VertexFormat* format, uint32_t fvf, uint32_t stride, uint32_t count,
                                   const char* caller)
{
    vertexFormat_ = format;
    fvf_ = format ? 0 : fvf;
    vertexStride_ = stride;
    vertexCount_ = count;
    // Multiplied in 64 bits so that a huge count can't wrap to a small buffer: 32 bytes *
    // 200,000,000 is 6.4 billion, above the 32-bit limit, and gives null.
    const uint64_t size = static_cast<uint64_t>(stride) * count;
    return size > UINT32_MAX ? nullptr : prepareVertices(static_cast<uint32_t>(size), caller);
}

void* DirectXGeometry::mapIndices(bool use32, uint32_t count, const char* caller)
{
    // A buffer of the other index size cannot be reused even when its byte size matches.
    const uint32_t size = use32 ? 4 : 2;
    // For example, six 16-bit and three 32-bit indices both take 12 bytes, so the size test in
    // prepareIndices() alone would keep the wrong format.
    if (indexBuffer_ && indexSize_ != size)
        releaseIndexBufferOnly();
    indexSize_ = size;
    indexCount_ = count;
    const uint64_t bytes = static_cast<uint64_t>(size) * count;
    return bytes > UINT32_MAX ? nullptr : prepareIndices(static_cast<uint32_t>(bytes), caller);
}

// Shared by both setVertexData() overloads. With null data the buffer is still created and locked
// and the call succeeds, but nothing is written to it.
bool DirectXGeometry::fillVertices(const uint8_t* data, VertexFormat* format, uint32_t fvf, uint32_t stride,
                                   uint32_t count)
{
    void* memory = mapVertices(format, fvf, stride, count, "setVertexData");
    if (!memory)
        return false;
    const size_t size = static_cast<size_t>(stride) * count;
    if (data && size)
        std::memcpy(memory, data, size);
    vertexBuffer_->Unlock();
    return true;
}

bool DirectXGeometry::setVertexData(const uint8_t* data, VertexFormat* format, uint32_t stride, uint32_t count)
{
    return fillVertices(data, format, 0, stride, count);
}

bool DirectXGeometry::setVertexData(const uint8_t* data, uint32_t fvf, uint32_t stride, uint32_t count)
{
    return fillVertices(data, nullptr, fvf, stride, count);
}

// Copies count indices of 2 or 4 bytes. indexSize_ was set by mapIndices() just before, so it
// matches use32. As with the vertices, null data gives a buffer without writing its contents.
bool DirectXGeometry::setIndiciesData(const uint8_t* data, bool use32, uint32_t count)
{
    void* memory = mapIndices(use32, count, "setIndiciesData");
    if (!memory)
        return false;
    const size_t bytes = static_cast<size_t>(indexSize_) * count;
    if (data && bytes)
        std::memcpy(memory, data, bytes);
    indexBuffer_->Unlock();
    return true;
}

// Leaves the buffer locked and returns its memory for the caller to fill; unlock() must follow
// before drawing. The flag is set only when the lock succeeded, so after a null result there is
// nothing to undo.
void* DirectXGeometry::lockVertexData(VertexFormat* format, uint32_t stride, uint32_t count)
{
    void* memory = mapVertices(format, 0, stride, count, nullptr);
    if (memory)
        lockFlags_ |= kVertexLocked;
    return memory;
}

void* DirectXGeometry::lockVertexData(uint32_t fvf, uint32_t stride, uint32_t count)
{
    void* memory = mapVertices(nullptr, fvf, stride, count, nullptr);
    if (memory)
        lockFlags_ |= kVertexLocked;
    return memory;
}

// Vertices and indices have separate flags, so both can be locked together and then closed by a
// single unlock().
void* DirectXGeometry::lockIndexData(bool use32, uint32_t count)
{
    void* memory = mapIndices(use32, count, nullptr);
    if (memory)
        lockFlags_ |= kIndexLocked;
    return memory;
}

// Needs an existing index buffer. A lock still open on it is closed before the release, and only
// the index flag is cleared, so a vertex lock stays recorded.
void DirectXGeometry::releaseIndexBufferOnly()
{
    if (lockFlags_ & kIndexLocked)
        indexBuffer_->Unlock();
    lockFlags_ &= ~kIndexLocked;
    indexBuffer_->Release();
    indexBuffer_ = nullptr;
}

// Closes only the locks that the flags record, so calling it with nothing locked does nothing. The
// set calls unlock by themselves and never set a flag.
void DirectXGeometry::unlock()
{
    if ((lockFlags_ & kIndexLocked) && indexBuffer_)
        indexBuffer_->Unlock();
    if ((lockFlags_ & kVertexLocked) && vertexBuffer_)
        vertexBuffer_->Unlock();
    lockFlags_ = 0;
}

// Binds the layout and buffers, draws once and unbinds again. The second parameter is ignored.
// Without a device only the primitive kind is remembered.
void DirectXGeometry::draw(uint32_t kind, uint32_t)
{
    lastPrimitive_ = kind;
    IDirect3DDevice9* device = renderer_->getDevice();
    if (!device)
        return;
    if (vertexFormat_) {
        vertexFormat_->bind();
    } else {
        setFvfIfChanged(device, fvf_);
    }
    device->SetStreamSource(0, vertexBuffer_, 0, vertexStride_);
    device->SetIndices(indexBuffer_);
    // The index count decides when there is an index buffer, otherwise the vertex count does. A
    // quad of 4 vertices with 6 indices makes two triangles; the same 4 vertices without indices
    // make one.
    D3DPRIMITIVETYPE type;
    uint32_t primitives = 0;
    // Nothing to draw from without vertices (a geometry never filled).
    if (vertexBuffer_ && GeometryPrimitive(kind, indexBuffer_ ? indexCount_ : vertexCount_, type, primitives)) {
        HRESULT hr = indexBuffer_ ? device->DrawIndexedPrimitive(type, 0, 0, vertexCount_, 0, primitives)
                                  : device->DrawPrimitive(type, 0, primitives);
        if (FAILED(hr))
            Log::instance().error("DirectXGeometry::draw() Failed to draw primitive. Error #%d\n", static_cast<int>(hr));
    }
    // Clears the buffers and the first two texture stages even when nothing was drawn, so later
    // drawing doesn't pick them up by accident.
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
}

// The shared cylinder: a 10-sided unit cylinder along z from 0 to 1.

namespace {
// Null until the first object of each class is constructed. The build and draw methods work on
// these objects' buffers, not on those of the instance they are called on.
DirectXCylinder* g_sharedCylinder = nullptr;
DirectXSphere* g_sharedSphere = nullptr;

// Ten points 36 degrees apart on the unit circle, but not in angular order: the list starts at 36
// degrees, then 0, then 72 and onwards. The triangle table depends on this order, so neither can
// be changed alone.
const float kCylinderRing[10][2] = {
    {0.8090f, 0.5878f},  {1.0f, 0.0f},       {0.3090f, 0.9511f},   {-0.3090f, 0.9511f}, {-0.8090f, 0.5878f},
    {-1.0f, 0.0f},       {-0.8090f, -0.5878f}, {-0.3090f, -0.9511f}, {0.3090f, -0.9511f}, {0.8090f, -0.5878f},
};

// Vertex 0 is the centre of the bottom, 1 to 10 the lower ring, 11 to 20 the upper ring and 21 the
// centre of the top. The rows hold 10 triangles for the bottom, 20 for the side and 10 for the
// top.
const uint32_t kCylinderTriangles[40][3] = {
    {0, 1, 2},    {0, 3, 1},    {0, 4, 3},    {0, 5, 4},    {0, 6, 5},    {0, 7, 6},    {0, 8, 7},
    {0, 9, 8},    {0, 10, 9},   {0, 2, 10},   {2, 11, 12},  {2, 1, 11},   {1, 13, 11},  {1, 3, 13},
    {3, 14, 13},  {3, 4, 14},   {4, 15, 14},  {4, 5, 15},   {5, 16, 15},  {5, 6, 16},   {6, 17, 16},
    {6, 7, 17},   {7, 18, 17},  {7, 8, 18},   {8, 19, 18},  {8, 9, 19},   {9, 20, 19},  {9, 10, 20},
    {10, 12, 20}, {10, 2, 12},  {21, 12, 11}, {21, 11, 13}, {21, 13, 14}, {21, 14, 15}, {21, 15, 16},
    {21, 16, 17}, {21, 17, 18}, {21, 18, 19}, {21, 19, 20}, {21, 20, 12},
};

// Fills a new managed-pool buffer with bytes; false (nothing made) on failure.
bool makeVertexBuffer(IDirect3DDevice9* device, const void* bytes, uint32_t size, DWORD usage,
                      IDirect3DVertexBuffer9** out)
{
    void* memory = nullptr;
    // The comma expression nulls the caller's pointer before returning false. The draw methods
    // take a null vertex buffer to mean that the mesh still has to be built.
    if (FAILED(device->CreateVertexBuffer(size, usage, D3DFVF_XYZ, D3DPOOL_MANAGED, out, nullptr)))
        return (*out = nullptr), false;
    if (FAILED((*out)->Lock(0, 0, &memory, 0)) || !memory) {
        (*out)->Release();
        return (*out = nullptr), false;
    }
    std::memcpy(memory, bytes, size);
    (*out)->Unlock();
    return true;
}

// count is in indices, not bytes; each takes 4 bytes to match D3DFMT_INDEX32. Failure leaves *out
// null, as in makeVertexBuffer().
bool makeIndexBuffer(IDirect3DDevice9* device, const uint32_t* indices, uint32_t count, IDirect3DIndexBuffer9** out)
{
    void* memory = nullptr;
    if (FAILED(device->CreateIndexBuffer(count * 4, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, out, nullptr)))
        return (*out = nullptr), false;
    if (FAILED((*out)->Lock(0, 0, &memory, 0)) || !memory) {
        (*out)->Release();
        return (*out = nullptr), false;
    }
    std::memcpy(memory, indices, count * 4);
    (*out)->Unlock();
    return true;
}

// Accepts null and leaves null behind, so releasing twice does no harm.
template <class Buffer>
void releaseBuffer(Buffer*& buffer)
{
    if (buffer)
        buffer->Release();
    buffer = nullptr;
}
} // namespace

// The shared object is made with the two-argument constructor, which creates nothing further;
// using this one again would recurse. The global has to be assigned before build(), because
// build() writes into it. If there is no device yet, the build fails quietly and draw() tries
// again.
DirectXCylinder::DirectXCylinder(Renderer* renderer) : renderer_(renderer)
{
    if (!g_sharedCylinder) {
        g_sharedCylinder = new DirectXCylinder(renderer, true);
        g_sharedCylinder->build(1.0f, 0, 0, 0);
    }
}

// The bool only selects this overload; its value is not used.
DirectXCylinder::DirectXCylinder(Renderer* renderer, bool) : renderer_(renderer) {}

DirectXCylinder* DirectXCylinder::shared() { return g_sharedCylinder; }

// Frees the buffers but not the object, so existing cylinders remain usable and the next draw()
// rebuilds the mesh.
void DirectXCylinder::releaseShared()
{
    if (!g_sharedCylinder)
        return;
    releaseBuffer(g_sharedCylinder->vertexBuffer_);
    releaseBuffer(g_sharedCylinder->indexBuffer_);
    g_sharedCylinder->vertexCount_ = g_sharedCylinder->triangleCount_ = 0;
}

// Ignores its arguments: the shape is fixed at unit size. It takes the device from this object's
// renderer but stores the result in the shared mesh. False means that nothing was built now, which
// includes the case where the mesh already exists.
bool DirectXCylinder::build(float, int32_t, int32_t, int32_t)
{
    DirectXCylinder* mesh = g_sharedCylinder;
    IDirect3DDevice9* device = renderer_ ? renderer_->getDevice() : nullptr;
    if (!mesh || mesh->vertexBuffer_ || !device)
        return false;
    // The zero fill already places the bottom centre at the origin and the lower ring at z = 0, so
    // only the remaining coordinates are written below.
    float vertices[kVertexCount][3] = {};
    for (int i = 0; i < 10; ++i) {
        // Each ring point is used twice: i = 3 gives vertices 4 and 14, both at (-0.3090, 0.9511),
        // with z 0 and 1.
        vertices[1 + i][0] = vertices[11 + i][0] = kCylinderRing[i][0];
        vertices[1 + i][1] = vertices[11 + i][1] = kCylinderRing[i][1];
        vertices[11 + i][2] = 1.0f;
    }
    vertices[21][2] = 1.0f;
    if (!makeVertexBuffer(device, vertices, sizeof vertices, 0, &mesh->vertexBuffer_))
        return false;
    if (!makeIndexBuffer(device, &kCylinderTriangles[0][0], kTriangleCount * 3, &mesh->indexBuffer_)) {
        // A vertex buffer kept without its indices would look like a finished mesh, and draw()
        // would never rebuild it.
        releaseBuffer(mesh->vertexBuffer_);
        return false;
    }
    mesh->vertexCount_ = kVertexCount;
    mesh->triangleCount_ = kTriangleCount;
    return true;
}

void DirectXCylinder::draw(float radius, int32_t height)
{
    DirectXCylinder* mesh = g_sharedCylinder;
    IDirect3DDevice9* device = renderer_ ? renderer_->getDevice() : nullptr;
    if (!mesh || !device)
        return;
    // Builds the mesh on demand, either after releaseShared() or when the constructor had no
    // device, and gives up for this call if that fails.
    if (!mesh->vertexBuffer_) {
        mesh->renderer_ = renderer_;
        build(1.0f, 0, 0, 0);
        if (!mesh->vertexBuffer_)
            return;
    }
    // The unit mesh is stretched by the matrix: radius 2 and height 5 give a ring of radius 2 with
    // the top at z = 5. The push and pop keep this scale from affecting later drawing.
    renderer_->pushMatrix();
    renderer_->scale(radius, radius, static_cast<float>(height));
    device->SetFVF(D3DFVF_XYZ);
    device->SetStreamSource(0, mesh->vertexBuffer_, 0, mesh->vertexStride_);
    device->SetIndices(mesh->indexBuffer_);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mesh->vertexCount_, 0, mesh->triangleCount_);
    renderer_->popMatrix();
}

// Follows the same pattern as the cylinder: the global is assigned first, then filled by build(),
// here with 10 rings and 10 segments.
DirectXSphere::DirectXSphere(Renderer* renderer) : renderer_(renderer)
{
    if (!g_sharedSphere) {
        g_sharedSphere = new DirectXSphere(renderer, true);
        g_sharedSphere->build(1.0f, 10, 10);
    }
}

DirectXSphere::DirectXSphere(Renderer* renderer, bool) : renderer_(renderer) {}

DirectXSphere* DirectXSphere::shared() { return g_sharedSphere; }

// Zeroes the counts together with the buffers; draw() checks the vertex buffer and rebuilds before
// it uses the counts again.
void DirectXSphere::releaseShared()
{
    if (!g_sharedSphere)
        return;
    releaseBuffer(g_sharedSphere->vertexBuffer_);
    releaseBuffer(g_sharedSphere->indexBuffer_);
    g_sharedSphere->vertexCount_ = g_sharedSphere->indexCount_ = g_sharedSphere->nextVertex_ = 0;
}

// Ignores the radius and builds a unit mesh as a grid of points, joined by one long triangle
// strip. It fills the shared object and returns false if that already has a vertex buffer.
bool DirectXSphere::build(float, int32_t rings, int32_t segments)
{
    DirectXSphere* mesh = g_sharedSphere;
    IDirect3DDevice9* device = renderer_ ? renderer_->getDevice() : nullptr;
    // Counts that make no strip (or an absurd mesh) are refused.
    if (!mesh || mesh->vertexBuffer_ || !device || rings < 1 || segments < 1 || rings > 1024 || segments > 1024)
        return false;
    const double pi = 3.14159265358979323846;
    uint32_t R = static_cast<uint32_t>(rings), S = static_cast<uint32_t>(segments);
    std::vector<float> vertices;
    // Each row has one point more than there are segments, because the last repeats the first
    // position and closes the seam. 10 by 10 gives 11 * 11 = 121 vertices.
    vertices.reserve((S + 1) * (R + 1) * 3);
    mesh->nextVertex_ = 0;
    for (uint32_t i = 0; i <= R; ++i)
        for (uint32_t j = 0; j <= S; ++j) {
            float p = static_cast<float>(i * 2.0 * pi / R), t = static_cast<float>(j * 2.0 * pi / S);
            vertices.push_back(std::sin(t) * std::sin(p));
            vertices.push_back(std::cos(p));
            vertices.push_back(std::cos(t) * std::sin(p));
            ++mesh->nextVertex_;
        }
    std::vector<uint32_t> indices;
    indices.reserve(2 * R * (S + 1));
    for (uint32_t i = 0; i < R; ++i)
        for (uint32_t j = 0; j <= S; ++j) {
            // Alternates between a row and the next one: with 10 segments, i = 1 and j = 3 give
            // vertices 14 and 25. Where one row's strip runs into the next, the joining triangles
            // have two corners at the same seam position, so they have practically no area and
            // don't show.
            indices.push_back(i * (S + 1) + j);
            indices.push_back((i + 1) * (S + 1) + j);
        }
    if (!makeVertexBuffer(device, vertices.data(), static_cast<uint32_t>(vertices.size() * 4), D3DUSAGE_WRITEONLY,
                          &mesh->vertexBuffer_))
        return false;
    if (!makeIndexBuffer(device, indices.data(), static_cast<uint32_t>(indices.size()), &mesh->indexBuffer_)) {
        // As for the cylinder, a half-built mesh must not remain, since a vertex buffer alone
        // marks it as complete.
        releaseBuffer(mesh->vertexBuffer_);
        return false;
    }
    mesh->vertexCount_ = mesh->nextVertex_;
    mesh->indexCount_ = static_cast<uint32_t>(indices.size());
    return true;
}

void DirectXSphere::draw(float radius)
{
    DirectXSphere* mesh = g_sharedSphere;
    IDirect3DDevice9* device = renderer_ ? renderer_->getDevice() : nullptr;
    if (!mesh || !device)
        return;
    if (!mesh->vertexBuffer_) {
        mesh->renderer_ = renderer_;
        build(1.0f, 10, 10);
        if (!mesh->vertexBuffer_)
            return;
    }
    // A unit radius needs no matrix change. The result is kept so that the push here and the pop
    // at the end stay paired.
    bool scaled = radius != 1.0f;
    if (scaled) {
        renderer_->pushMatrix();
        renderer_->scale(radius, radius, radius);
    }
    setFvfIfChanged(device, D3DFVF_XYZ);
    device->SetStreamSource(0, mesh->vertexBuffer_, 0, mesh->vertexStride_);
    device->SetIndices(mesh->indexBuffer_);
    // A strip of n indices makes n - 2 triangles. For 10 by 10 there are 2 * 10 * 11 = 220 indices
    // and so 218 triangles, counting the flat ones between rows. A successful build guarantees at
    // least 4 indices, so the subtraction can't wrap.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, mesh->vertexCount_, 0, mesh->indexCount_ - 2);
    if (scaled)
        renderer_->popMatrix();
}

} // namespace kel
