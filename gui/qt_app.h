// The process's one Qt application, started by whoever first needs it (the
// modelling window, the dialogs).
#pragma once

#include <string>

class QApplication;

namespace jgui {

// Starts Qt once: on the desktop (on_screen; false with a message when
// there is no display) or, for scripts, on the offscreen platform unless
// QT_QPA_PLATFORM names another. Later calls return the running
// application whatever they ask.
QApplication* StartQt(bool on_screen, std::string* err);
QApplication* RunningQt();  // null before StartQt

}  // namespace jgui
