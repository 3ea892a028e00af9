// The dialog front end: every dialog template shown as Qt widgets by one
// generic mapper, kept in step with the layer's windows, with the widgets'
// events handed back to the layer as its input events.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionSlider>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <map>

#include "application.h"
#include "gui/gui.h"
#include "rhino_app.h"

using rhdlg::ControlClass;

namespace jgui {
namespace {

QString Q(const std::wstring& s) { return QString::fromStdWString(s); }

constexpr int kFontPixels = 11;         // the 8-point dialog font at 96 dpi
constexpr int kSmallestFontPixels = 8;  // a dialog font shrinks no further to fit its labels
constexpr int kEditMargin = 3;          // pixels inside an edit's text area, clear of its frame

// The dialog font in the interface's language, as the system's dialog font
// follows it: Japanese draws everything in a Japanese font; English draws
// Latin letters in a Latin font and takes the Japanese ones from the next.
QFont DialogFont(int pixels = kFontPixels) {
  QStringList japanese = {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                          QStringLiteral("Noto Sans CJK JP")};
  QStringList families = {QStringLiteral("MS Shell Dlg")};
  if (RhinoApp().LanguageId() == 1041)
    families << japanese << QStringLiteral("DejaVu Sans");
  else
    families << QStringLiteral("DejaVu Sans") << japanese;
  QFont f;
  f.setFamilies(families);
  f.setPixelSize(pixels);
  return f;
}

// A text's width in a font: its widest line as drawing lays it out (a
// label even a fraction narrower wraps its last character away).
int TextWidth(const QFont& font, const QString& text) {
  constexpr int kUnbounded = 1 << 20;  // pixels: no line breaks
  return QFontMetrics(font).boundingRect(QRect(0, 0, kUnbounded, kUnbounded), 0, text).width();
}

// A rectangle in dialog units as pixels: each edge mapped on its own.
QRect Pixels(int x, int y, int cx, int cy) {
  const int l = rhdlg::DluToPixelsX(x), t = rhdlg::DluToPixelsY(y);
  return QRect(l, t, rhdlg::DluToPixelsX(x + cx) - l, rhdlg::DluToPixelsY(y + cy) - t);
}

DWORD ButtonType(const rhdlg::ControlState& c) { return c.style & BS_TYPEMASK; }

// One control as the template places it, in pixels. Labels and combo
// boxes are fitted to their texts.
struct Placed {
  QWidget* widget = nullptr;
  QRect rect;
  bool label = false, group_box = false;
};

// A combo box's width beyond its text: frame, margins and the arrow.
int ComboChrome(const QComboBox* cb) {
  QStyleOptionComboBox opt;
  opt.initFrom(cb);
  opt.editable = cb->isEditable();
  opt.frame = cb->hasFrame();
  return cb->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(0, cb->fontMetrics().height()), cb).width();
}

// The width a control's text needs in a font: a label's text; a combo
// box's widest entry (or its edit's text) with the box around it. Zero for
// other controls.
int NeededWidth(const QWidget* w, const QFont& font) {
  if (const auto* l = qobject_cast<const QLabel*>(w)) return TextWidth(font, l->text());
  if (const auto* cb = qobject_cast<const QComboBox*>(w)) {
    int widest = cb->isEditable() ? TextWidth(font, cb->currentText()) : 0;
    for (int i = 0; i < cb->count(); i++) widest = std::max(widest, TextWidth(font, cb->itemText(i)));
    return widest > 0 ? widest + ComboChrome(cb) : 0;
  }
  return 0;
}

// Where the labels stand so that each shows its whole text in the font:
// a label wider than its template rectangle grows (along its alignment
// first, then the other ways) over room no other control, group frame or
// grown label takes, inside the dialog. False when a label finds no room
// (it keeps its template rectangle).
bool ArrangeLabels(const std::vector<Placed>& controls, const QSize& dialog, const QFont& font,
                   std::vector<QRect>* rects) {
  constexpr int kLine = 2;                         // a group box's frame line, pixels
  const int title = QFontMetrics(font).height() / 2;  // its title's half below the top line
  rects->clear();
  for (const Placed& p : controls) rects->push_back(p.rect);
  // What a growing label must keep clear of: controls, and group boxes' frames.
  auto blocked = [&](size_t self, const QRect& strip) {
    for (size_t i = 0; i < controls.size(); i++) {
      if (i == self) continue;
      const QRect& r = (*rects)[i];
      if (!controls[i].group_box) {
        if (strip.intersects(r)) return true;
        continue;
      }
      const QRect edges[] = {QRect(r.left(), r.top(), kLine, r.height()),
                             QRect(r.right() - kLine + 1, r.top(), kLine, r.height()),
                             QRect(r.left(), r.top(), r.width(), title + kLine),
                             QRect(r.left(), r.bottom() - kLine + 1, r.width(), kLine)};
      for (const QRect& e : edges)
        if (strip.intersects(e)) return true;
    }
    return false;
  };
  const QRect inside(QPoint(0, 0), dialog);
  bool all = true;
  for (size_t i = 0; i < controls.size(); i++) {
    const Placed& p = controls[i];
    if (!p.label) continue;
    const QLabel* label = qobject_cast<const QLabel*>(p.widget);
    const QRect r = (*rects)[i];
    const int need = NeededWidth(p.widget, font) - r.width();
    if (need <= 0) continue;
    const int half = need / 2;
    const QRect right(r.adjusted(0, 0, need, 0)), left(r.adjusted(-need, 0, 0, 0)),
        centre(r.adjusted(-half, 0, need - half, 0));
    const Qt::Alignment align = label ? label->alignment() & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
    const std::vector<QRect> tries = align & Qt::AlignRight     ? std::vector<QRect>{left, centre, right}
                                     : align & Qt::AlignHCenter ? std::vector<QRect>{centre, right, left}
                                                                : std::vector<QRect>{right, centre, left};
    bool placed = false;
    for (const QRect& t : tries) {
      if (!inside.contains(t)) continue;
      const QRect added_left(t.left(), t.top(), r.left() - t.left(), t.height());
      const QRect added_right(r.right() + 1, t.top(), t.right() - r.right(), t.height());
      if ((added_left.width() > 0 && blocked(i, added_left)) || (added_right.width() > 0 && blocked(i, added_right)))
        continue;
      (*rects)[i] = t;
      placed = true;
      break;
    }
    if (!placed) all = false;
  }
  return all;
}

// A dialog's edit. A number longer than the edit has room for shows
// rounded to the decimals that fit whole while the edit lacks the focus
// (cut off, 4.38181074714046 read "4.381"); the edit holds the whole text,
// which shows, and is edited, once the edit has the focus.
class DialogEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

