// Allocation records kept in one process-wide list in allocation order.
#include "core/Memory.h"

#include "core/Log.h"
#include "win32/process.h"

#include <cstdlib>
#include <cstring>
#include <list>
#include <string>

namespace kel {

namespace {

// Wraps malloc and free so that each block handed out by kel_malloc has a record of its size and
// call site until kel_free removes it. The tracked duplicators allocate through kel_malloc and so
// appear in the same list, while kel_strdup and kel_wcsdup go straight to malloc and leave no
// record. What remains in the list is what the leak report prints and the count returns.
struct AllocationRecord {
    void* block;
    uint32_t size;
    std::string file;
    int32_t line;
};

// The list is created on first use and never deleted, so allocations and frees made while static
// objects are being destroyed still find it alive.
std::list<AllocationRecord>& Records()
{
    static std::list<AllocationRecord>* records = new std::list<AllocationRecord>;
    return *records;
}

} // namespace

void* kel_malloc(size_t size, const char* file, int line)
{
    void* block = std::malloc(size);
    Records().push_back({block, static_cast<uint32_t>(size), file ? file : "", line});
    return block;
}

// Searches from the oldest record, so the cost grows with the number of live blocks. Null returns
// at once without a log entry.
void kel_free(void* block, const char* file, int line)
{
    if (!block)
        return;
    auto& records = Records();
    for (auto it = records.begin(); it != records.end(); ++it) {
        if (it->block == block) {
            records.erase(it);
            std::free(block);
            return;
        }
    }
    // An unrecorded block is reported but still passed to free, so the pointer must come from
    // malloc in either case.
    Log::instance().error("kel_free:: Block %p not allocated by KEL_MALLOC() '%s'(%d)\n", block, file ? file : "", line);
    std::free(block);
}

char* kel_strdup_tracked(const char* text, const char* file, int line)
{
    if (!text)
        return nullptr;
    size_t bytes = std::strlen(text) + 1;
    char* copy = static_cast<char*>(kel_malloc(bytes, file, line));
    if (copy)
        std::memcpy(copy, text, bytes);
    return copy;
}

char16_t* kel_wcsdup_tracked(const char16_t* text, const char* file, int line)
{
    if (!text)
        return nullptr;
    // Counts 16-bit units plus the terminator, not characters: u"ab" gives 3 units and a request
    // for 6 bytes.
    size_t units = std::char_traits<char16_t>::length(text) + 1;
    char16_t* copy = static_cast<char16_t*>(kel_malloc(units * sizeof(char16_t), file, line));
    if (copy)
        std::memcpy(copy, text, units * sizeof(char16_t));
    return copy;
}

// Prints the oldest block first, because kel_malloc appends. The process ends even when the list
// is empty.
void kel_report_leaks()
{
    for (const AllocationRecord& r : Records())
        Log::instance().warning("Unfreed memory: %d bytes at address %llx from '%s'(%d)\n", static_cast<int>(r.size),
                                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(r.block)), r.file.c_str(),
                                r.line);
    // Ends the process as every other way out does: static destructors would run here in an order that
    // lets the particle manager unload its emitters from the particle kit already destroyed.
    ExitProcess(0);
}

char* kel_strdup(const char* text)
{
    if (!text)
        return nullptr;
    size_t bytes = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(bytes));
    if (copy)
        std::memcpy(copy, text, bytes);
    return copy;
}

char16_t* kel_wcsdup(const char16_t* text)
{
    if (!text)
        return nullptr;
    size_t units = std::char_traits<char16_t>::length(text) + 1;
    char16_t* copy = static_cast<char16_t*>(std::malloc(units * sizeof(char16_t)));
    if (copy)
        std::memcpy(copy, text, units * sizeof(char16_t));
    return copy;
}

size_t kel_tracked_count() { return Records().size(); }

} // namespace kel
