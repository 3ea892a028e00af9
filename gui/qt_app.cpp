#include "qt_app.h"

#include <QApplication>
#include <QSurfaceFormat>
#include <cstdlib>

namespace jgui {
namespace {
int g_argc = 1;
char g_name[] = "jcad";
char* g_argv[] = {g_name, nullptr};
QApplication* g_app = nullptr;
}  // namespace

QApplication* StartQt(bool on_screen, std::string* err) {
  if (g_app) return g_app;
  if (QApplication::instance()) {
    g_app = qobject_cast<QApplication*>(QApplication::instance());
    return g_app;
  }
  const char* platform = getenv("QT_QPA_PLATFORM");
  if (on_screen) {
    bool display = (getenv("DISPLAY") && *getenv("DISPLAY")) || (getenv("WAYLAND_DISPLAY") && *getenv("WAYLAND_DISPLAY"));
    if (!display && !(platform && *platform)) {
      if (err) *err = "there is no display to open a window on (DISPLAY is not set)";
      return nullptr;
    }
  } else if (!(platform && *platform)) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  // The 3-D view shares nothing with other contexts, but a desktop
  // OpenGL with depth and stencil is what it draws with.
  QSurfaceFormat fmt;
  fmt.setDepthBufferSize(24);
  fmt.setStencilBufferSize(8);
  fmt.setVersion(4, 5);
  fmt.setProfile(QSurfaceFormat::CoreProfile);
  QSurfaceFormat::setDefaultFormat(fmt);
  g_app = new QApplication(g_argc, g_argv);
  return g_app;
}

QApplication* RunningQt() { return g_app; }

}  // namespace jgui
