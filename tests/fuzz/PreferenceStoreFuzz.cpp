// Any file is either opened as a store or refused with PreferenceStoreError,
// and a refused file is left exactly as it was, with nothing new beside it.
// Opening a store for reading never changes it; SQLite may leave its shared
// memory and an empty log beside it. A store that opens for writing keeps
// what it saves.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "core/Log.h"
#include "storage/PreferenceStore.h"

namespace fs = std::filesystem;

namespace {

fs::path folder;
fs::path storePath;

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "preference store fuzz: %s\n%s\n", what, detail.c_str());
    std::abort();
}

void removeFolder() {
    std::error_code ec;
    fs::remove_all(folder, ec);
}

void emptyFolder() {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        fs::remove_all(entry.path(), ec);
    }
}

void writeFile(std::string_view bytes) {
    std::ofstream out(storePath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        fail("cannot write the input file", storePath.string());
    }
}

std::string readFile() {
    std::ifstream in(storePath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Only the store itself: no log, no shared memory, no half-made new store.
std::string strangers() {
    std::string names;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path() != storePath) {
            names += entry.path().filename().string() + "\n";
        }
    }
    return names;
}

void expectUntouched(std::string_view input, const char* how) {
    if (readFile() != input) {
        fail(how, "the file changed");
    }
    if (std::string left = strangers(); !left.empty()) {
        fail(how, "files were left beside it:\n" + left);
    }
}

void openForReading(std::string_view input) {
    writeFile(input);
    try {
        pillars::PreferenceStore store = pillars::PreferenceStore::openForReading(storePath);
        for (const pillars::PreferenceEntry& entry : store.entries()) {
            store.readText(entry.key);
            store.readInt(entry.key);
        }
    } catch (const pillars::PreferenceStoreError&) {
        expectUntouched(input, "a file refused for reading was touched");
        emptyFolder();
        return;
    }
    if (readFile() != input) {
        fail("opening for reading changed the store", "");
    }
    std::error_code ec;
    fs::path log = storePath;
    log += "-wal";
    if (fs::exists(log, ec) && fs::file_size(log, ec) != 0) {
        fail("opening for reading wrote to the log", "");
    }
    emptyFolder();
}

void openForWriting(std::string_view input) {
    writeFile(input);
    bool saved = false;
    try {
        pillars::PreferenceStore store(storePath);
        for (const pillars::PreferenceEntry& entry : store.entries()) {
            store.readText(entry.key);
        }
        store.writeInt("fuzz.written", 7);
        saved = store.save();
    } catch (const pillars::PreferenceStoreError&) {
        expectUntouched(input, "a refused file was touched");
        emptyFolder();
        return;
    }
    if (saved) {
        pillars::PreferenceStore again = pillars::PreferenceStore::openForReading(storePath);
        if (again.readInt("fuzz.written", 0) != 7) {
            fail("a saved value is not in the store", "");
        }
    }
    emptyFolder();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Refused entries and odd journal modes are logged; thousands of runs a
    // second of that would drown the fuzzer's own output.
    pillars::log::setStderrEnabled(false);
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) {
        base = "/tmp";
    }
    folder = base / ("pillars-store-fuzz-" + std::to_string(::getpid()));
    fs::remove_all(folder, ec);
    if (!fs::create_directories(folder, ec)) {
        fail("cannot make the work folder", folder.string());
    }
    storePath = folder / "prefs.sqlite3";
    std::atexit(removeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    openForReading(input);
    openForWriting(input);
    return 0;
}
