// The evaluation board's USB identity in force: its vendor ID and the product IDs of its
// variants. The program's settings may name them (group "board": usbVendorId = 1209,
// usbProductIds = 8360,8361; four hex digits each); a key that is missing or not of that form
// leaves the build's default (link/BoardUsbIds.h) in force, without a word.
#pragma once

#include <QList>
#include <cstdint>

class QSettings;

struct BoardIdentity {
    uint16_t vendorId = 0;
    QList<uint16_t> productIds;

    friend bool operator==(const BoardIdentity &, const BoardIdentity &) = default;
};

// The build's identity (CMake cache variables KRV836_BOARD_USB_VENDOR_ID and
// KRV836_BOARD_USB_PRODUCT_IDS).
BoardIdentity DefaultBoardIdentity();

// The identity named in settings, each key falling back to the default on its own; a product
// list with one malformed entry falls back as a whole. Reads only.
BoardIdentity ReadBoardIdentity(const QSettings &settings);

// The identity from the program's settings store (SettingsOrganisation, SettingsApplication: the
// window's and krv836ctl's alike, in the platform's usual place), else the default.
BoardIdentity BoardIdentityInForce();
