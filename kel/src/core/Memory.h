// Tracked allocation with a leak report, and the plain duplicating functions for narrow and wide text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kel {

void* kel_malloc(size_t size, const char* file, int line);
void kel_free(void* block, const char* file, int line);
char* kel_strdup_tracked(const char* text, const char* file, int line);
char16_t* kel_wcsdup_tracked(const char16_t* text, const char* file, int line);

// Logs every block still recorded, then ends the process with exit code 0.
[[noreturn]] void kel_report_leaks();

// Untracked copies, freed with free().
char* kel_strdup(const char* text);
char16_t* kel_wcsdup(const char16_t* text);

// Number of blocks currently recorded (for diagnostics and tests).
size_t kel_tracked_count();

} // namespace kel

#define KEL_MALLOC(size) ::kel::kel_malloc((size), __FILE__, __LINE__)
#define KEL_FREE(block) ::kel::kel_free((block), __FILE__, __LINE__)
#define KEL_STRDUP(text) ::kel::kel_strdup_tracked((text), __FILE__, __LINE__)
#define KEL_WCSDUP(text) ::kel::kel_wcsdup_tracked((text), __FILE__, __LINE__)
