// Chunks record their data and transforms; the flush copies them into the shared buffers and draws them in order.
#include "graphics/GeometryQueue.h"

#include "d3d9/d3d9.h"
#include "graphics/Renderer.h"
#include "graphics/win32/directx9/DirectXGeometry.h"

#include <cstring>
#include <new>

namespace kel {

namespace {

// Gathers small pieces of geometry and draws them together from one shared vertex and index
// buffer. Chunks are built in place in a fixed pool, take their data as arena copies or as the
// caller's pointers, and outside a flush draw only records the matrices. The flush then sizes and
// locks the buffers, lets the chunks copy themselves in, merges neighbours that draw alike, and
// unlocks, binds and draws in queue order. Queue and chunks share the offsets and pointers of
// ChunkBuffers, and a vertexCount of 0 marks a chunk that draws nothing.
Matrix4f identity()
{
    Matrix4f m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    return m;
}

// Whether b, drawn right after a, would leave the device as a left it: the fixed-function look only (a program's
// uniforms may change between draws), the same states and the same diffuse texture.
bool SameLook(const MOMaterial& a, const MOMaterial& b)
{
    if (&a == &b)
        return !a.program;
    if (a.program || b.program || std::memcmp(a.state, b.state, sizeof a.state) != 0)
        return false;
    const auto ta = a.textures.find(MOMaterial::kDiffuseHash), tb = b.textures.find(MOMaterial::kDiffuseHash);
    // A material without a diffuse entry and one whose entry holds a null texture compare as equal
    // here.
    const Texture* da = ta == a.textures.end() ? nullptr : ta->second.texture;
    const Texture* db = tb == b.textures.end() ? nullptr : tb->second.texture;
    return da == db;
}

bool SameTransforms(const DirectXGeometryChunk& a, const DirectXGeometryChunk& b)
{
    // The comparison is bitwise, so 0.0 and -0.0 count as different. That can only cost a merge,
    // never join chunks whose matrices differ.
    return std::memcmp(a.world.m, b.world.m, sizeof a.world.m) == 0 &&
           std::memcmp(a.view.m, b.view.m, sizeof a.view.m) == 0 &&
           std::memcmp(a.projection.m, b.projection.m, sizeof a.projection.m) == 0;
}

} // namespace

// The queue is passed twice: the base sees it as ChunkBuffers through buffers, while queue_
// reaches the arena, the renderer and the flushing flag of the same object.
DirectXGeometryChunk::DirectXGeometryChunk(GeometryQueue* queue)
    : Geometry(queue), world(identity()), view(identity()), projection(identity()), queue_(queue)
{
}

DirectXGeometryChunk::~DirectXGeometryChunk() { freeCopies(); }

uint8_t* ChunkArena::take(size_t bytes)
{
    constexpr size_t kAlign = 16;
    // Rounds up to a multiple of 16: 20 bytes become (20 + 15) / 16 * 16 = 32.
    bytes = (bytes + kAlign - 1) / kAlign * kAlign;
    // An empty request still takes 16 bytes, so that null can mean nothing but a failed allocation
    // to the callers.
    if (bytes == 0)
        bytes = kAlign;
    // Moving on to the next block also rewinds used_. The tail of a block that was too full stays
    // unused until reset.
    for (; block_ < blocks_.size(); ++block_, used_ = 0) {
        Block& b = blocks_[block_];
        if (b.size - used_ >= bytes) {
            uint8_t* out = b.bytes.get() + used_;
            used_ += bytes;
            return out;
        }
    }
    Block b;
    // A request above 64 KiB gets a block of exactly its own size.
    b.size = bytes > kBlockBytes ? bytes : kBlockBytes;
    b.bytes.reset(new (std::nothrow) uint8_t[b.size]);
    if (!b.bytes)
        return nullptr;
    blocks_.push_back(std::move(b));
    block_ = blocks_.size() - 1;
    used_ = bytes;
    return blocks_.back().bytes.get();
}

void ChunkArena::reset()
{
    // block_ above 0 means the first block did not suffice. Blocks of 64 and 100 KiB are then
    // replaced by one of 164 KiB, so the same load fits without stepping between blocks. If that
    // allocation fails, the old blocks are kept and reused.
    if (blocks_.size() > 1 && block_ > 0) {
        size_t total = 0;
        for (const Block& b : blocks_)
            total += b.size;
        Block whole;
        whole.bytes.reset(new (std::nothrow) uint8_t[total]);
        if (whole.bytes) {
            whole.size = total;
            blocks_.clear();
            blocks_.push_back(std::move(whole));
        }
    }
    block_ = 0;
    used_ = 0;
}

void DirectXGeometryChunk::freeCopies()
{
    // The copies are the arena's: the queue frees them all at once after its flush.
    vertexData = nullptr;
    indexData = nullptr;
    copyVertices = copyIndices = false;
}

bool DirectXGeometryChunk::setVertexData(const uint8_t* data, uint32_t fvf_, uint32_t stride, uint32_t count, bool copy)
{
    vertexData = nullptr;
    // Multiplied in 64 bits, so a large stride and count cannot wrap round and slip under the
    // limit below.
    uint64_t size = static_cast<uint64_t>(stride) * count;
    // A chunk that could never fit a shared buffer draws nothing.
    if (size > INT32_MAX / 2 || (!data && size)) {
        vertexCount = 0;
        copyVertices = false;
        return false;
    }
    fvf = fvf_;
    vertexStride = stride;
    vertexCount = count;
    copyVertices = copy;
    // The flush only tests this total against zero. It works out the real size itself, because the
    // gaps between chunks of different strides are not counted here.
    buffers->vertexBytesNeeded += static_cast<int32_t>(size);
    if (copy) {
        uint8_t* own = queue_->arena().take(size);
        if (!own) {
            vertexCount = 0;
            copyVertices = false;
            return false;
        }
        if (size)
            std::memcpy(own, data, size);
        vertexData = own;
    } else {
        // The caller's memory is only read in fill, so it must stay valid and unchanged until the
        // flush.
        vertexData = data;
    }
    return true;
}

bool DirectXGeometryChunk::setIndexData(const uint8_t* data, bool use32, uint32_t count, bool copy)
{
    indexData = nullptr;
    uint64_t size = static_cast<uint64_t>(2) * count;
    if (size > INT32_MAX / 2 || (!data && count)) {
        indexCount = 0;
        copyIndices = false;
        return false;
    }
    indexSize = 2;
    indexCount = count;
    buffers->indexBytesNeeded += static_cast<int32_t>(size);
    // Narrowing needs somewhere to write, so 32-bit indices take arena room even when the caller
    // asked for no copy.
    uint8_t* own = use32 || copy ? queue_->arena().take(size) : nullptr;
    if ((use32 || copy) && !own) {
        indexCount = 0;
        // With indexCount at 0 the draw would take the unindexed path, so the vertices are dropped
        // too. This relies on the vertex data being set first: a later setVertexData would raise
        // vertexCount again.
        vertexCount = 0;
        copyIndices = false;
        return false;
    }
    if (use32) {
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t value;
            // Copied bytewise, since data need not be aligned for a 32-bit read.
            std::memcpy(&value, data + 4 * i, 4);
            // 65535 still fits, but 65536 would be cut to 0 and silently point at the chunk's
            // first vertex.
            if (value > 0xFFFF) {
                indexCount = 0;
                vertexCount = 0; // drawn without its indices it would be garbage
                copyIndices = false;
                return false;
            }
            const uint16_t narrow = static_cast<uint16_t>(value);
            std::memcpy(own + 2 * i, &narrow, 2);
        }
        indexData = own;
        copyIndices = true;
    } else if (copy) {
        if (size)
            std::memcpy(own, data, size);
        indexData = own;
        copyIndices = true;
    } else {
        indexData = data;
        copyIndices = false;
    }
    return true;
}

