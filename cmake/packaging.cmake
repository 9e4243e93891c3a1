# Installation: the program among the games, its manual page, its documents
# and a menu entry that opens it in a terminal. The Debian package (debian/)
# is built from this same installation.
include(GNUInstallDirs)
set(MVZ_INSTALL_GAMESDIR games CACHE STRING "Where the program is installed, below the prefix")

install(TARGETS mvz RUNTIME DESTINATION ${MVZ_INSTALL_GAMESDIR})
install(FILES doc/mvz.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES README.md LICENSE doc/performance.md doc/reliability.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The menu entry names the installed program by its full path: a desktop
# session's PATH need not hold the games folder.
set(MVZ_PROGRAM ${CMAKE_INSTALL_PREFIX}/${MVZ_INSTALL_GAMESDIR}/mvz)
configure_file(doc/mvz.desktop.in mvz.desktop @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/mvz.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