  // Where the edit draws its text, in pixels: its contents inside the
  // frame, less the margin before the text; a line edit draws its text up
  // to the contents' far edge.
  QRect TextRect() const {
    constexpr int kLeadMargin = 2;  // pixels a line edit keeps between its contents' edge and its text
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this).marginsRemoved(textMargins());
    return r.adjusted(kLeadMargin, 0, 0, 0);
  }

  // What the edit shows: its text, or a plain decimal number too long for
  // the room rounded to the most decimals that fit (trailing zeros
  // dropped); the text when no rounding fits, or the edit has the focus.
  QString Shown() const {
    const QString t = text();
    if (hasFocus()) return t;
    const QFontMetrics fm = fontMetrics();
    const int room = TextRect().width();
    if (fm.horizontalAdvance(t) <= room) return t;
    const QString plain = t.trimmed();
    const int point = plain.indexOf('.');
    bool ok = false;
    const double v = plain.toDouble(&ok);
    if (!ok || !std::isfinite(v) || point < 0 || plain.contains('e', Qt::CaseInsensitive)) return t;
    for (int decimals = (int)plain.size() - point - 2; decimals >= 0; decimals--) {
      QString r = QString::number(v, 'f', decimals);
      if (r.contains('.')) {
        while (r.endsWith('0')) r.chop(1);
        if (r.endsWith('.')) r.chop(1);
      }
      if (r == "-0") r = "0";
      if (fm.horizontalAdvance(r) <= room) return r;
    }
    return t;
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    const QString shown = Shown();
    if (shown == text()) {
      QLineEdit::paintEvent(e);
      return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    const Qt::Alignment across = QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask;
    p.drawText(TextRect(), int(across | Qt::AlignVCenter), shown);
  }
};

class DialogFrontEnd;

// A dialog's window: the close box is the layer's close.
class DialogWindow : public QWidget {
 public:
  // A child of the modelling window when it is open.
  DialogWindow(HWND h) : QWidget(MainWindow(), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_h(h) {}
  HWND m_h;
  UINT m_template = 0;
  std::map<HWND, QWidget*> m_controls;
  std::vector<Placed> m_placed;  // template order
  unsigned int m_language = 0;   // of the font in use
  bool m_layer_active = false;   // the layer's active dialog at the last change shown

  // The largest dialog font, from the 8-point one down, in which every
  // label shows its whole text (labels grown where there is room); the
  // smallest when none does. Keeps the font when nothing changed.
  void FitLabels() {
    std::vector<QRect> rects;
    QFont font;
    for (int pixels = kFontPixels; pixels >= kSmallestFontPixels; pixels--) {
      font = DialogFont(pixels);
      if (ArrangeLabels(m_placed, size(), font, &rects)) break;
    }
    m_language = RhinoApp().LanguageId();
    if (font != this->font()) setFont(font);
    for (size_t i = 0; i < m_placed.size(); i++)
      if (m_placed[i].label && m_placed[i].widget->geometry() != rects[i]) m_placed[i].widget->setGeometry(rects[i]);
  }

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    std::string err;
    rhdlg::Close(m_h, &err);
  }
};

