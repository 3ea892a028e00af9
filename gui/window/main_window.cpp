// The modelling window: view, command line, history and menus; the input
// the getters read in it.
#include "main_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QStringListModel>
#include <QSurfaceFormat>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "application.h"
#include "dialogs/window_tree.h"
#include "win/escape_ahead.h"
#include "gui/gui.h"

namespace jwin {
namespace {

// U gives UTF-8 bytes for history lines, command lines and string comparisons; the two Q overloads
// give Qt strings for widgets from either wide or UTF-8 text. The rest of the file converts only
// through these.
std::string U(const std::wstring& s) { return ON_WideToUtf8(s); }
QString Q(const std::wstring& s) { return QString::fromStdWString(s); }
QString Q(const std::string& s) { return QString::fromUtf8(s.c_str()); }

// A clicked point as its answer line: six significant digits of its
// largest coordinate, the others to the same places (a pixel is far
// coarser), each rounded to `tol` when it is above 0 (a click: the
// document's absolute tolerance, no rounding noise such as 1e-15), no "-0".
std::string Coords(const ON_3dPoint& p, double tol) {
  const double largest = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
  // A largest magnitude that is not finite yields the fixed text "0,0,0", so log10 and the format
  // below never see an infinity.
  if (!std::isfinite(largest)) return "0,0,0";
  constexpr int kDigits = 6, kMostPlaces = 12;  // places at most, for points next to the origin
  // Places are counted from the largest magnitude, so the largest coordinate keeps six significant
  // digits. For 123.456789: floor(log10) is 2, so 6-1-2 gives 3 places. For 0.000123 the count is
  // 9. For 1e7 it goes negative and is clamped to 0. For the origin (largest 0) it is 0.
  int places = largest > 0 ? std::clamp(kDigits - 1 - (int)std::floor(std::log10(largest)), 0, kMostPlaces) : 0;
  const bool rounds = std::isfinite(tol) && tol > 0;
  // The places a multiple of the tolerance needs (0.001: 3).
  if (rounds) places = std::min(places, std::clamp((int)std::ceil(-std::log10(tol) - 1e-9), 0, kMostPlaces));
  std::string out;
  for (double v : {p.x, p.y, p.z}) {
    // Snaps to a multiple of tol. With tol 0.001, 123.456789 becomes 123.457, and a tiny negative
    // such as -1e-7 becomes -0.0, which the "-0" check below turns into "0".
    if (rounds) v = std::round(v / tol) * tol;
    char buf[64];
    snprintf(buf, sizeof buf, "%.*f", places, v);
    std::string t = buf;
    // Trailing zeros are trimmed only when a decimal point exists, so "100" printed with 0 places
    // stays "100". "0.500" becomes "0.5", and "2.000" becomes "2." and then "2".
    if (t.find('.') != std::string::npos) {
      t.erase(t.find_last_not_of('0') + 1);
      if (t.back() == '.') t.pop_back();
    }
    // A negative value that rounds to zero prints as "-0.000", trims to "-0" and is written as
    // "0". Example (123.456789, 0.5, -1e-7) with tol 0.001 gives "123.457,0.5,0".
    if (t == "-0") t = "0";
    out += (out.empty() ? "" : ",") + t;
  }
  return out;
}

// Indexes m_cplanes and m_view_actions by the enum's underlying value. kNames in ViewTitle is
// indexed the same way, so those arrays follow the enum's order of views.
int ViewIndex(StandardView v) { return (int)v; }

// The window's own words in Japanese (Language 1041).
const struct {
  const char* en;
  const char* ja;
} kJapanese[] = {
    {"&File", "ファイル(&F)"},
    {"&New", "新規作成(&N)"},
    {"&Open...", "開く(&O)..."},
    {"&Save", "上書き保存(&S)"},
    {"Save &As...", "名前を付けて保存(&A)..."},
    {"&Import...", "インポート(&I)..."},
    {"&Export...", "エクスポート(&E)..."},
    {"Export se&lected...", "選択オブジェクトをエクスポート(&L)..."},
    {"&View image...", "ビューの画像(&V)..."},
    {"E&xit", "終了(&X)"},
    {"&Edit", "編集(&E)"},
    {"&Undo", "元に戻す(&U)"},
    {"&Redo", "やり直し(&R)"},
    {"Select &all", "すべて選択(&A)"},
    {"Select &none", "選択解除(&N)"},
    {"&Delete", "削除(&D)"},
    {"&View", "表示(&V)"},
    {"&Top", "上面(&T)"},
    {"&Front", "正面(&F)"},
    {"&Right", "右側面(&R)"},
    {"&Perspective", "パース(&P)"},
    {"Zoom &extents", "全体表示(&E)"},
    {"&Language", "言語(&L)"},
    {"Open", "開く"},
    {"Save", "保存"},
    {"Save as", "名前を付けて保存"},
    {"Import", "インポート"},
    {"Export", "エクスポート"},
    {"Export selected", "選択オブジェクトをエクスポート"},
    {"View image", "ビューの画像"},
    {"The document has unsaved changes. Save them?", "ドキュメントに保存されていない変更があります。保存しますか?"},
    {"Don't save", "保存しない"},
    {"Cancel", "キャンセル"},
    {"OK", "OK"},  // as Japanese boxes label it
    {"Top", "上面"},
    {"Front", "正面"},
    {"Right", "右側面"},
    {"Perspective", "パース"},
    {"Command:", "コマンド:"},
    {"Untitled", "無題"},
    {"New layer...", "新規レイヤー..."},
    {"New layer", "新規レイヤー"},
    {"Name of the new layer:", "新しいレイヤーの名前:"},
    {"Layer colour", "レイヤーの色"},
    {"The current layer; its list makes another current", "現在のレイヤー。リストから別のレイヤーを現在のレイヤーに"},
    {"The current layer's colour", "現在のレイヤーの色"},
    {"Undo", "元に戻す"},
    {"Redo", "やり直し"},
    {"New", "新規作成"},
    {"Select all", "すべて選択"},
    {"Delete", "削除"},
    {": finish or cancel the running command first.", ": 実行中のコマンドを先に終了するかキャンセルしてください。"},
    {": not done; the command running when it was pressed was cancelled.",
     ": 押したときに実行中だったコマンドがキャンセルされたため、行いません。"},
    {": not done; the command running when it was pressed changed nothing.",
     ": 押したときに実行中だったコマンドが何も変更しなかったため、行いません。"},
    {"Enter: not kept while a command works; press it again once the command has ended.",
     "Enter: コマンドの実行中は保持しません。コマンドの終了後にもう一度押してください。"},
};

// A text of the window in the language chosen.
QString Tx(const char* en) {
  // Only language id 1041 translates. Any other id, or a text with no entry, returns the English
  // text unchanged. The search is linear over the table on every call.
  if (RhinoApp().LanguageId() == 1041)
    for (const auto& w : kJapanese)
      if (!strcmp(w.en, en)) return QString::fromUtf8(w.ja);
  return QString::fromUtf8(en);
}

// These three are compared with distances in the engine's pixels (widget positions multiplied by
// Ratio()). kDragPixels is compared with Qt's logical widget coordinates in ViewWidget.
constexpr double kGripPickPixels = 6.0;  // a click this near a control point picks it
constexpr double kGripStackPixels = 1.0;  // points this much farther on screen than the nearest stand in its stack
constexpr double kSnapPixels = 6.0;      // a click this near a prompt's construction point lands on it
constexpr int kDragPixels = 4;           // a press that moves further is a drag

// OpenGL 4.5 core with depth and stencil, for the view and the window that
// holds it.
QSurfaceFormat ViewFormat() {
  // Used both for the view widget and as the application's default format in Window::Open, so the
  // widget's context and its window's surface request the same buffers and version.
  QSurfaceFormat fmt;
  fmt.setDepthBufferSize(24);
  fmt.setStencilBufferSize(8);
  fmt.setVersion(4, 5);
  fmt.setProfile(QSurfaceFormat::CoreProfile);
  return fmt;
}

// A view's name in the language chosen, as its corner shows it.
QString ViewTitle(StandardView v) {
  // Indexed by the enum value. The order Top, Front, Right, Perspective matches ViewName's cases
  // and the view menu's entries.
  static const char* const kNames[] = {"Top", "Front", "Right", "Perspective"};
  return Tx(kNames[(int)v]);
}

// A small square of a colour, for the layer box.
QIcon Swatch(const ON_Color& c) {
  // Filled with the colour, then given a dark grey outline. drawRect to size-1 with a one-pixel
  // pen keeps the outline inside the 12-pixel square.
  constexpr int kSwatchPixels = 12;
  QPixmap p(kSwatchPixels, kSwatchPixels);
  p.fill(QColor(c.Red(), c.Green(), c.Blue()));
  QPainter painter(&p);
  painter.setPen(QColor(60, 60, 60));
  painter.drawRect(0, 0, kSwatchPixels - 1, kSwatchPixels - 1);
  return QIcon(p);
}

// The untranslated name stored in the viewport's m_name, whatever the window's language; ViewTitle
// gives the translated one for the view's corner. A value outside the four cases falls back to
// Top.
const wchar_t* ViewName(StandardView v) {
  switch (v) {
    case StandardView::top: return L"Top";
    case StandardView::front: return L"Front";
    case StandardView::right: return L"Right";
    case StandardView::perspective: return L"Perspective";
  }
  return L"Top";
}

// The filter bits that make edges or vertices of breps pickable.
PickModes ModesFor(const CRhinoGet* g) {
  // A GeometryFilter of 0 leaves PickModes as default-constructed. A curve filter also makes brep
  // edges pickable, since an edge can answer a curve prompt. A point getter held to an object
  // picks edges so the point can land on them; any other getter keeps the defaults.
  PickModes m;
  if (const auto* go = dynamic_cast<const CRhinoGetObject*>(g)) {
    unsigned int f = go->GeometryFilter();
    if (f != 0) {
      m.edges = (f & (ON::edge_filter | ON::curve_object)) != 0;
      m.vertices = (f & ON::brepvertex_filter) != 0;
    }
  } else if (const auto* gp = dynamic_cast<const CRhinoGetPoint*>(g)) {
    m.edges = gp->HasObjectConstraint();
  }
  return m;
}

// Appends the component to an object reference for pick lines: object "#17" with brep_edge 4 gives
// "#17/edge:4". An unset index or another component type adds nothing.
std::string RefText(const std::string& object, ON_COMPONENT_INDEX ci) {
  std::string s = object;
  if (ci.m_type == ON_COMPONENT_INDEX::brep_face) s += "/face:" + std::to_string(ci.m_index);
  if (ci.m_type == ON_COMPONENT_INDEX::brep_edge) s += "/edge:" + std::to_string(ci.m_index);
  if (ci.m_type == ON_COMPONENT_INDEX::brep_vertex) s += "/vertex:" + std::to_string(ci.m_index);
  return s;
}

}  // namespace

// ---------------------------------------------------------------- document events

// Tells the view about the shown document's objects; `edited` is called
// after each change of its content (objects, attributes, layers).
class DocWatcher : public CRhinoEventWatcher {
 public:
  // Register and Enable both run before any event reaches the watcher. The MainWindow destructor
  // resets it before the engine goes, so no callback reaches a destroyed engine.
  DocWatcher(ViewEngine& e, std::function<void(CRhinoDoc*)> doc_changed, std::function<void()> edited)
      : m_engine(e), m_doc_changed(std::move(doc_changed)), m_edited(std::move(edited)) {
    Register();
    Enable(true);
  }
  // Every content change both updates the engine and calls m_edited, which marks the title for
  // refresh. Selection events below only repaint the object.
  void OnAddObject(CRhinoDoc& d, CRhinoObject& o) override {
    if (!Mine(d)) return;
    m_engine.ObjectAdded(o);
    m_edited();
  }
  void OnDeleteObject(CRhinoDoc& d, CRhinoObject& o) override {
    if (!Mine(d)) return;
    m_engine.ObjectRemoved(o);
    m_edited();
  }
  void OnUnDeleteObject(CRhinoDoc& d, CRhinoObject& o) override {
    if (!Mine(d)) return;
    m_engine.ObjectAdded(o);
    m_edited();
  }
  // The old object leaves the engine before the new one enters, so the engine never holds both for
  // one replacement.
  void OnReplaceObject(CRhinoDoc& d, CRhinoObject& old_object, CRhinoObject& new_object) override {
    if (!Mine(d)) return;
    m_engine.ObjectRemoved(old_object);
    m_engine.ObjectAdded(new_object);
    m_edited();
  }
  void OnModifyObjectAttributes(CRhinoDoc& d, CRhinoObject& o, const CRhinoObjectAttributes&) override {
    if (!Mine(d)) return;
    m_engine.ObjectChanged(o);
    m_edited();
  }
  // Selection changes how an object is drawn, not the document's content, so m_edited is not
  // called and the title's '*' is untouched.
  void OnSelectObject(CRhinoDoc& d, CRhinoObject& o) override {
    if (Mine(d)) m_engine.ObjectChanged(o);
  }
  void OnDeselectObject(CRhinoDoc& d, CRhinoObject& o) override {
    if (Mine(d)) m_engine.ObjectChanged(o);
  }
  // A layer's colour, visibility or lock affects every object on it, so the engine refreshes all
  // objects rather than one.
  void OnLayerTableEvent(CRhinoDoc& d) override {
    if (!Mine(d)) return;
    m_engine.AllChanged();
    m_edited();
  }
  // Not filtered by Mine: the callback is what switches the engine to the new document, which may
  // be null.
  void OnActiveDocumentChanged(CRhinoDoc* d) override { m_doc_changed(d); }

