#include "storage/SavedFiles.h"

#include <emscripten.h>

namespace pillars {

void savedFilesChanged() {
    // The page's write-back (web/pre.js) runs on the page's own thread, where
    // its file system lives; a save on another thread only asks for it. The
    // node build has no such hook, and its files are already on disk.
    MAIN_THREAD_ASYNC_EM_ASM({
        if (typeof Module['pillarsWriteBack'] == 'function') {
            Module['pillarsWriteBack']();
        }
    });
}

}  // namespace pillars