void DirectXGeometryChunk::fill()
{
    uint64_t vertexBytes = static_cast<uint64_t>(vertexStride) * vertexCount;
    if (vertexCount && buffers->vertexPointer) {
        // Each chunk starts on a whole vertex of its own size, so base vertices hold for mixed strides.
        uint64_t offset = (static_cast<uint64_t>(buffers->vertexOffset) + vertexStride - 1) / vertexStride * vertexStride;
        // With 100 bytes used and a stride of 32, offset is (100 + 31) / 32 * 32 = 128, which
        // makes baseVertex 4. The end is checked before anything is copied, so a chunk that does
        // not fit leaves the offsets alone.
        if (offset + vertexBytes <= static_cast<uint64_t>(buffers->vertexCapacity)) {
            baseVertex = static_cast<uint32_t>(offset / vertexStride);
            std::memcpy(buffers->vertexPointer + offset, vertexData, vertexBytes);
            buffers->vertexOffset = static_cast<int32_t>(offset + vertexBytes);
            buffers->nextVertex = static_cast<int32_t>(baseVertex + vertexCount);
        } else {
            vertexCount = 0; // no space: nothing is drawn
        }
    } else {
        vertexCount = 0;
    }
    uint64_t indexBytes = static_cast<uint64_t>(indexSize) * indexCount;
    if (vertexCount && indexBytes && buffers->indexPointer) {
        if (buffers->indexOffset + indexBytes <= static_cast<uint64_t>(buffers->indexCapacity)) {
            // Every index takes 2 bytes, so nextIndex counts in indices what indexOffset counts in
            // bytes, and the two must advance together.
            startIndex = static_cast<uint32_t>(buffers->nextIndex);
            std::memcpy(buffers->indexPointer + buffers->indexOffset, indexData, indexBytes);
            buffers->indexOffset += static_cast<int32_t>(indexBytes);
            buffers->nextIndex += static_cast<int32_t>(indexCount);
        } else {
            // Without room for its indices the chunk must not fall back to an unindexed draw. The
            // vertex space it already took stays used for this flush.
            vertexCount = 0;
        }
    }
    freeCopies();
}