 private:
  // Compares addresses with the engine's document. Events arrive for any document, and those of
  // documents not shown are ignored.
  bool Mine(const CRhinoDoc& d) const { return &d == m_engine.Document(); }
  ViewEngine& m_engine;
  std::function<void(CRhinoDoc*)> m_doc_changed;
  std::function<void()> m_edited;
};

// ---------------------------------------------------------------- input

bool WindowInput::ReadLine(const std::wstring& prompt, std::string& line) { return m_window->WaitLine(prompt, line); }

// The window keeps its own copy of the frame and repaints at once.
void WindowInput::ShowFrame(const CRhinoDrawFrame& frame) { m_window->ShowFrame(frame); }

// ---------------------------------------------------------------- view widget

ViewWidget::ViewWidget(MainWindow* owner, ViewEngine* engine) : QOpenGLWidget(owner), m_owner(owner), m_engine(engine) {
  // Mouse tracking delivers moves with no button held, which ViewMoved turns into quiet cursor
  // lines for point prompts.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // The engine redraws the whole frame each paint, so the widget keeps no partial content between
  // paints.
  setUpdateBehavior(QOpenGLWidget::NoPartialUpdate);
  setMinimumSize(200, 150);
  setFormat(ViewFormat());
}

// The engine gets device-pixel sizes (logical size times Ratio, rounded) and the top-level
// window's native id. A failure is only printed; Window::Open checks Engine().Ready() afterwards.
void ViewWidget::initializeGL() {
  std::string err;
  double r = Ratio();
  unsigned long native = (unsigned long)window()->winId();
  bool core = format().profile() == QSurfaceFormat::CoreProfile;
  if (!m_engine->InitGL(native, (int)std::lround(width() * r), (int)std::lround(height() * r), core, &err))
    fprintf(stderr, "jcad: %s\n", err.c_str());
}

// The engine's size is read before and after Paint. When painting changed it (the widget was
// resized), CameraChanged describes the new viewport to the active view.
void ViewWidget::paintGL() {
  int w = m_engine->Width(), h = m_engine->Height();
  m_engine->Paint();
  if (w != m_engine->Width() || h != m_engine->Height()) m_owner->CameraChanged();
}

// m_last starts at the press so the first pan delta is measured from it. Rotation starts at the
// press even when the motion later turns out to be a pan.
void ViewWidget::mousePressEvent(QMouseEvent* e) {
  m_press = m_last = e->position().toPoint();
  m_button = e->button();
  m_dragging = false;
  if (m_button == Qt::RightButton || m_button == Qt::MiddleButton) {
    double r = Ratio();
    m_engine->StartRotation((int)(m_press.x() * r), (int)(m_press.y() * r));
  }
}

// A click is a release with no drag and under kDragPixels of Manhattan distance from the press:
// press (10,10), release (12,11) gives 3, a click. Button state is cleared before the owner is
// called.
void ViewWidget::mouseReleaseEvent(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  bool click = !m_dragging && (p - m_press).manhattanLength() < kDragPixels;
  Qt::MouseButton b = e->button();
  bool left_drag = m_dragging && m_button == Qt::LeftButton;
  m_button = Qt::NoButton;
  m_dragging = false;
  double r = Ratio();
  // DragEnded is sent only when a left drag ends with the left button's release.
  if (left_drag && b == Qt::LeftButton) m_owner->DragEnded(e->position().x() * r, e->position().y() * r, e->modifiers());
  if (!click) return;
  if (b == Qt::LeftButton) m_owner->ViewClicked(e->position().x() * r, e->position().y() * r, e->modifiers());
  // A right click answers an empty line, which at the command prompt repeats the last command. A
  // middle click does nothing.
  if (b == Qt::RightButton) m_owner->Post("");
}

// With the left button held, DragStarted fires once, at the first move past kDragPixels, with the
// press position, not the current one. Every move from then on sends DragMoved.
void ViewWidget::mouseMoveEvent(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  double r = Ratio();
  if (m_button == Qt::LeftButton) {
    if (!m_dragging && (p - m_press).manhattanLength() < kDragPixels) return;
    if (!m_dragging) m_owner->DragStarted(m_press.x() * r, m_press.y() * r, e->modifiers());
    m_dragging = true;
    m_owner->DragMoved(e->position().x() * r, e->position().y() * r);
    return;
  }
  if (m_button == Qt::RightButton || m_button == Qt::MiddleButton) {
    if (!m_dragging && (p - m_press).manhattanLength() < kDragPixels) return;
    m_dragging = true;
    // Middle button, Shift, or any view but Perspective pans; otherwise the right button rotates.
    // Pan takes the delta from the last move, Rotation the absolute position.
    bool pan = m_button == Qt::MiddleButton || (e->modifiers() & Qt::ShiftModifier) ||
               m_owner->Engine().CurrentView() != StandardView::perspective;
    if (pan)
      m_engine->Pan((int)((p.x() - m_last.x()) * r), (int)((p.y() - m_last.y()) * r));
    else
      m_engine->Rotation((int)(p.x() * r), (int)(p.y() * r));
    m_last = p;
    m_owner->CameraChanged();
    return;
  }
  // Only a move with no button held reports a cursor position; a move with an untracked button
  // held is ignored.
  if (e->buttons() == Qt::NoButton) m_owner->ViewMoved(e->position().x() * r, e->position().y() * r);
}

void ViewWidget::wheelEvent(QWheelEvent* e) {
  // Qt reports 120 units per wheel notch. Each notch multiplies by 1.2, so two notches give 1.44
  // and one notch back gives 1/1.2.
  double steps = e->angleDelta().y() / 120.0;
  if (steps == 0) return;
  double r = Ratio();
  m_engine->ZoomAt((int)(e->position().x() * r), (int)(e->position().y() * r), std::pow(1.2, steps));
  m_owner->CameraChanged();
}

// Enter and a plain Space answer an empty line; Escape goes through EscapePressed. Shift+Space and
// other keys with text fall to the default branch.
void ViewWidget::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      m_owner->Post("");
      return;
    case Qt::Key_Escape:
      m_owner->EscapePressed();
      return;
    case Qt::Key_Space:
      if (e->modifiers() == Qt::NoModifier) {
        m_owner->Post("");
        return;
      }
      [[fallthrough]];
    default:
      // Typing over the view goes to the command line.
      if (!e->text().isEmpty()) {
        // Focus moves to the command line before the key is sent, so the keys after it go there
        // directly rather than through the view.
        m_owner->Editor()->setFocus();
        QApplication::sendEvent(m_owner->Editor(), e);
        return;
      }
      QOpenGLWidget::keyPressEvent(e);
  }
}

void ViewWidget::leaveEvent(QEvent* e) {
  m_owner->ViewLeft();
  QOpenGLWidget::leaveEvent(e);
}

// ---------------------------------------------------------------- window

MainWindow::MainWindow(JHost& host, const WindowOptions& options)
    : m_host(host), m_options(options), m_engine(new ViewEngine()), m_input(this) {
  setWindowTitle("jcad");
  // One construction plane per standard view: world XY for Top and Perspective, x-axis and z-axis
  // for Front (the XZ plane), y-axis and z-axis for Right (the YZ plane).
  m_cplanes[0].top.m_plane = ON_Plane::World_xy;
  m_cplanes[1].top.m_plane = ON_Plane(ON_3dPoint(0, 0, 0), ON_3dVector(1, 0, 0), ON_3dVector(0, 0, 1));
  m_cplanes[2].top.m_plane = ON_Plane(ON_3dPoint(0, 0, 0), ON_3dVector(0, 1, 0), ON_3dVector(0, 0, 1));
  m_cplanes[3].top.m_plane = ON_Plane::World_xy;

  // The view sits above the command panel, stretching 4:1 on resize, and starts at 3/4 and 1/4 of
  // the window's height.
  auto* split = new QSplitter(Qt::Vertical, this);
  m_view = new ViewWidget(this, m_engine.get());
  split->addWidget(m_view);
  auto* panel = new QWidget(split);
  auto* lay = new QVBoxLayout(panel);
  lay->setContentsMargins(4, 2, 4, 4);
  lay->setSpacing(2);
  m_history = new QPlainTextEdit(panel);
  m_history->setReadOnly(true);
  // The history keeps at most 5000 blocks; the oldest are dropped as new lines arrive.
  m_history->setMaximumBlockCount(5000);
  m_history->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The filter sees the history's paints, where eventFilter records the last line with text that
  // was drawn.
  m_history->viewport()->installEventFilter(this);
  m_prompt = new QLabel(panel);
  m_prompt->setTextFormat(Qt::RichText);
  m_prompt->setWordWrap(true);
  m_prompt->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  connect(m_prompt, &QLabel::linkActivated, this, [this](const QString& link) {
    bool ok = false;
    // mid(7) skips the seven characters of "choice:". The range check uses m_choices, which each
    // prompt replaces, so a link left from an earlier prompt cannot index past the list.
    int i = link.mid(7).toInt(&ok);  // "choice:N"
    if (ok && i >= 0 && i < (int)m_choices.size()) Post(m_choices[i].answer);
  });
  m_editor = new QLineEdit(panel);
  m_completions = new QStringListModel(this);
  m_completer = new QCompleter(m_completions, this);
  m_completer->setCaseSensitivity(Qt::CaseInsensitive);
  // Inline completion fills the rest of a command or option name into the line itself, matched
  // without regard to case.
  m_completer->setCompletionMode(QCompleter::InlineCompletion);
  m_editor->setCompleter(m_completer);
  m_editor->installEventFilter(this);
  connect(m_editor, &QLineEdit::returnPressed, this, [this] { OnEditorReturn(); });
  // The layer box beside the command line: the current layer with its
  // colour, its list to make another current, and New; the button beside
  // it colours the current layer.
  auto* line = new QHBoxLayout();
  line->setSpacing(4);
  m_layer_box = new QComboBox(panel);
  m_layer_box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  m_layer_box->setMinimumContentsLength(12);
  // Neither layer widget takes focus, so typing after using them still goes to the command line.
  m_layer_box->setFocusPolicy(Qt::NoFocus);
  // activated fires only on a user's choice (or an explicit emit), not when UpdateLayerBox sets
  // the current index, so rebuilding the box never runs LayerChosen.
  connect(m_layer_box, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { LayerChosen(i); });
  m_layer_colour = new QToolButton(panel);
  m_layer_colour->setFocusPolicy(Qt::NoFocus);
  connect(m_layer_colour, &QToolButton::clicked, this, [this] { ColourCurrentLayer(); });
  line->addWidget(m_editor, 1);
  line->addWidget(m_layer_box);
  line->addWidget(m_layer_colour);
  lay->addWidget(m_history, 1);
  lay->addWidget(m_prompt);
  lay->addLayout(line);
  split->addWidget(panel);
  split->setStretchFactor(0, 4);
  split->setStretchFactor(1, 1);
  setCentralWidget(split);
  resize(options.width, options.height);
  // The splitter sizes are set only after resize, so they are taken from the window's configured
  // height.
  split->setSizes({options.height * 3 / 4, options.height / 4});

  // The Escape key in the command line cancels like anywhere else.
  auto* esc = new QAction(this);
  esc->setShortcut(QKeySequence(Qt::Key_Escape));
  // A widget shortcut fires only while the command line has focus; the view handles its own Escape
  // in keyPressEvent.
  esc->setShortcutContext(Qt::WidgetShortcut);
  m_editor->addAction(esc);
  connect(esc, &QAction::triggered, this, [this] {
    m_editor->clear();
    EscapePressed();
  });

  BuildMenus();

  // The engine asks for a paint by scheduling a widget update, so several requests before the next
  // frame give one paint.
  m_engine->m_request_paint = [this] { m_view->update(); };
  // The watcher forwards a change of active document to DocumentChanged and content edits to the
  // coalesced title update.
  m_watcher.reset(new DocWatcher(
      *m_engine, [this](CRhinoDoc* d) { DocumentChanged(d); }, [this] { UpdateTitleLater(); }));
  RhinoApp().m_history_listener = [this](const std::string& t) { OnHistory(t); };
  // The history printed before the window existed is shown first; later lines arrive through the
  // listener.
  OnHistory(RhinoApp().History());
  // Attaches the engine to the current document and installs its redraw handler before the first
  // view and its construction planes are set.
  DocumentChanged(RhinoApp().ActiveDoc());
  m_engine->SetStandardView(options.view);
  m_engine->SetViewName(ViewTitle(options.view).toStdString());
  CRhinoViewport& vp = RhinoApp().ActiveView()->ActiveViewport();
  vp.m_name = ViewName(options.view);
  const PlaneStack& stack = m_cplanes[ViewIndex(options.view)];
  vp.RestoreConstructionPlanes(stack.top, stack.below);
  ShowConstructionPlane();
}

// Called on every document redraw; the comparison skips handing the engine the same plane again.
// m_grid_shown makes the first call always pass the plane.
void MainWindow::ShowConstructionPlane() {
  const ON_Plane& p = RhinoApp().ActiveView()->ActiveViewport().ConstructionPlane();
  // All four of origin and axes are compared, so a plane moved without turning, or turned in
  // place, is still shown again.
  if (m_grid_shown && p.origin == m_grid_plane.origin && p.xaxis == m_grid_plane.xaxis &&
      p.yaxis == m_grid_plane.yaxis && p.zaxis == m_grid_plane.zaxis)
    return;
  m_grid_plane = p;
  m_grid_shown = true;
  m_engine->SetConstructionPlane(p);
}

