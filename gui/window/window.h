// The modelling window: the document in a 3-D view, the command line and
// its history under it, the host's own commands in menus. Commands run in
// it unchanged: a getter waits in a nested event loop until a click, a
// typed line or a key answers it.
//
// What the mouse does:
// - left click: answers the prompt waiting: a point (on the object under
//   the cursor when the point getter is held to a brep, surface or curve,
//   else where the mouse ray meets the construction plane), an object pick
//   (Shift adds, Ctrl takes a pick back) or, at the command prompt, selects
//   the object under the cursor in place of the selection, one history line
//   (Shift adds; empty space clears the selection); at a number prompt a
//   click on an object says that a number is asked;
// - left click on a control point shown (within a few pixels): picks or
//   selects it as the line `pick NAME/cv:I,J` would (Shift adds, Ctrl
//   takes back); a left drag from a control point at a point prompt gives
//   the point's place, then the live preview, then where it is let go; a
//   left drag elsewhere draws a selection window: the control points and
//   the objects wholly inside it are picked or selected;
// - moving over the view: the waiting point getter's preview for the point
//   a click would give;
// - right click: Enter; right drag: rotates the perspective view, pans the
//   parallel ones (Shift: pans); wheel: zooms about the cursor.
// Keys: Enter and Escape answer any prompt (Escape at the command prompt
// clears the selection); Escape while a command works goes to the loop or
// boolean that watches for it, else the command's next prompt reads it and
// the command ends cancelled, its changes undone; lines typed with Enter,
// Ctrl+Z (nothing typed) and Ctrl+S while a command works are kept and done
// in order at the command prompt once it ends (a kept key whose command
// ends cancelled is dropped with a line), while at a command's prompt
// Ctrl+Z and Ctrl+S say that it must end first, as Ctrl+N, Ctrl+O,
// Ctrl+Shift+S, Ctrl+Y, Ctrl+A and Delete (nothing typed) do whenever a
// command runs; the command line's own undo
// never brings back a line that has run; Ctrl+F1..F4 show the Top, Front,
// Right and perspective views; Ctrl+Shift+E zooms to the extents.
// From an answer until the next prompt (a command works) the window shows
// the busy cursor and draws each history line as it comes. Open typed
// without a file name, Ctrl+O and File > Open show the file dialog and ask
// about unsaved changes once a file is chosen; a cancelled dialog writes
// "Open: cancelled; ...". The title carries a '*' while the document
// differs from what was saved, whoever changed it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host.h"
#include "view_engine.h"

namespace jwin {

struct WindowOptions {
  int width = 1100, height = 820;  // the main window, in pixels
  StandardView view = StandardView::top;
  // Lines typed into the command line one by one once the window shows
  // (a script run in the window).
  std::vector<std::string> script;
  // Written once the script has run; the window then closes.
  std::string screenshot;
};

// An image of the view or the window, 0xAARRGGBB pixels by rows.
struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[(size_t)y * width + x]; }
  bool Valid() const { return width > 0 && height > 0; }
};

class MainWindow;

class Window {
 public:
  // Null with a message when no window can open (no display).
  static std::unique_ptr<Window> Open(JHost& host, const WindowOptions& options, std::string* err);
  ~Window();

  // Runs the command line in the window until it closes. With steps (tests
  // and the demo) each step runs when the window next waits for input, as
  // the user's action; after the last one the input ends, which cancels a
  // waiting command and closes the window. Returns 0.
  using Step = std::function<void(Window&)>;
  int Run(std::vector<Step> steps = {}, bool end_after_steps = false);

