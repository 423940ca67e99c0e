# Writes OUT, a source file that defines pillars::buildVersion(): the
# project's VERSION, and `git describe` of SOURCE when it is a checkout.
# Run at every build (src/CMakeLists.txt); the file is only rewritten when
# the text changes, so an unchanged tree rebuilds nothing.
#   cmake -DSOURCE=DIR -DVERSION=X.Y.Z -DOUT=FILE -P BuildVersion.cmake
set(describe "")
find_program(GIT git)
if(GIT AND EXISTS "${SOURCE}/.git")
  execute_process(
    COMMAND "${GIT}" -C "${SOURCE}" describe --always --dirty --tags
    OUTPUT_VARIABLE describe
    RESULT_VARIABLE status
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET)
  if(NOT status EQUAL 0)
    set(describe "")
  endif()
endif()
# Only the characters git itself puts there.
string(REGEX REPLACE "[^A-Za-z0-9._+-]" "" describe "${describe}")
file(WRITE "${OUT}.new"
  "// Made by cmake/BuildVersion.cmake at build time.\n"
  "namespace pillars {\n"
  "const char* buildVersion() { return \"${VERSION}\"; }\n"
  "const char* buildDescribe() { return \"${describe}\"; }\n"
  "}  // namespace pillars\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${OUT}.new" "${OUT}")
file(REMOVE "${OUT}.new")
