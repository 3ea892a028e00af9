// The one Qt application of the process, shared by every front end.
#pragma once

class QApplication;

namespace jgui {
// Starts the application on first use (off screen unless OnScreen()).
QApplication& Application();
}  // namespace jgui