void DirectXGeometryChunk::draw(uint32_t kind_)
{
    kind = kind_;
    if (vertexCount == 0)
        return;
    Renderer* renderer = queue_->renderer();
    // Outside a flush the call captures the matrices of this moment, so the renderer may change
    // them before the chunk is really drawn. An empty chunk has already returned and records only
    // its kind.
    if (!queue_->flushing) {
        renderer->getMatrix(MATRIX_WORLD, &world);
        renderer->getMatrix(MATRIX_PROJECTION, &projection);
        renderer->getMatrix(MATRIX_VIEW, &view);
        return;
    }
    IDirect3DDevice9* device = renderer->getDevice();
    // bound is set by the flush once the buffers are unlocked and attached to the device; before
    // that there is nothing to draw from.
    if (!device || !queue_->bound)
        return;
    renderer->setMatrix(MATRIX_WORLD, &world);
    renderer->setMatrix(MATRIX_PROJECTION, &projection);
    renderer->setMatrix(MATRIX_VIEW, &view);
    DWORD current = 0;
    if (FAILED(device->GetFVF(&current)) || current != fvf)
        device->SetFVF(fvf);
    material->Apply();
    D3DPRIMITIVETYPE type;
    uint32_t primitives = 0;
    // When GeometryPrimitive refuses the kind or count, no draw call is made, but the material is
    // still unapplied below.
    if (indexCount) {
        // baseVertex is added to each index by the device, so the indices and the vertex range
        // given as 0 to vertexCount both count from the chunk's own first vertex.
        if (GeometryPrimitive(kind, indexCount, type, primitives))
            device->DrawIndexedPrimitive(type, static_cast<INT>(baseVertex), 0, vertexCount, startIndex, primitives);
    } else if (GeometryPrimitive(kind, vertexCount, type, primitives)) {
        device->DrawPrimitive(type, baseVertex, primitives);
    }
    material->Unapply();
}

GeometryQueue::GeometryQueue(Renderer* renderer)
    : renderer_(renderer), pool_(new Slot[kMaxChunks]), chunks_(new DirectXGeometryChunk*[kMaxChunks])
{
}

GeometryQueue::~GeometryQueue()
{
    // The chunks were built by placement new in pool_, which frees only raw bytes, so their
    // destructors have to be called by hand.
    for (int32_t i = 0; i < chunkCount; ++i)
        chunks_[i]->~DirectXGeometryChunk();
    chunkCount = 0;
    releaseBuffers();
}

void GeometryQueue::releaseBuffers()
{
    unlockBuffers();
    if (vertexBuffer)
        vertexBuffer->Release();
    if (indexBuffer)
        indexBuffer->Release();
    vertexBuffer = nullptr;
    indexBuffer = nullptr;
    // Zero capacities together with the null buffers make the next prepareBuffers create both
    // anew.
    vertexCapacity = indexCapacity = 0;
}

DirectXGeometryChunk* GeometryQueue::createChunk()
{
    if (chunkCount >= kMaxChunks) {
        if (!flushing) {
            // The flush empties the queue, so the new chunk lands in slot 0. Pointers to chunks
            // handed out earlier are dead from here on.
            flush();
        } else {
            // Only one spare exists at a time: asking for another destroys the previous one. It is
            // not entered in chunks_, so the flush loops do not visit it.
            spare_.reset();
            spare_.reset(new DirectXGeometryChunk(this));
            return spare_.get();
        }
    }
    DirectXGeometryChunk* chunk = new (pool_[chunkCount].bytes) DirectXGeometryChunk(this);
    chunks_[chunkCount++] = chunk;
    return chunk;
}

