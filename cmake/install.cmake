# What `cmake --install` and the Debian package put on a user's machine: the
# five programs, ivra-command's DOS launcher, their manual pages, the README
# with its pictures, the copyright file and the changelog. Nothing of the
# tests.
include(GNUInstallDirs)

set(IVRA_PROGRAMS ivra-install ivra-command mkpcbtxt rdpcbtxt make-demo-board)

install(TARGETS ${IVRA_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# In the build tree too the five stand side by side, in bin/, as installed:
# ivra-install finds ivra-command beside it there as it does in /usr/bin.
set_target_properties(${IVRA_PROGRAMS} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
# ivra-command's DOS launcher, a DOS program: data to the host.
install(FILES ${IVRA_DOS_LAUNCHER} DESTINATION lib/ivra-install)

# Manual pages are installed compressed, as every Debian package has them.
set(man_pages)
foreach(program ${IVRA_PROGRAMS})
  set(page ${PROJECT_SOURCE_DIR}/man/${program}.1)
  set(packed ${PROJECT_BINARY_DIR}/man/${program}.1.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${page} > ${packed}
    DEPENDS ${page}
    COMMENT "Compressing manual page ${program}(1)"
    VERBATIM)
  list(APPEND man_pages ${packed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The README's pictures go beside it, so that its links to docs/*.png work
# where it is installed too.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.png")

# The licence, as Debian's machine-readable copyright file. It is made from
# LICENSE, so the two cannot say different things: its copyright line, then
# the licence's terms, indented one blank, an empty line written as " .".
set(license_file ${PROJECT_SOURCE_DIR}/LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${license_file})
file(READ ${license_file} license)
if(NOT license MATCHES "Copyright \\(c\\) ([^\n]+)\n")
  message(FATAL_ERROR "${license_file} has no line \"Copyright (c) YEAR HOLDER\"")
endif()
set(ivra_copyright ${CMAKE_MATCH_1})
string(FIND "${license}" "${CMAKE_MATCH_0}" terms_start)
string(LENGTH "${CMAKE_MATCH_0}" copyright_length)
math(EXPR terms_start "${terms_start} + ${copyright_length}")
string(SUBSTRING "${license}" ${terms_start} -1 terms)
string(STRIP "${terms}" terms)
string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " ivra_license_text " ${terms}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in
               ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)

# The changelog, compressed as Debian wants it: at the highest level and
# without a name or time stamp, so the package is the same on every build.
set(changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
set(packed_changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${packed_changelog}
  COMMAND gzip -9 -n -c ${changelog} > ${packed_changelog}
  DEPENDS ${changelog}
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(changelog ALL DEPENDS ${packed_changelog})
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright ${packed_changelog}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# `cpack` in the build folder makes the Debian package. Its dependencies
# are found by dpkg-shlibdeps (package dpkg-dev) from the programs' own
# shared libraries, so they follow whatever the compiler linked.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(description_file ${PROJECT_SOURCE_DIR}/packaging/description)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${description_file})
file(READ ${description_file} CPACK_PACKAGE_DESCRIPTION)
# A group, at an address that no one can mistake for a person's and that
# no mail can reach by accident (.invalid is reserved for that).
set(CPACK_PACKAGE_CONTACT "The ivra-install developers <maintainers@ivra-install.invalid>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# ivra-command can run DOS programs through Debian's dosbox.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS dosbox)
set(CPACK_STRIP_FILES ON)
include(CPack)
