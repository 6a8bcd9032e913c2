# The desktop's caches under a data folder (PREFIX/share), brought up to date with what is
# installed there, when the tools are there: the MIME database, the list of applications by the
# types they open (mimeinfo.cache) and the icon cache. Install and uninstall both call it, so a
# cache never names an entry that is gone (the desktop would still offer it for folders).
function(ormivale_refresh_desktop_caches share)
  find_program(update_mime update-mime-database)
  find_program(update_desktop update-desktop-database)
  find_program(update_icons gtk-update-icon-cache)
  if(update_mime AND IS_DIRECTORY "${share}/mime")
    execute_process(COMMAND ${update_mime} "${share}/mime")
  endif()
  if(update_desktop AND IS_DIRECTORY "${share}/applications")
    execute_process(COMMAND ${update_desktop} -q "${share}/applications")
  endif()
  if(update_icons AND EXISTS "${share}/icons/hicolor/index.theme")
    execute_process(COMMAND ${update_icons} -q -t "${share}/icons/hicolor")
  endif()
endfunction()