class DialogFrontEnd;
DialogFrontEnd* g_front_end = nullptr;

class DialogFrontEnd : public rhdlg::FrontEnd, public QObject {
 public:
  DialogFrontEnd() {
    Application();
    qApp->installEventFilter(this);
    g_front_end = this;
  }
  ~DialogFrontEnd() override {
    if (g_front_end == this) g_front_end = nullptr;
    qApp->removeEventFilter(this);
    for (auto& w : m_windows) delete w.second;
  }

  // The widget of a control, or the window of a dialog (null when none).
  QWidget* WidgetOf(HWND h) const {
    auto d = m_windows.find(rhdlg::DialogOf(h));
    if (d == m_windows.end()) return nullptr;
    if (d->first == h) return d->second;
    auto c = d->second->m_controls.find(h);
    return c == d->second->m_controls.end() ? nullptr : c->second;
  }

  void DialogCreated(HWND h) override { Window(h); }

  void DialogDestroyed(HWND h) override {
    auto it = m_windows.find(h);
    if (it == m_windows.end()) return;
    DialogWindow* w = it->second;
    if (w->isVisible()) m_last_place[w->m_template] = w->pos();
    m_windows.erase(it);
    for (auto i = m_handles.begin(); i != m_handles.end();) {
      QObject* o = const_cast<QObject*>(i->first);
      QWidget* widget = qobject_cast<QWidget*>(o);
      i = (o == w || (widget && widget->window() == w)) ? m_handles.erase(i) : std::next(i);
    }
    if (m_pressed && rhdlg::DialogOf(m_pressed) == nullptr) m_pressed = nullptr;
    // Its own widget may be sending the event that ends it: deleted later.
    w->hide();
    w->deleteLater();
  }

  void DialogChanged(HWND h) override { Sync(Window(h)); }

  void PromptWaitChanged(bool waiting) override {
    m_waiting = waiting;
    for (auto& w : m_windows) w.second->setEnabled(!waiting);
  }

  void ProcessEvents() override { QCoreApplication::processEvents(); }

  bool WriteImage(HWND h, const std::string& path, std::string* err) override {
    DialogWindow* w = Window(h);
    if (!w) {
      if (err) *err = "the dialog is gone";
      return false;
    }
    Sync(w);
    return SaveWidgetPng(w, path, err);
  }

  int MessageBox(const rhdlg::MessageBoxRequest& r) override {
    if (!OnScreen()) return -1;
    QMessageBox box(QMessageBox::NoIcon, Q(r.caption), Q(r.text), QMessageBox::NoButton, ParentOf(r.owner));
    const UINT icon = r.type & 0xF0;
    box.setIcon(icon == MB_ICONERROR ? QMessageBox::Critical
                : icon == MB_ICONQUESTION ? QMessageBox::Question
                : icon == MB_ICONWARNING ? QMessageBox::Warning
                : icon == MB_ICONINFORMATION ? QMessageBox::Information
                                             : QMessageBox::NoIcon);
    struct Row {
      QMessageBox::StandardButton button;
      int result;
    };
    std::vector<Row> rows;
    const UINT kind = r.type & 0xF;
    if (kind == MB_YESNO || kind == MB_YESNOCANCEL) {
      rows.push_back({QMessageBox::Yes, IDYES});
      rows.push_back({QMessageBox::No, IDNO});
    } else {
      rows.push_back({QMessageBox::Ok, IDOK});
    }
    if (kind == MB_OKCANCEL || kind == MB_YESNOCANCEL) rows.push_back({QMessageBox::Cancel, IDCANCEL});
    for (const Row& row : rows) {
      box.addButton(row.button);
      if (row.result == r.default_result) box.setDefaultButton(row.button);
    }
    const int clicked = box.exec();
    for (const Row& row : rows)
      if (clicked == row.button) return row.result;
    return r.type & 0xF ? IDCANCEL : IDOK;
  }

