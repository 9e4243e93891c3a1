# Installation: the program among the games with the menu entry's script, the
# manual pages (English and Portuguese), the README with its pictures, the
# licence, the menu entry and its icon. The Debian package (debian/) is built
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
install(CODE "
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
