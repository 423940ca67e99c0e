#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "prefs/PrefKeys.h"
#include "storage/PreferenceStore.h"

namespace pillars {

// The game's view of the preference store: every read and write goes
// through a key from the table in PrefKeys.h, with the key's own type.
class Prefs {
public:
    explicit Prefs(PreferenceStore& store) : store_(store) {}

    std::int32_t readInt(IntKey key) const { return store_.readInt(key.name); }
    std::int32_t readInt(IntKey key, std::int32_t fallback) const {
        return store_.readInt(key.name, fallback);
    }
    void writeInt(IntKey key, std::int32_t value) { store_.writeInt(key.name, value); }

    std::string readText(TextKey key) const { return store_.readText(key.name); }
    void writeText(TextKey key, std::string_view value) { store_.writeText(key.name, value); }

    bool has(IntKey key) const { return store_.has(key.name); }
    bool has(TextKey key) const { return store_.has(key.name); }

    // The store logs a failed save; the game carries on either way.
    void save() { store_.save(); }

    // An ad flag is on only when it holds "true" or "True" exactly.
    bool isOn(FlagKey key) const;

    PreferenceStore& store() { return store_; }

private:
    PreferenceStore& store_;
};

// Tells a store the game writes how to merge its saves with what another
// writer put on disk meanwhile: "best" keeps the larger value, so that it
// never goes down whatever the order of the saves.
void addMergeRules(PreferenceStore& store);

// The ad flag convention applied to a text.
bool isAdFlagOn(std::string_view text);

// Keeps "best" as the highest score of any run and returns it for display.
// The first run to end stores its score whatever it is; a score that only
// equals the best leaves the stored value alone.
std::int32_t applyBestScore(Prefs& prefs, std::int32_t score);

}  // namespace pillars
