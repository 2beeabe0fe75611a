# Makes 60-krv836-eval.rules from the board's USB IDs in the CMake cache, a line per product
# ID, so that the rule matches exactly the boards the program recognises.
function(krv836_make_udev_rule output)
  if(NOT KRV836_BOARD_USB_PRODUCT_IDS)
    message(FATAL_ERROR "KRV836_BOARD_USB_PRODUCT_IDS names no product ID")
  endif()
  set(hex4 "^[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]$")
  foreach(id IN LISTS KRV836_BOARD_USB_VENDOR_ID KRV836_BOARD_USB_PRODUCT_IDS)
    if(NOT id MATCHES "${hex4}")
      message(FATAL_ERROR "Board USB ID \"${id}\" is not four hex digits")
    endif()
  endforeach()
  # sysfs shows idVendor and idProduct in lower case, and udev compares them as text.
  string(TOLOWER "${KRV836_BOARD_USB_VENDOR_ID}" vendor)
  set(lines "")
  foreach(product IN LISTS KRV836_BOARD_USB_PRODUCT_IDS)
    string(TOLOWER "${product}" product)
    string(APPEND lines "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"${vendor}\", ATTRS{idProduct}==\"${product}\", "
                        "TAG+=\"uaccess\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n")
  endforeach()
  string(STRIP "${lines}" KRV836_UDEV_RULE_LINES)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/60-krv836-eval.rules.in ${output} @ONLY)
endfunction()