MainWindow::~MainWindow() {
  // Dialogs still open outlive the window: they become windows of their own.
  if (jgui::MainWindow() == this) jgui::SetMainWindow(nullptr);
  // Direct top-level children, such as dialogs still open, are reparented to nothing so deleting
  // the window does not delete them.
  for (QWidget* c : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (c->isWindow()) c->setParent(nullptr, c->windowFlags());
  RhinoApp().m_history_listener = nullptr;
  if (CRhinoDoc* d = m_engine->Document()) d->SetRedrawHandler(nullptr);
  m_watcher.reset();
  if (RhinoApp().Input() == &m_input) RhinoApp().SetInput(nullptr);
  // The view's OpenGL resources go with the widget's context.
  m_view->makeCurrent();
  // The engine is destroyed with the view's context current, so its OpenGL objects are released in
  // the context that made them.
  m_engine.reset();
  m_view->doneCurrent();
}

void MainWindow::DocumentChanged(CRhinoDoc* doc) {
  CRhinoDoc* old = m_engine->Document();
  // The document left behind loses its redraw handler, which captures this window.
  if (old && old != doc) old->SetRedrawHandler(nullptr);
  // A switch between two documents (Open, New) zooms to the new one's extents; the first attach,
  // with no old document, does not.
  m_engine->SetDocument(doc);
  // Another document (Open, New) is shown whole.
  if (old && old != doc && m_engine->Ready()) ZoomExtents();
  // A redraw also shows a construction plane pushed meanwhile and the grips.
  if (doc) doc->SetRedrawHandler([this](CRhinoDoc&) {
    ShowConstructionPlane();
    m_engine->UpdateGrips();
    m_view->update();
    UpdateTitleLater();
  });
  // Grips, title and layer box are refreshed at once, not at the next redraw.
  m_engine->UpdateGrips();
  UpdateTitle();
  UpdateLayerBox();
}

// Every translatable action is recorded with its English text in m_named so Retranslate can apply
// Tx again. Actions in m_host_actions are enabled only at an idle command prompt.
void MainWindow::BuildMenus() {
  auto menu = [this](const char* text) {
    QMenu* m = menuBar()->addMenu(Tx(text));
    // The English text, not the translated one, is kept as the lookup key for Tx.
    m_named.push_back({m->menuAction(), text});
    return m;
  };
  QMenu* file = menu("&File");
  // The keys are bound as they are, not as the platform's standard keys:
  // those can be empty (Save As under a plain window manager).
  auto host = [this](QMenu* m, const char* text, QKeySequence key, std::function<void()> f) {
    // Each host action is enabled only while the command prompt waits (UpdateMenus); its lambda
    // runs from the menu or the shortcut.
    QAction* a = m->addAction(Tx(text));
    m_named.push_back({a, text});
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, f);
    m_host_actions.push_back(a);
    return a;
  };
  host(file, "&New", QKeySequence(Qt::CTRL | Qt::Key_N), [this] {
    // Asked before, not again when the line runs.
    if (!m_at_top || !m_waiting) return;
    // Unsaved changes are asked about here, and m_unsaved_answered stops Run from asking again
    // when the New line runs.
    if (!ConfirmUnsaved()) {
      Say("New: cancelled; the document and its changes are kept.");
      return;
    }
    // Consumed and cleared by Run for the very next line, so it cannot carry over to a later
    // command.
    m_unsaved_answered = true;
    HostAction("New");
  });
  host(file, "&Open...", QKeySequence(Qt::CTRL | Qt::Key_O), [this] {
    // The file first, then the question about changes (not again when the
    // line runs).
    std::string line;
    // ChooseFileToOpen asks for the file, then about unsaved changes, and builds the quoted Open
    // line.
    if (!m_at_top || !m_waiting || !ChooseFileToOpen(&line)) return;
    m_unsaved_answered = true;
    HostAction(line);
  });
  host(file, "&Save", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveDocument(); });
  host(file, "Save &As...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
       [this] { AskPath(Tx("Save as"), tr("Documents (*.jcd)"), true, "Save"); });
  file->addSeparator();
  // The same exchange extensions as the import half of OpenFilters.
  host(file, "&Import...", QKeySequence(),
       [this] { AskPath(Tx("Import"), tr("Exchange files (*.step *.stp *.iges *.igs *.brep *.stl)"), false, "Import"); });
  host(file, "&Export...", QKeySequence(), [this] { AskPath(Tx("Export"), ExportFilters(), true, "Export"); });
  // The suffix gives `Export "PATH" selected`.
  host(file, "Export se&lected...", QKeySequence(),
       [this] { AskPath(Tx("Export selected"), ExportFilters(), true, "Export", " selected"); });
  host(file, "&View image...", QKeySequence(),
       [this] { AskPath(Tx("View image"), tr("SVG images (*.svg)"), true, "ViewImage"); });
  file->addSeparator();
  QAction* quit = file->addAction(Tx("E&xit"));
  m_named.push_back({quit, "E&xit"});
  // Not in m_host_actions, so Exit stays enabled while a command runs. close() goes through
  // closeEvent, which cancels a running command or asks about unsaved changes.
  quit->setShortcut(QKeySequence::Quit);
  connect(quit, &QAction::triggered, this, [this] { close(); });

  QMenu* edit = menu("&Edit");
  // The Edit menu's work is not a command to repeat.
  host(edit, "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { HostAction("Undo", false); });
  // Passing repeats=false keeps Run's m_last_command untouched, so Enter afterwards repeats the
  // command before, not Redo.
  host(edit, "&Redo", QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { HostAction("Redo", false); });
  host(edit, "Select &all", QKeySequence(Qt::CTRL | Qt::Key_A), [this] { HostAction("SelAll", false); });
  host(edit, "Select &none", QKeySequence(), [this] { HostAction("SelNone", false); });
  host(edit, "&Delete", QKeySequence(Qt::Key_Delete), [this] { HostAction("Delete", false); });

  QMenu* view = menu("&View");
  struct V {
    const char* text;
    StandardView v;
    int key;
  } views[] = {{"&Top", StandardView::top, Qt::Key_F1},
               {"&Front", StandardView::front, Qt::Key_F2},
               {"&Right", StandardView::right, Qt::Key_F3},
               {"&Perspective", StandardView::perspective, Qt::Key_F4}};
  // A QActionGroup is exclusive by default, so checking one view unchecks the others.
  auto* shown = new QActionGroup(this);  // the view shown carries the mark
  for (const V& v : views) {
    QAction* a = view->addAction(Tx(v.text));
    m_named.push_back({a, v.text});
    // Ctrl+F1 to Ctrl+F4 for Top, Front, Right and Perspective.
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(v.key)));
    a->setCheckable(true);
    a->setChecked(v.v == m_options.view);
    shown->addAction(a);
    // Copied so each lambda captures its own view, not the loop variable.
    StandardView sv = v.v;
    m_view_actions[ViewIndex(sv)] = a;
    connect(a, &QAction::triggered, this, [this, sv] { ShowView(sv); });
  }
  view->addSeparator();
  QAction* ze = view->addAction(Tx("Zoom &extents"));
  m_named.push_back({ze, "Zoom &extents"});
  ze->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
  connect(ze, &QAction::triggered, this, [this] { ZoomExtents(); });

  QMenu* lang = menu("&Language");
  // The language changes by running a command line. Run calls Retranslate after each command,
  // which picks up the new id. These two items are not in m_named, so their labels never change.
  lang->addAction("English", this, [this] { HostAction("Language 1033"); });
  lang->addAction(QString::fromUtf8("日本語"), this, [this] { HostAction("Language 1041"); });
}

// The menus in the language chosen (Language 1033 / 1041).
void MainWindow::Retranslate() {
  // The id last applied is remembered, so after most commands this returns at once.
  const unsigned int id = RhinoApp().LanguageId();
  if (id == m_language) return;
  m_language = id;
  for (const auto& n : m_named) n.first->setText(Tx(n.second));
  m_engine->SetViewName(ViewTitle(m_engine->CurrentView()).toStdString());
  // Clearing the key forces the layer box to rebuild, since its "New layer..." entry and tooltips
  // are translated.
  m_layer_key.clear();
  UpdateLayerBox();
}

void MainWindow::UpdateMenus() {
  // Menu work and the layer widgets are allowed only while the command prompt itself waits; in a
  // command's own prompt or while one works, they are disabled.
  for (QAction* a : m_host_actions) a->setEnabled(m_at_top && m_waiting);
  m_layer_box->setEnabled(m_at_top && m_waiting);
  m_layer_colour->setEnabled(m_at_top && m_waiting);
}

// The layer box shows the document's layers (by a key of what it shows,
// rebuilt only when that changed), the current one chosen.
void MainWindow::UpdateLayerBox() {
  // The key records each shown layer's index, name, colour value, visibility (v/h) and lock (l/u),
  // then the current index. The box is rebuilt only when one of these changed.
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  std::string key;
  int current = -1;
  if (doc) {
    const CRhinoLayerTable& t = doc->LayerTable();
    // Deleted layers are left out of both the key and the list.
    for (int i = 0; i < t.LayerCount(); i++)
      if (!t[i].m_deleted)
        key += std::to_string(i) + U(t[i].m_name.Str()) + "/" + std::to_string((unsigned int)t[i].m_color) +
               (t[i].m_visible ? "v" : "h") + (t[i].m_locked ? "l" : "u") + "\n";
    current = t.CurrentLayerIndex();
    key += "current " + std::to_string(current);
  }
  // An unchanged key keeps the box as it is, including a user's open list.
  if (key == m_layer_key) return;
  m_layer_key = key;
  // Blocks the box's signals while clearing and refilling it.
  const QSignalBlocker block(m_layer_box);
  m_layer_box->clear();
  if (!doc) return;
  const CRhinoLayerTable& t = doc->LayerTable();
  for (int i = 0; i < t.LayerCount(); i++) {
    if (t[i].m_deleted) continue;
    // Each entry carries its layer's table index as data, which LayerChosen reads, since indexes
    // skip deleted layers.
    m_layer_box->addItem(Swatch(t[i].m_color), Q(t[i].m_name.Str()), i);
    if (i == current) m_layer_box->setCurrentIndex(m_layer_box->count() - 1);
  }
  // The last entry's data is -1, which LayerChosen reads as a request to name a new layer.
  m_layer_box->addItem(Tx("New layer..."), -1);
  m_layer_box->setToolTip(Tx("The current layer; its list makes another current"));
  m_layer_colour->setToolTip(Tx("The current layer's colour"));
  // The colour button shows the current layer's colour only when its index is inside the table.
  if (current >= 0 && current < t.LayerCount()) m_layer_colour->setIcon(Swatch(t[current].m_color));
}

// The name the New layer box is given; empty when it is cancelled. Its
// buttons read in the window's language, as the unsaved-changes box's do.
std::string MainWindow::AskNewLayerName() {
  // The box's buttons are relabelled with Tx, as ConfirmUnsaved does with its own.
  QInputDialog box(this);
  box.setWindowTitle(Tx("New layer"));
  box.setLabelText(Tx("Name of the new layer:"));
  box.setOkButtonText(Tx("OK"));
  box.setCancelButtonText(Tx("Cancel"));
  // Cancel gives an empty string, which LayerChosen treats as nothing chosen.
  return box.exec() == QDialog::Accepted ? box.textValue().toStdString() : std::string();
}

// An entry of the layer box chosen: a layer becomes current (as the line
// Layer NAME makes it), New asks for a name and makes that layer current.
void MainWindow::LayerChosen(int entry) {
  // -1 for the New entry, else a layer's table index.
  const int layer = m_layer_box->itemData(entry).toInt();
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  std::string name;
  // m_ask_layer_name, set by Window::Run, replaces the dialog when given.
  if (layer < 0) {
    if (m_ask_layer_name)
      name = m_ask_layer_name();
    else
      name = AskNewLayerName();
  } else if (doc && layer < doc->LayerTable().LayerCount() && layer != doc->LayerTable().CurrentLayerIndex()) {
    name = U(doc->LayerTable()[layer].m_name.Str());
  }
  // The box shows the current layer until the line has run.
  m_layer_key.clear();
  // The box is reset to the current layer at once; it changes only when the posted Layer line has
  // run.
  UpdateLayerBox();
  name = rhget::Trim(name);
  if (name.empty()) return;
  // The name goes inside double quotes on the line, so a name holding one is refused with a
  // message. Choosing the layer already current leaves the name empty and posts nothing.
  if (name.find('"') != std::string::npos) {
    Say("A layer name with a double quote cannot be given to Layer.");
    return;
  }
  // Choosing "Walls" posts `Layer "Walls"`, run as if typed at the command prompt.
  HostAction("Layer \"" + name + "\"");
}

// The colour button: the current layer takes the colour chosen.
void MainWindow::ColourCurrentLayer() {
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  // Like the host actions, only at an idle command prompt.
  if (!doc || !m_at_top || !m_waiting) return;
  const CRhinoLayerTable& t = doc->LayerTable();
  const int current = t.CurrentLayerIndex();
  if (current < 0 || current >= t.LayerCount()) return;
  ON_Color c = t[current].m_color;
  const std::string name = U(t[current].m_name.Str());
  // m_ask_colour, when set, edits c in place and returns false for cancel.
  if (m_ask_colour) {
    if (!m_ask_colour(&c)) return;
  } else {
    QColor q = QColorDialog::getColor(QColor(c.Red(), c.Green(), c.Blue()), this, Tx("Layer colour"));
    if (!q.isValid()) return;
    c = ON_Color(q.red(), q.green(), q.blue());
  }
  if (name.find('"') != std::string::npos) {
    Say("A layer name with a double quote cannot be given to Layer.");
    return;
  }
  // A red "Default" layer gives `Layer "Default" Colour=255,0,0`.
  HostAction("Layer \"" + name + "\" Colour=" + std::to_string(c.Red()) + "," + std::to_string(c.Green()) + "," +
             std::to_string(c.Blue()));
}

void MainWindow::SaveDocument() {
  CRhinoDoc* d = RhinoApp().ActiveDoc();
  // A document with a path saves to it; an untitled one asks for a path first.
  if (d && !d->m_path.IsEmpty())
    HostAction("Save");
  else
    AskPath(Tx("Save"), tr("Documents (*.jcd)"), true, "Save");
}

