# The Debian package, built by scripts/package with CPack's DEB generator.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gildrake)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Gildrake developers")
set(CPACK_PACKAGE_CONTACT "The Gildrake developers <gildrake@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for a strategy game's artifact table")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Gildrake loads a strategy game's artifact table (Artraits.txt), lists every
artifact and lets the player change where each may be worn and what it costs,
line by line. It applies two canned community corrections and saves the result
as a work file in the player's data folder. The program's texts are in French.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends: read from the libraries the program links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window was laid out with this font, and Qt's own buttons speak French with these.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, qt6-translations-l10n")
# The program knows its install folder from the build: the package must put it there.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

# What Debian asks of every package: the licence in its machine-readable form, the
# changelog of a native package and the program's manual page, both compressed as dpkg
# would, without a time stamp, so that two builds give the same bytes.
set(gildrake_doc ${CMAKE_BINARY_DIR}/package-doc)
file(MAKE_DIRECTORY ${gildrake_doc})
foreach(source changelog gildrake.1)
    execute_process(COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/debian/${source}
                    OUTPUT_FILE ${gildrake_doc}/${source}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright ${gildrake_doc}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/gildrake)
install(FILES ${gildrake_doc}/gildrake.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
include(CPack)