void GeometryQueue::unlockBuffers()
{
    if (vertexLocked && vertexBuffer)
        vertexBuffer->Unlock();
    if (indexLocked && indexBuffer)
        indexBuffer->Unlock();
    vertexLocked = indexLocked = false;
    // Mapped memory is invalid after Unlock; fill and joinRun test these pointers before they
    // write.
    vertexPointer = indexPointer = nullptr;
}

bool GeometryQueue::prepareBuffers(int32_t vertexBytes, int32_t indexBytes)
{
    IDirect3DDevice9* device = renderer_->getDevice();
    if (!device)
        return false;
    bool extended = renderer_->isD3D9Ex();
    // Both buffers are created together, and an index buffer of zero length cannot be made.
    if (indexBytes == 0)
        indexBytes = kMinimumIndexBytes;
    // One buffer being too small is enough to remake both. With capacities 4096 and 1024 and needs
    // of 2000 and 3000, the new sizes are 4096 and 3000.
    if (vertexCapacity < vertexBytes || indexCapacity < indexBytes || !vertexBuffer || !indexBuffer) {
        // Buffers never shrink: the larger of the old and the needed size is kept.
        int32_t vertexSize = vertexBytes > vertexCapacity ? vertexBytes : vertexCapacity;
        int32_t indexSize = indexBytes > indexCapacity ? indexBytes : indexCapacity;
        releaseBuffers();
        DWORD usage = extended ? D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC : D3DUSAGE_WRITEONLY;
        // A D3D9Ex device does not accept the managed pool, so it gets dynamic buffers in the
        // default pool.
        D3DPOOL pool = extended ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
        if (FAILED(device->CreateVertexBuffer(static_cast<UINT>(vertexSize), usage, 0, pool, &vertexBuffer, nullptr)) ||
            FAILED(device->CreateIndexBuffer(static_cast<UINT>(indexSize), usage, D3DFMT_INDEX16, pool, &indexBuffer,
                                             nullptr))) {
            releaseBuffers();
            return false;
        }
        vertexCapacity = vertexSize;
        indexCapacity = indexSize;
    }
    // D3DLOCK_DISCARD is valid only for dynamic buffers, so it follows the same condition as the
    // usage above. The old contents are not needed, as each flush writes from offset 0.
    DWORD lockFlags = extended ? D3DLOCK_DISCARD : 0;
    void* memory = nullptr;
    if (!vertexLocked) {
        if (FAILED(vertexBuffer->Lock(0, 0, &memory, lockFlags)))
            return false;
        vertexPointer = static_cast<uint8_t*>(memory);
        vertexLocked = true;
    }
    if (!indexLocked) {
        memory = nullptr;
        if (FAILED(indexBuffer->Lock(0, 0, &memory, lockFlags))) {
            // Gives back the vertex lock taken just above, so that a failure leaves neither buffer
            // locked.
            unlockBuffers();
            return false;
        }
        indexPointer = static_cast<uint8_t*>(memory);
        indexLocked = true;
    }
    return true;
}

bool GeometryQueue::joinRun(DirectXGeometryChunk& run, DirectXGeometryChunk& next)
{
    // Triangle lists only: each chunk's triangles stay whole, and the merged draw rasterises them in the same order.
    if (run.kind != GEOMETRY_TRIANGLES || next.kind != GEOMETRY_TRIANGLES || run.fvf != next.fvf ||
        run.vertexStride != next.vertexStride || (run.indexCount != 0) != (next.indexCount != 0) ||
        next.baseVertex != run.baseVertex + run.vertexCount || !SameTransforms(run, next) ||
        !SameLook(*run.material, *next.material))
        return false;
    if (!run.indexCount) {
        // Leftover vertices would shift the grouping: after a run of 4, the fourth vertex would
        // form a triangle with the first two of next.
        if (run.vertexCount % 3 || next.vertexCount % 3)
            return false;
        run.vertexCount += next.vertexCount;
        return true;
    }
    if (run.indexCount % 3 || next.indexCount % 3 || next.startIndex != run.startIndex + run.indexCount ||
        !indexPointer)
        return false;
    // next's indices count from its own first vertex; in the run they count from the run's.
    const uint32_t shift = next.baseVertex - run.baseVertex;
    uint8_t* at = indexPointer + size_t{2} * next.startIndex;
    // All indices are checked before the first one is changed, so a refusal leaves next drawable
    // on its own.
    for (uint32_t i = 0; i < next.indexCount; ++i) {
        uint16_t index;
        std::memcpy(&index, at + 2 * i, 2);
        // An index past its own chunk's vertices would read the neighbour's in the run.
        if (index >= next.vertexCount || index + shift > 0xFFFF)
            return false;
    }
    // With run at base vertex 10 and next at 14 the shift is 4, and next's index 2 becomes 6:
    // vertex 16 in the buffer either way.
    for (uint32_t i = 0; i < next.indexCount; ++i) {
        uint16_t index;
        std::memcpy(&index, at + 2 * i, 2);
        index = static_cast<uint16_t>(index + shift);
        std::memcpy(at + 2 * i, &index, 2);
    }
    run.vertexCount += next.vertexCount;
    run.indexCount += next.indexCount;
    return true;
}

