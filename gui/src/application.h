// The one Qt application of the process, shared by every front end.
#pragma once

#include <string>

class QApplication;
class QWidget;

namespace jgui {
// Starts the application on first use (off screen unless OnScreen()).
QApplication& Application();
// The modelling window while it is open (null otherwise): the parent of the
// dialogs' windows.
void SetMainWindow(QWidget* window);
QWidget* MainWindow();
// Writes the widget as it looks to a PNG file through the layer's atomic
// write: a failed write leaves the old file and says why in *err.
bool SaveWidgetPng(QWidget* widget, const std::string& path, std::string* err);
}  // namespace jgui