// A host command from a menu: typed at the command prompt.
void MainWindow::HostAction(const std::string& line, bool repeats) {
  // Refuses with a message unless the command prompt waits, so a menu line never answers a
  // command's own prompt.
  if (!m_at_top || !m_waiting) {
    Say("Finish the running command first.");
    return;
  }
  // Not quiet; repeats decides whether Run stores the line for Enter to repeat.
  Post(line, false, repeats);
}

bool MainWindow::AskPath(const QString& title, const QString& filter, bool save, const std::string& command,
                         const std::string& suffix) {
  // Returns false without asking when a command is running or waiting at its own prompt.
  if (!m_at_top || !m_waiting) return false;
  const std::string p = ChoosePath(title, filter, save).toStdString();
  if (p.empty()) return false;
  // The path goes inside double quotes on the line, so a path with one is refused.
  if (p.find('"') != std::string::npos) {
    Say("A file name with a double quote cannot be given to " + command + ".");
    return false;
  }
  // Export of "/tmp/a.step" with suffix " selected" posts `Export "/tmp/a.step" selected`.
  HostAction(command + " \"" + p + "\"" + suffix);
  return true;
}

QString MainWindow::ChoosePath(const QString& title, const QString& filter, bool save) {
  QString chosen_filter;
  QString path;
  // m_ask_path, when set, replaces the dialog and reports the filter it chose through chosen.
  if (m_ask_path) {
    std::string chosen;
    path = Q(m_ask_path(title.toStdString(), filter.toStdString(), StartFolder().toStdString(), &chosen));
    chosen_filter = Q(chosen);
  } else
    path = save ? QFileDialog::getSaveFileName(this, title, StartFolder(), filter, &chosen_filter)
                : QFileDialog::getOpenFileName(this, title, StartFolder(), filter, &chosen_filter);
  // An empty path means cancelled.
  if (path.isEmpty()) return QString();
  // A name without an extension takes the one of the filter chosen.
  if (save && QFileInfo(path).suffix().isEmpty()) {
    // Without a chosen filter, the first filter of the list is used.
    QString f = chosen_filter.isEmpty() ? filter.section(";;", 0, 0) : chosen_filter;
    int star = f.indexOf("*.");
    if (star >= 0) {
      // From "STEP (*.step *.stp)": the text after the first "*." is "step *.stp)", its leading
      // letters and digits are "step", so ".step" is appended.
      QString ext = f.mid(star + 2);
      int end = 0;
      while (end < ext.size() && ext[end].isLetterOrNumber()) end++;
      if (end > 0) path += "." + ext.left(end);
    }
  }
  return path;
}

bool MainWindow::ChooseFileToOpen(std::string* line) {
  // The path first, the unsaved-changes question only once a usable path exists; cancelling either
  // keeps the document.
  const std::string path = ChoosePath(Tx("Open"), OpenFilters(), false).toStdString();
  if (path.empty()) {
    Say("Open: cancelled; the document and its changes are kept.");
    return false;
  }
  // The path is quoted on the Open line, so one holding a double quote is refused.
  if (path.find('"') != std::string::npos) {
    Say("A file name with a double quote cannot be given to Open.");
    return false;
  }
  // Asked after the path is known, so cancelling the file dialog never shows this question.
  if (!ConfirmUnsaved()) {
    Say("Open: cancelled; the document and its changes are kept.");
    return false;
  }
  *line = "Open \"" + path + "\"";
  return true;
}

// File dialogs start in the document's folder.
QString MainWindow::StartFolder() const {
  // An empty string leaves the starting folder to the file dialog.
  CRhinoDoc* d = RhinoApp().ActiveDoc();
  if (!d || d->m_path.IsEmpty()) return QString();
  return QFileInfo(Q(d->m_path.Str())).absolutePath();
}

// An exchange file opens as a new document of what it holds.
QString MainWindow::OpenFilters() const {
  // Documents first, so an Open dialog starts on the document filter.
  return tr("Documents (*.jcd);;Exchange files (*.step *.stp *.iges *.igs *.brep *.stl)");
}

QString MainWindow::ExportFilters() const {
  // The export filters; ChoosePath appends the chosen one's first extension to a name without one.
  return tr("STEP (*.step *.stp);;IGES (*.iges *.igs);;OCCT BREP (*.brep);;STL (*.stl);;OBJ (*.obj)");
}

// The document's file name (Untitled before it has one), a '*' while it
// has unsaved changes, then the program's name.
void MainWindow::UpdateTitle() {
  // With no document the title is the program's name alone.
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  if (!doc) {
    setWindowTitle("jcad");
    return;
  }
  // Modified "part.jcd" gives "part.jcd* - jcad"; an untitled document shows the translated
  // "Untitled".
  const QString name = doc->m_path.IsEmpty() ? Tx("Untitled") : QFileInfo(Q(doc->m_path.Str())).fileName();
  setWindowTitle(name + (doc->IsModified() ? "*" : "") + " - jcad");
}

// After the change is whole: a record rolled back restores the mark too.
void MainWindow::UpdateTitleLater() {
  // Many edits in one pass of the event loop schedule one update; the zero timer runs it after the
  // change is complete.
  if (m_title_pending) return;
  m_title_pending = true;
  // The title is read only once the event loop turns, so an undo record rolled back in the same
  // pass leaves the '*' as it ends up.
  QTimer::singleShot(0, this, [this] {
    m_title_pending = false;
    UpdateTitle();
  });
}

// Messages are printed through RhinoApp().PrintLine rather than written to the widget directly.
void MainWindow::Say(const std::string& text) { RhinoApp().PrintLine(text); }

void MainWindow::OnHistory(const std::string& text) {
  // Text is appended as given, with no line break added, and the view scrolls to the end.
  if (text.empty()) return;
  QTextCursor c = m_history->textCursor();
  c.movePosition(QTextCursor::End);
  c.insertText(Q(text));
  m_history->setTextCursor(c);
  // Scrolling to the maximum after each append keeps the newest line in view.
  m_history->verticalScrollBar()->setValue(m_history->verticalScrollBar()->maximum());
  // While a command works the event loop does not run: the line is drawn
  // now, not when the command ends. (A repaint() so soon after the last
  // frame would be put off to the event loop too; the window's pending paint
  // request is delivered here instead.)
  if (!m_waiting && m_history->isVisible()) {
    // Only while no prompt waits (a command works) is the paint pushed through at once; otherwise
    // the event loop paints it.
    m_history->viewport()->update();
    // Sends the window's posted update requests now instead of waiting for the event loop, which
    // does not run during the command.
    QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
  }
}

std::string MainWindow::HistoryText() const { return m_history->toPlainText().toStdString(); }

void MainWindow::OnEditorReturn() {
  // The line is read before clearing, since setText empties it.
  QString t = m_editor->text();
  // Emptied with its undo history: the line's own Ctrl+Z never brings back
  // a line that has run.
  m_editor->setText(QString());
  // A repeated line moves to the end of the typed list instead of appearing twice; blank lines are
  // not kept.
  if (!t.trimmed().isEmpty()) {
    m_typed.removeAll(t);
    m_typed.append(t);
  }
  // The arrow keys start again just past the newest line.
  m_typed_pos = m_typed.size();
  // Only a non-blank line typed while a command works is kept for later; a blank one reaches Post,
  // which refuses it with a message.
  if (m_command_running && !m_waiting && !t.trimmed().isEmpty()) {
    // Typed while a command works: run at the command prompt once it ends
    // (a typed Undo as the key's: not done after a command that did nothing).
    const std::string line = t.toStdString();
    // Kept lines carry the running command's serial. A typed Undo also carries a key name, so
    // DropKeptKeys drops it when that command is cancelled or changed nothing; other lines carry
    // no name and always run.
    m_ahead.push_back({[this, line] { Post(line); }, rhget::IEquals(rhget::Trim(line), "Undo") ? "Undo" : nullptr,
                       m_command_serial});
    return;
  }
  // Otherwise the line answers the waiting prompt.
  Post(t.toStdString());
}

bool MainWindow::KeyWhileCommandRuns(const QKeyEvent* k, bool press) {
  // False when no command runs or the command prompt itself waits, where DocumentKey handles these
  // keys instead.
  if (!m_command_running || (m_waiting && m_at_top)) return false;
  // Only Ctrl, Shift and Alt count; keypad and other modifiers are masked off.
  const Qt::KeyboardModifiers mods = k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  const bool ctrl = mods == Qt::ControlModifier, nothing_typed = m_editor->text().isEmpty();
  // The keys' names as their menu items read; the editing keys act on the
  // text when there is some.
  const char* name = nullptr;
  // Undo, Redo, Select all and Delete apply only with nothing typed, leaving those keys to edit
  // text otherwise. Save, New, Open and Save as are taken even with text.
  if (ctrl && k->key() == Qt::Key_Z && nothing_typed) name = "Undo";
  else if (ctrl && k->key() == Qt::Key_S) name = "Save";
  else if (ctrl && k->key() == Qt::Key_N) name = "New";
  else if (ctrl && k->key() == Qt::Key_O) name = "Open";
  else if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && k->key() == Qt::Key_S) name = "Save as";
  else if (ctrl && k->key() == Qt::Key_Y && nothing_typed) name = "Redo";
  else if (ctrl && k->key() == Qt::Key_A && nothing_typed) name = "Select all";
  else if (mods == Qt::NoModifier && k->key() == Qt::Key_Delete && nothing_typed) name = "Delete";
  // Keys not listed fall through to the line edit and the menus.
  if (!name) return false;
  // For ShortcutOverride, returning true only claims the key, so no menu shortcut fires; the
  // KeyPress that follows acts.
  if (!press) return true;
  const bool undo = !strcmp(name, "Undo"), save = !strcmp(name, "Save");
  // At a command's own prompt every listed key is refused. While a command works, Undo and Save
  // are kept for the prompt after it, and the others are refused.
  if (m_waiting || (!undo && !save))
    Say((Tx(name) + Tx(": finish or cancel the running command first.")).toStdString());
  else if (undo)
    m_ahead.push_back({[this] { HostAction("Undo", false); }, name, m_command_serial});
  else
    m_ahead.push_back({[this] { SaveDocument(); }, name, m_command_serial});
  // Claims the key whichever branch ran.
  return true;
}

void MainWindow::DropKeptKeys(unsigned serial, const char* why) {
  // Only entries with a key name and the given command's serial are dropped, each with a message;
  // typed lines without a name are kept.
  for (auto it = m_ahead.begin(); it != m_ahead.end();)
    if (it->key && it->command == serial) {
      // "Undo" with the cancelled reason reads "Undo: not done; the command running when it was
      // pressed was cancelled.", in the window's language.
      Say((Tx(it->key) + Tx(why)).toStdString());
      it = m_ahead.erase(it);
    } else {
      ++it;
    }
}

// The host command a key gives at the command prompt (Ctrl+Z, Ctrl+Y,
// Ctrl+A, Delete); empty for other keys or while a command waits.
std::string MainWindow::DocumentKey(const QKeyEvent* k) const {
  // Only at an idle command prompt; elsewhere KeyWhileCommandRuns decides.
  if (!m_at_top || !m_waiting) return std::string();
  Qt::KeyboardModifiers mods = k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  if (mods == Qt::ControlModifier && k->key() == Qt::Key_Z) return "Undo";
  if (mods == Qt::ControlModifier && k->key() == Qt::Key_Y) return "Redo";
  if (mods == Qt::ControlModifier && k->key() == Qt::Key_A) return "SelAll";
  if (mods == Qt::NoModifier && k->key() == Qt::Key_Delete) return "Delete";
  return std::string();
}

// Arrow keys walk the lines typed so far.
bool MainWindow::eventFilter(QObject* o, QEvent* e) {
  // Records the last history line with text at each paint, for HistoryLineShown.
  if (o == m_history->viewport() && e->type() == QEvent::Paint) {
    // What this paint shows last: the history's last line that has text.
    QTextBlock b = m_history->document()->lastBlock();
    while (b.isValid() && b.text().trimmed().isEmpty()) b = b.previous();
    // Trailing blank blocks are skipped, so a final line break does not hide the last line.
    m_history_shown = b.isValid() ? b.text().toStdString() : std::string();
    return false;
  }
  // With nothing typed the editing keys act on the document, not the text.
  if (o == m_editor && (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) &&
      m_editor->text().isEmpty()) {
    // Checked only while the command line is empty, so Ctrl+Z with text typed edits the text.
    std::string line = DocumentKey(static_cast<QKeyEvent*>(e));
    if (!line.empty()) {
      // The host command runs on the KeyPress only; on ShortcutOverride the accept alone keeps the
      // menu's own shortcut from also running it.
      if (e->type() == QEvent::KeyPress) HostAction(line, false);
      e->accept();
      // ShortcutOverride returns false so the KeyPress still follows; the KeyPress is consumed.
      return e->type() == QEvent::KeyPress;
    }
  }
  // Reached only when the document keys did not apply, which covers a command running or waiting
  // at its own prompt.
  if (o == m_editor && (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) &&
      KeyWhileCommandRuns(static_cast<QKeyEvent*>(e), e->type() == QEvent::KeyPress)) {
    // Accepting the override keeps the menu shortcut from firing for a key taken here.
    e->accept();
    return e->type() == QEvent::KeyPress;
  }
  // Space and the arrow keys, for keys that neither check above claimed.
  if (o == m_editor && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Space on an empty line answers like Enter; with text typed it is an ordinary character.
    if (k->key() == Qt::Key_Space && m_editor->text().isEmpty()) {
      Post("");
      return true;
    }
    if ((k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) && !m_typed.isEmpty()) {
      // Up steps back and Down forward, clamped to 0 and the list's size. With lines [a, b, c], Up
      // from 3 shows c; Down at 3 stays at 3 and shows an empty line.
      m_typed_pos = std::max(0, std::min((int)m_typed.size(), m_typed_pos + (k->key() == Qt::Key_Up ? -1 : 1)));
      m_editor->setText(m_typed_pos < m_typed.size() ? m_typed[m_typed_pos] : QString());
      return true;
    }
  }
  return QMainWindow::eventFilter(o, e);
}

