// jcad: loads the plug-ins, opens a document, runs a script or a prompt,
// and saves, exports or draws the result.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "gui/gui.h"
#include "host.h"
#ifdef JCAD_WINDOW
#include "window.h"
#endif

namespace {

// The exit code of a run whose steps all ran while an Open left objects out.
constexpr int kExitObjectsLeftOut = 3;

// Prints the help text to `f`. It goes to stdout for -h or --help, which then exit 0, and to
// stderr after an unknown argument, which then exits 2.
void Usage(FILE* f) {
  fprintf(f,
          "usage: jcad [--plugins DIR] [--lang ID] [--open FILE] [--script FILE]\n"
          "            [--save FILE] [--export FILE] [--image FILE.svg] [--history FILE]\n"
          "            [--list-plugins] [--show-dialogs]\n"
          "            [--window [--view top|front|right|perspective] [--screenshot FILE.png]]\n"
          "Runs the script, or a command prompt when there is neither a script nor\n"
          "anything to write. Exit codes: 0 success; 1 the script or a file step\n"
          "failed (nothing is saved, exported or drawn then); 2 a wrong command line\n"
          "(an unknown or repeated option, a missing value, --view or --screenshot\n"
          "without --window); 3 every step ran, but an Open (--open or a script's)\n"
          "left objects out of a damaged document (what was asked for is still\n"
          "saved and exported).\n"
          "Dialogs show on screen at a terminal with a display; a script draws them off\n"
          "screen unless --show-dialogs is given.\n"
          "--window opens the modelling window (the script is typed into its command\n"
          "line); with --screenshot it writes the window as an image and closes.\n");
}

// The plug-in folder: --plugins, $JCAD_PLUGIN_DIR, plugins/ beside bin/, or
// the build's folder.
std::string PluginFolder(const std::string& given) {
  // The first non-empty choice wins, in this order: --plugins, $JCAD_PLUGIN_DIR, a readable
  // plugins folder beside the executable's folder, and last the build's JCAD_PLUGIN_DIR.
  if (!given.empty()) return given;
  if (const char* e = getenv("JCAD_PLUGIN_DIR"); e && *e) return e;
  char buf[4096];
  // readlink does not end its text with a null, so it reads at most sizeof buf - 1 bytes and the
  // terminator is added below. A failed or empty read falls through to the build's folder.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    buf[n] = '\0';
    std::string exe(buf);
    size_t slash = exe.rfind('/');
    if (slash != std::string::npos) {
      // For an executable at /opt/jcad/bin/jcad this gives /opt/jcad/bin/../plugins. It is used
      // only when access grants read permission; otherwise the build's folder follows.
      std::string beside = exe.substr(0, slash) + "/../plugins";
      if (access(beside.c_str(), R_OK) == 0) return beside;
    }
  }
  return JCAD_PLUGIN_DIR;
}

}  // namespace

// The steps run in a fixed order: parse the options, check them, load the plug-ins, list them,
// open, run the window, script or prompt, write the history, then draw, save and export, and last
// pick the exit code.
int main(int argc, char** argv) {
  std::string plugins, open, script, save, exportf, image, history, screenshot, view;
  long lang = -1;
  bool list = false, show_dialogs = false, window = false;
  // Records every option that took a value, even an empty one. It is used to reject a repeat and,
  // after the loop, to tell whether --screenshot or --view was given at all.
  std::vector<std::string> given;  // the options with a value seen so far
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    // An option with a value takes one: a second one would silently replace it.
    auto value = [&](std::string& out) {
      // A missing value ends the whole program with exit code 2 from inside the lambda.
      if (i + 1 >= argc) {
        fprintf(stderr, "jcad: %s needs a value\n", a.c_str());
        exit(2);
      }
      if (std::find(given.begin(), given.end(), a) != given.end()) {
        fprintf(stderr, "jcad: %s is given twice; give it once\n", a.c_str());
        exit(2);
      }
      given.push_back(a);
      // The pre-increment consumes the value, so the loop never reads it as an option of its own.
      out = argv[++i];
    };
    if (a == "--plugins") value(plugins);
    else if (a == "--open") value(open);
    else if (a == "--script") value(script);
    else if (a == "--save") value(save);
    else if (a == "--export") value(exportf);
    else if (a == "--image") value(image);
    else if (a == "--history") value(history);
    else if (a == "--lang") {
      std::string v;
      value(v);
      char* end = nullptr;
      errno = 0;
      // The check rejects empty text, trailing characters ("1033x"), an out-of-range number
      // (errno), negatives and anything above 4294967295. When --lang is not given, lang stays -1
      // and the language is left unchanged.
      lang = strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || errno || lang < 0 || lang > 4294967295L) {
        fprintf(stderr, "jcad: --lang needs a language id (1033 English, 1041 Japanese)\n");
        return 2;
      }
    } else if (a == "--list-plugins") list = true;
    else if (a == "--window") window = true;
    else if (a == "--screenshot") value(screenshot);
    else if (a == "--view") value(view);
    else if (a == "--show-dialogs") show_dialogs = true;
    else if (a == "-h" || a == "--help") {
      Usage(stdout);
      return 0;
    } else {
      fprintf(stderr, "jcad: unknown argument %s\n", a.c_str());
      Usage(stderr);
      return 2;
    }
  }

  auto is_given = [&](const char* option) { return std::find(given.begin(), given.end(), option) != given.end(); };
  // The option names are checked after the loop, so the order of options on the command line does
  // not matter.
  if (!window && (is_given("--screenshot") || is_given("--view"))) {
    fprintf(stderr, "jcad: --screenshot and --view need --window\n");
    return 2;
  }
