# Debian's build flags (those `dpkg-buildflags` gives with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all) for the optimised native builds,
# the package's among them: the game parses JSON from the network and SQLite
# files it did not write. Position-independent executables are the
# compiler's default on Debian; the rest is asked for here:
#   hardening     -fstack-protector-strong -D_FORTIFY_SOURCE=2
#                 -fstack-clash-protection -fcf-protection, -z relro -z now
#   reproducible  -ffile-prefix-map: the paths of the checkout and of the
#                 build directory are left out of the program, so a build
#                 elsewhere makes the same bytes
#
# On by default in Release and RelWithDebInfo builds; left out of Debug, of
# the sanitizer and fuzzing builds (their own instrumentation) and of the web
# build. -DPILLARS_HARDENING=OFF turns it off. `hardening-check` on the
# package's program shows it (.ci/run, tests/e2e/package_e2e.sh).

option(PILLARS_HARDENING "Debian's hardening flags in Release and RelWithDebInfo builds" ON)

set(PILLARS_HARDENING_ACTIVE OFF)
if(PILLARS_HARDENING AND NOT EMSCRIPTEN AND NOT PILLARS_SANITIZE AND NOT PILLARS_TSAN AND NOT PILLARS_FUZZ
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
  set(PILLARS_HARDENING_ACTIVE ON)
  # -U first: a compiler that defines _FORTIFY_SOURCE itself would otherwise
  # warn of the redefinition.
  add_compile_options(-fstack-protector-strong -fstack-clash-protection -fcf-protection
    -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=." "-ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
  # The code-generating flags again at the link: a link-time optimising
  # link compiles there, and without them leaves the CET marks out and
  # writes the build directory into the debugging information.
  add_link_options(-fstack-protector-strong -fstack-clash-protection -fcf-protection
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=." "-ffile-prefix-map=${CMAKE_BINARY_DIR}=."
    -Wl,-z,relro -Wl,-z,now)
  message(STATUS "Debian's build flags: hardening, and the checkout's path left out")
endif()