// ---------------------------------------------------------------- prompts

void MainWindow::ShowPrompt(const std::wstring& prompt) {
  // m_prompt_text is what PromptText reports; it is replaced by the translation at the command
  // prompt below.
  m_prompt_wide = prompt;
  m_prompt_text = U(prompt);
  // The choices are copied from the input so links and completions refer to this prompt's list.
  m_choices = m_input.m_choices;
  // Each choice becomes a link where the prompt shows it.
  QString html;
  // Text before " ( " is never searched for choices; a prompt without it gets no links.
  size_t pos = prompt.find(L" ( ");
  if (pos == std::wstring::npos) pos = prompt.size();
  html += Q(prompt.substr(0, pos)).toHtmlEscaped();
  size_t at = pos;
  for (size_t i = 0; i < m_choices.size(); i++) {
    // Each choice is searched from where the last one ended, so choices are linked in list order;
    // one not found is skipped and left as text.
    size_t f = prompt.find(m_choices[i].shown, at);
    if (f == std::wstring::npos) continue;
    html += Q(prompt.substr(at, f - at)).toHtmlEscaped();
    // "Radius ( Diameter Both )" with choices Diameter and Both links them as choice:0 and
    // choice:1; the text between stays plain, escaped.
    html += "<a href=\"choice:" + QString::number((int)i) + "\">" + Q(m_choices[i].shown).toHtmlEscaped() + "</a>";
    at = f + m_choices[i].shown.size();
  }
  // std::min keeps substr in range when the last match ends at the prompt's end.
  html += Q(prompt.substr(std::min(at, prompt.size()))).toHtmlEscaped();
  // The English "Command:" prompt at top level is shown, and reported, in the window's language.
  if (m_at_top && prompt == L"Command:") {
    html = Tx("Command:").toHtmlEscaped();
    m_prompt_text = Tx("Command:").toStdString();
  }
  // The prompt is shown in bold.
  m_prompt->setText("<b>" + html + "</b>");

  // Completion: command names at the command prompt, option names at others.
  QStringList words;
  // At the command prompt, both English and local names of every command, plus the host's own
  // command names, complete.
  if (m_at_top) {
    for (CRhinoCommand* c : RhinoApp().m_commands) {
      if (const wchar_t* en = c->EnglishCommandName()) words << Q(std::wstring(en));
      if (const wchar_t* lo = c->LocalCommandName()) words << Q(std::wstring(lo));
    }
    for (const std::string& name : JHost::HostCommandNames()) words << Q(name);
  } else {
    // At a command's prompt the choices' answers complete, not their shown texts.
    for (const auto& c : m_choices) words << Q(c.answer);
  }
  // Duplicates such as an English name equal to its local one are listed once, sorted without
  // regard to case.
  words.removeDuplicates();
  words.sort(Qt::CaseInsensitive);
  m_completions->setStringList(words);
}

// A menu item by its text without the '&' marks ("Open...").
bool MainWindow::TriggerMenu(const std::string& text) {
  // Searches every action of the window, including those in its menus. The first enabled one whose
  // displayed, translated text matches without '&' is triggered.
  for (QAction* a : findChildren<QAction*>()) {
    QString t = a->text();
    t.remove('&');
    // A disabled match is skipped, and another action with the same text may still match.
    if (t == Q(text) && a->isEnabled()) {
      a->trigger();
      return true;
    }
  }
  return false;
}

bool MainWindow::MenuChecked(const std::string& text) const {
  // The first action with the text answers, enabled or not; false when none has it.
  for (QAction* a : findChildren<QAction*>()) {
    QString t = a->text();
    t.remove('&');
    if (t == Q(text)) return a->isChecked();
  }
  return false;
}

std::vector<std::string> MainWindow::ChoiceTexts() const {
  std::vector<std::string> out;
  // The shown texts, in the prompt's order.
  for (const auto& c : m_choices) out.push_back(U(c.shown));
  return out;
}

bool MainWindow::ClickChoice(const std::string& shown) {
  // Emits the same signal a click on the link gives, so the answer is posted by the constructor's
  // handler.
  for (size_t i = 0; i < m_choices.size(); i++)
    if (U(m_choices[i].shown) == shown) {
      emit m_prompt->linkActivated("choice:" + QString::number((int)i));
      return true;
    }
  return false;
}

// The waiting getter decides what clicks pick; its picks so far show.
void MainWindow::SetUpGetter() {
  const CRhinoGet* g = m_input.m_getter;
  // The getter's filter decides whether edges and vertices can be hit.
  m_engine->SetPickModes(ModesFor(g));
  std::vector<std::pair<const CRhinoObject*, ON_COMPONENT_INDEX>> picks;
  // Only components picked so far are passed; whole objects show through their own selection
  // state.
  if (const auto* go = dynamic_cast<const CRhinoGetObject*>(g))
    for (int i = 0; i < go->ObjectCount(); i++)
      if (go->Object(i).GeometryComponentIndex().IsSet())
        picks.push_back({go->Object(i).Object(), go->Object(i).GeometryComponentIndex()});
  m_engine->SetPickedComponents(picks);
}

bool MainWindow::WaitLine(const std::wstring& prompt, std::string& line) {
  // The busy cursor clears before the prompt shows.
  SetBusy(false);
  ShowPrompt(prompt);
  SetUpGetter();
  m_engine->UpdateGrips();
  UpdateLayerBox();
  UpdateTitle();
  // Set only after the prompt, pick modes, grips, layer box and title are current, so UpdateMenus
  // enables actions against them.
  m_waiting = true;
  UpdateMenus();
  // Ends on a posted line, on input closed (a close or the end of script steps), or when the
  // window finished.
  while (m_lines.empty() && !m_input_closed && !m_finished) {
    // Kept keys and lines run only at the command prompt, one per turn. Each either posts a line,
    // which ends the wait, or only prints and loops again.
    if (m_at_top && !m_ahead.empty()) {
      const std::function<void()> next = std::move(m_ahead.front().run);
      m_ahead.pop_front();
      next();
      continue;
    }
    // The next script step, if any, is queued to run inside the loop that follows.
    ScheduleStep();
    // Nested loops stack in m_loops; QuitLoops ends only the innermost one, which is this
    // prompt's.
    QEventLoop loop;
    m_loops.push_back(&loop);
    loop.exec();
    m_loops.pop_back();
  }
  // The wait has ended, so menus and layer widgets are disabled again at once.
  m_waiting = false;
  UpdateMenus();
  // No line means input closed or window finished; the caller treats false as cancel or end.
  if (m_lines.empty()) {
    m_input.m_quiet = false;
    return false;
  }
  Line l = m_lines.front();
  m_lines.pop_front();
  // Quiet lines are cursor positions; the input learns the line was quiet so it treats it as a
  // preview.
  m_input.m_quiet = l.quiet;
  m_line_repeats = l.repeats;
  line = l.text;
  // An answer ends the prompt: its preview goes, and the window shows it
  // works until the next prompt or the command's end.
  if (!l.quiet) {
    // Only an answer drops the preview and shows the busy cursor; a quiet cursor line keeps both
    // as they are.
    m_has_frame = false;
    m_engine->SetOverlay(nullptr);
    SetBusy(true);
  }
  return true;
}

// The busy cursor over the window's own widgets (its dialogs keep theirs):
// set on the window and on each widget that has a cursor of its own, which
// gets it back after.
void MainWindow::SetBusy(bool busy) {
  // Setting the same state twice would record the wait cursors as the widgets' own.
  if (busy == m_busy) return;
  m_busy = busy;
  if (busy) {
    // Only widgets in this window with a cursor of their own are recorded; dialogs are other
    // windows and keep theirs.
    m_own_cursors.clear();
    for (QWidget* w : findChildren<QWidget*>())
      if (w->window() == this && w->testAttribute(Qt::WA_SetCursor)) m_own_cursors.push_back({w, w->cursor()});
    // The window's cursor is inherited by children without their own; those with their own are set
    // one by one.
    setCursor(Qt::WaitCursor);
    for (const auto& c : m_own_cursors) c.first->setCursor(Qt::WaitCursor);
  } else {
    // Each recorded widget is checked before its cursor is given back.
    unsetCursor();
    for (const auto& c : m_own_cursors)
      if (c.first) c.first->setCursor(c.second);
    m_own_cursors.clear();
  }
}

// Both the flag and the cursor actually shown are checked.
bool MainWindow::Busy() const { return m_busy && cursor().shape() == Qt::WaitCursor; }

void MainWindow::Post(const std::string& line, bool quiet, bool repeats) {
  // Enter with nothing typed while a command works would start it again
  // once it ends: it is dropped, with a word.
  if (!quiet && rhget::Trim(line).empty() && m_command_running && !m_waiting) {
    // A blank line here would be kept and then repeat the last command once this one ends, so it
    // is refused.
    Say(Tx("Enter: not kept while a command works; press it again once the command has ended.").toStdString());
    return;
  }
  // Only the newest pointer position counts.
  if (quiet && !m_lines.empty() && m_lines.back().quiet) m_lines.pop_back();
  // Three cursor lines in a row leave only the last; a later non-quiet line is kept behind them.
  m_lines.push_back({line, quiet, false, repeats});
  // Wakes the innermost WaitLine, whether a prompt waits or not.
  QuitLoops();
}

// Escape answers the prompt waiting; while a command works without one (a
// long loop serving the window through CRhinoApp::Wait) it goes to the
// keyboard hooks, where an Escape watcher takes it. With no watcher it
// waits: the command's next prompt reads it, and the command ends
// cancelled (TakeEscapeAhead).
void MainWindow::EscapePressed() {
  // Four cases in order: clear a selection at the idle prompt, cancel a prompt, pass to an Escape
  // watcher, or keep it for later.
  CRhinoDoc* doc = m_engine->Document();
  // At the command prompt Escape clears the selection.
  if (m_waiting && m_at_top && doc && (!doc->SelectedObjects().empty() || !RhinoSelectedGrips(*doc).empty())) {
    // Not repeatable, so Enter afterwards does not clear a selection.
    Post("SelNone", false, false);
  } else if (m_waiting || !m_command_running) {
    // Not a command that Enter repeats.
    Post("Esc", false, false);
  } else if (rhwin::KeyboardWatched()) {
    // A working command with an Escape watcher sees the key through the keyboard hooks.
    rhwin::PressKey(VK_ESCAPE);
  } else {
    // Marked escape_ahead so TakeEscapeAhead can remove it. If it is not removed, the command's
    // next prompt reads "Esc".
    m_escape_ahead = true;
    m_lines.push_back({"Esc", false, true, false});
  }
}

bool MainWindow::TakeEscapeAhead() {
  // Not inside a dialog's handler: its other events would run inside it.
  if (!m_command_running || rhdlg::detail::InEvent()) return false;
  // A key pressed while the command's last part worked is still queued.
  QCoreApplication::processEvents();
  // The flag is cleared as it is read, so one Escape ends one command.
  const bool escaped = m_escape_ahead;
  m_escape_ahead = false;
  // Every queued escape_ahead line goes, so none answers a later prompt.
  m_lines.erase(std::remove_if(m_lines.begin(), m_lines.end(), [](const Line& l) { return l.escape_ahead; }),
                m_lines.end());
  return escaped;
}

void MainWindow::QuitLoops() {
  // Only the innermost nested loop is quit; outer ones keep running until their own turn.
  if (!m_loops.empty()) m_loops.back()->quit();
}

void MainWindow::ShowFrame(const CRhinoDrawFrame& frame) {
  // The engine overlay points at this member copy, so the frame stays valid after the caller's own
  // goes.
  m_frame = frame;
  m_has_frame = true;
  // The host records each frame shown, as well as the view drawing it.
  m_host.AddFrame(frame);
  // WaitLine clears this overlay when a non-quiet answer arrives, and Run clears it after each
  // command.
  m_engine->SetOverlay(&m_frame);
  // Drawn at once, not when the event loop next gets to it.
  if (m_view->isVisible()) m_view->repaint();
}

// ---------------------------------------------------------------- clicks

bool MainWindow::PointUnder(double x, double y, ON_3dPoint* p, bool quiet) {
  // Three ways in order: a construction point of the prompt within kSnapPixels, a hit on the
  // object the getter is held to, then the ray's crossing with the construction plane.
  const CRhinoGet* g = m_input.m_getter;
  const auto* gp = dynamic_cast<const CRhinoGetPoint*>(g);
  // The prompt's construction point nearest the pointer within a few pixels
  // (the first point, where a curve closes) gives its exact place.
  if (gp) {
    const ON_3dPointArray& snaps = gp->ConstructionPoints();
    // The reach starts at kSnapPixels. With <=, a later point at the same distance replaces an
    // earlier one.
    double best = kSnapPixels;
    int nearest = -1;
    for (int i = 0; i < snaps.Count(); i++) {
      ON_2dPoint s = m_engine->Project(snaps[i]);
      double d = std::hypot(s.x - x, s.y - y);
      if (d <= best) best = d, nearest = i;
    }
    // A snapped point is returned exact, with no plane projection.
    if (nearest >= 0) {
      *p = snaps[nearest];
      return true;
    }
  }
  // Hits are tried in the order Pick returns them. The first whose point the constraint moves by
  // no more than twice the pixel size there, or 0.001 if larger, is taken.
  if (gp && gp->HasObjectConstraint()) {
    // The nearest entity under the cursor that lies on what the getter is
    // held to; its point as the selector reports it.
    for (const Hit& h : m_engine->Pick((int)std::lround(x), (int)std::lround(y))) {
      // Twice the world size of a pixel at the hit, at least 0.001, so a hit exactly on the object
      // passes despite rounding.
      double tol = std::max(2.0 * m_engine->PixelSize(h.point), 1e-3);
      if (gp->ConstrainPoint(h.point).DistanceTo(h.point) <= tol) {
        *p = h.point;
        return true;
      }
    }
  }
  ON_3dPoint from;
  ON_3dVector dir;
  // No ray (engine not ready) gives no point.
  if (!m_engine->Ray(x, y, &from, &dir)) return false;
  const ON_Plane& cp = RhinoApp().ActiveView()->ActiveViewport().ConstructionPlane();
  // The dot of ray and plane normal; near zero the ray runs along the plane and never meets it.
  double den = dir * cp.zaxis;
  if (std::fabs(den) < 1e-9) {
    if (!quiet) Say("The construction plane is seen edge-on here; type the point instead.");
    return false;
  }
  // From (0,0,10) along (0,0,-1) onto world XY: den is -1, t is (0-10)/-1 = 10, so the point is
  // (0,0,0).
  double t = ((cp.origin - from) * cp.zaxis) / den;
  *p = from + dir * t;
  return true;
}