#ifdef JCAD_WINDOW
  jwin::WindowOptions wopt;
  // Without --view, or with "top", the window opens on the top view. Any other word than the four
  // exits with 2.
  if (!is_given("--view") || view == "top") wopt.view = jwin::StandardView::top;
  else if (view == "front") wopt.view = jwin::StandardView::front;
  else if (view == "right") wopt.view = jwin::StandardView::right;
  else if (view == "perspective") wopt.view = jwin::StandardView::perspective;
  else {
    fprintf(stderr, "jcad: --view takes top, front, right or perspective\n");
    return 2;
  }
  wopt.screenshot = screenshot;
#else
  // A build without the window rejects --window with code 2. --view and --screenshot were already
  // rejected above unless --window was given.
  if (window) {
    fprintf(stderr, "jcad: this build has no window (Qt 6 was missing when it was built)\n");
    return 2;
  }
#endif

  JHost host;
  RhinoApp().SetEcho(true);
  // The language is read by the plug-ins while they load.
  if (lang >= 0) RhinoApp().SetLanguageId((unsigned int)lang);
  host.LoadPlugins(PluginFolder(plugins));

  if (list) {
    // Prints one tab-separated line per plug-in. A fifth field, "help-menu", appears only when the
    // plug-in object exists and asks for the help menu. The flush puts the list out before any
    // later output.
    for (const JHost::PlugInInfo& p : host.PlugIns())
      printf("%s\t%s\t%s\t%s%s\n", p.name.c_str(), p.version.c_str(), p.id.c_str(), p.description.c_str(),
             p.plugin && p.plugin->AddToPlugInHelpMenu() ? "\thelp-menu" : "");
    fflush(stdout);
  }

  std::string err;
  // A failed --open ends the run with code 1 before any script runs, so nothing is saved.
  if (!open.empty() && !host.Open(open, &err)) {
    fprintf(stderr, "jcad: %s\n", err.c_str());
    return 1;
  }

  int rc = 0;
  // True when either variable is set at all, even to empty text.
  const bool desktop = getenv("DISPLAY") || getenv("WAYLAND_DISPLAY");
#ifdef JCAD_WINDOW
  if (window) {
    jgui::SetOnScreen(true);  // the dialogs open in the window
    if (!script.empty()) {
      std::vector<std::string> lines;
      std::string why;
      if (!JHost::ReadScriptLines(script, lines, &why)) {
        fprintf(stderr, "jcad: %s\n", why.c_str());
        return 1;
      }
      // Trailing carriage returns are stripped so scripts with CRLF line ends work. Comment lines
      // are dropped, and the rest is typed into the window's command line.
      for (std::string& line : lines) {
        while (!line.empty() && line.back() == '\r') line.pop_back();
        if (!rhget::IsComment(line)) wopt.script.push_back(line);
      }
    }
    RhinoApp().SetEcho(false);
    // Help pages open in the browser only when no screenshot is asked for, since a screenshot run
    // closes by itself.
    host.Launcher().m_open_browser = screenshot.empty();  // help pages in the browser
    rc = jwin::RunWindow(host, wopt);
    script.clear();
  } else
#endif
  if (!script.empty()) {
    // A script shows dialogs on screen only with --show-dialogs and a display.
    jgui::SetOnScreen(show_dialogs && desktop);
    rc = host.RunScriptFile(script);
  } else if (!list && save.empty() && exportf.empty() && image.empty()) {
    // A person at a desktop gets help pages in the browser and dialogs on screen.
    host.Launcher().m_open_browser = desktop && isatty(0);
    // The prompt runs only when there is no script, no --list-plugins and nothing to write.
    // Dialogs show on screen at a display when stdin is a terminal or --show-dialogs is given.
    jgui::SetOnScreen(desktop && (isatty(0) || show_dialogs));
    rc = host.RunInteractive(std::cin, std::cout);
  }

  // The history is written even after a failed run. Its own failure makes rc 1.
  if (!history.empty() && !host.WriteHistory(history, &err)) {
    fprintf(stderr, "jcad: %s\n", err.c_str());
    rc = 1;
  }
  // Any nonzero rc, a failed history write included, returns here, before the image, the save and
  // the export.
  if (rc != 0 && (!save.empty() || !exportf.empty() || !image.empty())) {
    fprintf(stderr, "jcad: the script failed; nothing was saved or exported\n");
    return rc;
  }
  // The image is always the top view. Each write step below runs even when an earlier one failed,
  // and any failure sets rc to 1.
  if (!image.empty() && !host.WriteViewImage(image, "top", &err)) {
    fprintf(stderr, "jcad: %s\n", err.c_str());
    rc = 1;
  }
  if (!save.empty() && !host.Save(save, &err)) {
    fprintf(stderr, "jcad: %s\n", err.c_str());
    rc = 1;
  }
  if (!exportf.empty() && !host.Export(exportf, false, &err)) {
    fprintf(stderr, "jcad: %s\n", err.c_str());
    rc = 1;
  }
  // A run that lost objects of a document it opened never reports plain success.
  if (rc == 0 && host.LeftObjectsOut()) {
    fprintf(stderr, "jcad: objects of an opened document were left out (exit code %d)\n", kExitObjectsLeftOut);
    // This replaces only a plain 0. A run whose save failed keeps code 1 even when objects were
    // left out.
    rc = kExitObjectsLeftOut;
  }
  return rc;
}
