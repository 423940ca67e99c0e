# The facts the installed files and the package share, read once for the
# whole build (cmake/InstallDirs.cmake includes this, src/ and packaging/
# use it): who makes the game, its releases, and how the program makes its
# own icons and manual page.

# Who makes the game and where it lives: the package's Maintainer and
# Homepage, the metainfo's contact and links, the copyright's contact. The
# software centre's id (PILLARS_APP_ID) is the home page's domain reversed,
# then the name.
set(PILLARS_HOMEPAGE "https://pillars.example/" CACHE STRING "The game's home page")
set(PILLARS_MAINTAINER "The pillars developers <developers@pillars.example>" CACHE STRING
  "Who answers for the package: name <address>")
string(REGEX REPLACE "^https://([^/:]+).*$" "\\1" homepage_host "${PILLARS_HOMEPAGE}")
if(homepage_host STREQUAL PILLARS_HOMEPAGE)
  message(FATAL_ERROR "PILLARS_HOMEPAGE must be an https:// address, not '${PILLARS_HOMEPAGE}'")
endif()
string(REPLACE "." ";" homepage_labels "${homepage_host}")
list(REVERSE homepage_labels)
list(JOIN homepage_labels "." PILLARS_APP_ID)
string(APPEND PILLARS_APP_ID ".pillars")
string(REGEX REPLACE "^.*<(.*)>$" "\\1" PILLARS_MAINTAINER_ADDRESS "${PILLARS_MAINTAINER}")

# packaging/changelog, kept by hand, one entry a release: its newest entry
# must be this version; each entry is a release of the metainfo, and the
# newest one's date is the manual page's.
file(READ ${CMAKE_CURRENT_LIST_DIR}/changelog changelog)
string(REGEX MATCHALL "(^|\n)pillars \\([^)\n]+\\)" changelog_versions "${changelog}")
string(REGEX MATCHALL "\n -- [^\n]+" changelog_trailers "${changelog}")
list(LENGTH changelog_versions entries)
list(LENGTH changelog_trailers trailers)
if(entries EQUAL 0 OR NOT entries EQUAL trailers)
  message(FATAL_ERROR "packaging/changelog: ${entries} entries, ${trailers} ' -- NAME <ADDRESS>  DATE' lines")
endif()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(PILLARS_METAINFO_RELEASES "")
math(EXPR last "${entries} - 1")
foreach(i RANGE ${last})
  list(GET changelog_versions ${i} version)
  list(GET changelog_trailers ${i} trailer)
  string(REGEX REPLACE "^\n?pillars \\(([^)]+)\\)$" "\\1" version "${version}")
  if(NOT trailer MATCHES "  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "packaging/changelog: no RFC 5322 date in '${trailer}'")
  endif()
  set(year ${CMAKE_MATCH_3})
  list(FIND months ${CMAKE_MATCH_2} month)
  math(EXPR month "${month} + 1")
  math(EXPR day "${CMAKE_MATCH_1}")
  if(month EQUAL 0)
    message(FATAL_ERROR "packaging/changelog: no month '${CMAKE_MATCH_2}' in '${trailer}'")
  endif()
  string(REGEX REPLACE "^([0-9])$" "0\\1" month "${month}")
  string(REGEX REPLACE "^([0-9])$" "0\\1" day "${day}")
  if(i EQUAL 0)
    if(NOT version STREQUAL PROJECT_VERSION)
      message(FATAL_ERROR "packaging/changelog: its newest entry is ${version}, the project's version ${PROJECT_VERSION}")
    endif()
    set(PILLARS_RELEASE_DATE "${year}-${month}-${day}")
  endif()
  string(APPEND PILLARS_METAINFO_RELEASES "    <release version=\"${version}\" date=\"${year}-${month}-${day}\"/>\n")
endforeach()
string(STRIP "${PILLARS_METAINFO_RELEASES}" PILLARS_METAINFO_RELEASES)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog)

# The icons and the manual page are made by the program each time it is
# linked (make-desktop-files), so any build of the game can be installed.
# Called by src/ on the program's target, right after it is made.
set(PILLARS_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(PILLARS_MADE_DIR ${CMAKE_BINARY_DIR}/packaging)
function(pillars_make_desktop_files target)
  set(scripts ${PROJECT_SOURCE_DIR}/packaging/make-desktop-files ${PROJECT_SOURCE_DIR}/packaging/make-manpage)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/make-desktop-files $<TARGET_FILE:${target}> ${PROJECT_VERSION}
      ${PILLARS_RELEASE_DATE} ${PILLARS_MADE_DIR} ${PILLARS_ICON_SIZES}
    COMMENT "Painting the icons and writing the manual page from pillars --help"
    VERBATIM)
  # A change to the scripts links the program again, and so remakes them.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${scripts})
endfunction()
