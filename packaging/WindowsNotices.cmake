# What the Windows packages carry beside the programs, so that they may be handed on: the
# project's LICENSE and a README.txt at the top of the folder, and in licenses\ what each
# third-party piece shipped needs: its licence text, where its source comes from, and the patches
# made to Qt Serial Port. The MinGW runtime's licences are Debian's copyright files of the
# packages its DLLs come from, on the machine that builds.

# Sets <prefix>_VERSION and <prefix>_SOURCE to the installed Debian package's version and its
# source package ("name version").
function(krv836_debian_package package prefix)
  execute_process(COMMAND dpkg-query -W "-f=\${Version}\t\${source:Package} \${source:Version}" ${package}
                  OUTPUT_VARIABLE out RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0 OR NOT out MATCHES "^([^\t]+)\t(.+)$")
    message(FATAL_ERROR "The Debian package ${package}, whose licence the Windows packages carry, is not installed")
  endif()
  set(${prefix}_VERSION "${CMAKE_MATCH_1}" PARENT_SCOPE)
  set(${prefix}_SOURCE "${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()

function(krv836_install_windows_notices)
  set(generated ${CMAKE_BINARY_DIR}/generated/windows)
  krv836_debian_package(gcc-mingw-w64-x86-64-posix-runtime KRV836_GCC_RUNTIME)
  krv836_debian_package(mingw-w64-x86-64-dev KRV836_WINPTHREADS)
  set(texts
    /usr/share/common-licenses/LGPL-3 LGPL-3.txt
    /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright gcc-mingw-w64-runtime-copyright.txt
    /usr/share/doc/mingw-w64-x86-64-dev/copyright mingw-w64-copyright.txt)
  while(texts)
    list(POP_FRONT texts source name)
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "${source}, which the Windows packages carry as licenses/${name}, is missing")
    endif()
    install(FILES ${source} DESTINATION licenses RENAME ${name})
  endwhile()

  # Windows' own editors show these with CR LF line ends.
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows/README.txt.in ${generated}/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows/THIRD-PARTY.txt.in ${generated}/THIRD-PARTY.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${generated}/README.txt DESTINATION .)
  install(FILES ${generated}/THIRD-PARTY.txt DESTINATION licenses)
  file(GLOB patches ${PROJECT_SOURCE_DIR}/windows/qtserialport-*.patch)
  install(FILES ${patches} DESTINATION licenses/qtserialport-patches)
endfunction()