// Must run after every fill, which sets the positions compared here, and before the buffers are
// unlocked, because joinRun rewrites indices in mapped memory. Only neighbours are joined, so the
// draw order holds: looks A, A, B, A give three draws.
void GeometryQueue::mergeRuns()
{
    DirectXGeometryChunk* run = nullptr;
    for (int32_t i = 0; i < chunkCount; ++i) {
        DirectXGeometryChunk* chunk = chunks_[i];
        if (!chunk->vertexCount)
            continue; // draws nothing, so it parts no run
        if (run && joinRun(*run, *chunk)) {
            // Its data now belongs to the run; the zero counts keep the flush from drawing it
            // twice.
            chunk->vertexCount = chunk->indexCount = 0;
            continue;
        }
        run = chunk;
    }
}

void GeometryQueue::flush()
{
    if (flushing)
        return; // a chunk drawn during a flush must not start another one
    // Set before the draw loop, since this flag is what turns a chunk's draw from recording into
    // drawing.
    flushing = true;
    renderer_->setRenderState(RS_CULL_CW, 0);
    IDirect3DDevice9* device = renderer_->getDevice();
    bool ready = false;
    if (vertexBytesNeeded != 0) {
        // The bytes the placement in fill takes (each chunk on a whole vertex of its own size).
        uint64_t vertexBytes = 0;
        // The rounding must match fill's. Three vertices of 20 bytes end at 60, a chunk of stride
        // 32 then starts at 64, and its two vertices bring the total to 128.
        for (int32_t i = 0; i < chunkCount; ++i) {
            const DirectXGeometryChunk* chunk = chunks_[i];
            if (!chunk->vertexCount)
                continue;
            vertexBytes = (vertexBytes + chunk->vertexStride - 1) / chunk->vertexStride * chunk->vertexStride +
                          static_cast<uint64_t>(chunk->vertexStride) * chunk->vertexCount;
        }
        if (vertexBytes <= INT32_MAX)
            ready = prepareBuffers(static_cast<int32_t>(vertexBytes), indexBytesNeeded);
        vertexOffset = indexOffset = nextVertex = nextIndex = 0;
        bound = false;
    }
    vertexBytesNeeded = indexBytesNeeded = 0;
    for (int32_t i = 0; i < chunkCount; ++i) {
        if (ready)
            chunks_[i]->fill();
        else
            chunks_[i]->vertexCount = 0; // no shared buffers (or no vertices at all): nothing is drawn
    }
    // Neighbours that draw alike go out as one draw.
    if (ready)
        mergeRuns();
    uint32_t boundStride = 0;
    bool anyBound = false;
    for (int32_t i = 0; i < chunkCount; ++i) {
        DirectXGeometryChunk* chunk = chunks_[i];
        // The stream is set for the first chunk that draws and again when the stride changes,
        // because baseVertex counts in units of the bound stride.
        if (ready && chunk->vertexCount && (!anyBound || chunk->vertexStride != boundStride) && device) {
            // The buffers must be unlocked before the device draws from them; once bound is set
            // they already are.
            if (!bound)
                unlockBuffers();
            device->SetStreamSource(0, vertexBuffer, 0, chunk->vertexStride);
            device->SetIndices(indexBuffer);
            bound = true;
            anyBound = true;
            boundStride = chunk->vertexStride;
        }
        chunk->draw(chunk->kind);
        chunk->~DirectXGeometryChunk();
    }
    if (ready)
        unlockBuffers(); // a flush whose chunks drew nothing still leaves the buffers unlocked
    renderer_->setRenderState(RS_CULL_CW, 1);
    chunkCount = 0;
    // All chunks are destroyed by now, so nothing refers to the arena's memory when it is reused
    // or replaced.
    arena_.reset();
    flushing = false;
}

} // namespace kel