  int FileDialog(const rhdlg::FileDialogRequest& r, std::wstring* path) override {
    if (!OnScreen()) return -1;
    QStringList filters;
    for (const auto& f : r.filters) filters << Q(f.first).trimmed() + " (" + Q(f.second).trimmed() + ")";
    const QString filter = filters.join(";;");
    // The layer asks before replacing a file; the dialog does not ask again.
    const QString chosen =
        r.open ? QFileDialog::getOpenFileName(ParentOf(r.owner), QString(), Q(r.proposed_name), filter)
               : QFileDialog::getSaveFileName(ParentOf(r.owner), QString(), Q(r.proposed_name), filter, nullptr,
                                              QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty()) return 0;
    *path = chosen.toStdWString();
    return 1;
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (m_syncing) return false;
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        return Key(o, static_cast<QKeyEvent*>(e));
      case QEvent::FocusIn:
        if (static_cast<QFocusEvent*>(e)->reason() == Qt::MouseFocusReason)
          if (HWND h = HandleOf(o)) {
            std::string err;
            rhdlg::Focus(h, &err);
          }
        return false;
      case QEvent::MouseButtonPress:
        if (qobject_cast<QSlider*>(o)) m_pressed = HandleOf(o);
        return false;
      case QEvent::MouseButtonRelease:
        // The end of a thumb drag or of a channel click: one release.
        if (m_pressed && qobject_cast<QSlider*>(o) && HandleOf(o) == m_pressed) {
          HWND h = m_pressed;
          m_pressed = nullptr;
          // A release that rebuilt the model says so in the history, once.
          const QString title = WindowOf(o) ? WindowOf(o)->windowTitle() : QString();
          CRhinoDoc* doc = RhinoApp().ActiveDoc();
          const int before = doc ? doc->ObjectCount(true) : 0;
          std::string err;
          rhdlg::TrackRelease(h, &err);
          doc = RhinoApp().ActiveDoc();
          if (doc && doc->ObjectCount(true) != before)
            RhinoApp().PrintText("Dialog " + title.toStdString() + ": model rebuilt\n");
        }
        return false;
      case QEvent::Wheel:
        return qobject_cast<QSlider*>(o) || qobject_cast<QComboBox*>(o);
      default:
        return false;
    }
  }

 private:
  HWND HandleOf(const QObject* o) const {
    for (; o; o = o->parent()) {
      auto it = m_handles.find(o);
      if (it != m_handles.end()) return it->second;
    }
    return nullptr;
  }

  DialogWindow* WindowOf(const QObject* o) const {
    const QWidget* w = qobject_cast<const QWidget*>(o);
    if (!w) return nullptr;
    for (const auto& d : m_windows)
      if (d.second == w->window()) return d.second;
    return nullptr;
  }

  QWidget* ParentOf(HWND owner) const {
    auto it = m_windows.find(rhdlg::DialogOf(owner));
    return it == m_windows.end() ? nullptr : it->second;
  }

  // Keys take the path of "dialog key" lines: the hooks, then the dialog
  // manager if a hook offers them. Tab, Enter and Escape go no further;
  // arrows and paging keys also serve an edit as usual; other keys reach
  // the hooks and then the widget.
  bool Key(QObject* o, QKeyEvent* k) {
    DialogWindow* w = WindowOf(o);
    if (!w) return false;
    const bool press = k->type() == QEvent::KeyPress;
    UINT vk = 0;
    bool shift = (k->modifiers() & Qt::ShiftModifier) != 0;
    bool navigation = true;
    switch (k->key()) {
      case Qt::Key_Tab: vk = VK_TAB; break;
      case Qt::Key_Backtab: vk = VK_TAB, shift = true; break;
      case Qt::Key_Return: case Qt::Key_Enter: vk = VK_RETURN; break;
      case Qt::Key_Escape: vk = VK_ESCAPE; break;
      case Qt::Key_Up: vk = VK_UP; break;
      case Qt::Key_Down: vk = VK_DOWN; break;
      case Qt::Key_Left: vk = VK_LEFT; break;
      case Qt::Key_Right: vk = VK_RIGHT; break;
      case Qt::Key_PageUp: vk = VK_PRIOR; break;
      case Qt::Key_PageDown: vk = VK_NEXT; break;
      case Qt::Key_Home: vk = VK_HOME; break;
      case Qt::Key_End: vk = VK_END; break;
      default:
        navigation = false;
        if ((k->key() >= Qt::Key_A && k->key() <= Qt::Key_Z) || (k->key() >= Qt::Key_0 && k->key() <= Qt::Key_9) ||
            k->key() == Qt::Key_Space)
          vk = (UINT)k->key();
        break;
    }
    if (!vk) return false;
    const bool in_edit = qobject_cast<QLineEdit*>(o) != nullptr;
    if (navigation && !(in_edit && vk != VK_TAB && vk != VK_RETURN && vk != VK_ESCAPE)) {
      if (press && !k->isAutoRepeat()) {
        std::string err;
        rhdlg::Key(w->m_h, vk, shift, &err);
      }
      return true;
    }
    rhwin::KeyEvent(vk, press);
    return false;
  }

  DialogWindow* Window(HWND h) {
    auto it = m_windows.find(h);
    if (it != m_windows.end()) return it->second;
    rhdlg::DialogState s = rhdlg::Describe(h);
    if (!s.hwnd) return nullptr;
    auto* w = new DialogWindow(h);
    w->m_template = s.template_id;
    w->setFont(DialogFont());
    w->setFixedSize(rhdlg::DluToPixelsX(s.cx), rhdlg::DluToPixelsY(s.cy));
    m_windows[h] = w;
    m_handles[w] = h;
    std::vector<QWidget*> boxes;
    for (const rhdlg::ControlState& c : s.controls) {
      QWidget* cw = MakeControl(w, c);
      QRect r = Pixels(c.x, c.y, c.cx, c.cy);
      // A combo box's template height includes its list: the box is one line.
      if (c.cls == ControlClass::combo_box) r.setHeight(std::min(r.height(), rhdlg::DluToPixelsY(14)));
      cw->setGeometry(r);
      w->m_controls[c.hwnd] = cw;
      m_handles[cw] = c.hwnd;
      const bool box = c.cls == ControlClass::button && ButtonType(c) == BS_GROUPBOX;
      if (box) boxes.push_back(cw);
      w->m_placed.push_back(
          {cw, r, c.cls == ControlClass::static_text || c.cls == ControlClass::combo_box, box});
    }
    for (QWidget* b : boxes) b->lower();
    w->setEnabled(!m_waiting);
    w->FitLabels();
    Sync(w);
    return w;
  }

  // One widget for one template control, by its class and styles.
  QWidget* MakeControl(DialogWindow* w, const rhdlg::ControlState& c) {
    const HWND h = c.hwnd;
    switch (c.cls) {
      case ControlClass::button: {
        const DWORD type = ButtonType(c);
        if (type == BS_GROUPBOX) {
          auto* g = new QGroupBox(Q(c.text), w);
          g->setFocusPolicy(Qt::NoFocus);
          return g;
        }
        QAbstractButton* b;
        if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) {
          b = new QCheckBox(Q(c.text), w);
        } else if (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) {
          b = new QRadioButton(Q(c.text), w);
          b->setAutoExclusive(false);  // the layer checks and clears the group
        } else {
          auto* p = new QPushButton(Q(c.text), w);
          p->setAutoDefault(false);
          p->setDefault(type == BS_DEFPUSHBUTTON);
          b = p;
        }
        // A push button that changed the model says so in the history, by
        // the dialog's title and its own text.
        const bool push = type != BS_AUTOCHECKBOX && type != BS_CHECKBOX && type != BS_AUTORADIOBUTTON &&
                          type != BS_RADIOBUTTON;
        QObject::connect(b, &QAbstractButton::clicked, [h, w, push, text = c.text] {
          CRhinoDoc* doc = RhinoApp().ActiveDoc();
          const int before = doc ? doc->ObjectCount(true) : 0;
          const bool modified = doc && doc->IsModified();
          std::string err;
          rhdlg::Click(h, &err);
          doc = RhinoApp().ActiveDoc();
          if (!push || !doc || (doc->ObjectCount(true) == before && doc->IsModified() == modified)) return;
          QString shown = Q(text);
          shown.remove('&');
          RhinoApp().PrintText("Dialog " + w->windowTitle().toStdString() + ": " + shown.toStdString() + "\n");
        });
        return b;
      }
      case ControlClass::static_text: {
        auto* l = new QLabel(Q(c.text), w);
        const DWORD align = c.style & 0x3;
        l->setAlignment((align == SS_CENTER ? Qt::AlignHCenter : align == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft) |
                        Qt::AlignTop);
        l->setWordWrap(true);
        return l;
      }
      case ControlClass::edit: {
        auto* e = new DialogEdit(w);
        const DWORD align = c.style & 0x3;
        e->setAlignment(align == ES_RIGHT ? Qt::AlignRight : align == ES_CENTER ? Qt::AlignHCenter : Qt::AlignLeft);
        e->setFrame((c.style & WS_BORDER) != 0);
        QObject::connect(e, &QLineEdit::textEdited, [this, h, e](const QString& text) {
          QLineEdit* before = m_typing;
          m_typing = e;
          std::string err;
          rhdlg::SetEditText(h, text.toStdWString(), &err);
          m_typing = before;
        });
        return e;
      }
      case ControlClass::trackbar: {
        const bool vertical = (c.style & TBS_VERT) != 0;
        auto* s = new QSlider(vertical ? Qt::Vertical : Qt::Horizontal, w);
        s->setInvertedAppearance(vertical);  // the minimum at the top
        QSlider::TickPosition ticks = vertical ? ((c.style & TBS_LEFT) ? QSlider::TicksLeft : QSlider::TicksRight)
                                               : ((c.style & TBS_TOP) ? QSlider::TicksAbove : QSlider::TicksBelow);
        if (c.style & TBS_BOTH) ticks = QSlider::TicksBothSides;
        if (c.style & TBS_NOTICKS) ticks = QSlider::NoTicks;
        s->setTickPosition(ticks);
        QObject::connect(s, &QSlider::valueChanged, [this, h](int v) {
          if (m_syncing) return;
          std::string err;
          rhdlg::TrackTo(h, v, &err);
        });
        return s;
      }
      case ControlClass::combo_box: {
        auto* cb = new QComboBox(w);
        const bool editable = (c.style & 0x3) != CBS_DROPDOWNLIST;
        cb->setEditable(editable);
        cb->setInsertPolicy(QComboBox::NoInsert);
        QObject::connect(cb, QOverload<int>::of(&QComboBox::activated), [h](int index) {
          std::string err;
          rhdlg::SelectEntry(h, index, &err);
        });
        if (editable)
          QObject::connect(cb->lineEdit(), &QLineEdit::textEdited, [this, h, e = cb->lineEdit()](const QString& text) {
            QLineEdit* before = m_typing;
            m_typing = e;
            std::string err;
            rhdlg::TypeText(h, text.toStdWString(), &err);
            m_typing = before;
          });
        return cb;
      }
      case ControlClass::up_down: {
        auto* box = new QWidget(w);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (int direction : {1, -1}) {
          auto* arrow = new QToolButton(box);
          arrow->setArrowType(direction > 0 ? Qt::UpArrow : Qt::DownArrow);
          arrow->setFocusPolicy(Qt::NoFocus);
          arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
          layout->addWidget(arrow);
          QObject::connect(arrow, &QToolButton::clicked, [h, direction] {
            std::string err;
            rhdlg::Spin(h, direction, &err);
          });
        }
        return box;
      }
    }
    return new QWidget(w);
  }

  // A dialog opens beside the modelling window, to its right where the
  // screen has room (each further dialog shown cascades down and right);
  // otherwise where the dialog of its template was last (this session),
  // else where the window system puts it.
  void Place(DialogWindow* w) {
    QWidget* main = MainWindow();
    if (main && main->isVisible() && main->screen()) {
      constexpr int kCascade = 28;  // pixels, about a title bar
      int shown = 0;
      for (QObject* child : main->children())
        if (auto* other = dynamic_cast<DialogWindow*>(child); other && other != w && other->isVisible()) shown++;
      const QRect frame = main->frameGeometry(), screen = main->screen()->availableGeometry();
      const QPoint at(frame.right() + 1 + shown * kCascade, frame.top() + shown * kCascade);
      if (at.x() + w->width() <= screen.right() && at.y() + w->height() <= screen.bottom()) {
        w->move(at);
        return;
      }
    }
    auto last = m_last_place.find(w->m_template);
    if (last != m_last_place.end()) w->move(last->second);
  }

  // Shows the layer's state: texts, checks, positions, entries, visibility,
  // enabled states, the focus.
  void Sync(DialogWindow* w) {
    if (!w) return;
    const rhdlg::DialogState s = rhdlg::Describe(w->m_h);
    if (!s.hwnd) return;
    m_syncing = true;
    w->setWindowTitle(Q(s.caption));
    QWidget* focus = nullptr;
    bool labels_changed = false;
    std::vector<QLineEdit*> set_edits;  // edits whose text changed here
    for (const rhdlg::ControlState& c : s.controls) {
      auto it = w->m_controls.find(c.hwnd);
      if (it == w->m_controls.end()) continue;
      QWidget* cw = it->second;
      const QSignalBlocker block(cw);
      cw->setVisible(c.visible);
      cw->setEnabled(c.enabled);
      if (c.focused) focus = cw;
      const QString text = Q(c.text);
      if (auto* b = qobject_cast<QAbstractButton*>(cw)) {
        if (b->text() != text) b->setText(text);
        if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) b->setChecked(c.check != 0);
      } else if (auto* g = qobject_cast<QGroupBox*>(cw)) {
        if (g->title() != text) g->setTitle(text);
      } else if (auto* l = qobject_cast<QLabel*>(cw)) {
        if (l->text() != text) {
          l->setText(text);
          labels_changed = true;
        }
      } else if (auto* e = qobject_cast<QLineEdit*>(cw)) {
        if (ShowEditText(e, text)) set_edits.push_back(e);
      } else if (auto* sl = qobject_cast<QSlider*>(cw)) {
        sl->setRange(c.range_min, c.range_max);
        sl->setPageStep(std::max(1, c.page));
        const int span = std::max(1, c.range_max - c.range_min);
        sl->setTickInterval((c.style & TBS_AUTOTICKS) ? std::max(1, c.tic_freq) : span);
        if (!sl->isSliderDown()) sl->setValue(c.pos);
      } else if (auto* cb = qobject_cast<QComboBox*>(cw)) {
        QStringList items;
        for (const std::wstring& i : c.items) items << Q(i);
        QStringList shown;
        for (int i = 0; i < cb->count(); i++) shown << cb->itemText(i);
        if (shown != items) {
          cb->clear();
          cb->addItems(items);
          labels_changed = true;
        }
        cb->setCurrentIndex(c.cur_sel);
        if (cb->isEditable()) ShowEditText(cb->lineEdit(), text);
      }
    }
    if (labels_changed || w->m_language != RhinoApp().LanguageId()) w->FitLabels();
    bool shown_now = false;
    // A dialog opened beside the modelling window leaves the keyboard there:
    // what the user types next still reaches the command line.
    QWidget* main = MainWindow();
    const bool beside_window = main && main->isVisible();
    if (s.visible && !w->isVisible()) {
      Place(w);
      w->setAttribute(Qt::WA_ShowWithoutActivating, beside_window);
      w->show();
      shown_now = true;
    }
    if (!s.visible && w->isVisible()) {
      m_last_place[w->m_template] = w->pos();
      w->hide();
    }
    // The window system activates a dialog when the layer does (shown, or
    // made active), not at each change: a dialog changed while the user
    // works elsewhere (another dialog's button pressed, the command line)
    // takes nothing from them.
    const bool activated = s.visible && s.active && (shown_now || !w->m_layer_active);
    w->m_layer_active = s.visible && s.active;
    if (s.visible && s.active) {
      if (OnScreen() && activated) {
        w->raise();
        if (!(shown_now && beside_window)) w->activateWindow();
      }
      if (focus && focus->isVisible()) {
        // An edit the dialog gives the focus to (a key, the first tab stop)
        // has its text selected from the start: what the user types
        // replaces the value, which still shows from its first character.
        // One whose value was just set keeps the cursor at the start.
        auto* e = qobject_cast<QLineEdit*>(focus);
        const bool moved = w->focusWidget() != focus;
        focus->setFocus(Qt::OtherFocusReason);
        if (e && moved && e != m_typing && std::find(set_edits.begin(), set_edits.end(), e) == set_edits.end())
          e->setSelection((int)e->text().size(), -(int)e->text().size());
      }
    }
    // The selection of an edit the focus left goes (off screen no focus
    // event says so).
    for (auto& c : w->m_controls)
      if (auto* e = qobject_cast<QLineEdit*>(c.second); e && e != focus && e->hasSelectedText()) e->deselect();
    m_syncing = false;
  }

  // An edit's text as the layer holds it. A value set by the program shows
  // from its first character (the cursor at the start); while the user
  // types into the edit, the cursor stays where the typing puts it.
  // True when the text changed.
  bool ShowEditText(QLineEdit* e, const QString& text) {
    if (e->text() == text) return false;
    const int at = e->cursorPosition();
    e->setText(text);
    e->setCursorPosition(e == m_typing ? std::min(at, (int)text.size()) : 0);
    return true;
  }

  std::map<HWND, DialogWindow*> m_windows;
  std::map<const QObject*, HWND> m_handles;
  bool m_syncing = false, m_waiting = false;
  HWND m_pressed = nullptr;       // the trackbar the mouse holds
  QLineEdit* m_typing = nullptr;  // the edit whose typed text the layer is taking
  std::map<UINT, QPoint> m_last_place;  // each template's dialog where it was last hidden, this session
};

}  // namespace

