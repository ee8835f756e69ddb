# Installation (the program, its manual page and the sample) and the Debian package made from it
# with `cpack -G DEB`.
install(FILES ${PROJECT_SOURCE_DIR}/doc/reportprint.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The empty temp/ folder is kept, where the sample's reports go.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples PATTERN .keep EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_CONTACT "reportprint maintainers <maintainers@reportprint.invalid>"
  CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "HTML reports from MySQL/MariaDB queries, previewed and printed")
# Lines of the package's long description, as Debian tools show them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "reportprint copies an HTML template, runs the SQL statement of each query block in it"
  "against a MySQL or MariaDB server and writes the rows in the block's place, as an HTML"
  "table or a text label. The report is then shown in a print preview, printed through the"
  "printer dialog, or only written to a file. Templates, statements and values are"
  "Windows-1251 text.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The library packages (wxWidgets, GTK, Connector/C, ...) come from the linked libraries themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A PDF made without a display runs on a private X server.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xvfb")

include(CPack)
