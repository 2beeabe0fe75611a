# What the Windows programs need beside them to run where they are installed or unpacked: the
# Qt plugins they load (in the plugin type's folder: platforms/, styles/) and every DLL that the
# programs and those plugins import, directly or through another DLL, found in the folders of
# the given libraries and of the compiler's runtime. Every installed .exe and .dll loses its
# debug sections, which a user's machine has no use for (about a third of the folder's size).
# Windows' own DLLs (cmake/windows-system-dlls.txt) are left to Windows; any other DLL that is not
# found fails the install, so a package never lacks one. The DLLs are found at install time by
# cmake/WindowsRuntimeDlls.cmake, from the import tables of the installed files.
#
#   krv836_install_windows_runtime(
#     DESTINATION <dir>          where the programs are installed
#     PROGRAMS <target>...       the installed programs
#     PLUGINS <target>...        Qt's imported plugin targets the programs load
#     LIBRARIES <target>...)     imported libraries whose DLLs' folders hold the DLLs needed
function(krv836_install_windows_runtime)
  cmake_parse_arguments(R "" "DESTINATION" "PROGRAMS;PLUGINS;LIBRARIES" ${ARGN})

  set(directories "")
  foreach(library IN LISTS R_LIBRARIES)
    get_target_property(dll ${library} IMPORTED_LOCATION_RELEASE)
    if(NOT dll)
      get_target_property(dll ${library} IMPORTED_LOCATION_NONE)
    endif()
    cmake_path(GET dll PARENT_PATH dir)
    list(APPEND directories ${dir})
  endforeach()
  # The C++ runtime (libstdc++, libgcc_s) and the threads library the compiler links.
  foreach(runtime IN ITEMS libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${runtime} is")
    endif()
    cmake_path(GET path PARENT_PATH dir)
    cmake_path(NORMAL_PATH dir)
    list(APPEND directories ${dir})
  endforeach()
  list(REMOVE_DUPLICATES directories)

  # The installed files whose imports are followed, relative to DESTINATION.
  set(files "")
  foreach(plugin IN LISTS R_PLUGINS)
    get_target_property(type ${plugin} QT_PLUGIN_TYPE)
    install(FILES $<TARGET_FILE:${plugin}> DESTINATION ${R_DESTINATION}/${type})
    list(APPEND files "${type}/$<TARGET_FILE_NAME:${plugin}>")
  endforeach()
  foreach(program IN LISTS R_PROGRAMS)
    list(APPEND files "$<TARGET_FILE_NAME:${program}>")
  endforeach()

  find_program(KRV836_MINGW_OBJDUMP ${KRV836_MINGW_TRIPLET}-objdump REQUIRED)
  find_program(KRV836_MINGW_STRIP ${KRV836_MINGW_TRIPLET}-strip REQUIRED)
  set(settings ${CMAKE_BINARY_DIR}/generated/windows/runtime-dlls.cmake)
  file(GENERATE OUTPUT ${settings} CONTENT "\
set(KRV836_RUNTIME_DESTINATION \"${R_DESTINATION}\")
set(KRV836_RUNTIME_FILES \"${files}\")
set(KRV836_RUNTIME_DIRECTORIES \"${directories}\")
set(KRV836_RUNTIME_SYSTEM_DLLS \"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows-system-dlls.txt\")
set(KRV836_RUNTIME_OBJDUMP \"${KRV836_MINGW_OBJDUMP}\")
set(KRV836_RUNTIME_STRIP \"${KRV836_MINGW_STRIP}\")
")
  install(CODE "include(\"${settings}\")\ninclude(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/WindowsRuntimeDlls.cmake\")")
endfunction()
