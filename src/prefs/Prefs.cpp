#include "prefs/Prefs.h"

namespace pillars {

bool isAdFlagOn(std::string_view text) { return text == "true" || text == "True"; }

bool Prefs::isOn(FlagKey key) const { return isAdFlagOn(readText(key)); }

void addMergeRules(PreferenceStore& store) { store.keepLarger(keys::best.name); }

std::int32_t applyBestScore(Prefs& prefs, std::int32_t score) {
    if (!prefs.has(keys::best)) {
        prefs.writeInt(keys::best, score);
    }
    if (prefs.readInt(keys::best) < score) {
        prefs.writeInt(keys::best, score);
    }
    return prefs.readInt(keys::best);
}

}  // namespace pillars
