#include "storage/SavedFiles.h"

namespace pillars {

void savedFilesChanged() {}

}  // namespace pillars