void MainWindow::PickUnder(double x, double y, Qt::KeyboardModifiers mods) {
  // Only an object prompt picks; other getters are ignored.
  const auto* go = dynamic_cast<const CRhinoGetObject*>(m_input.m_getter);
  if (!go) return;
  std::wstring why;
  // A grip under the cursor that the getter takes wins over the objects behind it. A refused grip
  // leaves its reason and falls through to the hits.
  if (CRhinoGripObject* g = GripUnder(x, y)) {
    if (go->Accepts(CRhinoObjRef(g), &why)) {
      // Ctrl unpicks. A grip's pick line has no "@point", unlike an object's below.
      Post(std::string(mods & Qt::ControlModifier ? "unpick " : "pick ") + GripRef(g));
      return;
    }
  }
  // Hits come in the order Pick returns them, and the first acceptable reference posts.
  std::vector<Hit> hits = m_engine->Pick((int)std::lround(x), (int)std::lround(y));
  for (const Hit& h : hits) {
    std::vector<CRhinoObjRef> refs;
    // The whole object is tried before its component.
    refs.emplace_back(h.object);
    refs.back().SetSelectionPoint(h.point);
    const ON_Brep* b = ON_Brep::Cast(h.object->Geometry());
    // A one-face brep's face is the whole brep, so only the object is tried for it.
    bool whole_face = h.ci.m_type == ON_COMPONENT_INDEX::brep_face && b && b->FaceCount() == 1;
    if (h.ci.IsSet() && !whole_face) refs.emplace_back(h.object, h.ci, &h.point);
    for (const CRhinoObjRef& r : refs) {
      std::wstring w;
      if (!go->Accepts(r, &w)) {
        // The first reason a reference was refused is kept for the message.
        if (why.empty()) why = w;
        continue;
      }
      // A picked component becomes "#17/face:2"; the pick line adds "@x,y,z" of the clicked point,
      // rounded to the document tolerance.
      std::string ref = RefText(ObjectRef(h.object), r.GeometryComponentIndex());
      if (mods & Qt::ControlModifier)
        Post("unpick " + ref);
      else
        Post("pick " + ref + "@" + ClickedCoords(h.point));
      return;
    }
  }
  // Empty space and refused hits get different messages; the second gives the getter's reason.
  if (hits.empty())
    Say("Nothing to pick there.");
  else
    Say("Nothing under the cursor fits this prompt: " + U(why) + ".");
}

void MainWindow::SelectUnder(double x, double y, Qt::KeyboardModifiers mods) {
  CRhinoDoc* doc = m_engine->Document();
  if (!doc) return;
  // Shift adds to the selection, Ctrl takes away.
  bool add = mods & Qt::ShiftModifier, take = mods & Qt::ControlModifier;
  std::string ref;
  // A grip in reach wins over objects, as in PickUnder.
  if (CRhinoGripObject* g = GripUnder(x, y)) {
    ref = GripRef(g);
  } else {
    std::vector<Hit> hits = m_engine->Pick((int)std::lround(x), (int)std::lround(y));
    if (!hits.empty()) ref = ObjectRef(hits.front().object);
  }
  // Ctrl on empty space does nothing.
  if (take) {
    if (!ref.empty()) Post("Unselect " + ref, false, false);
    return;
  }
  // One line for one click: the selection before goes at once when an
  // object is selected in its place, or by SelNone on empty space.
  const bool selected = !doc->SelectedObjects().empty() || !RhinoSelectedGrips(*doc).empty();
  // A plain click on empty space clears the selection with SelNone; Shift on empty space keeps it.
  if (ref.empty()) {
    if (!add && selected) Post("SelNone", false, false);
    return;
  }
  // The old selection goes directly, so one click gives one history line, the Select.
  if (!add && selected) doc->UnselectAll();
  // Not repeatable, so Enter afterwards repeats the last real command.
  Post("Select " + ref, false, false);
}

// The nearest point on screen within reach; of points stacked there (within
// kGripStackPixels of it), the one nearest the eye, which is the one seen.
CRhinoGripObject* MainWindow::GripUnder(double x, double y) const {
  // screen is the distance in pixels from the click; depth is the grip's distance along the view
  // ray, smaller meaning nearer the eye.
  struct Spot {
    CRhinoGripObject* grip;
    double screen, depth;
  };
  ON_3dPoint from;
  ON_3dVector dir;
  // Without a ray every depth is 0, and the first grip in the stack wins.
  const bool ray = m_engine->Ray(x, y, &from, &dir);
  std::vector<Spot> near;
  // The nearest distance starts at the reach and only shrinks.
  double nearest = kGripPickPixels;
  for (const GripSpot& s : m_engine->Grips()) {
    // Grips that cannot be selected are never candidates.
    if (!s.grip->IsSelectable(true)) continue;
    const ON_2dPoint p = m_engine->Project(s.at);
    const double d = std::hypot(p.x - x, p.y - y);
    if (d > kGripPickPixels) continue;
    // Depth is the projection on the ray direction from its origin.
    near.push_back({s.grip, d, ray ? (s.at - from) * dir : 0.0});
    nearest = std::min(nearest, d);
  }
  CRhinoGripObject* best = nullptr;
  double best_depth = 0;
  // Grips within a pixel of the nearest form the stack; the one nearest the eye wins. A at 2.0 px
  // depth 5 and B at 2.6 px depth 3 are both in it (limit 3.0), so B is returned.
  for (const Spot& s : near)
    if (s.screen <= nearest + kGripStackPixels && (!best || s.depth < best_depth)) best = s.grip, best_depth = s.depth;
  return best;
}

// An object by its name when that names it alone, else by its serial.
std::string MainWindow::ObjectRef(const CRhinoObject* o) const {
  // The name is used only when it is non-empty, holds none of the line's separators, does not
  // start with '#' or '{', and resolves to exactly one object.
  std::string name = U(o->Attributes().m_name.Str());
  CRhinoDoc* doc = m_engine->Document();
  bool plain = !name.empty() && name.find_first_of(" \t\"/@,;=") == std::string::npos && name[0] != '#' &&
               name[0] != '{' && doc && rhget::ResolveObjects(*doc, name).size() == 1;
  // Two objects named "Box" both refer as "#" and their runtime serial.
  return plain ? name : "#" + std::to_string(o->RuntimeSerialNumber());
}

std::string MainWindow::GripRef(const CRhinoGripObject* g) const {
  // The owner's reference comes first, then the grip's index.
  std::string owner = ObjectRef(g->Owner());
  ON_SimpleArray<ON_2dex> cvs;
  // A grip without control-point indices is named by its grip index: "#17/grip:3".
  if (g->GetCVIndices(cvs) == 0) return owner + "/grip:" + std::to_string(g->GripIndex());
  bool surface = g->Owner()->m_grips && g->Owner()->m_grips->Net().kind == CRhinoGripNet::surface_net;
  // A curve's control point is "/cv:i", a surface net's "/cv:i,j".
  return owner + "/cv:" + std::to_string(cvs[0].i) + (surface ? "," + std::to_string(cvs[0].j) : std::string());
}

void MainWindow::ViewClicked(double x, double y, Qt::KeyboardModifiers mods) {
  // Clicks during a command's work are ignored.
  if (!m_waiting) return;  // a command is busy
  const CRhinoGet* g = m_input.m_getter;
  // At the command prompt a click selects; inside a command it answers the prompt.
  if (m_at_top) {
    SelectUnder(x, y, mods);
    return;
  }
  // Point and view prompts take the clicked point as coordinates, rounded to the document
  // tolerance.
  if (dynamic_cast<const CRhinoGetPoint*>(g) || dynamic_cast<const CRhinoGetView*>(g)) {
    ON_3dPoint p;
    // A missed point prints why (quiet is false).
    if (PointUnder(x, y, &p, false)) Post(ClickedCoords(p));
    return;
  }
  // Object prompts pick.
  if (dynamic_cast<const CRhinoGetObject*>(g)) {
    PickUnder(x, y, mods);
    return;
  }
  // A number prompt takes no object: one under the cursor is not taken.
  if (g && g->AcceptsNumber() && !m_engine->Pick((int)std::lround(x), (int)std::lround(y)).empty())
    Say("Nothing under the cursor fits this prompt: a number is asked here.");
}

std::string MainWindow::ClickedCoords(const ON_3dPoint& p) const {
  // No document gives tolerance 0, which Coords takes as no rounding.
  const CRhinoDoc* doc = m_engine->Document();
  return Coords(p, doc ? doc->AbsoluteTolerance() : 0.0);
}

void MainWindow::ViewMoved(double x, double y) {
  // Only command prompts for points or views get cursor lines; the command prompt gets none.
  if (!m_waiting || m_at_top) return;
  const CRhinoGet* g = m_input.m_getter;
  if (!dynamic_cast<const CRhinoGetPoint*>(g) && !dynamic_cast<const CRhinoGetView*>(g)) return;
  ON_3dPoint p;
  // Quiet, so Post keeps only the newest and WaitLine keeps the preview and cursor.
  if (PointUnder(x, y, &p, true)) Post("cursor " + ClickedCoords(p), true);
}

void MainWindow::ViewLeft() {}

void MainWindow::DragStarted(double x, double y, Qt::KeyboardModifiers mods) {
  (void)mods;
  // Cleared first so an earlier drag's kind never carries over.
  m_drag = Drag::none;
  if (!m_waiting) return;
  const CRhinoGet* g = m_input.m_getter;
  // In a point prompt only a grip under the press starts a drag; elsewhere the drag does nothing.
  if (!m_at_top && dynamic_cast<const CRhinoGetPoint*>(g)) {
    // A control point dragged: its place answers this prompt, the pointer
    // then moves along the construction plane through it.
    CRhinoGripObject* grip = GripUnder(x, y);
    // A grip whose geometry is not a point cannot be dragged.
    const ON_Point* p = grip ? ON_Point::Cast(grip->Geometry()) : nullptr;
    if (!p) return;
    // The drag moves along the construction plane shifted to pass through the grip.
    m_drag_plane = RhinoApp().ActiveView()->ActiveViewport().ConstructionPlane();
    m_drag_plane.origin = p->point;
    m_drag = Drag::grip;
    // The grip's exact place answers this prompt at once; later moves and the release answer the
    // prompts after it.
    Post(Coords(p->point, 0.0));  // a drag keeps the grip's place and the pointer's to a fraction of a pixel
    return;
  }
  // At the command prompt and in object prompts a left drag is a window selection.
  if (m_at_top || dynamic_cast<const CRhinoGetObject*>(g)) {
    m_drag = Drag::window;
    // The press position is kept for the rubber band and the window's corner.
    m_drag_from[0] = x, m_drag_from[1] = y;
  }
}

bool MainWindow::DragPoint(double x, double y, ON_3dPoint* p) const {
  // The same ray-plane crossing as PointUnder, with the drag's plane and no snapping.
  ON_3dPoint from;
  ON_3dVector dir;
  if (!m_engine->Ray(x, y, &from, &dir)) return false;
  // An edge-on plane gives no point; a move is then skipped, while DragEnded prints a message.
  double den = dir * m_drag_plane.zaxis;
  if (std::fabs(den) < 1e-9) return false;  // the plane seen edge-on
  *p = from + dir * (((m_drag_plane.origin - from) * m_drag_plane.zaxis) / den);
  return true;
}

void MainWindow::DragMoved(double x, double y) {
  // Grip drags send quiet previews; window drags move the rubber band.
  if (m_drag == Drag::grip) {
    ON_3dPoint p;
    // Unrounded, so the previewed point follows the pointer closely.
    if (DragPoint(x, y, &p)) Post("cursor " + Coords(p, 0.0), true);
  } else if (m_drag == Drag::window) {
    // The rubber band runs from the press to the pointer.
    m_engine->SetRubberBand(true, m_drag_from[0], m_drag_from[1], x, y);
  }
}

void MainWindow::DragEnded(double x, double y, Qt::KeyboardModifiers mods) {
  // The drag kind is read and cleared before acting.
  Drag d = m_drag;
  m_drag = Drag::none;
  // The release's point answers the prompt, unrounded, like the moves.
  if (d == Drag::grip) {
    ON_3dPoint p;
    if (DragPoint(x, y, &p))
      Post(Coords(p, 0.0));
    else
      Say("The construction plane is seen edge-on here; type the point instead.");
  } else if (d == Drag::window) {
    // The band is hidden before the selection lines post.
    m_engine->SetRubberBand(false);
    // Modifiers are read at release, not at the press.
    WindowSelect(m_drag_from[0], m_drag_from[1], x, y, mods);
  }
}

