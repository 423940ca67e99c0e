// Any bytes are either a script or an InputScriptError naming a line of the
// text; a script that was read writes back to text that reads as the same
// events.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "replay/InputScript.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "input script fuzz: %s\n%s\n", what, detail.c_str());
    std::abort();
}

std::size_t lineCount(std::string_view text) {
    std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return text.empty() || text.back() == '\n' ? lines : lines + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<pillars::ScriptEvent> events;
    try {
        events = pillars::parseInputScript(text);
    } catch (const pillars::InputScriptError& e) {
        if (e.line() < 1 || e.line() > lineCount(text)) {
            fail("the error names a line the text does not have", e.what());
        }
        return 0;
    }

    // formatInputScript refuses only events no script can hold, and every
    // event that was read is one a script held.
    std::string written;
    try {
        written = pillars::formatInputScript(events);
    } catch (const std::exception& e) {
        fail("events that were read cannot be written", e.what());
    }
    std::vector<pillars::ScriptEvent> again;
    try {
        again = pillars::parseInputScript(written);
    } catch (const pillars::InputScriptError& e) {
        fail("a written script does not read back", std::string(e.what()) + "\n" + written);
    }
    if (again != events) {
        fail("a written script reads back as other events", written);
    }
    return 0;
}
