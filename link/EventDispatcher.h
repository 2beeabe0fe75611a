// The event loop the program runs on. Call before the application object is made.
#pragma once

// Qt's own event dispatcher instead of GLib's, unless QT_NO_GLIB is set already: with the poll
// asking the board every 5 ms, each wake-up through GLib costs about twice the system time.
void ChooseEventDispatcher();
