#pragma once

namespace pillars {

// Called once a save has reached the file system. On the desktop the store's
// own transaction made it durable and nothing more is done; in the browser
// (storage/web/SavedFiles.cpp) the in-memory files are written back to the
// page's IndexedDB, in the background: a closed tab keeps what was written
// back, which is a weaker promise than the desktop's.
void savedFilesChanged();

// Whether a store may commit on a thread of its own. In the browser its file
// system lives on the page's thread, which a flush would block while the
// writer waits for it; there the store commits in the call, as it always did.
bool storeThreadsAvailable();

}  // namespace pillars
