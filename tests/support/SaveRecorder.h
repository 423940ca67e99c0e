#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "storage/PreferenceStore.h"

namespace pillars::test {

// Every entry a store saves, as "KEY=VALUE", in the order of the saves: what
// would be on disk if the game were killed right after.
class SaveRecorder {
public:
    explicit SaveRecorder(PreferenceStore& store) : store_(store) {
        store_.setSaveListener([this](const std::vector<PreferenceEntry>& changed) {
            for (const PreferenceEntry& e : changed) {
                saved.push_back(
                    e.key + "=" +
                    (e.kind == PreferenceKind::Integer ? std::to_string(e.intValue) : e.textValue));
            }
        });
    }
    ~SaveRecorder() { store_.setSaveListener({}); }
    SaveRecorder(const SaveRecorder&) = delete;
    SaveRecorder& operator=(const SaveRecorder&) = delete;

    bool has(const std::string& entry) const {
        return std::find(saved.begin(), saved.end(), entry) != saved.end();
    }

    std::vector<std::string> saved;

private:
    PreferenceStore& store_;
};

}  // namespace pillars::test
