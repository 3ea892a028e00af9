// Message boxes and the open and save dialogs.
#include <sys/stat.h>
#include <unistd.h>

#include "dialogs/window_tree.h"
#include "rhino_app.h"

using namespace rhdlg::detail;

namespace {

// Set through SetModalAnswers and consulted by MessageBoxW and CFileDialog::DoModal only when no
// front end answered, that is, when the front end returned a negative result.
rhdlg::ModalAnswers* g_answers = nullptr;

std::vector<rhdlg::MessageBoxRecord>& BoxRecords() {
  // Allocated once and never deleted, so the records stay reachable even from static destructors.
  static auto* v = new std::vector<rhdlg::MessageBoxRecord>();
  return *v;
}
std::vector<rhdlg::FileDialogRecord>& FileRecords() {
  static auto* v = new std::vector<rhdlg::FileDialogRecord>();
  return *v;
}

const wchar_t kDefaultCaption[] = L"jcad";

// Gives the answer a box returns when nobody answers it. The low nibble selects the button set and
// bits 8 to 11 give the MB_DEFBUTTON index. For example, MB_YESNO | MB_DEFBUTTON2 gives which = 1,
// so IDNO. Any button set not listed gives IDOK.
int DefaultButton(UINT type) {
  const UINT buttons = type & 0xF;
  const UINT which = (type & 0xF00) >> 8;  // 0 first, 1 second, 2 third
  switch (buttons) {
    case MB_OKCANCEL: return which == 1 ? IDCANCEL : IDOK;
    case MB_YESNO: return which == 1 ? IDNO : IDYES;
    case MB_YESNOCANCEL: return which == 1 ? IDNO : (which == 2 ? IDCANCEL : IDYES);
    default: return IDOK;
  }
}

std::wstring CurrentFolder() {
  char buf[4096];
  // Falls back to "." when getcwd fails, for example when the folder path does not fit the
  // 4096-byte buffer.
  if (getcwd(buf, sizeof buf)) return ON_Utf8ToWide(buf);
  return L".";
}

bool Exists(const std::wstring& path) {
  struct stat st;
  // Any stat success counts, so a folder of that name also counts as existing.
  return stat(ON_WideToUtf8(path).c_str(), &st) == 0;
}

// The name part of a path.
std::wstring BaseName(const std::wstring& path) {
  size_t slash = path.find_last_of(L"/\\");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// A chosen name made whole: the current folder for a relative name, the
// default extension for a name without one.
std::wstring Complete(std::wstring path, const std::wstring& default_ext) {
  if (path.empty()) return path;
  // Only a leading '/' counts as absolute, so "a.3dm" becomes "<current folder>/a.3dm".
  if (path[0] != L'/') path = CurrentFolder() + L"/" + path;
  std::wstring name = BaseName(path);
  // The extension is added only when the base name has no dot at all. For example, "part" with
  // "3dm" becomes "part.3dm", while ".cfg" is left as it is. A path ending in a slash has an empty
  // name and gets no extension.
  if (!default_ext.empty() && !name.empty() && name.find(L'.') == std::wstring::npos) path += L"." + default_ext;
  return path;
}

// "text|pattern|text|pattern||" as pairs.
std::vector<std::pair<std::wstring, std::wstring>> SplitFilter(const std::wstring& filter) {
  std::vector<std::wstring> parts;
  std::wstring cur;
  // Example: "Models|*.3dm|All|*.*||" gives the parts Models, *.3dm, All, *.* and "", then the
  // pairs (Models, *.3dm) and (All, *.*). A leftover text without a pattern is dropped, and an
  // empty pair stops the list early.
  for (wchar_t c : filter) {
    if (c == L'|') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  std::vector<std::pair<std::wstring, std::wstring>> out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty() && parts[i + 1].empty()) break;
    out.emplace_back(parts[i], parts[i + 1]);
  }
  return out;
}

}  // namespace

