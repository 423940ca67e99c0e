#include <iostream>

#include <malloc.h>

#include "app/App.h"
#include "core/QuitSignals.h"

int main(int argc, char** argv) {
    // The pictures are painted on several threads into buffers of up to a
    // few MiB that live only until they are uploaded. With glibc's defaults
    // each painter keeps an arena of its own, and the freed buffers raise
    // the threshold above which memory is mapped afresh, so they stay in
    // the heaps; a fixed threshold gives every big buffer back when freed.
    // Only glibc has arenas to limit (the web's allocator is one heap).
#ifdef M_ARENA_MAX
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_ARENA_MAX, 2);
#endif
    // One exit status per first signal to end, however many follow it.
    pillars::QuitSignals::keepWatchingAfterASignal();
    pillars::App app(std::cout, std::cerr);
    return app.run(argc, argv);
}
