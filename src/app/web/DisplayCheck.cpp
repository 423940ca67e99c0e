/*
 * Reports whether the page has both a document and a canvas set on Module.
 */
#include "app/DisplayCheck.h"

#include <emscripten.h>

namespace pillars {

bool hasDisplay() {
    return EM_ASM_INT({ return (typeof document == 'undefined' || !Module['canvas']) ? 0 : 1; }) != 0;
}

}  // namespace pillars
