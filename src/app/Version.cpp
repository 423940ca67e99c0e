#include "app/Version.h"

namespace pillars {

std::string versionText() {
    std::string text = std::string("pillars ") + buildVersion();
    const std::string describe = buildDescribe();
    if (!describe.empty()) {
        text += " (git " + describe + ")";
    }
    return text;
}

}  // namespace pillars
