# Every manual page's footer names the package and its version, the one the
# build says (".Os ivra-install VERSION"), so a new version cannot ship with
# the pages of the last one.
# Usage: cmake -DVERSION=1.0 -DMAN_DIR=man -P footer.cmake
set(wanted ".Os ivra-install ${VERSION}")
file(GLOB pages ${MAN_DIR}/*.1)
if(NOT pages)
  message(FATAL_ERROR "no manual pages in ${MAN_DIR}")
endif()
set(failed FALSE)
foreach(page IN LISTS pages)
  file(STRINGS ${page} os_lines REGEX "^\\.Os")
  if(NOT os_lines STREQUAL wanted)
    message(SEND_ERROR "${page}: the footer line is \"${os_lines}\", not \"${wanted}\"")
    set(failed TRUE)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "the manual pages do not name ivra-install ${VERSION} in their footer")
endif()
