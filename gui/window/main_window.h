// Qt side of the modelling window (private to gui/window).
#pragma once

#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QOpenGLWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "window.h"

class QEventLoop;
class QKeyEvent;
class QAction;
class QComboBox;
class QCompleter;
class QToolButton;
class QStringListModel;

namespace jwin {

class MainWindow;

// The OpenGL widget that hosts OCCT's view.
class ViewWidget : public QOpenGLWidget {
  Q_OBJECT
 public:
  ViewWidget(MainWindow* owner, ViewEngine* engine);
  double Ratio() const { return devicePixelRatioF(); }

 protected:
  void initializeGL() override;
  void paintGL() override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  MainWindow* m_owner;
  ViewEngine* m_engine;
  QPoint m_press;
  Qt::MouseButton m_button = Qt::NoButton;
  bool m_dragging = false;
  QPoint m_last;
};

// The window's input: lines from the command line, clicks and keys, read
// by the getters through ReadLine.
class WindowInput : public CRhinoInput {
 public:
  explicit WindowInput(MainWindow* w) : m_window(w) {}
  bool ReadLine(const std::wstring& prompt, std::string& line) override;
  bool ShowsPrompt() const override { return true; }
  bool AbortsOnBadInput() const override { return false; }
  void ShowFrame(const CRhinoDrawFrame& frame) override;

 private:
  MainWindow* m_window;
};

class DocWatcher;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow(JHost& host, const WindowOptions& options);
  ~MainWindow() override;

  int Run(std::vector<Window::Step> steps, bool end_after_steps, Window* api);
  // Waits for the next answer line (the getters' ReadLine).
  bool WaitLine(const std::wstring& prompt, std::string& line);
  void ShowFrame(const CRhinoDrawFrame& frame);
  // As the running command ends: takes the events waiting, then whether an
  // Escape came while it worked that no watcher took (used up here).
  bool TakeEscapeAhead();

  // Input from the widgets.
  // `repeats` false: a line the window writes for a click or an editing key
  // (Select, SelNone, Undo ...), which Enter at an empty prompt does not repeat.
  void Post(const std::string& line, bool quiet = false, bool repeats = true);
  void ViewClicked(double x, double y, Qt::KeyboardModifiers mods);
  // A left drag over the view: a control point dragged at a point prompt,
  // else a selection window (at the command prompt or an object prompt).
  void DragStarted(double x, double y, Qt::KeyboardModifiers mods);
  void DragMoved(double x, double y);
  void DragEnded(double x, double y, Qt::KeyboardModifiers mods);
  void ViewMoved(double x, double y);
  void ViewLeft();
  void EscapePressed();
  void CameraChanged();  // the viewport the layer describes follows the view

