# The manual pages and the shell completion, which document the programs
# whether or not the desktop program is built, and the Debian package of
# everything `cmake --install` puts in place (cpack -G DEB, or
# scripts/package.sh).
include(GNUInstallDirs)

# Manual pages: roff sources under resources/man, installed gzipped. gzip -n
# leaves out the name and time, so the same source gives the same file.
find_program(PROVENDEX_GZIP gzip REQUIRED)
set(provendex_man_pages provendex-cli.1)
if(PROVENDEX_BUILD_GUI)
  list(APPEND provendex_man_pages provendex.1)
endif()
set(provendex_man_outputs)
foreach(page IN LISTS provendex_man_pages)
  set(source ${PROJECT_SOURCE_DIR}/resources/man/${page})
  set(output ${PROJECT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${PROJECT_BINARY_DIR}/man/${page}
    COMMAND ${PROVENDEX_GZIP} -9 -n -f ${PROJECT_BINARY_DIR}/man/${page}
    DEPENDS ${source}
    COMMENT "Compressing the manual page ${page}"
    VERBATIM)
  list(APPEND provendex_man_outputs ${output})
endforeach()
add_custom_target(provendex_man_pages ALL DEPENDS ${provendex_man_outputs})
install(FILES ${provendex_man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/resources/completion/provendex-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The package. Its Depends come from the libraries the programs link
# (dpkg-shlibdeps); the desktop's menu, MIME and icon caches and the manual
# index are brought up to date by the triggers of the packages that own them,
# so the package carries no maintainer scripts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME provendex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Provendex developers")
set(CPACK_PACKAGE_CONTACT "The Provendex developers <maintainers@provendex.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "record the MD5 digests of files and show later that they are unchanged")
# The long description, one line of the control file per line here.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Provendex proves that a collection of files has not changed. It records"
  "the MD5 digest of every file into a plain-text digest list (.md5) whose"
  "paths are relative to the list's own folder, so the collection and its"
  "list can move together between disks. Months later it digests the files"
  "again and marks every file whose content is no longer what was recorded."
  "It is a desktop program (provendex: drag and drop, menus, a list window)"
  "and a command-line tool for scripts (provendex-cli).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://provendex.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
