# Runs first in "cmake --install": notes every folder the installation is
# about to create (a destination of the install rules or a folder above it
# that does not exist yet), so that the uninstall target removes those and
# nothing that was there before. Folders noted by an earlier installation are
# kept in the list. Expects hvx_build_dir.
# The list is for one DESTDIR (its first line names it), as install_manifest.txt
# is for the last installation: another DESTDIR (cpack's staging, say) starts
# a new list, so that no folder is ever taken for one this installation made.
set(record ${hvx_build_dir}/install_created_dirs.txt)
set(header "destdir=$ENV{DESTDIR}")
set(created)
if(EXISTS ${record})
  file(STRINGS ${record} lines)
  list(POP_FRONT lines first)
  if(first STREQUAL header)
    set(created ${lines})
  endif()
endif()

# The destinations as the generated install scripts name them.
file(GLOB_RECURSE scripts ${hvx_build_dir}/cmake_install.cmake)
foreach(script ${scripts})
  file(STRINGS ${script} rules REGEX "file\\(INSTALL DESTINATION \"")
  foreach(rule ${rules})
    string(REGEX REPLACE ".*file\\(INSTALL DESTINATION \"([^\"]+)\".*" "\\1" destination "${rule}")
    string(REPLACE "\${CMAKE_INSTALL_PREFIX}" "${CMAKE_INSTALL_PREFIX}" destination "${destination}")
    set(folder "$ENV{DESTDIR}${destination}")
    while(NOT IS_DIRECTORY "${folder}" AND NOT folder STREQUAL "/" AND NOT folder STREQUAL "")
      list(APPEND created "${folder}")
      get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
  endforeach()
endforeach()

list(REMOVE_DUPLICATES created)
list(JOIN created "\n" text)
file(WRITE ${record} "${header}\n${text}\n")