namespace rhdlg {
// Stores the pointer without owning it; the caller keeps the answers object alive while it is set.
void SetModalAnswers(ModalAnswers* answers) { g_answers = answers; }
const std::vector<MessageBoxRecord>& MessageBoxes() { return BoxRecords(); }
const std::vector<FileDialogRecord>& FileDialogs() { return FileRecords(); }
void ClearModalRecords() {
  BoxRecords().clear();
  FileRecords().clear();
}
}  // namespace rhdlg

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  rhdlg::MessageBoxRequest r;
  r.owner = owner;
  r.text = text ? text : L"";
  r.caption = caption ? caption : kDefaultCaption;
  r.type = type;
  r.default_result = DefaultButton(type);
  // Sends pending dialog changes first, so the front end shows the dialogs' current state behind
  // the box.
  Flush();
  RhinoApp().PrintText("[message] " + ON_WideToUtf8(r.text) + "\n");
  int result = -1;
  if (rhdlg::FrontEnd* fe = rhdlg::ActiveFrontEnd()) result = fe->MessageBox(r);
  // A negative front-end result means it did not answer; next come the answers hook, then the
  // default button.
  if (result < 0) result = g_answers ? g_answers->MessageBox(r) : r.default_result;
  BoxRecords().push_back({r, result});
  return result;
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT help_id) {
  (void)help_id;
  // The help id is ignored, and the box is owned by the active window.
  return MessageBoxW(::GetActiveWindow(), text, nullptr, type);
}

CFileDialog::CFileDialog(BOOL open_file_dialog, LPCWSTR default_ext, LPCWSTR file_name, DWORD flags,
                         LPCWSTR filter, CWnd* parent)
    : CDialog(0, parent), m_open(open_file_dialog != FALSE) {
  // OFN_EXPLORER and OFN_ENABLESIZING are always added to the caller's flags.
  m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLESIZING;
  m_ofn.lpstrDefExt = default_ext ? default_ext : L"";
  m_ofn.lpstrFile = file_name ? file_name : L"";
  m_ofn.lpstrFilter = filter ? filter : L"";
}

int CFileDialog::DoModal() {
  rhdlg::FileDialogRequest r;
  // Uses the parent's window only while it is still alive; otherwise the active window owns the
  // dialog.
  r.owner = m_pParentWnd && Alive(m_pParentWnd->m_hWnd) ? m_pParentWnd->m_hWnd : ::GetActiveWindow();
  r.open = m_open;
  r.default_ext = m_ofn.lpstrDefExt;
  r.proposed_name = m_ofn.lpstrFile;
  r.filters = SplitFilter(m_ofn.lpstrFilter);
  r.flags = m_ofn.Flags;
  rhdlg::FileDialogRecord record;
  record.request = r;
  // A refused name asks again; a front end or input that keeps giving one
  // is stopped after a while.
  for (int attempt = 0; attempt < 100; attempt++) {
    std::wstring path;
    int got = -1;
    Flush();
    if (rhdlg::FrontEnd* fe = rhdlg::ActiveFrontEnd()) got = fe->FileDialog(r, &path);
    // A hook that returns false counts as cancel, and so does having neither a front end nor a
    // hook.
    if (got < 0) got = g_answers && g_answers->FileName(r, &path) ? 1 : 0;
    if (got == 0) break;
    path = Complete(path, r.default_ext);
    // An empty name counts as refused, and the loop asks again.
    if (path.empty()) continue;
    const std::wstring name = BaseName(path);
    const bool exists = Exists(path);
    // The overwrite question is asked with No as the default, so with no front end and no answers
    // hook DefaultButton gives IDNO and the name is asked for again.
    if (!m_open && exists && (r.flags & OFN_OVERWRITEPROMPT)) {
      std::wstring q = L"\"" + name + L"\" already exists.\nDo you want to replace it?";
      if (MessageBoxW(r.owner, q.c_str(), L"Save As", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) continue;
    }
    if (m_open && !exists) {
      // OFN_CREATEPROMPT is checked before OFN_FILEMUSTEXIST; with neither flag, a missing file is
      // accepted.
      if (r.flags & OFN_CREATEPROMPT) {
        std::wstring q = L"\"" + name + L"\" does not exist.\nDo you want to create it?";
        if (MessageBoxW(r.owner, q.c_str(), L"Open", MB_YESNO | MB_ICONQUESTION) != IDYES) continue;
      } else if (r.flags & OFN_FILEMUSTEXIST) {
        std::wstring q = L"\"" + name + L"\" was not found.\nCheck the file name and try again.";
        MessageBoxW(r.owner, q.c_str(), L"Open", MB_OK | MB_ICONWARNING);
        continue;
      }
    }
    m_path = path;
    record.result = IDOK;
    record.path = path;
    FileRecords().push_back(record);
    return IDOK;
  }
  // Reached on cancel or after 100 refused attempts; the record is kept without a path.
  m_path.clear();
  FileRecords().push_back(record);
  return IDCANCEL;
}

ON_wString CFileDialog::GetPathName() const { return m_path; }
ON_wString CFileDialog::GetFileName() const { return BaseName(m_path); }
ON_wString CFileDialog::GetFileExt() const {
  std::wstring name = BaseName(m_path);
  // Looks only at the last dot of the base name, so "dir.v2/model" has no extension.
  size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
}