std::unique_ptr<rhdlg::FrontEnd> MakeDialogFrontEnd() { return std::make_unique<DialogFrontEnd>(); }

namespace testing {

WidgetInfo Widget(HWND h) {
  WidgetInfo info;
  QWidget* w = g_front_end ? g_front_end->WidgetOf(h) : nullptr;
  if (!w) return info;
  info.exists = true;
  info.shown = w->isVisibleTo(w->window()) && (w->window() != w || w->isVisible());
  info.enabled = w->isEnabled();
  info.x = w->x(), info.y = w->y(), info.width = w->width(), info.height = w->height();
  info.font_pixels = w->font().pixelSize();
  const QPoint centre = w->mapToGlobal(w->rect().center());
  info.screen_x = centre.x(), info.screen_y = centre.y();
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    info.cursor = e->cursorPosition();
    // The character at the text area's left end (its scroll as last drawn).
    const QRect inside = e->contentsRect();
    info.first_shown = e->cursorPositionAt(QPoint(inside.left() + kEditMargin, inside.center().y()));
  }
  if (auto* l = qobject_cast<QLabel*>(w)) info.text_width = TextWidth(l->font(), l->text());
  if (auto* cb = qobject_cast<QComboBox*>(w)) {
    for (int i = 0; i < cb->count(); i++) info.text_width = std::max(info.text_width, TextWidth(cb->font(), cb->itemText(i)));
    // The room the style leaves for the text, inside the frame, left of the arrow.
    QStyleOptionComboBox opt;
    opt.initFrom(cb);
    opt.editable = cb->isEditable();
    opt.frame = cb->hasFrame();
    constexpr int kLabelInset = 1;  // pixels each side: the common style draws the entry inside its edit field
    info.text_room =
        cb->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, cb).width() - 2 * kLabelInset;
  }
  if (auto* sl = qobject_cast<QSlider*>(w)) {
    info.value = sl->value();
    info.minimum_at_top = sl->orientation() == Qt::Vertical && sl->invertedAppearance();
  }
  if (auto* b = qobject_cast<QAbstractButton*>(w)) info.checked = b->isChecked();
  info.in_main_window = w->window() == w && MainWindow() && w->parentWidget() == MainWindow();
  info.active = w->isActiveWindow();
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    info.text = e->text().toStdWString();
    info.shown_text = info.text;
  }
  if (auto* e = dynamic_cast<DialogEdit*>(w)) {
    info.shown_text = e->Shown().toStdWString();
    info.text_width = e->fontMetrics().horizontalAdvance(e->Shown());
    info.text_room = e->TextRect().width();
  }
  return info;
}

