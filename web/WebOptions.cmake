# The web build's libraries and flags, for the top-level CMakeLists.txt under
# emcmake. scripts/web-build names PILLARS_WEB_PREFIX, where web/libraries.sh
# installed SDL2, Box2D, SQLite, zlib, libpng and googletest built with emcc.

set(PILLARS_WEB_PREFIX "" CACHE PATH "The prefix of the libraries built with emcc (scripts/web-build)")
if(NOT PILLARS_WEB_PREFIX)
  message(FATAL_ERROR "the web build needs PILLARS_WEB_PREFIX: build it with scripts/web-build")
endif()

# The libraries of the table that the web has no use for: text is drawn with
# the game's bitmap font, and the remote configuration comes through the
# browser's fetch.
set(PILLARS_NATIVE_ONLY_LIBRARIES SDL2_ttf::SDL2_ttf Fontconfig::Fontconfig CURL::libcurl)

# Threads and exceptions in every object and at every link: one object
# without them and the module cannot share its memory, or a throw aborts.
add_compile_options(-pthread -fexceptions)
add_link_options(-pthread -fexceptions)
# The coroutine header of this libc++ is the older one, which clang warns of.
add_compile_options(-Wno-deprecated-experimental-coroutine)
set(THREADS_PREFER_PTHREAD_FLAG ON)

list(PREPEND CMAKE_FIND_ROOT_PATH ${PILLARS_WEB_PREFIX})
find_package(Threads REQUIRED)
find_package(box2d 2.4 REQUIRED CONFIG)
find_package(SDL2 REQUIRED CONFIG)
find_package(SQLite3 REQUIRED)
# Named by their files (scripts/web-build), as SQLite is.
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)

# CLI11 and the JSON parser are header-only: Debian's headers serve as they
# are, through a folder that holds them alone, so that no other header of the
# host's /usr/include can reach the compiler.
set(PILLARS_WEB_HEADERS ${CMAKE_BINARY_DIR}/web-headers)
file(MAKE_DIRECTORY ${PILLARS_WEB_HEADERS})
foreach(folder CLI nlohmann)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: scripts/install-deps --only web installs it")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${PILLARS_WEB_HEADERS}/${folder} SYMBOLIC)
endforeach()
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${PILLARS_WEB_HEADERS})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${PILLARS_WEB_HEADERS})