// The control points and the objects wholly inside a window of the view.
void MainWindow::WindowSelect(double x0, double y0, double x1, double y1, Qt::KeyboardModifiers mods) {
  // Nothing is chosen while a command works.
  CRhinoDoc* doc = m_engine->Document();
  if (!doc || !m_waiting) return;
  // The corners are sorted, so a drag in any direction gives the same rectangle.
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  // The inside test uses screen pixels and includes the edges.
  auto inside = [&](const ON_3dPoint& at) {
    ON_2dPoint p = m_engine->Project(at);
    return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
  };
  // In an object prompt the getter also filters what the window takes.
  const auto* go = dynamic_cast<const CRhinoGetObject*>(m_input.m_getter);
  std::vector<std::string> refs;
  // Selectable grips whose projected place lies inside are taken.
  for (const GripSpot& s : m_engine->Grips())
    if (s.grip->IsSelectable(true) && inside(s.at) && (!go || go->Accepts(CRhinoObjRef(s.grip))))
      refs.push_back(GripRef(s.grip));
  // An object counts only when all eight corners of its bounding box project inside, so one whose
  // box pokes out is left out.
  for (CRhinoObject* o : doc->Objects()) {
    if (!o || o->IsDeleted() || !o->IsSelectable(true) || !o->Geometry()) continue;
    ON_BoundingBox b;
    // Objects with no valid box are skipped.
    if (!o->Geometry()->GetBoundingBox(b) || !b.IsValid()) continue;
    ON_3dPoint corners[8];
    b.GetCorners(corners);
    bool all = true;
    for (const ON_3dPoint& c : corners) all = all && inside(c);
    // In an object prompt the getter must accept the object.
    if (all && (!go || go->Accepts(CRhinoObjRef(o)))) refs.push_back(ObjectRef(o));
  }
  // Ctrl removes, Shift adds.
  bool take = mods & Qt::ControlModifier, add = mods & Qt::ShiftModifier;
  std::string line;
  for (const std::string& r : refs) line += " " + r;
  // In an object prompt every reference goes into one pick or unpick line.
  if (go) {
    if (refs.empty())
      Say("Nothing to pick inside the window.");
    else
      Post((take ? "unpick" : "pick") + line);
    return;
  }
  // A plain window replaces the selection: the old one is cleared first.
  if (!take && !add && (!doc->SelectedObjects().empty() || !RhinoSelectedGrips(*doc).empty()))
    Post("SelNone", false, false);
  // All references go into one Select or Unselect line. An empty window with no modifiers only
  // clears.
  if (!refs.empty()) Post((take ? "Unselect" : "Select") + line, false, false);
}

// ---------------------------------------------------------------- views

void MainWindow::CameraChanged() {
  // The engine's camera is written into the active viewport, so commands and getters see what the
  // view shows.
  CRhinoViewport& vp = RhinoApp().ActiveView()->ActiveViewport();
  m_engine->DescribeViewport(vp.VP());
}

void MainWindow::ShowView(StandardView v) {
  CRhinoViewport& vp = RhinoApp().ActiveView()->ActiveViewport();
  // The leaving view's planes are saved before SetStandardView changes CurrentView, which names
  // the slot.
  PlaneStack& leaving = m_cplanes[ViewIndex(m_engine->CurrentView())];
  leaving.top = vp.ConstructionPlaneSettings();
  leaving.below = vp.PushedConstructionPlanes();
  // Switches the engine's camera, then its corner title in the window's language.
  m_engine->SetStandardView(v);
  m_engine->SetViewName(ViewTitle(v).toStdString());
  if (QAction* a = m_view_actions[ViewIndex(v)]) a->setChecked(true);
  vp.m_name = ViewName(v);
  const PlaneStack& shown = m_cplanes[ViewIndex(v)];
  // The new view's plane and pushed stack replace the viewport's. ShowConstructionPlane shows it,
  // and CameraChanged makes the viewport describe the new camera.
  vp.RestoreConstructionPlanes(shown.top, shown.below);
  ShowConstructionPlane();
  CameraChanged();
}

void MainWindow::ZoomExtents() {
  // The engine fits the view, then the viewport takes the new camera.
  m_engine->ZoomExtents();
  CameraChanged();
}

// ---------------------------------------------------------------- running

void MainWindow::ScheduleStep() {
  // At most one step is queued at a time.
  if (m_step_scheduled) return;
  if (m_steps.empty()) {
    // Once the steps run out and the run should end, input closes on the next turn of the event
    // loop. Clearing m_api keeps this from happening twice.
    if (m_end_after_steps && m_api) {
      m_end_after_steps = false;
      m_api = nullptr;
      // The input ends: a waiting command is cancelled, then the window closes.
      QTimer::singleShot(0, this, [this] {
        m_input_closed = true;
        m_finished = true;
        QuitLoops();
      });
    }
    return;
  }
  // Steps run from the event loop, never inside ScheduleStep itself.
  m_step_scheduled = true;
  QTimer::singleShot(0, this, [this] { NextStep(); });
}

void MainWindow::NextStep() {
  // Cleared first so the step itself can schedule another.
  m_step_scheduled = false;
  // A step left after the run ended, or with no api, is skipped.
  if (m_steps.empty() || !m_api) return;
  Window::Step s = std::move(m_steps.front());
  m_steps.pop_front();
  // A step typically types a line or clicks, which posts a line and ends the wait.
  s(*m_api);
  // A step that answered nothing: the next one runs while still waiting.
  if (m_waiting && m_lines.empty()) ScheduleStep();
}

int MainWindow::Run(std::vector<Window::Step> steps, bool end_after_steps, Window* api) {
  // Steps are copied into the queue that NextStep drains.
  m_steps.assign(steps.begin(), steps.end());
  m_end_after_steps = end_after_steps;
  m_api = api;
  // The input in place before is given back at the end, unless it was this window's own.
  CRhinoInput* previous = RhinoApp().Input();
  // From here on every prompt of every command reads through WaitLine.
  RhinoApp().SetInput(&m_input);
  // Commands ask here whether an Escape was pressed while they worked.
  rhwin::SetEscapeAheadSource([this] { return TakeEscapeAhead(); });
  // The viewport learns the camera before any command runs.
  CameraChanged();
  for (;;) {
    std::string line;
    // m_at_top marks that the line read answers the command prompt, not a command's prompt.
    m_at_top = true;
    bool ok = WaitLine(L"Command:", line);
    m_at_top = false;
    if (!ok) break;
    std::string t = rhget::Trim(line);
    // Enter, Space or a right click at an empty prompt repeats the last command.
    if (t.empty() || rhget::IEquals(t, "enter")) {
      // Enter with no command run yet does nothing.
      if (m_last_command.empty()) continue;
      line = t = m_last_command;
    } else if (m_line_repeats) {
      // Only lines posted with repeats become the line Enter repeats; Undo, Redo, SelAll, Delete,
      // Select and Esc do not. Typing "Circle" then Enter runs Circle twice.
      m_last_command = t;
    }
    // Exit and Quit are handled here and never reach the host; cancelling the unsaved question
    // keeps the window.
    if (rhget::IEquals(t, "exit") || rhget::IEquals(t, "quit")) {
      if (ConfirmUnsaved()) break;
      continue;
    }
    // Open and New replace the document: its unsaved changes are asked
    // about first, as when the window closes.
    std::string word = t.substr(0, t.find_first_of(" \t"));
    // Only the first word is compared, without regard to case.
    bool replaces = rhget::IEquals(word, "Open") || rhget::IEquals(word, "New");
    // The flag is consumed so it covers only this one line.
    bool answered = m_unsaved_answered;
    m_unsaved_answered = false;
    // "Open" with no path asks for the file here, then about unsaved changes.
    if (rhget::IEquals(word, "Open") && rhget::Trim(t.substr(word.size())).empty()) {
      if (!ChooseFileToOpen(&line)) continue;
      answered = true;
    }
    // A New or Open line typed directly asks about unsaved changes before it runs.
    if (replaces && !answered && !ConfirmUnsaved()) {
      Say(word + ": cancelled; the document and its changes are kept.");
      continue;
    }
    // KeyWhileCommandRuns, OnEditorReturn and EscapePressed act differently while this is set.
    m_command_running = true;
    // The serial ties keys pressed during this command to it, for DropKeptKeys below.
    const unsigned serial = ++m_command_serial;
    // The result count, document serial and undo record count are recorded to tell afterwards
    // whether the command was cancelled or changed nothing.
    const size_t results = m_host.Results().size();
    const CRhinoDoc* doc = RhinoApp().ActiveDoc();
    const unsigned doc_serial = doc ? doc->RuntimeSerialNumber() : 0;
    const int records = doc ? doc->UndoRecordCount() : 0;
    // The command's prompts run nested WaitLine calls before this returns.
    m_host.RunLine(line, m_input);
    m_command_running = false;
    // Keys kept for a command that was cancelled, or that left the document
    // as it was (no step to undo, the same document), are not done.
    const CRhinoDoc* after = RhinoApp().ActiveDoc();
    // A cancel result added by this line drops its kept keys. Otherwise the same document with as
    // many undo records counts as unchanged and drops them too.
    if (m_host.Results().size() > results && m_host.Results().back() == CRhinoCommand::cancel)
      DropKeptKeys(serial, ": not done; the command running when it was pressed was cancelled.");
    else if (after && after == doc && after->RuntimeSerialNumber() == doc_serial && after->UndoRecordCount() == records)
      DropKeptKeys(serial, ": not done; the command running when it was pressed changed nothing.");
    // A leftover Escape is forgotten; an Escape line still queued answers the command prompt.
    m_escape_ahead = false;  // a host command's own work: an Escape left is an answer at the command prompt
    UpdateTitle();
    Retranslate();
    // A close request may have closed input during the command; it opens again for the next
    // prompt.
    m_input_closed = false;
    m_has_frame = false;
    m_engine->SetOverlay(nullptr);
    m_engine->UpdateGrips();
    // A close asked for while the command ran is carried out now, after asking about unsaved
    // changes.
    if (m_close_requested) {
      m_close_requested = false;
      if (ConfirmUnsaved()) break;
    }
  }
  // Marks the window finished, so a later closeEvent accepts at once.
  m_finished = true;
  SetBusy(false);
  rhwin::SetEscapeAheadSource(nullptr);
  // The previous input is restored, or none when it was this window's.
  RhinoApp().SetInput(previous == &m_input ? nullptr : previous);
  hide();
  // Always returns 0.
  return 0;
}