  // The user's actions, through the same Qt events as on screen.
  enum Modifier { none = 0, shift = 1, ctrl = 2 };
  void Type(const std::string& line);  // typed into the command line, then Enter
  void Click(double x, double y, int modifiers = none);  // left button on the view
  void RightClick(double x, double y);
  // A left-button drag from (x, y) in `steps` movements of (dx, dy).
  void LeftDrag(double x, double y, double dx, double dy, int steps, int modifiers = none);
  void Move(double x, double y);  // the pointer moves over the view
  // A right-button drag from (x, y) in `steps` movements of (dx, dy).
  void RightDrag(double x, double y, double dx, double dy, int steps);
  void Wheel(double x, double y, int notches);  // up: zoom in
  // A key with Ctrl (ctrl) into the command line, as typed there: 'Z',
  // 'A', ' ' or key_delete.
  enum { key_delete = 0x7f };
  void PressKey(int key, int modifiers = none);
  void PressEnter();
  void PressEscape();
  // Escape as the window system delivers it: queued until the window next
  // takes its events (a command that works takes none until it asks, waits
  // or ends).
  void QueueEscape();
  // Clicks the word of the prompt that shows `shown` (e.g. "Flip=No");
  // false when the prompt has no such word.
  bool ClickChoice(const std::string& shown);
  void ShowView(StandardView v);
  void ZoomExtents();
  void Close();  // the close box
  // The answer to "save the changes?" when the window closes: 0 save, 1
  // discard, 2 keep the window open. Unset: a message box asks.
  std::function<int()> m_ask_unsaved;
  // The file dialogs' answer (title, filters, start folder; sets the filter
  // chosen): a path, or empty for Cancel. Unset: a file dialog asks.
  std::function<std::string(const std::string& title, const std::string& filters, const std::string& folder,
                            std::string* chosen_filter)>
      m_ask_path;
  // The layer box beside the command line: the entry shown (the current
  // layer's name) and all its entries (the layers, then "New layer...").
  std::string LayerBoxText() const;
  std::vector<std::string> LayerBoxEntries() const;
  // Chooses the entry with this text from the box's list as the user does;
  // false when the box has none or is disabled (a command runs).
  bool ChooseLayerEntry(const std::string& text);
  // Clicks the colour button beside the box.
  void ClickLayerColour();
  // The New entry's answer: the name typed, empty for Cancel. Unset: an
  // input dialog asks.
  std::function<std::string()> m_ask_layer_name;
  // The colour button's answer: *colour starts as the current layer's;
  // false for Cancel. Unset: a colour dialog asks.
  std::function<bool(ON_Color* colour)> m_ask_colour;
  // Keys typed wherever the keyboard goes (the focused widget of the
  // active window), as the user types them, Enter last when `enter`.
  void TypeKeys(const std::string& text, bool enter);
  // Triggers the menu item with this text (without '&'); false when none
  // is enabled.
  bool TriggerMenu(const std::string& text);
  // Whether the menu item with this text carries its mark (the View menu's
  // item of the view shown).
  bool MenuChecked(const std::string& text) const;

  // What the window shows.
  Image GrabView();    // the view's framebuffer
  Image GrabWindow();  // the whole window
  bool SaveWindowImage(const std::string& path, std::string* err);  // PNG
  ON_2dPoint Project(const ON_3dPoint& p) const;  // view pixels
  double PixelSize(const ON_3dPoint& at) const;   // world units per pixel
  int ViewWidth() const;
  int ViewHeight() const;
  std::string PromptText() const;              // the prompt as shown
  std::string CommandLineText() const;         // what is typed in the command line so far
  bool WindowActive() const;                   // the window has the keyboard (the window system's active window)
  std::vector<std::string> Choices() const;    // its clickable words
  std::string HistoryText() const;             // the history panel
  std::string HistoryLineShown() const;        // its last line with text as last painted on screen
  bool Busy() const;                           // the busy cursor shows (a command works)
  std::string Title() const;                   // the window's title
  const CRhinoDrawFrame* PreviewFrame() const; // the frame drawn over the view (null: none)
  bool CommandRunning() const;
  bool IsOpen() const;
  ViewEngine& Engine();
  // For the benchmark: draws the view now (the whole scene when it changed,
  // else the overlay) and waits for OpenGL; a bare immediate redraw.
  void RenderNow();
  void RedrawImmediateNow();
  MainWindow& Main() { return *m_main; }

 private:
  Window() = default;
  std::unique_ptr<MainWindow> m_main;
};

// jcad --window: opens the window on the host and runs it until it closes.
// Returns the exit code (1 when it could not open, with a message).
int RunWindow(JHost& host, const WindowOptions& options);

}  // namespace jwin
