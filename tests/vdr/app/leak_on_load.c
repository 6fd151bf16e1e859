/* Loaded into the real program by a test: one block it never frees, for the exit-time leak check. */
#include <stdlib.h>
#include <string.h>

/* Called through a volatile pointer so the allocation cannot be optimised away. */
static void* (*volatile allocate)(size_t) = malloc;

__attribute__((constructor)) static void LeakOneBlock(void)
{
    char* volatile block = allocate(4096);
    if (block)
        memset(block, 0x5A, 4096);
    block = NULL;
}
