# What the Windows build compiles, written into the build folder so that a Linux build can
# syntax-check it with the MinGW-w64 cross compiler (scripts/check-windows-compile, the CTest test
# windows_compile). The sources come from the targets themselves, so no second list is kept by
# hand: every source of the Windows build's libraries and programs, without the POSIX-only files
# and with the Windows-only ones, which a Linux configure leaves out of the targets.
#
#   krv836_windows_compile_check(
#     TARGETS <target>...          the libraries and programs that Windows builds
#     POSIX_ONLY <file>...         sources that only a POSIX build adds to those targets
#     WINDOWS_ONLY <file>...       sources that only a Windows build adds to them (both relative
#                                  to the calling folder, as target_sources takes them)
#     PROJECT_INCLUDES <target>    whose own include folders are the project's
#     QT_TARGETS <target>...       Qt modules, whose include folders hold Qt alone
#     QCUSTOMPLOT_TARGET <target>) the chart library, whose header sits in /usr/include
#
# Writes into ${CMAKE_BINARY_DIR}/windows-compile:
#   sources.txt        a line per target source: the target's folder, a tab, the source as given
#                      (moc's sources in the build folder among them)
#   posix-only.txt     absolute paths, a line each
#   windows-only.txt   absolute paths, a line each
#   include-flags.txt  the compiler's include options, one argument a line
#   include/           qcustomplot.h alone: /usr/include as a whole would put glibc's headers in
#                      place of MinGW's
function(krv836_windows_compile_check)
  cmake_parse_arguments(W "" "PROJECT_INCLUDES;QCUSTOMPLOT_TARGET" "TARGETS;POSIX_ONLY;WINDOWS_ONLY;QT_TARGETS" ${ARGN})
  set(dir ${CMAKE_BINARY_DIR}/windows-compile)

  # Evaluated when the build system is generated, so sources added by target_sources count.
  set(sources "")
  foreach(target IN LISTS W_TARGETS)
    set(base "$<TARGET_PROPERTY:${target},SOURCE_DIR>")
    string(APPEND sources "${base}\t$<JOIN:$<TARGET_PROPERTY:${target},SOURCES>,\n${base}\t>\n")
  endforeach()
  file(GENERATE OUTPUT ${dir}/sources.txt CONTENT "${sources}")

  foreach(kind IN ITEMS POSIX_ONLY WINDOWS_ONLY)
    set(paths "")
    foreach(file IN LISTS W_${kind})
      cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
      string(APPEND paths "${file}\n")
    endforeach()
    string(TOLOWER ${kind} name)
    string(REPLACE "_" "-" name ${name})
    file(WRITE ${dir}/${name}.txt "${paths}")
  endforeach()

  get_target_property(project_dirs ${W_PROJECT_INCLUDES} INCLUDE_DIRECTORIES)
  set(qt_dirs "")
  foreach(target IN LISTS W_QT_TARGETS)
    get_target_property(target_dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
    list(APPEND qt_dirs ${target_dirs})
  endforeach()
  list(REMOVE_DUPLICATES qt_dirs)

  get_target_property(chart_dirs ${W_QCUSTOMPLOT_TARGET} INTERFACE_INCLUDE_DIRECTORIES)
  find_file(KRV836_QCUSTOMPLOT_HEADER qcustomplot.h PATHS ${chart_dirs} NO_DEFAULT_PATH REQUIRED)
  file(MAKE_DIRECTORY ${dir}/include)
  file(CREATE_LINK ${KRV836_QCUSTOMPLOT_HEADER} ${dir}/include/qcustomplot.h SYMBOLIC)

  # As the Windows build sees them: the project's folders as its own, the libraries' as system
  # folders (no warnings from inside Qt).
  set(flags "")
  foreach(include_dir IN LISTS project_dirs)
    string(APPEND flags "-I${include_dir}\n")
  endforeach()
  foreach(include_dir IN LISTS qt_dirs ITEMS ${dir}/include)
    string(APPEND flags "-isystem\n${include_dir}\n")
  endforeach()
  file(WRITE ${dir}/include-flags.txt "${flags}")
endfunction()
