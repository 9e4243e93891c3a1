# The catalogues of the program's messages: po/<language>.po for each
# language in po/LINGUAS, compiled with msgfmt into the build folder's
# locale/, beside the program built there (where the tests, and that program
# itself, find them), and installed into the locale folder, where the
# installed program looks for them (beside itself: the games folder's
# ../share/locale, whatever the prefix at install time).
#
# `make messages` (the target mvz_messages) collects the messages of the
# sources into po/mvz.pot and merges them into every catalogue.
include(GNUInstallDirs)

find_package(Intl REQUIRED)
find_program(MVZ_MSGFMT msgfmt)
find_program(MVZ_XGETTEXT xgettext)
find_program(MVZ_MSGMERGE msgmerge)

file(RELATIVE_PATH MVZ_LOCALEDIR_FROM_PROGRAM
     ${CMAKE_INSTALL_PREFIX}/${MVZ_INSTALL_GAMESDIR} ${CMAKE_INSTALL_FULL_LOCALEDIR})
target_compile_definitions(mvz_system PRIVATE
  MVZ_LOCALEDIR="${CMAKE_INSTALL_FULL_LOCALEDIR}"
  MVZ_LOCALEDIR_FROM_PROGRAM="${MVZ_LOCALEDIR_FROM_PROGRAM}")
target_link_libraries(mvz_system PUBLIC Intl::Intl)

file(STRINGS ${PROJECT_SOURCE_DIR}/po/LINGUAS MVZ_LANGUAGES REGEX "^[^#]")
set(MVZ_CATALOGUE_DIR ${CMAKE_BINARY_DIR}/locale)
if(MVZ_MSGFMT)
  set(catalogues)
  foreach(language IN LISTS MVZ_LANGUAGES)
    set(folder ${MVZ_CATALOGUE_DIR}/${language}/LC_MESSAGES)
    add_custom_command(
      OUTPUT ${folder}/mvz.mo
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${MVZ_MSGFMT} --check --output-file=${folder}/mvz.mo ${PROJECT_SOURCE_DIR}/po/${language}.po
      DEPENDS ${PROJECT_SOURCE_DIR}/po/${language}.po
      COMMENT "Compiling the ${language} messages")
    list(APPEND catalogues ${folder}/mvz.mo)
    install(FILES ${folder}/mvz.mo DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
  endforeach()
  add_custom_target(mvz_catalogues DEPENDS ${catalogues})
  add_dependencies(mvz mvz_catalogues)
elseif(MVZ_BUILD_TESTS)
  message(FATAL_ERROR "msgfmt (Debian's gettext package) is needed: the tests read the catalogues")
else()
  message(WARNING "msgfmt (Debian's gettext package) not found: the messages stay in English")
endif()

if(MVZ_XGETTEXT AND MVZ_MSGMERGE)
  file(GLOB_RECURSE sources RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.hpp ${PROJECT_SOURCE_DIR}/include/*.hpp)
  list(SORT sources)
  set(template ${PROJECT_SOURCE_DIR}/po/mvz.pot)
  set(merges)
  foreach(language IN LISTS MVZ_LANGUAGES)
    list(APPEND merges COMMAND ${MVZ_MSGMERGE} --quiet --update --backup=none --no-fuzzy-matching
         ${PROJECT_SOURCE_DIR}/po/${language}.po ${template})
    if(MVZ_MSGFMT)
      list(APPEND merges COMMAND ${CMAKE_COMMAND} -E echo_append "po/${language}.po: "
           COMMAND ${MVZ_MSGFMT} --statistics --output-file=/dev/null ${PROJECT_SOURCE_DIR}/po/${language}.po)
    endif()
  endforeach()
  add_custom_target(mvz_messages
    COMMAND ${MVZ_XGETTEXT} --language=C++ --from-code=UTF-8 --keyword=Translated
            --flag=Translated:1:pass-c-format --flag=Formatted:1:c-format
            --add-comments=TRANSLATORS: --add-location=file --package-name=mvz
            --package-version=${PROJECT_VERSION} --msgid-bugs-address=mvz-devel@users.noreply.example
            "--copyright-holder=The mvz developers" --output=${template} ${sources}
    # The menu entry's script has a line of its own.
    COMMAND ${MVZ_XGETTEXT} --language=Shell --keyword=say --add-location=file --join-existing
            --package-name=mvz --package-version=${PROJECT_VERSION}
            --msgid-bugs-address=mvz-devel@users.noreply.example --output=${template} desktop/mvz-menu.in
    ${merges}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Collecting the messages into po/mvz.pot and the catalogues"
    VERBATIM)
endif()
