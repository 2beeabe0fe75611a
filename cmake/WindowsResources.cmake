# The Windows resources of a program: its icon, made at build time from packaging/krv836-eval.svg
# (rsvg-convert draws each size, icotool puts them into one .ico; Debian's librsvg2-bin and
# icoutils), and its version information, which Explorer shows in the file's properties. Windows
# shows the first icon of the .exe for the file, the Start-menu entry and the uninstaller entry,
# and Qt takes the icon named IDI_ICON1 for the program's windows.
#
#   krv836_windows_resources(<target> DESCRIPTION <text>)
function(krv836_windows_resources target)
  cmake_parse_arguments(R "" "DESCRIPTION" "" ${ARGN})
  set(dir ${CMAKE_BINARY_DIR}/generated/windows)
  set(svg ${CMAKE_SOURCE_DIR}/packaging/krv836-eval.svg)
  set(ico ${dir}/krv836-eval.ico)

  if(NOT TARGET krv836_windows_icon)
    find_program(KRV836_RSVG_CONVERT rsvg-convert REQUIRED)
    find_program(KRV836_ICOTOOL icotool REQUIRED)
    # 256 pixels is stored as PNG (-r), as Windows expects of that size; the others as bitmaps.
    set(commands "")
    set(pngs "")
    foreach(size IN ITEMS 16 24 32 48 64 256)
      list(APPEND commands COMMAND ${KRV836_RSVG_CONVERT} -w ${size} -h ${size} -o ${dir}/icon-${size}.png ${svg})
      if(size EQUAL 256)
        list(APPEND pngs -r ${dir}/icon-${size}.png)
      else()
        list(APPEND pngs ${dir}/icon-${size}.png)
      endif()
    endforeach()
    add_custom_command(OUTPUT ${ico}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      ${commands}
      COMMAND ${KRV836_ICOTOOL} -c -o ${ico} ${pngs}
      DEPENDS ${svg}
      COMMENT "Making the Windows icon from krv836-eval.svg"
      VERBATIM)
    add_custom_target(krv836_windows_icon DEPENDS ${ico})
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY ADDITIONAL_CLEAN_FILES ${dir})
  endif()

  # The version as four numbers ("1.05" is 1,5,0,0; its text stays "1.05").
  math(EXPR minor "${PROJECT_VERSION_MINOR} + 0")
  set(version_commas "${PROJECT_VERSION_MAJOR},${minor},0,0")
  set(rc ${dir}/${target}.rc)
  file(WRITE ${rc} "\
#include <winver.h>
IDI_ICON1 ICON \"${ico}\"
VS_VERSION_INFO VERSIONINFO
FILEVERSION ${version_commas}
PRODUCTVERSION ${version_commas}
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
BEGIN
  BLOCK \"StringFileInfo\"
  BEGIN
    BLOCK \"040904B0\"
    BEGIN
      VALUE \"CompanyName\", \"KRV836 tools team\"
      VALUE \"FileDescription\", \"${R_DESCRIPTION}\"
      VALUE \"FileVersion\", \"${PROJECT_VERSION}\"
      VALUE \"OriginalFilename\", \"${target}.exe\"
      VALUE \"ProductName\", \"KRV836 Evaluation Kit\"
      VALUE \"ProductVersion\", \"${PROJECT_VERSION}\"
    END
  END
  BLOCK \"VarFileInfo\"
  BEGIN
    VALUE \"Translation\", 0x409, 1200
  END
END
")
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${ico})
  add_dependencies(${target} krv836_windows_icon)
endfunction()
