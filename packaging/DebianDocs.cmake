# The documentation Debian wants in the package: a manual page for each program in
# share/man/man1, and the copyright file and the changelog in share/doc/krv836-eval. Pages and
# changelog are filled in with the version and the maintainer, and compressed with gzip -9n (no
# name or time stamp in the header, so that a rebuild gives the same bytes).
set(KRV836_DOC_DATE "December 2026") # the date of this version, on the manual pages
set(_krv836_docs ${CMAKE_BINARY_DIR}/generated/packaging/doc)
set(_krv836_gz_files)
foreach(_doc krv836-eval.1 krv836ctl.1 krv836-boardsim.1 changelog)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${_doc}.in ${_krv836_docs}/${_doc} @ONLY)
  add_custom_command(OUTPUT ${_krv836_docs}/${_doc}.gz
    COMMAND gzip -9nc ${_krv836_docs}/${_doc} > ${_krv836_docs}/${_doc}.gz
    DEPENDS ${_krv836_docs}/${_doc}
    COMMENT "Compressing ${_doc}")
  list(APPEND _krv836_gz_files ${_krv836_docs}/${_doc}.gz)
endforeach()
add_custom_target(krv836_docs ALL DEPENDS ${_krv836_gz_files})
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${_krv836_docs}/copyright @ONLY)

install(FILES ${_krv836_docs}/krv836-eval.1.gz ${_krv836_docs}/krv836ctl.1.gz ${_krv836_docs}/krv836-boardsim.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Named after the package, not the CMake project (CMAKE_INSTALL_DOCDIR would say krv836_eval).
install(FILES ${_krv836_docs}/copyright ${_krv836_docs}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/krv836-eval)
