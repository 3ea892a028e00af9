// Data exchange between a dialog's members and its controls.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cwctype>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "dialogs/window_tree.h"
#include "rhino_app.h"

using namespace rhdlg::detail;

namespace {

// Thrown by CDataExchange::Fail, caught by UpdateData.
struct ExchangeStopped {};

std::wstring Trimmed(const std::wstring& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::iswspace(s[a])) a++;
  while (b > a && std::iswspace(s[b - 1])) b--;
  return s.substr(a, b - a);
}

std::wstring FormatG(double v) {
  ON_wString s;
  s.Format(L"%.15g", v);
  return s.Str();
}

std::wstring ControlText(HWND h) { return Alive(h) ? h->text : std::wstring(); }

void Stop(CDataExchange* pDX, const wchar_t* message) {
  AfxMessageBox(message, MB_ICONEXCLAMATION);
  pDX->Fail();
}

// Per exchange under way, how to undo its last reading: the member read
// last and its field given back the value the member held before it.
std::map<const CDataExchange*, std::function<void()>>& LastReadings() {
  static std::map<const CDataExchange*, std::function<void()>> readings;
  return readings;
}

// Before a reading writes the member: remembers its present value, its last
// good one, should the range check that follows refuse the new one.
template <typename T>
void RememberLastGood(CDataExchange* pDX, HWND h, T& member, std::wstring text) {
  const T good = member;
  LastReadings()[pDX] = [&member, good, h, text = std::move(text)] {
    member = good;
    if (Alive(h)) ::SetWindowTextW(h, text.c_str());
  };
}

// Per exchange under way, an unsigned field read last that holds a whole
// number below 0: the range check that follows it refuses it with its range
// message; anything else that follows stops the exchange as a field that
// takes no minus sign.
std::map<const CDataExchange*, int>& NegativeReadings() {
  static std::map<const CDataExchange*, int> readings;
  return readings;
}

// A negative reading that no range check took: the field's own message.
void RefuseNegative(CDataExchange* pDX) {
  const auto negative = NegativeReadings().find(pDX);
  if (negative == NegativeReadings().end()) return;
  pDX->m_idLastControl = (UINT)negative->second;
  NegativeReadings().erase(negative);
  Stop(pDX, L"Please enter a positive integer.");
}

// A range check that refuses the value just read: the last good value back
// in the member and its field, the message, the exchange stopped.
void Refuse(CDataExchange* pDX, const std::wstring& message) {
  const auto last = LastReadings().find(pDX);
  if (last != LastReadings().end()) {
    last->second();
    LastReadings().erase(last);
  }
  Stop(pDX, message.c_str());
}

}  // namespace

CDataExchange::CDataExchange(CWnd* dialog, BOOL save_and_validate)
    : m_bSaveAndValidate(save_and_validate), m_pDlgWnd(dialog) {}

HWND CDataExchange::PrepareCtrl(int id) {
  RefuseNegative(this);
  m_idLastControl = (UINT)id;
  HWND h = ::GetDlgItem(m_pDlgWnd ? m_pDlgWnd->m_hWnd : nullptr, id);
  if (!h) {
    RhinoApp().Print("Dialog data exchange: the dialog has no control %d.\n", id);
    throw ExchangeStopped();
  }
  return h;
}

HWND CDataExchange::PrepareEditCtrl(int id) { return PrepareCtrl(id); }

void CDataExchange::Fail() {
  HWND h = ::GetDlgItem(m_pDlgWnd ? m_pDlgWnd->m_hWnd : nullptr, (int)m_idLastControl);
  if (h) SetFocusWindow(h);
  throw ExchangeStopped();
}

BOOL CWnd::UpdateData(BOOL save_and_validate) {
  CDataExchange dx(this, save_and_validate);
  const auto forget = [&dx] {
    LastReadings().erase(&dx);
    NegativeReadings().erase(&dx);
  };
  try {
    DoDataExchange(&dx);
    RefuseNegative(&dx);
  } catch (const ExchangeStopped&) {
    forget();
    return FALSE;
  }
  forget();
  Changed(m_hWnd);
  return TRUE;
}

void DDX_Text(CDataExchange* pDX, int id, double& value) {
  HWND h = pDX->PrepareEditCtrl(id);
  if (!pDX->m_bSaveAndValidate) {
    ::SetWindowTextW(h, FormatG(value).c_str());
    return;
  }
  std::wstring t = Trimmed(ControlText(h));
  wchar_t* end = nullptr;
  errno = 0;
  double v = t.empty() ? 0.0 : std::wcstod(t.c_str(), &end);
  if (t.empty() || !end || *end || !std::isfinite(v)) Stop(pDX, L"Please enter a number.");
  RememberLastGood(pDX, h, value, FormatG(value));
  value = v;
}

namespace {
// A whole number within [lo, hi]; an unsigned field takes no minus sign.
bool ReadWhole(HWND h, long long lo, long long hi, long long* v) {
  std::wstring t = Trimmed(ControlText(h));
  if (t.empty() || (lo >= 0 && t.find(L'-') != std::wstring::npos)) return false;
  wchar_t* end = nullptr;
  errno = 0;
  *v = std::wcstoll(t.c_str(), &end, 10);
  return end && !*end && errno != ERANGE && *v >= lo && *v <= hi;
}
}  // namespace

void DDX_Text(CDataExchange* pDX, int id, int& value) {
  HWND h = pDX->PrepareEditCtrl(id);
  long long v = 0;
  if (!pDX->m_bSaveAndValidate)
    ::SetWindowTextW(h, std::to_wstring(value).c_str());
  else if (!ReadWhole(h, INT_MIN, INT_MAX, &v))
    Stop(pDX, L"Please enter an integer.");
  else {
    RememberLastGood(pDX, h, value, std::to_wstring(value));
    value = (int)v;
  }
}

void DDX_Text(CDataExchange* pDX, int id, UINT& value) {
  HWND h = pDX->PrepareEditCtrl(id);
  long long v = 0;
  if (!pDX->m_bSaveAndValidate) {
    ::SetWindowTextW(h, std::to_wstring(value).c_str());
  } else if (ReadWhole(h, INT_MIN, -1, &v)) {
    // Below every range: left to the range check that may follow.
    RememberLastGood(pDX, h, value, std::to_wstring(value));
    NegativeReadings()[pDX] = id;
  } else if (!ReadWhole(h, 0, UINT_MAX, &v)) {
    Stop(pDX, L"Please enter a positive integer.");
  } else {
    RememberLastGood(pDX, h, value, std::to_wstring(value));
    value = (UINT)v;
  }
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
  if (control.m_hWnd) return;
  HWND h = pDX->PrepareCtrl(id);
  control.Attach(h);
}

void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double min, double max) {
  if (!pDX->m_bSaveAndValidate || (value >= min && value <= max)) return;
  Refuse(pDX, L"Please enter a number between " + FormatG(min) + L" and " + FormatG(max) + L".");
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int min, int max) {
  if (!pDX->m_bSaveAndValidate || (value >= min && value <= max)) return;
  Refuse(pDX, L"Please enter an integer between " + std::to_wstring(min) + L" and " + std::to_wstring(max) + L".");
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT min, UINT max) {
  const bool negative = NegativeReadings().erase(pDX) > 0;
  if (!pDX->m_bSaveAndValidate || (!negative && value >= min && value <= max)) return;
  Refuse(pDX, L"Please enter an integer between " + std::to_wstring(min) + L" and " + std::to_wstring(max) + L".");
}
