# A library sees only the headers of the layers it links. The sources share
# one tree (src/platform holds the interfaces and, below them, the POSIX and
# headless implementations), so no source directory can serve as an include
# root without showing every layer at once. Each library instead gets a root
# of its own in the build tree, holding links to just its own headers under
# their usual spelling ("console/screen.hpp", "platform/display.hpp"). A
# header of a layer the library does not link is then not found at all.
#
# ivra_include_root(<target> <INTERFACE|PUBLIC|PRIVATE> [BASE <dir>] <path>...)
#   Each <path> is a header or a directory of headers relative to <dir>
#   (default: the current source directory), spelt as in an #include.
function(ivra_include_root target scope)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "BASE" "")
  if(NOT arg_BASE)
    set(arg_BASE ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  # Built afresh each time, so a link dropped from the list is gone too.
  # (Removing a link to a directory leaves the directory alone.)
  file(REMOVE_RECURSE ${root})
  foreach(path IN LISTS arg_UNPARSED_ARGUMENTS)
    if(NOT EXISTS ${arg_BASE}/${path})
      message(FATAL_ERROR "${target}: no ${arg_BASE}/${path} to put in its include root")
    endif()
    cmake_path(GET path PARENT_PATH parent)
    file(MAKE_DIRECTORY ${root}/${parent})
    file(CREATE_LINK ${arg_BASE}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
