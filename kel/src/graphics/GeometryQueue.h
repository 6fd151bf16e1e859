// Queued chunks of small textured geometry, drawn at a flush from one pair of shared dynamic buffers.
#pragma once

#include "core/Math.h"
#include "resource/MOMaterial.h"

#include <cstdint>
#include <cstddef>
#include <memory>
#include <vector>

struct IDirect3DVertexBuffer9;
struct IDirect3DIndexBuffer9;

namespace kel {

class GeometryQueue;
class Renderer;

// The shared buffers of a queue and how much of them the current flush has handed out.
struct ChunkBuffers {
    bool vertexLocked = false;
    bool indexLocked = false;
    int32_t vertexCapacity = 0;
    int32_t indexCapacity = 0;
    uint8_t* vertexPointer = nullptr;
    int32_t vertexOffset = 0;
    int32_t nextVertex = 0;
    uint8_t* indexPointer = nullptr;
    int32_t indexOffset = 0;
    int32_t nextIndex = 0;
    IDirect3DVertexBuffer9* vertexBuffer = nullptr;
    IDirect3DIndexBuffer9* indexBuffer = nullptr; // 16-bit indices
    int32_t indexBytesNeeded = 0;
    int32_t vertexBytesNeeded = 0;
    bool bound = false;
};

// A queued chunk: its data, its own material and the transforms in force when its owner drew it.
class Geometry {
public:
    explicit Geometry(ChunkBuffers* buffers) : buffers(buffers) {}
    virtual bool setVertexData(const uint8_t* data, uint32_t fvf, uint32_t stride, uint32_t count, bool copy) = 0;
    virtual bool setIndexData(const uint8_t* data, bool use32, uint32_t count, bool copy) = 0;
    virtual void draw(uint32_t kind) = 0;
    virtual void fill() = 0;
    virtual ~Geometry() = default;

    uint32_t kind = 2;
    ChunkBuffers* buffers;
    MOMaterial embeddedMaterial;
    MOMaterial* material = &embeddedMaterial;

private:
    Geometry(const Geometry&) = delete;
    Geometry& operator=(const Geometry&) = delete;
};

class DirectXGeometryChunk : public Geometry {
public:
    explicit DirectXGeometryChunk(GeometryQueue* queue);
    ~DirectXGeometryChunk() override;

    bool setVertexData(const uint8_t* data, uint32_t fvf, uint32_t stride, uint32_t count, bool copy) override;
    // The shared index buffer is 16-bit: 32-bit indices are narrowed into a private copy, and a chunk
    // with an index above 65535 draws nothing.
    bool setIndexData(const uint8_t* data, bool use32, uint32_t count, bool copy) override;
    // Records the renderer's transforms, or during a flush draws at once with the recorded ones.
    void draw(uint32_t kind) override;
    void fill() override;

    uint32_t fvf = 0;
    uint32_t vertexStride = 0;
    uint32_t vertexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t indexSize = 0;
    uint32_t indexCount = 0;
    uint32_t startIndex = 0;
    // The data lives in the queue's arena (true) or with the caller until the flush (false).
    bool copyVertices = true;
    bool copyIndices = true;
    const uint8_t* vertexData = nullptr;
    const uint8_t* indexData = nullptr;
    Matrix4f world;
    Matrix4f view;
    Matrix4f projection;

private:
    void freeCopies();
    GeometryQueue* queue_;
};

// Room for the chunks' copies of their data until the next flush. The blocks stay from one flush to the next and
// never move, so steady frames copy into memory they already have.
class ChunkArena {
public:
    // bytes of room aligned for any vertex or index data; null when it cannot be had.
    uint8_t* take(size_t bytes);
    // Everything handed out is free again; a frame that needed several blocks gets one of their whole size.
    void reset();

private:
    struct Block {
        std::unique_ptr<uint8_t[]> bytes;
        size_t size = 0;
    };
    static constexpr size_t kBlockBytes = 64 * 1024;
    std::vector<Block> blocks_;
    size_t block_ = 0;
    size_t used_ = 0;
};

class GeometryQueue : public ChunkBuffers {
public:
    static constexpr int32_t kMaxChunks = 1512;
    // Index bytes made when a flush asks for none.
    static constexpr int32_t kMinimumIndexBytes = 1024;

    explicit GeometryQueue(Renderer* renderer);
    ~GeometryQueue();

    // The next chunk, queued for the next flush. A full queue is flushed first, so the pool is never
    // overrun (during a flush a full queue hands out a spare chunk that is never drawn).
    DirectXGeometryChunk* createChunk();
    void flush();

    void clearFlushing() { flushing = false; }
    // The shared buffers are given back (the renderer's device is going away); the next flush remakes them.
    void releaseBuffers();

    Renderer* renderer() const { return renderer_; }
    ChunkArena& arena() { return arena_; }
    int32_t queued() const { return chunkCount; }
    // The i-th chunk queued since the last flush; null outside them.
    DirectXGeometryChunk* chunk(int32_t i) const { return i >= 0 && i < chunkCount ? chunks_[i] : nullptr; }

    int32_t chunkCount = 0;
    bool flushing = false;

private:
    bool prepareBuffers(int32_t vertexBytes, int32_t indexBytes);
    // Consecutive filled chunks with the same transforms, format and fixed-function look become one draw: the
    // first chunk of a run takes the others' vertices and indices, which then draw nothing.
    void mergeRuns();
    // Adds next to run when it follows it in the buffers and draws alike; false leaves both as they were.
    bool joinRun(DirectXGeometryChunk& run, DirectXGeometryChunk& next);
    void unlockBuffers();

    Renderer* renderer_;
    struct Slot {
        alignas(DirectXGeometryChunk) unsigned char bytes[sizeof(DirectXGeometryChunk)];
    };
    std::unique_ptr<Slot[]> pool_;
    std::unique_ptr<DirectXGeometryChunk*[]> chunks_;
    std::unique_ptr<DirectXGeometryChunk> spare_;
    ChunkArena arena_;

    GeometryQueue(const GeometryQueue&) = delete;
    GeometryQueue& operator=(const GeometryQueue&) = delete;
};

} // namespace kel