bool Click(HWND button) {
  auto* b = g_front_end ? qobject_cast<QAbstractButton*>(g_front_end->WidgetOf(button)) : nullptr;
  if (!b) return false;
  b->click();
  return true;
}

bool Type(HWND control, int qt_key, const std::wstring& text) {
  QWidget* w = g_front_end ? g_front_end->WidgetOf(control) : nullptr;
  if (!w) return false;
  QKeyEvent press(QEvent::KeyPress, qt_key, Qt::NoModifier, Q(text));
  QKeyEvent release(QEvent::KeyRelease, qt_key, Qt::NoModifier, Q(text));
  QCoreApplication::sendEvent(w, &press);
  QCoreApplication::sendEvent(w, &release);
  return true;
}

bool ClickIn(HWND control) {
  QWidget* w = g_front_end ? g_front_end->WidgetOf(control) : nullptr;
  if (!w) return false;
  const QPointF at(w->contentsRect().right() - kEditMargin, w->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  w->setFocus(Qt::MouseFocusReason);
  QCoreApplication::sendEvent(w, &press);
  QCoreApplication::sendEvent(w, &release);
  return true;
}

bool Drag(HWND trackbar, int pos) {
  auto* s = g_front_end ? qobject_cast<QSlider*>(g_front_end->WidgetOf(trackbar)) : nullptr;
  if (!s) return false;
  // Press on the thumb, move it, release: as the mouse drags it.
  QStyleOptionSlider opt;
  opt.initFrom(s);
  opt.orientation = s->orientation();
  opt.minimum = s->minimum();
  opt.maximum = s->maximum();
  opt.sliderPosition = s->sliderPosition();
  opt.sliderValue = s->value();
  opt.upsideDown = s->invertedAppearance() != (s->orientation() == Qt::Vertical);
  QPointF at = s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, s->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(s, &press);
  s->setSliderPosition(pos);
  QMouseEvent release(QEvent::MouseButtonRelease, at, s->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(s, &release);
  return true;
}

bool CloseBox(HWND dialog) {
  QWidget* w = g_front_end ? g_front_end->WidgetOf(dialog) : nullptr;
  if (!w) return false;
  w->close();
  return true;
}

bool MoveTo(HWND dialog, int x, int y) {
  QWidget* w = g_front_end ? g_front_end->WidgetOf(dialog) : nullptr;
  if (!w || !w->isWindow()) return false;
  w->move(x, y);
  return true;
}

}  // namespace testing

bool DialogFontCovers(const std::wstring& text) {
  Application();
  const QFontMetrics metrics(DialogFont());
  for (wchar_t c : text)
    if (!metrics.inFontUcs4((uint)c)) return false;
  return true;
}

}  // namespace jgui
