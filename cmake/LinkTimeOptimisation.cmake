# Link-time optimisation for the optimised native builds that are measured
# or shipped: bench/run's (which asks for it) and Release builds.
#
# On by default in Release only. -DPILLARS_LTO=ON turns it on in a
# RelWithDebInfo build too (bench/run does), OFF turns it off. The default
# RelWithDebInfo build of ./test, ./play and CI goes without: there every
# change to a library relinked each test program with a whole-program
# optimisation, 104-119 s with four jobs against 7 s without, for programs
# whose speed nobody measures. Always left out of Debug, of the sanitizer
# and fuzzing builds (their instrumentation is what they measure) and of the
# web build. -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON given by hand turns it
# on in any build, and still gets the probe below.
#
# GCC 12 (12.2, Debian 12's) miscompiles the game with it. Its mod/ref
# analysis first marks a pointer parameter as never read when the function's
# only use of it is to pass a copy of the object by value to a pure function
# (`Quat::angleZ` hands `*this` to `operator*(Quat, Vec3)`), leaving the read
# to be added when the callee's summary is propagated. Without LTO it is; in
# the link's propagation it is not, so a caller in another file drops its
# store of the object as dead and the callee reads whatever was on the stack
# (the sticks' tests read a transform's rotation that way). The same wrong
# mark was on a few other functions of the game's test program, some of
# std::string_view's comparisons among them. cmake/lto-probe is the case in
# two files; where it prints the wrong angle, -fno-ipa-modref is added to
# every compile (the link alone cannot undo it: the summary is written when
# compiling), and LTO is used only if the probe then prints the right one.
#
# Sets PILLARS_LTO_ACTIVE. Call before the targets are made.

# A build directory configured before RelWithDebInfo went without holds the
# old default in its cache; it gives way to the new one.
get_property(pillars_lto_help CACHE PILLARS_LTO PROPERTY HELPSTRING)
if(pillars_lto_help STREQUAL "Link-time optimisation in Release and RelWithDebInfo builds")
  unset(PILLARS_LTO CACHE)
endif()
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  set(pillars_lto_default ON)
else()
  set(pillars_lto_default OFF)
endif()
option(PILLARS_LTO "Link-time optimisation (on by default in Release builds)" ${pillars_lto_default})

set(PILLARS_LTO_ACTIVE OFF)
if(DEFINED CMAKE_INTERPROCEDURAL_OPTIMIZATION)
  # Asked for by hand, on or off.
  set(pillars_lto_wanted ${CMAKE_INTERPROCEDURAL_OPTIMIZATION})
elseif(PILLARS_LTO AND NOT EMSCRIPTEN AND NOT PILLARS_SANITIZE AND NOT PILLARS_TSAN AND NOT PILLARS_FUZZ
       AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
  set(pillars_lto_wanted ON)
else()
  set(pillars_lto_wanted OFF)
endif()

# Builds and runs the probe with these extra compile flags; sets `out_ok`.
# (try_run sets no build type's flags: the compile flags go in as definitions.)
function(pillars_lto_probe out_ok flags)
  try_run(run_result compile_ok
    SOURCES "${CMAKE_CURRENT_LIST_DIR}/lto-probe/turn.cpp" "${CMAKE_CURRENT_LIST_DIR}/lto-probe/main.cpp"
    CMAKE_FLAGS "-DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON"
    COMPILE_DEFINITIONS -O2 ${flags}
    LINK_OPTIONS -O2
    CXX_STANDARD 20
    COMPILE_OUTPUT_VARIABLE compile_output
    RUN_OUTPUT_VARIABLE run_output)
  if(compile_ok AND run_result EQUAL 0)
    set(${out_ok} ON PARENT_SCOPE)
  else()
    string(STRIP "${run_output}" run_output)
    message(STATUS "LTO probe with '${flags}': compiled ${compile_ok}, exit ${run_result}, printed '${run_output}'")
    set(${out_ok} OFF PARENT_SCOPE)
  endif()
endfunction()

if(pillars_lto_wanted)
  include(CheckIPOSupported)
  check_ipo_supported(RESULT ipo_supported OUTPUT ipo_output LANGUAGES CXX)
  if(NOT ipo_supported)
    message(STATUS "Link-time optimisation: not supported here (${ipo_output})")
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Probed once for each compiler a build directory is configured with.
    set(probe_key "${CMAKE_CXX_COMPILER} ${CMAKE_CXX_COMPILER_VERSION}")
    if(NOT PILLARS_LTO_PROBED STREQUAL probe_key)
      pillars_lto_probe(probe_plain "")
      set(probe_mended OFF)
      if(NOT probe_plain)
        pillars_lto_probe(probe_mended "-fno-ipa-modref")
      endif()
      set(PILLARS_LTO_PROBE_PLAIN ${probe_plain} CACHE INTERNAL "")
      set(PILLARS_LTO_PROBE_MENDED ${probe_mended} CACHE INTERNAL "")
      set(PILLARS_LTO_PROBED "${probe_key}" CACHE INTERNAL "")
    endif()
    if(PILLARS_LTO_PROBE_PLAIN)
      set(PILLARS_LTO_ACTIVE ON)
      message(STATUS "Link-time optimisation: on")
    elseif(PILLARS_LTO_PROBE_MENDED)
      add_compile_options(-fno-ipa-modref)
      set(PILLARS_LTO_ACTIVE ON)
      message(STATUS "Link-time optimisation: on, with -fno-ipa-modref (see cmake/LinkTimeOptimisation.cmake)")
    else()
      message(WARNING "Link-time optimisation: off, this compiler miscompiles cmake/lto-probe even with -fno-ipa-modref")
    endif()
    if(PILLARS_LTO_ACTIVE)
      # Each link with the build's jobs (cmake/lto-link puts -flto=N after
      # CMake's own -flto=auto, which without make's job server takes every
      # core for every link that runs), and one link at a time: links side
      # by side would run jobs times jobs. With four jobs a clean build took
      # as long either way (254 s, against 311 s without LTO); linking
      # everything again after a change to a library took 104-119 s, 57 s
      # with the links side by side on twice the cores, 7 s without LTO.
      set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_CURRENT_LIST_DIR}/lto-link")
      set_property(GLOBAL APPEND PROPERTY JOB_POOLS pillars_lto_link=1)
      set(CMAKE_JOB_POOL_LINK pillars_lto_link)
    endif()
  else()
    set(PILLARS_LTO_ACTIVE ON)
    message(STATUS "Link-time optimisation: on")
  endif()
endif()
set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ${PILLARS_LTO_ACTIVE})
