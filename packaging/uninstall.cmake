# `make uninstall`: removes what the install listed in its manifest, then brings the desktop's
# caches up to date without it, as the install did with it.
#   cmake -DMANIFEST=build/release/install_manifest.txt -P packaging/uninstall.cmake
include("${CMAKE_CURRENT_LIST_DIR}/desktop-caches.cmake")

if(NOT DEFINED MANIFEST)
  message(FATAL_ERROR "Give the install's manifest: cmake -DMANIFEST=install_manifest.txt -P uninstall.cmake")
endif()
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (make install writes it).")
endif()

file(STRINGS "${MANIFEST}" installed)
set(shares "")
foreach(listed IN LISTS installed)
  # The manifest names files as installed; a staged install put them under DESTDIR.
  set(file "$ENV{DESTDIR}${listed}")
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
      message(FATAL_ERROR "Couldn't remove ${file}")
    endif()
  endif()
  # The entry sits in DATADIR/applications: its data folder holds the caches to bring up to date.
  if(file MATCHES "^(.*)/applications/ormivale\\.desktop$")
    list(APPEND shares "${CMAKE_MATCH_1}")
  endif()
endforeach()

# A staged install (DESTDIR) left the caches to the package's scripts; so does its removal.
if(NOT DEFINED ENV{DESTDIR} OR "$ENV{DESTDIR}" STREQUAL "")
  list(REMOVE_DUPLICATES shares)
  foreach(share IN LISTS shares)
    ormivale_refresh_desktop_caches("${share}")
  endforeach()
endif()
