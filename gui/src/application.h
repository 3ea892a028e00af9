// The one Qt application of the process, shared by every front end.
#pragma once

class QApplication;
class QWidget;

namespace jgui {
// Starts the application on first use (off screen unless OnScreen()).
QApplication& Application();
// The modelling window while it is open (null otherwise): the parent of the
// dialogs' windows.
void SetMainWindow(QWidget* window);
QWidget* MainWindow();
}  // namespace jgui
