#pragma once

#include <string>

namespace pillars {

// The project's version ("0.1.0"), and `git describe` of the tree it was
// built from ("v0.1.0-12-gabc1234-dirty"), empty when that was no checkout.
// Both are written into the build (cmake/BuildVersion.cmake).
const char* buildVersion();
const char* buildDescribe();

// What `pillars --version` prints: "pillars 0.1.0", and " (git DESCRIBE)"
// after it where there is one.
std::string versionText();

}  // namespace pillars
