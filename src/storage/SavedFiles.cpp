#include "storage/SavedFiles.h"

namespace pillars {

void savedFilesChanged() {}

bool storeThreadsAvailable() { return true; }

}  // namespace pillars
