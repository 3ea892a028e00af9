// The one Qt application of the process, started on demand.
#include "application.h"

#include <QApplication>
#include <QBuffer>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>

#include "gui/gui.h"
#include "rhino_files.h"

namespace jgui {
namespace {
bool g_on_screen = false;
QApplication* g_app = nullptr;
QWidget* g_main_window = nullptr;

// Qt's own notes about its platform (missing runtime folder, font cache)
// are of no use on the command line; real warnings still go to stderr.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  if (message.contains(QLatin1String("XDG_RUNTIME_DIR"))) return;
  qt_message_output(type, context, message);
}
}  // namespace

void SetOnScreen(bool on_screen) { g_on_screen = on_screen; }
bool OnScreen() { return g_on_screen; }
bool ApplicationStarted() { return g_app != nullptr; }
void SetMainWindow(QWidget* window) { g_main_window = window; }
QWidget* MainWindow() { return g_main_window; }

QApplication& Application() {
  if (!g_app) {
    const bool display = getenv("DISPLAY") || getenv("WAYLAND_DISPLAY");
    if (!g_on_screen || !display) {
      g_on_screen = false;
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    qInstallMessageHandler(QuietMessages);
    static int argc = 1;
    static char name[] = "jcad";
    static char* argv[] = {name, nullptr};
    // Never deleted: windows may live until the process ends.
    g_app = new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
  }
  return *g_app;
}

bool SaveWidgetPng(QWidget* widget, const std::string& path, std::string* err) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!widget || !widget->grab().save(&buffer, "PNG")) {
    if (err) *err = "\"" + path + "\" cannot be written: the image could not be made.";
    return false;
  }
  std::string why;
  if (!RhinoWriteFileAtomic(path, std::string(png.constData(), (size_t)png.size()), &why)) {
    if (err) *err = why + ".";
    return false;
  }
  return true;
}

}  // namespace jgui
