# The Debian package krv836-eval: what CPack's DEB generator needs to make it from the install
# rules (`cpack -G DEB` in the build directory). Its Depends come from the binaries through
# dpkg-shlibdeps, plus what the program loads without linking to it.
set(KRV836_PACKAGE_CONTACT "KRV836 tools team <krv836-tools@example.invalid>"
    CACHE STRING "Maintainer of the krv836-eval package (name <address>)")
# Shown as the contact of the Windows installer's entry among the installed apps.
set(KRV836_WINDOWS_CONTACT "KRV836 tools team"
    CACHE STRING "Contact of the Windows installer's uninstall entry (a name, an address or a web page)")

set(CPACK_PACKAGE_NAME krv836-eval)
set(CPACK_PACKAGE_VENDOR "KRV836 tools team")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KRV836_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PC program of the KRV836 motion-controller evaluation kit")
# Lines as Debian shows them, within lintian's 80 columns; the empty line parts the two paragraphs.
set(CPACK_PACKAGE_DESCRIPTION "\
krv836-eval finds the KRV836 evaluation board on a serial port, polls the
chip's status, edits and writes its registers, reads and writes its
8192-entry sine-wave RAM and computes new RAM tables in a waveform
calculator; a scope and a link log show what goes over the line, and
register profiles save and load the board's configuration.

krv836ctl does the same from the command line and from scripts, and
krv836-boardsim serves a simulated board on a pseudo-terminal. A udev rule
gives the logged-in user access to the board's USB serial port and keeps
ModemManager away from it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The installer's licence page shows it.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window is laid out for Tahoma's widths, which Liberation Sans matches where Tahoma is absent.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")

# Windows: a ZIP that runs where it is unpacked (bin\krv836-eval.exe) and an NSIS installer
# with a Start-menu entry, the program's icon and an uninstaller (`cpack -G "ZIP;NSIS"`, run by
# scripts/windows-build). The DLLs and Qt plugins come with the install rules.
if(WIN32)
  set(CPACK_GENERATOR ZIP NSIS)
  set(CPACK_SYSTEM_NAME win64)
  # The packages hold the install folder itself, not the Debian package's /usr.
  unset(CPACK_PACKAGING_INSTALL_PREFIX)
  set(CPACK_PACKAGE_INSTALL_DIRECTORY "KRV836 Evaluation Kit")
  set(CPACK_PACKAGE_EXECUTABLES krv836-eval "KRV836 Evaluation Kit")
  set(KRV836_WINDOWS_ICON ${CMAKE_BINARY_DIR}/generated/windows/krv836-eval.ico)
  set(CPACK_NSIS_MUI_ICON ${KRV836_WINDOWS_ICON})
  set(CPACK_NSIS_MUI_UNIICON ${KRV836_WINDOWS_ICON})
  set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\krv836-eval.exe")
  set(CPACK_NSIS_DISPLAY_NAME "KRV836 Evaluation Kit ${PROJECT_VERSION}")
  set(CPACK_NSIS_PACKAGE_NAME "KRV836 Evaluation Kit")
  set(CPACK_NSIS_CONTACT "${KRV836_WINDOWS_CONTACT}")
  # A page of the installer offers to put bin\ on the PATH (for krv836ctl), for all users or
  # the one installing; not doing so is preselected.
  set(CPACK_NSIS_MODIFY_PATH ON)
  # Windows' list of installed apps shows the size from the uninstall entry's EstimatedSize (KiB):
  # the size of the installer's one section, the files it installs.
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "KRV836 Evaluation Kit")
  # NSIS's single quotes: CPack passes the value on to its configuration file unescaped.
  set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "\
  SectionGetSize 0 $0
  WriteRegDWORD SHCTX 'Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}' EstimatedSize $0")
  # 64-bit program: installed under "Program Files", not "Program Files (x86)".
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
  # The installer as a 64-bit program, like the programs it installs: NSIS makes a 32-bit one
  # unless told otherwise, which writes its uninstall entry into the 32-bit view of the registry
  # and which Debian's wine64 cannot run (it has no 32-bit Windows libraries).
  set(CPACK_NSIS_DEFINES "  Target amd64-unicode")
endif()

include(CPack)