  void ShowView(StandardView v);
  // Moves the grid to the active construction plane when it changed.
  void ShowConstructionPlane();
  void ZoomExtents();
  bool ClickChoice(const std::string& shown);
  ViewEngine& Engine() { return *m_engine; }
  ViewWidget* View() { return m_view; }
  QLineEdit* Editor() { return m_editor; }
  std::string PromptText() const { return m_prompt_text; }
  std::vector<std::string> ChoiceTexts() const;
  std::string HistoryText() const;
  std::string HistoryLineShown() const { return m_history_shown; }
  bool Busy() const;
  const CRhinoDrawFrame* Frame() const { return m_has_frame ? &m_frame : nullptr; }
  bool CommandRunning() const { return m_command_running; }
  bool Finished() const { return m_finished; }
  std::function<int()> m_ask_unsaved;
  std::function<std::string(const std::string&, const std::string&, const std::string&, std::string*)> m_ask_path;
  std::function<std::string()> m_ask_layer_name;
  std::function<bool(ON_Color*)> m_ask_colour;
  bool TriggerMenu(const std::string& text);
  bool MenuChecked(const std::string& text) const;
  QComboBox* LayerBox() { return m_layer_box; }
  QToolButton* LayerColourButton() { return m_layer_colour; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  struct Line {
    std::string text;
    bool quiet = false;
    bool escape_ahead = false;  // Escape pressed while the command worked: it ends cancelled
    bool repeats = true;        // Enter at an empty prompt may repeat it
  };
  void BuildMenus();
  void Retranslate();
  void UpdateMenus();
  void UpdateLayerBox();
  void LayerChosen(int entry);
  std::string AskNewLayerName();
  void ColourCurrentLayer();
  void ShowPrompt(const std::wstring& prompt);
  void SetUpGetter();
  void NextStep();
  void ScheduleStep();
  void QuitLoops();
  bool ConfirmUnsaved();
  void Say(const std::string& text);
  bool PointUnder(double x, double y, ON_3dPoint* p, bool quiet);
  void PickUnder(double x, double y, Qt::KeyboardModifiers mods);
  void SelectUnder(double x, double y, Qt::KeyboardModifiers mods);
  // The shown control point nearest to a pixel within kGripPickPixels that
  // can be picked; null when none.
  CRhinoGripObject* GripUnder(double x, double y) const;
  // The reference a script names a grip with (NAME/cv:I,J, #serial/cv:I).
  std::string GripRef(const CRhinoGripObject* g) const;
  std::string ObjectRef(const CRhinoObject* o) const;
  // Where the pointer meets the plane of a grip drag.
  bool DragPoint(double x, double y, ON_3dPoint* p) const;
  void WindowSelect(double x0, double y0, double x1, double y1, Qt::KeyboardModifiers mods);
  void HostAction(const std::string& line, bool repeats = true);
  // Ctrl+S: Save, or Save As's file dialog for a document without a file.
  void SaveDocument();
  // The File and Edit keys pressed while a command runs (Ctrl+Z, Ctrl+Y,
  // Ctrl+A and Delete only with nothing typed): Ctrl+Z and Ctrl+S are kept
  // for the command prompt while it works; any other, and these while the
  // command asks, write one line saying why nothing is done. True when the
  // key is taken (`press` false: its shortcut override).
  bool KeyWhileCommandRuns(const QKeyEvent* k, bool press);
  // Drops the kept keys pressed while the command of `serial` ran, one line
  // each, the key's name and `why` (English; shown in the language chosen):
  // it ended cancelled or changed nothing, so an Undo would take back the
  // step before it.
  void DropKeptKeys(unsigned serial, const char* why);
  bool AskPath(const QString& title, const QString& filter, bool save, const std::string& command,
               const std::string& suffix = std::string());
  // The path a file dialog gives (m_ask_path when set), a saved file's name
  // completed with its filter's extension; empty for Cancel.
  QString ChoosePath(const QString& title, const QString& filter, bool save);
  // Open typed without a file name: the menu's file dialog, then the
  // question about changes; the line that opens the file chosen, or false
  // when nothing is to be opened.
  bool ChooseFileToOpen(std::string* line);
  QString StartFolder() const;
  QString OpenFilters() const;
  QString ExportFilters() const;
  void UpdateTitle();
  // UpdateTitle once the event loop runs again (the document changed).
  void UpdateTitleLater();
  // The busy cursor on (a command works) or off (input is awaited).
  void SetBusy(bool busy);
  // A clicked point's answer text, rounded to the document's tolerance.
  std::string ClickedCoords(const ON_3dPoint& p) const;
  std::string DocumentKey(const QKeyEvent* k) const;
  void OnEditorReturn();
  void OnHistory(const std::string& text);
  void DocumentChanged(CRhinoDoc* doc);

  JHost& m_host;
  WindowOptions m_options;
  std::unique_ptr<ViewEngine> m_engine;
  ViewWidget* m_view = nullptr;
  QPlainTextEdit* m_history = nullptr;
  QLabel* m_prompt = nullptr;
  QLineEdit* m_editor = nullptr;
  QCompleter* m_completer = nullptr;
  QComboBox* m_layer_box = nullptr;
  QToolButton* m_layer_colour = nullptr;
  std::string m_layer_key;  // what the layer box shows
  QStringListModel* m_completions = nullptr;
  QStringList m_typed;  // lines typed, for the arrow keys
  int m_typed_pos = 0;
  std::vector<QAction*> m_host_actions;
  std::vector<std::pair<QAction*, const char*>> m_named;  // menu texts, by their English
  unsigned int m_language = 1033;
  QAction* m_view_actions[4] = {nullptr, nullptr, nullptr, nullptr};  // View menu, by StandardView

  WindowInput m_input;
  std::unique_ptr<DocWatcher> m_watcher;
  std::deque<Line> m_lines;
  std::vector<QEventLoop*> m_loops;
  bool m_waiting = false;
  bool m_at_top = false;
  bool m_command_running = false;
  bool m_input_closed = false;   // the running command reads no more input
  bool m_close_requested = false;
  bool m_unsaved_answered = false;
  bool m_busy = false;
  bool m_escape_ahead = false;   // Escape came while the running command worked
  // Lines typed and keys pressed while a command worked, done in order at
  // the command prompt once it has ended.
  struct Ahead {
    std::function<void()> run;
    const char* key = nullptr;  // a kept key's name (Undo, Save); null for a typed line
    unsigned command = 0;       // the command that worked when it came (m_command_serial)
  };
  std::deque<Ahead> m_ahead;
  unsigned m_command_serial = 0;  // counts the lines run at the command prompt
  bool m_title_pending = false;  // UpdateTitleLater waits for the event loop
  std::vector<std::pair<QPointer<QWidget>, QCursor>> m_own_cursors;  // restored when the work ends
  std::string m_history_shown;  // the history's last line with text, as last painted
  enum class Drag { none, grip, window };
  Drag m_drag = Drag::none;
  ON_Plane m_drag_plane;      // grip drags: through the grip, along the construction plane
  double m_drag_from[2] = {0, 0};  // window drags: the first corner (pixels)
  std::string m_last_command;       // repeated by Enter at an empty prompt: the last the user ran
  bool m_line_repeats = true;       // the line WaitLine gave may become m_last_command  // a menu asked before its line runs
  bool m_finished = false;
  std::wstring m_prompt_wide;
  std::string m_prompt_text;
  std::vector<CRhinoGet::Choice> m_choices;
  CRhinoDrawFrame m_frame;
  bool m_has_frame = false;

  // Views: the construction-plane stack each keeps, and the plane the grid
  // shows.
  struct PlaneStack {
    ON_3dmConstructionPlane top;
    std::vector<ON_3dmConstructionPlane> below;
  };
  PlaneStack m_cplanes[4];
  ON_Plane m_grid_plane;
  bool m_grid_shown = false;

  // Steps of a driven run.
  std::deque<Window::Step> m_steps;
  bool m_end_after_steps = false;
  bool m_step_scheduled = false;
  Window* m_api = nullptr;
};

}  // namespace jwin
