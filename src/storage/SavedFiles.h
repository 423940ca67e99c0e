#pragma once

namespace pillars {

// Called once a save has reached the file system. On the desktop the store's
// own transaction made it durable and nothing more is done; in the browser
// (storage/web/SavedFiles.cpp) the in-memory files are written back to the
// page's IndexedDB, in the background: a closed tab keeps what was written
// back, which is a weaker promise than the desktop's.
void savedFilesChanged();

}  // namespace pillars