bool MainWindow::ConfirmUnsaved() {
  // With no document or no changes the caller may go on at once.
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  // True means the caller may go on; false means keep the document.
  if (!doc || !doc->IsModified()) return true;
  int answer;
  // m_ask_unsaved answers 0 for save, 1 for discard, anything else for cancel, like the box below.
  if (m_ask_unsaved) {
    answer = m_ask_unsaved();
  } else {
    QMessageBox box(QMessageBox::Question, "jcad", Tx("The document has unsaved changes. Save them?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    // Save is the default, and each button is relabelled in the window's language.
    box.setDefaultButton(QMessageBox::Save);
    box.button(QMessageBox::Save)->setText(Tx("Save"));
    box.button(QMessageBox::Discard)->setText(Tx("Don't save"));
    box.button(QMessageBox::Cancel)->setText(Tx("Cancel"));
    const int b = box.exec();
    // The box's answer is mapped to the same 0, 1, 2 codes.
    answer = b == QMessageBox::Save ? 0 : b == QMessageBox::Discard ? 1 : 2;
  }
  // Discarding goes on without saving.
  if (answer == 1) return true;
  if (answer != 0) return false;
  std::string path = U(doc->m_path.Str());
  // An untitled document needs a path first.
  if (path.empty()) {
    // With answers given, no dialog opens and the caller stops.
    if (m_ask_unsaved) return false;  // no file dialog when answers are given
    QString p = QFileDialog::getSaveFileName(this, Tx("Save"), QString(), tr("Documents (*.jcd)"));
    if (p.isEmpty()) return false;
    // A name without an extension gets ".jcd".
    if (QFileInfo(p).suffix().isEmpty()) p += ".jcd";
    path = p.toStdString();
  }
  std::string err;
  // A failed save prints why and keeps the document.
  if (!m_host.Save(path, &err)) {
    Say("Save: " + err);
    return false;
  }
  Say("Saved \"" + path + "\".");
  UpdateTitle();
  return true;
}

void MainWindow::closeEvent(QCloseEvent* e) {
  // After Run ended, the close goes ahead with no questions.
  if (m_finished) {
    e->accept();
    return;
  }
  // While a command runs, the close is refused for now; closing input cancels the command, and Run
  // closes afterwards.
  if (m_command_running) {
    // The command is cancelled first; the window closes once it has ended.
    m_close_requested = true;
    // Closed input makes the waiting prompt return no line, which the command takes as cancel.
    m_input_closed = true;
    QuitLoops();
    e->ignore();
    return;
  }
  // Cancelling the unsaved question keeps the window open.
  if (!ConfirmUnsaved()) {
    e->ignore();
    return;
  }
  // Finished and loops quit, so Run's WaitLine returns false and Run ends.
  m_finished = true;
  QuitLoops();
  e->accept();
}

// ---------------------------------------------------------------- public face

std::unique_ptr<Window> Window::Open(JHost& host, const WindowOptions& options, std::string* err) {
  // Either an X or a Wayland display must be named, else no window can open.
  const char* d = getenv("DISPLAY");
  const char* wl = getenv("WAYLAND_DISPLAY");
  if (!(d && *d) && !(wl && *wl)) {
    if (err) *err = "there is no display to open it on (DISPLAY is not set)";
    return nullptr;
  }
  // A process whose Qt application already draws off screen cannot open a window.
  if (jgui::ApplicationStarted() && !jgui::OnScreen()) {
    if (err) *err = "Qt already draws off screen in this process";
    return nullptr;
  }
  // Must be set before jgui::Application creates the application.
  jgui::SetOnScreen(true);
  jgui::Application();
  // The dialogs' front end from the start: CRhinoApp::Wait then serves the
  // window too while a command works in a loop.
  rhdlg::detail::EnsureFrontEnd();
  // Set before the window is built, so its surface and the view's context share the format.
  QSurfaceFormat::setDefaultFormat(ViewFormat());
  // The public Window owns the MainWindow; jgui is told which window is the main one.
  std::unique_ptr<Window> w(new Window());
  w->m_main.reset(new MainWindow(host, options));
  jgui::SetMainWindow(w->m_main.get());
  // On a screen of 1600 pixels or more the window starts at the screen's
  // left edge, half way down: the dialogs that open at its right find room
  // there.
  constexpr int kRoomyScreen = 1600;
  // On a screen 1600 pixels wide or more, the window starts at the left edge, centred vertically,
  // the top clamped to the screen.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect room = screen->availableGeometry();
    if (room.width() >= kRoomyScreen)
      w->m_main->move(room.left(), room.top() + std::max(0, (room.height() - options.height) / 2));
  }
  // Shown before waiting, so the window can be exposed and its OpenGL context made.
  w->m_main->show();
  // Until the view is on screen with its OpenGL context.
  for (int i = 0; i < 200 && !(w->m_main->windowHandle() && w->m_main->windowHandle()->isExposed() &&
                                 w->m_main->Engine().Ready());
       i++) {
    // Up to 200 rounds of 20 ms of event processing, stopping once the window is exposed and the
    // engine ready.
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Grabbing the framebuffer makes the widget initialise OpenGL when the window is exposed but
    // painting has not started it.
    if (!w->m_main->Engine().Ready() && w->m_main->windowHandle() && w->m_main->windowHandle()->isExposed())
      w->m_main->View()->grabFramebuffer();
  }
  // The engine never became ready, so the window fails to open with that message.
  if (!w->m_main->Engine().Ready()) {
    if (err) *err = "the 3-D view could not start (no OpenGL)";
    return nullptr;
  }
  // The viewport takes the camera, then the view fits the document.
  w->m_main->CameraChanged();
  w->m_main->ZoomExtents();
  return w;
}

Window::~Window() = default;

int Window::Run(std::vector<Step> steps, bool end_after_steps) {
  // The answer callbacks reach MainWindow before Run, since prompts inside Run may use them.
  m_main->m_ask_unsaved = m_ask_unsaved;
  m_main->m_ask_path = m_ask_path;
  m_main->m_ask_layer_name = m_ask_layer_name;
  m_main->m_ask_colour = m_ask_colour;
  // Returns when the command loop ends.
  return m_main->Run(std::move(steps), end_after_steps, this);
}

void Window::Type(const std::string& line) {
  // Focus goes to the command line, so the Return reaches it and its returnPressed runs
  // OnEditorReturn.
  QLineEdit* e = m_main->Editor();
  e->setFocus();
  e->setText(Q(line));
  // Return after setText is handled like the user pressing it, so the line goes to the history
  // list and to Post.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(e, &press);
}

static Qt::KeyboardModifiers Mods(int m) {
  Qt::KeyboardModifiers q;
  // Only Shift and Ctrl map; other bits are ignored.
  if (m & Window::shift) q |= Qt::ShiftModifier;
  if (m & Window::ctrl) q |= Qt::ControlModifier;
  return q;
}

static void Mouse(QWidget* w, QEvent::Type type, double x, double y, Qt::MouseButton b, Qt::MouseButtons bs,
                  Qt::KeyboardModifiers m) {
  // Positions are given in device pixels and turned into logical ones; ViewWidget multiplies by
  // the ratio again. At ratio 2, x 300 becomes 150 and the engine gets 300 back.
  double r = w->devicePixelRatioF();
  // The global position is mapped from the same logical point, so both agree.
  QPointF local(x / r, y / r);
  QMouseEvent e(type, local, w->mapToGlobal(local), b, bs, m);
  QApplication::sendEvent(w, &e);
}

void Window::Click(double x, double y, int modifiers) {
  QWidget* v = m_main->View();
  // A press and release at the same place make a click (no movement past kDragPixels).
  Mouse(v, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton, Mods(modifiers));
  Mouse(v, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton, Mods(modifiers));
}

void Window::RightClick(double x, double y) {
  QWidget* v = m_main->View();
  // A right click with no modifiers answers an empty line.
  Mouse(v, QEvent::MouseButtonPress, x, y, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  Mouse(v, QEvent::MouseButtonRelease, x, y, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
}

void Window::LeftDrag(double x, double y, double dx, double dy, int steps, int modifiers) {
  QWidget* v = m_main->View();
  Qt::KeyboardModifiers m = Mods(modifiers);
  // The drag starts with a left press at (x, y).
  Mouse(v, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton, m);
  // Each move is offset i times (dx, dy) and reports the left button held. Once the Manhattan
  // distance reaches kDragPixels, the moves become a drag; with steps 0 it is a click.
  for (int i = 1; i <= steps; i++) Mouse(v, QEvent::MouseMove, x + dx * i, y + dy * i, Qt::NoButton, Qt::LeftButton, m);
  Mouse(v, QEvent::MouseButtonRelease, x + dx * steps, y + dy * steps, Qt::LeftButton, Qt::NoButton, m);
}

void Window::RightDrag(double x, double y, double dx, double dy, int steps) {
  QWidget* v = m_main->View();
  Mouse(v, QEvent::MouseButtonPress, x, y, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  for (int i = 1; i <= steps; i++)
    Mouse(v, QEvent::MouseMove, x + dx * i, y + dy * i, Qt::NoButton, Qt::RightButton, Qt::NoModifier);
  Mouse(v, QEvent::MouseButtonRelease, x + dx * steps, y + dy * steps, Qt::RightButton, Qt::NoButton,
        Qt::NoModifier);
}

void Window::Wheel(double x, double y, int notches) {
  QWidget* v = m_main->View();
  // Device pixels become logical ones as in Mouse.
  double r = v->devicePixelRatioF();
  QPointF local(x / r, y / r);
  // 120 units per notch, the same step ViewWidget divides by.
  QWheelEvent e(local, v->mapToGlobal(local), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(v, &e);
}

void Window::Move(double x, double y) {
  Mouse(m_main->View(), QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
}

void Window::PressKey(int key, int modifiers) {
  // Letters are mapped from their uppercase ASCII by offset from Qt::Key_A; the delete code and
  // space have their own keys.
  int k = key == key_delete ? Qt::Key_Delete : key == ' ' ? Qt::Key_Space : Qt::Key_A + (key - 'A');
  // Only Space carries text; letter keys carry none, so they act as keys rather than typing.
  QString text = key == ' ' ? QString(" ") : QString();
  QLineEdit* e = m_main->Editor();
  e->setFocus();
  // ShortcutOverride first and then KeyPress, as Qt delivers a real key, so both paths of
  // eventFilter act.
  QKeyEvent over(QEvent::ShortcutOverride, k, Mods(modifiers), text);
  QApplication::sendEvent(e, &over);
  // The press is sent to the command line, where eventFilter gives it to the document or to the
  // waiting command.
  QKeyEvent press(QEvent::KeyPress, k, Mods(modifiers), text);
  QApplication::sendEvent(e, &press);
}

void Window::PressEnter() {
  QKeyEvent k(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // Sent to the view, which posts an empty line.
  QApplication::sendEvent(m_main->View(), &k);
}

void Window::PressEscape() {
  QKeyEvent k(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(m_main->View(), &k);
}

void Window::QueueEscape() {
  // Posted, not sent: the key waits in the queue until events are processed, for example by
  // TakeEscapeAhead's processEvents during a command.
  QCoreApplication::postEvent(m_main->View(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
}

// Same as clicking the link in the prompt.
bool Window::ClickChoice(const std::string& shown) { return m_main->ClickChoice(shown); }

// The entry shown, for example the current layer's name.
std::string Window::LayerBoxText() const { return m_main->LayerBox()->currentText().toStdString(); }

std::vector<std::string> Window::LayerBoxEntries() const {
  std::vector<std::string> out;
  // Every entry, the "New layer..." one at the end included.
  for (int i = 0; i < m_main->LayerBox()->count(); i++) out.push_back(m_main->LayerBox()->itemText(i).toStdString());
  return out;
}

bool Window::ChooseLayerEntry(const std::string& text) {
  QComboBox* box = m_main->LayerBox();
  // The text must match an entry exactly; a disabled box refuses.
  const int i = box->findText(Q(text));
  if (i < 0 || !box->isEnabled()) return false;
  box->setCurrentIndex(i);
  // Emitting activated runs LayerChosen as a user's choice would.
  emit box->activated(i);
  return true;
}

// The button's click runs ColourCurrentLayer.
void Window::ClickLayerColour() { m_main->LayerColourButton()->click(); }

void Window::TypeKeys(const std::string& text, bool enter) {
  for (const QChar c : Q(text)) {
    // Each character goes to whatever widget has focus then, which may be a dialog, else the
    // active window; with neither it stops.
    QWidget* to = QApplication::focusWidget();
    if (!to) to = QApplication::activeWindow();
    if (!to) return;
    // ASCII gets Qt's uppercase key code ('a' gives Qt::Key_A); any other character gets key 0 and
    // only its text.
    const int key = c.unicode() < 0x80 ? c.toUpper().unicode() : 0;  // Qt's key codes of ASCII
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(to, &release);
  }
  // Return goes to the widget focused after typing.
  if (!enter) return;
  QWidget* to = QApplication::focusWidget();
  if (!to) to = QApplication::activeWindow();
  if (!to) return;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(to, &press);
}
// Thin forwards to MainWindow.
void Window::ShowView(StandardView v) { m_main->ShowView(v); }
void Window::ZoomExtents() { m_main->ZoomExtents(); }
void Window::Close() { m_main->close(); }
bool Window::TriggerMenu(const std::string& text) { return m_main->TriggerMenu(text); }
bool Window::MenuChecked(const std::string& text) const { return m_main->MenuChecked(text); }

// Converts to 32-bit ARGB and copies row by row, since scan lines can be padded past width*4
// bytes.
static Image ToImage(const QImage& in) {
  // Each pixel ends up as one uint32_t in the format's byte order.
  QImage img = in.convertToFormat(QImage::Format_ARGB32);
  Image out;
  out.width = img.width();
  out.height = img.height();
  out.pixels.resize((size_t)out.width * out.height);
  for (int y = 0; y < out.height; y++) {
    // Each row's first width pixels go to their place in the flat buffer.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
    std::copy(row, row + out.width, out.pixels.begin() + (size_t)y * out.width);
  }
  return out;
}

// The view's OpenGL framebuffer as rendered.
Image Window::GrabView() { return ToImage(m_main->View()->grabFramebuffer()); }
// The whole window drawn by Qt, panels and menus included.
Image Window::GrabWindow() { return ToImage(m_main->grab().toImage()); }

bool Window::SaveWindowImage(const std::string& path, std::string* err) {
  // The window's widgets written as a PNG by jgui; err carries the reason on failure.
  return jgui::SaveWidgetPng(m_main.get(), path, err);
}

// Screen position and pixel size come from the engine, in device pixels.
ON_2dPoint Window::Project(const ON_3dPoint& p) const { return m_main->Engine().Project(p); }
double Window::PixelSize(const ON_3dPoint& at) const { return m_main->Engine().PixelSize(at); }
int Window::ViewWidth() const { return m_main->Engine().Width(); }
int Window::ViewHeight() const { return m_main->Engine().Height(); }
std::string Window::PromptText() const { return m_main->PromptText(); }
std::string Window::CommandLineText() const { return m_main->Editor()->text().toStdString(); }
bool Window::WindowActive() const { return m_main->isActiveWindow(); }
std::vector<std::string> Window::Choices() const { return m_main->ChoiceTexts(); }
std::string Window::HistoryText() const { return m_main->HistoryText(); }
std::string Window::HistoryLineShown() const { return m_main->HistoryLineShown(); }
bool Window::Busy() const { return m_main->Busy(); }
std::string Window::Title() const { return m_main->windowTitle().toStdString(); }
const CRhinoDrawFrame* Window::PreviewFrame() const { return m_main->Frame(); }
bool Window::CommandRunning() const { return m_main->CommandRunning(); }
bool Window::IsOpen() const { return !m_main->Finished(); }
ViewEngine& Window::Engine() { return m_main->Engine(); }

void Window::RenderNow() {
  // Paints outside Qt's update cycle, with the view's context current for the engine's calls.
  m_main->View()->makeCurrent();
  m_main->Engine().Paint();
  // Finish runs before the context is released, with the same context still current.
  m_main->Engine().Finish();
  m_main->View()->doneCurrent();
}

void Window::RedrawImmediateNow() {
  m_main->View()->makeCurrent();
  // Redraws only the immediate layer, with the same context handling as RenderNow.
  m_main->Engine().RedrawImmediateOnly();
  m_main->Engine().Finish();
  m_main->View()->doneCurrent();
}

int RunWindow(JHost& host, const WindowOptions& options) {
  // A failure to open prints its reason and returns 1.
  std::string err;
  std::unique_ptr<Window> w = Window::Open(host, options, &err);
  if (!w) {
    fprintf(stderr, "jcad: the window cannot open: %s\n", err.c_str());
    return 1;
  }
  std::vector<Window::Step> steps;
  // Each script line becomes a step that types it and presses Return.
  for (const std::string& line : options.script) steps.push_back([line](Window& win) { win.Type(line); });
  bool shot = !options.screenshot.empty();
  int rc = 0;
  if (shot) {
    // The screenshot is the last step; a failure sets rc through the captured reference.
    steps.push_back([&](Window& win) {
      std::string e;
      if (!win.SaveWindowImage(options.screenshot, &e)) {
        fprintf(stderr, "jcad: %s\n", e.c_str());
        rc = 1;
      }
    });
    // With a screenshot, the unsaved question always answers discard, so closing after the steps
    // never waits for a box.
    w->m_ask_unsaved = [] { return 1; };
  }
  // With a screenshot the run ends after the steps; otherwise the window stays until closed.
  w->Run(std::move(steps), shot);
  return rc;
}

}  // namespace jwin
