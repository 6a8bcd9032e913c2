# `make install PREFIX=…`: the program, the desktop entry, the saved-scan type and the icons;
# the assistant server installs itself beside the program. The install keeps a record of what
# it put where (PREFIX/share/ormivale/install-record, written by packaging/install-record.sh),
# by which `make uninstall` removes that and nothing else. Included by Ormivale/CMakeLists.txt.
include(GNUInstallDirs)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(ormivale_icon_sizes 16 24 32 48 64 128 256)

# The folders the install writes into, one a line, so that it notes first which are not there yet.
set(ormivale_install_folders ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_DATADIR}/applications
    ${CMAKE_INSTALL_DATADIR}/mime/packages ${CMAKE_INSTALL_DATADIR}/ormivale)
foreach(size ${ormivale_icon_sizes})
  list(APPEND ormivale_install_folders ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
string(JOIN "\n" ormivale_install_folders ${ormivale_install_folders})

install(CODE "
  set(ormivale_record_script \"${packaging}/install-record.sh\")
  set(ormivale_install_folders \"${ormivale_install_folders}\")
  set(ormivale_entry_source \"${packaging}/ormivale.desktop\")
  set(ormivale_entry_staging \"${CMAKE_CURRENT_BINARY_DIR}/installed-entries\")
  set(ormivale_bindir \"${CMAKE_INSTALL_BINDIR}\")
  set(ormivale_datadir \"${CMAKE_INSTALL_DATADIR}\")
")
# Before anything is put in place: a prefix that the entry or the record can't name is refused,
# and what is not there yet is noted (the uninstall removes it again when it is empty).
install(CODE [[
  if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_PREFIX}")
    message(FATAL_ERROR "Give the install an absolute prefix, not ${CMAKE_INSTALL_PREFIX}: the desktop entry "
                        "names the program by its full path.")
  endif()
  foreach(ormivale_place "${CMAKE_INSTALL_PREFIX}" "$ENV{DESTDIR}")
    if(ormivale_place MATCHES "[\n\r\t]")
      message(FATAL_ERROR "Ormivale can't be installed into a folder whose path holds a line break or "
                          "tab: the desktop entry and the install's record can't name it.")
    elseif(ormivale_place MATCHES "[\\]")
      message(FATAL_ERROR "Ormivale can't be installed into a folder whose path holds a backslash "
                          "(${ormivale_place}): CMake takes it for a slash and would install elsewhere.")
    endif()
  endforeach()
  # GLib looks for an entry's program without reading "%%" back as "%", and drops the entry.
  if("${CMAKE_INSTALL_PREFIX}/${ormivale_bindir}" MATCHES "%")
    message(FATAL_ERROR "Ormivale can't be installed into a prefix whose path holds \"%\" "
                        "(${CMAKE_INSTALL_PREFIX}): the desktop would drop its entry. Choose another PREFIX.")
  endif()
  set(ENV{ORMIVALE_PREFIX} "${CMAKE_INSTALL_PREFIX}")
  set(ENV{ORMIVALE_DATADIR} "${ormivale_datadir}")
  set(ENV{ORMIVALE_FOLDERS} "${ormivale_install_folders}")
  execute_process(COMMAND sh "${ormivale_record_script}" absent
                  OUTPUT_VARIABLE ormivale_absent RESULT_VARIABLE ormivale_result)
  if(NOT ormivale_result EQUAL 0)
    message(FATAL_ERROR "Couldn't look at the folders the install would write into.")
  endif()
]])

install(TARGETS ormivale RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging}/ormivale-scan.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
foreach(size ${ormivale_icon_sizes})
  install(FILES ${packaging}/icons/ormivale-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ormivale.png)
endforeach()
# The desktop entry names the program as the prefix puts it: bare under /usr, whose bin is on
# every PATH, else by its full path, since a PATH without that bin (~/.local/bin until the next
# login) makes the desktop drop the entry. The prefix is known only when installing.
install(CODE [[
  cmake_path(ABSOLUTE_PATH ormivale_bindir BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE
             OUTPUT_VARIABLE ormivale_program_folder)
  # The entry goes where the other files of the data folder go, as the prefix spells it: the
  # record knows the install's files by the prefix they start with.
  cmake_path(ABSOLUTE_PATH ormivale_datadir BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" OUTPUT_VARIABLE ormivale_share)
  string(REGEX REPLACE "(.)/+$" "\\1" ormivale_program_folder "${ormivale_program_folder}")
  string(REGEX REPLACE "(.)/+$" "\\1" ormivale_share "${ormivale_share}")
  file(READ "${ormivale_entry_source}" ormivale_entry)
  if(NOT ormivale_program_folder STREQUAL "/usr/bin")
    set(program "${ormivale_program_folder}/ormivale")
    # Exec takes the path quoted, with the quoting's own characters escaped; both keys then
    # escape backslashes once more, as every string value does.
    string(REPLACE "\\" "\\\\" quoted "${program}")
    foreach(reserved "\"" "`" "$")
      string(REPLACE "${reserved}" "\\${reserved}" quoted "${quoted}")
    endforeach()
    string(REPLACE "\\" "\\\\" quoted "${quoted}")
    string(REPLACE "\\" "\\\\" plain "${program}")
    string(REPLACE "\nExec=ormivale " "\nExec=\"${quoted}\" " ormivale_entry "${ormivale_entry}")
    string(REPLACE "\nTryExec=ormivale\n" "\nTryExec=${plain}\n" ormivale_entry "${ormivale_entry}")
  endif()
  # One staging file per destination, so installs into several prefixes at once stay apart.
  string(SHA1 ormivale_key "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
  file(WRITE "${ormivale_entry_staging}/${ormivale_key}/ormivale.desktop" "${ormivale_entry}")
  file(INSTALL DESTINATION "${ormivale_share}/applications" TYPE FILE
       FILES "${ormivale_entry_staging}/${ormivale_key}/ormivale.desktop")
  file(REMOVE_RECURSE "${ormivale_entry_staging}/${ormivale_key}")
]])

# Once everything is in place, the assistant server too (its folder's rules come later): outside
# a staged install (DESTDIR) the desktop's caches are brought up to date, as a distribution's
# package does in its own scripts, and the record is written.
function(ormivale_record_install)
  install(CODE [[
    if(NOT DEFINED ENV{DESTDIR} OR "$ENV{DESTDIR}" STREQUAL "")
      execute_process(COMMAND sh "${ormivale_record_script}" refresh-caches)
    endif()
    # The manifest as one text: a list of it would cut a path at each ";" it holds.
    set(ENV{ORMIVALE_INSTALLED} "${CMAKE_INSTALL_MANIFEST_FILES}")
    set(ENV{ORMIVALE_ABSENT} "${ormivale_absent}")
    execute_process(COMMAND sh "${ormivale_record_script}" record RESULT_VARIABLE ormivale_result)
    if(NOT ormivale_result EQUAL 0)
      message(FATAL_ERROR "Couldn't write the install's record: `make uninstall` could not remove it.")
    endif()
  ]])
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL ormivale_record_install)
