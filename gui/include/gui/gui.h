// The on-screen front ends of the host, over Qt Widgets. Only the host links
// this library; its interface carries no Qt type.
//
// One Qt application serves every window of the process; it is started the
// first time a window is needed (a script that opens no window starts no
// Qt). Windows go to the screen when asked (a terminal with a display, or
// --show-dialogs); otherwise Qt draws them off screen (the offscreen
// platform), which is what scripts and tests use.
#pragma once

#include <memory>
#include <string>

#include "rhino_dialog_host.h"

namespace jgui {

// Before the first window: whether windows go to the screen.
void SetOnScreen(bool on_screen);
bool OnScreen();
// Whether the Qt application has been started in this process.
bool ApplicationStarted();

// The dialog front end: one widget per template control, made by one
// generic mapper; widget events go to the layer's input events, keys take
// the path of "dialog key" lines (the hooks, then the dialog manager).
// For rhdlg::SetFrontEndFactory; the application starts with it.
std::unique_ptr<rhdlg::FrontEnd> MakeDialogFrontEnd();

// Whether the dialogs' font has a glyph for every character of the text.
bool DialogFontCovers(const std::wstring& text);

// What tests see of the widgets, and the user's acts on them.
namespace testing {
struct WidgetInfo {
  bool exists = false, shown = false, enabled = false, checked = false;
  int x = 0, y = 0, width = 0, height = 0;  // pixels in the dialog
  int value = 0;                             // a trackbar's position
  bool minimum_at_top = false;               // a vertical trackbar's direction
  std::wstring text;                         // an edit's text
  std::wstring shown_text;                   // an edit's text as drawn: a long number rounded to its room
  int cursor = 0;                            // an edit's cursor position
  int first_shown = 0;                       // an edit's first character in sight, as last drawn
  int text_width = 0;                        // a label's text, a combo box's widest entry, an edit's shown text,
                                             // in its font (pixels)
  int text_room = 0;                         // a combo box's or an edit's room for its text, pixels
  int font_pixels = 0;                       // the widget's font size
  int screen_x = 0, screen_y = 0;            // the widget's centre on the screen
  bool in_main_window = false;               // a dialog's window is a child of the modelling window
  bool active = false;                       // a dialog's window is the active window
};
WidgetInfo Widget(HWND window);  // a control's widget or a dialog's window
bool Click(HWND button);         // a click on the widget
// A key typed into the widget (a Qt key code and the text it types).
bool Type(HWND control, int qt_key, const std::wstring& text = std::wstring());
// A click into the widget near its right end: the focus goes to it and an
// edit's cursor to the character there (after a short text, its end).
bool ClickIn(HWND control);
bool CloseBox(HWND dialog);      // the window's close box
bool MoveTo(HWND dialog, int x, int y);  // the window dragged by its title to x, y on the screen
bool Drag(HWND trackbar, int pos);  // a thumb drag to pos, then the release
}  // namespace testing

}  // namespace jgui
