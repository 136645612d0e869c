# The uninstall target: removes every file of the last installation
# (install_manifest.txt) and then every folder the installations created
# (install_created_dirs.txt) that is now empty, deepest first. A folder that
# was there before, or that holds anything else, stays. Expects hvx_build_dir;
# DESTDIR in the environment as it was for the installation.
set(manifest ${hvx_build_dir}/install_manifest.txt)
set(record ${hvx_build_dir}/install_created_dirs.txt)
if(NOT EXISTS ${manifest})
  message(FATAL_ERROR "Nothing to uninstall: ${manifest} is missing (run \"cmake --install\" first).")
endif()

# The manifest names the files without DESTDIR: give the installation's
# DESTDIR again ("DESTDIR=... cmake --build build --target uninstall").
file(STRINGS ${manifest} files)
foreach(file ${files})
  set(file "$ENV{DESTDIR}${file}")
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  endif()
endforeach()

# The folders noted for this DESTDIR only (see record_created_dirs.cmake).
set(folders)
if(EXISTS ${record})
  file(STRINGS ${record} lines)
  list(POP_FRONT lines first)
  if(first STREQUAL "destdir=$ENV{DESTDIR}")
    set(folders ${lines})
  endif()
endif()
# Deepest first: a path sorted after its parent in descending order.
list(SORT folders ORDER DESCENDING)
set(kept)
foreach(folder ${folders})
  if(NOT IS_DIRECTORY "${folder}")
    continue()
  endif()
  file(GLOB entries LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
  if(entries)
    list(APPEND kept "${folder}")
  else()
    message(STATUS "Removing ${folder}/")
    file(REMOVE_RECURSE "${folder}")
  endif()
endforeach()

file(REMOVE ${manifest})
if(kept)
  list(JOIN kept "\n" text)
  file(WRITE ${record} "destdir=$ENV{DESTDIR}\n${text}\n")
else()
  file(REMOVE ${record})
endif()
