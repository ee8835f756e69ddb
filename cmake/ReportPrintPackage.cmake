# Installation (the program, its manual page, the sample and the package's documents) and the
# Debian package made from it with `cpack -G DEB`.

# Debian's machine-readable copyright file, made from LICENSE so that the licence text has one
# source: the holder from its "Copyright (c)" line, the text after it as the Expat licence.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
if(NOT license_text MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE has no \"Copyright (c)\" line followed by the licence text")
endif()
set(copyright_holder "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" license_body)
# Continuation lines of a field start with a blank, and an empty one is written as " .".
string(REPLACE "\n\n" "\n.\n" license_body "${license_body}")
string(REPLACE "\n" "\n " license_body "${license_body}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/doc/copyright @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}

Files: *
Copyright: ${copyright_holder}
License: Expat
 ${license_body}
")

# Debian wants the manual page and the changelog compressed; -n leaves the name and time out of
# the gzip header, so the same source always gives the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed_documents)
foreach(document IN ITEMS reportprint.1 changelog.Debian)
  set(copy ${PROJECT_BINARY_DIR}/doc/${document})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/doc/${document} ${copy}
    COMMAND ${GZIP_PROGRAM} -9nf ${copy}
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/${document}
    VERBATIM)
  list(APPEND compressed_documents ${copy}.gz)
endforeach()
add_custom_target(reportprint_documents ALL DEPENDS ${compressed_documents})

install(FILES ${PROJECT_BINARY_DIR}/doc/reportprint.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The empty temp/ folder is kept, where the sample's reports go.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples PATTERN .keep EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_BINARY_DIR}/doc/copyright
  ${PROJECT_BINARY_DIR}/doc/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README links its picture as doc/preview.png, so it keeps that place beside the README.
install(FILES ${PROJECT_SOURCE_DIR}/doc/preview.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)

set(CPACK_PACKAGE_CONTACT "reportprint maintainers <maintainers@reportprint.invalid>"
  CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "HTML reports from MySQL/MariaDB queries, previewed and printed")
# Lines of the package's long description, as Debian tools show them: with the blank
# Debian puts before each, at most 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "reportprint copies an HTML template, runs the SQL statement of each query"
  "block in it against a MySQL or MariaDB server and writes the rows in the"
  "block's place, as an HTML table or a text label. The report is then shown in"
  "a print preview, printed through the printer dialog, or only written to a"
  "file. Templates, statements and values are Windows-1251 text.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The first packaging of each version: 1.1-1. With a Debian revision the package's changelog is
# changelog.Debian.gz, as Debian names it for a package made apart from its program's sources.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The library packages (wxWidgets, GTK, Connector/C, ...) come from the linked libraries themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A PDF made without a display runs on a private X server.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xvfb")

include(CPack)
