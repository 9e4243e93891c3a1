# Installation: the program among the games with the menu entry's script, the
# manual pages (English and Portuguese), the README with its pictures, the
# licence, the menu entry with its icon and its AppStream description. The Debian package (debian/) is built
# from this same installation.
include(GNUInstallDirs)
set(MVZ_INSTALL_GAMESDIR games CACHE STRING "Where the program is installed, below the prefix")

install(TARGETS mvz RUNTIME DESTINATION ${MVZ_INSTALL_GAMESDIR})
install(FILES doc/mvz.6 doc/mvz-menu.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES doc/pt_BR/mvz.6 doc/pt_BR/mvz-menu.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/pt_BR/man6)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY doc/pictures DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES desktop/mvz.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The menu entry and its script name the installed program by its full path
# (a desktop session's PATH need not hold the games folder). The prefix is
# the one of the installation, which `cmake --install --prefix` may choose
# after the build, so the two files are made when they are installed.
set(MVZ_INSTALLED ${CMAKE_BINARY_DIR}/installed)

# The script's own lines in every catalogue (po/<language>.po), as the
# branches of a shell `case` on "language:message": the script reads them
# where there is no gettext program. A line is one msgid and one msgstr of
# one string each, as the script's short lines are.
function(mvz_menu_translations output)
  file(STRINGS ${PROJECT_SOURCE_DIR}/po/LINGUAS languages REGEX "^[^#]")
  set(branches "")
  foreach(language IN LISTS languages)
    set(catalogue ${PROJECT_SOURCE_DIR}/po/${language}.po)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${catalogue})
    file(STRINGS ${catalogue} lines ENCODING UTF-8)
    set(ours FALSE)
    set(fuzzy FALSE)
    set(id "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^#: ")
        string(REGEX MATCH "desktop/mvz-menu\\.in" ours "${line}")
        set(fuzzy FALSE)
      elseif(line MATCHES "^#, .*fuzzy")
        set(fuzzy TRUE)
      elseif(ours AND line MATCHES "^msgid \"(.+)\"$")
        set(id "${CMAKE_MATCH_1}")
      elseif(ours AND line MATCHES "^msgstr \"(.+)\"$" AND NOT id STREQUAL "" AND NOT fuzzy)
        set(text "${CMAKE_MATCH_1}")
        foreach(string id text)
          string(REPLACE "\\\"" "\"" ${string} "${${string}}")
          string(REPLACE "\\\\" "\\" ${string} "${${string}}")
          string(REPLACE "'" "'\\''" ${string} "${${string}}")
        endforeach()
        string(APPEND branches "        '${language}:${id}') printf '%s' '${text}'; return 0 ;;\n")
        set(ours FALSE)
        set(fuzzy FALSE)
        set(id "")
      endif()
    endforeach()
  endforeach()
  string(APPEND branches "        *) ;;")
  file(WRITE ${output} "${branches}")
endfunction()
mvz_menu_translations(${MVZ_INSTALLED}/menu-translations)

install(CODE "
  file(READ \"${MVZ_INSTALLED}/menu-translations\" MVZ_MENU_TRANSLATIONS)
  set(MVZ_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${MVZ_INSTALL_GAMESDIR}/mvz\")
  set(MVZ_MENU_SCRIPT \"\${CMAKE_INSTALL_PREFIX}/${MVZ_INSTALL_GAMESDIR}/mvz-menu\")
  set(MVZ_LOCALEDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LOCALEDIR}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/desktop/mvz-menu.in\" \"${MVZ_INSTALLED}/mvz-menu\" @ONLY)
  configure_file(\"${PROJECT_SOURCE_DIR}/desktop/mvz.desktop.in\" \"${MVZ_INSTALLED}/mvz.desktop\" @ONLY)
")
# The README's pictures are installed beside it, not in a doc/ of their own.
install(CODE "
  file(READ \"${PROJECT_SOURCE_DIR}/README.md\" readme)
  string(REPLACE \"](doc/pictures/\" \"](pictures/\" readme \"\${readme}\")
  file(WRITE \"${MVZ_INSTALLED}/README.md\" \"\${readme}\")
")
install(FILES ${MVZ_INSTALLED}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(PROGRAMS ${MVZ_INSTALLED}/mvz-menu DESTINATION ${MVZ_INSTALL_GAMESDIR})
install(FILES ${MVZ_INSTALLED}/mvz.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The menu entry's description for software centres (AppStream).
install(FILES desktop/example.noreply.users.mvz.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
