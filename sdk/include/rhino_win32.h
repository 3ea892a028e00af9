// The Windows services plug-ins call, in-process: files (CreateFileW and
// its kin) over the local file system, a registry stand-in over a small store
// file, thread hooks and key messages, message boxes and Sleep.
//
// Decisions:
// - "C:\Users\Public\NAME" (any case, either slash) is NAME in the public
//   folder (CRhinoApp::PublicFolder); relative names are taken from the
//   current folder; an absolute Linux path is used as it is; other drive
//   paths are refused with ERROR_PATH_NOT_FOUND.
// - Access and share modes are checked among the handles this process holds
//   on the same file: an open whose access another handle does not share,
//   or that does not share an access another handle holds, fails with
//   ERROR_SHARING_VIOLATION.
// - The registry lives in one text file (JCAD_REGISTRY_FILE, default
//   $XDG_DATA_HOME/jcad/registry.reg, i.e. ~/.local/share/jcad/registry.reg),
//   read at every query and rewritten whole (through a temporary file) at
//   every change, so several processes see each other's values.
// - Hooks are thread hooks of the one user-interface thread. Keys reach them
//   from the dialogs (on screen or "dialog key" lines), from queued "key"
//   lines taken by CRhinoApp::Wait(0) or by a prompt, and from an Escape
//   typed at a prompt. The newest hook is called first; CallNextHookEx calls
//   the next one in the chain. A WH_KEYBOARD hook that returns non-zero
//   swallows the key. Then a WH_GETMESSAGE hook sees the key message with
//   PM_REMOVE; a message it turns into WM_NULL goes no further, any other
//   goes to the focused window (a trackbar moves by its line size on the
//   arrow keys, the buddy edit of an up-down moves it on Up and Down).
//   Without a hook that calls IsDialogMessageW, Tab, Enter and Escape do
//   nothing in a modeless dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef int BOOL;
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef short SHORT;
typedef unsigned int DWORD;
typedef int LONG;
typedef unsigned int UINT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uintptr_t DWORD_PTR;
typedef wchar_t WCHAR;
typedef const wchar_t* LPCWSTR;
typedef const wchar_t* LPCTSTR;
typedef wchar_t* LPWSTR;
typedef void* HANDLE;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef BYTE* LPBYTE;
typedef LONG* PLONG;
typedef LONG LSTATUS;
typedef DWORD REGSAM;
struct HWND__;
typedef HWND__* HWND;
struct HHOOK__;
typedef HHOOK__* HHOOK;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
struct HKEY__;
typedef HKEY__* HKEY;
typedef HKEY* PHKEY;
struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

#define WINAPI
#define CALLBACK

struct POINT {
  LONG x = 0, y = 0;
};
struct RECT {
  LONG left = 0, top = 0, right = 0, bottom = 0;
};
struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt;
};
typedef MSG* LPMSG;
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);

inline WORD LOWORD(DWORD_PTR l) { return (WORD)(l & 0xFFFF); }
inline WORD HIWORD(DWORD_PTR l) { return (WORD)((l >> 16) & 0xFFFF); }
inline LONG MAKELONG(WORD lo, WORD hi) { return (LONG)((DWORD)lo | ((DWORD)hi << 16)); }
inline LPARAM MAKELPARAM(WORD lo, WORD hi) { return (LPARAM)(DWORD)MAKELONG(lo, hi); }
inline WPARAM MAKEWPARAM(WORD lo, WORD hi) { return (WPARAM)(DWORD)MAKELONG(lo, hi); }

// Handles that are not pointers to objects.
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000)
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002)

// Messages.
constexpr UINT WM_NULL = 0x0000, WM_DESTROY = 0x0002, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008,
               WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D, WM_GETTEXTLENGTH = 0x000E, WM_PAINT = 0x000F,
               WM_CLOSE = 0x0010, WM_NOTIFY = 0x004E, WM_NCDESTROY = 0x0082, WM_KEYFIRST = 0x0100,
               WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_DEADCHAR = 0x0103,
               WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106, WM_SYSDEADCHAR = 0x0107,
               WM_UNICHAR = 0x0109, WM_KEYLAST = 0x0109, WM_INITDIALOG = 0x0110, WM_COMMAND = 0x0111,
               WM_USER = 0x0400;
// Virtual keys.
constexpr UINT VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
               VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23,
               VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_DELETE = 0x2E;
// Hooks.
constexpr int WH_KEYBOARD = 2, WH_GETMESSAGE = 3;
constexpr int HC_ACTION = 0, HC_NOREMOVE = 3;
constexpr UINT PM_NOREMOVE = 0x0000, PM_REMOVE = 0x0001;
// Files.
constexpr DWORD GENERIC_READ = 0x80000000u, GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 1, FILE_SHARE_WRITE = 2, FILE_SHARE_DELETE = 4;
constexpr DWORD CREATE_NEW = 1, CREATE_ALWAYS = 2, OPEN_EXISTING = 3, OPEN_ALWAYS = 4, TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_BEGIN = 0, FILE_CURRENT = 1, FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
// Errors.
constexpr DWORD ERROR_SUCCESS = 0, ERROR_FILE_NOT_FOUND = 2, ERROR_PATH_NOT_FOUND = 3, ERROR_ACCESS_DENIED = 5,
                ERROR_INVALID_HANDLE = 6, ERROR_SHARING_VIOLATION = 32, ERROR_FILE_EXISTS = 80,
                ERROR_INVALID_PARAMETER = 87, ERROR_NEGATIVE_SEEK = 131, ERROR_ALREADY_EXISTS = 183,
                ERROR_MORE_DATA = 234, ERROR_INVALID_WINDOW_HANDLE = 1400, ERROR_HOOK_NEEDS_HMOD = 1428;
// Registry.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001, KEY_SET_VALUE = 0x0002, KEY_CREATE_SUB_KEY = 0x0004,
                 KEY_READ = 0x20019, KEY_WRITE = 0x20006, KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0, REG_CREATED_NEW_KEY = 1, REG_OPENED_EXISTING_KEY = 2;
constexpr DWORD REG_NONE = 0, REG_SZ = 1, REG_BINARY = 3, REG_DWORD = 4;
// Message boxes.
constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4, MB_ICONERROR = 0x10,
               MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONEXCLAMATION = 0x30,
               MB_ICONINFORMATION = 0x40, MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;
// ShowWindow.
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5;

// Files.
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flags, HANDLE template_file);
// Reads up to `count` bytes; a read at or past the end succeeds with fewer
// bytes (the count read in *read).
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD method);
BOOL CloseHandle(HANDLE handle);
DWORD GetLastError();
void SetLastError(DWORD error);
void Sleep(DWORD milliseconds);

// Registry.
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR class_name, DWORD options, REGSAM sam,
                        LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM sam, PHKEY result);
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LSTATUS RegCloseKey(HKEY key);

// Thread hooks and key messages.
HHOOK SetWindowsHookExW(int id, HOOKPROC proc, HINSTANCE module, DWORD thread_id);
BOOL UnhookWindowsHookEx(HHOOK hook);  // FALSE (no effect) for a hook already removed
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
DWORD GetCurrentThreadId();
SHORT GetKeyState(int virtual_key);  // high bit set while the key is down
// The dialog manager: Tab and Shift+Tab move the focus along the tab stops,
// Enter presses the focused push button or else the default button (IDOK
// when none is marked), Escape is Cancel, the arrow keys move within a
// group of radio buttons; other keys for a window of the dialog go to that
// window. Returns TRUE when the message was for the dialog.
BOOL IsDialogMessageW(HWND dialog, LPMSG msg);

// Windows (the dialog layer's windows; see rhino_dialogs.h).
HWND GetActiveWindow();
HWND GetFocus();
HWND SetFocus(HWND window);  // every call is recorded (rhdlg::FocusLog)
BOOL IsWindow(HWND window);
BOOL IsWindowVisible(HWND window);
BOOL IsWindowEnabled(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL DestroyWindow(HWND window);
HWND GetParent(HWND window);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetWindowTextW(HWND window, LPCWSTR text);
int GetWindowTextW(HWND window, LPWSTR buffer, int size);
int GetWindowTextLengthW(HWND window);
BOOL CheckRadioButton(HWND dialog, int first_id, int last_id, int check_id);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Message boxes: see rhino_dialogs.h for how scripts answer them.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

inline HANDLE CreateFile(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                         DWORD flags, HANDLE template_file) {
  return CreateFileW(name, access, share, security, disposition, flags, template_file);
}
inline LSTATUS RegCreateKeyEx(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR class_name, DWORD options,
                              REGSAM sam, LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition) {
  return RegCreateKeyExW(key, sub_key, reserved, class_name, options, sam, security, result, disposition);
}
inline LSTATUS RegQueryValueEx(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
  return RegQueryValueExW(key, name, reserved, type, data, size);
}
inline LSTATUS RegSetValueEx(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  return RegSetValueExW(key, name, reserved, type, data, size);
}
inline HHOOK SetWindowsHookEx(int id, HOOKPROC proc, HINSTANCE module, DWORD thread_id) {
  return SetWindowsHookExW(id, proc, module, thread_id);
}
inline BOOL IsDialogMessage(HWND dialog, LPMSG msg) { return IsDialogMessageW(dialog, msg); }
inline int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return MessageBoxW(owner, text, caption, type);
}
inline LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageW(window, message, wParam, lParam);
}

class CRhinoInput;

// Settings and test hooks of these services.
namespace rhwin {
// Where a Windows file name lands ("" when it is refused).
std::string MapFileName(const std::wstring& name);
// The next `count` opens of the file fail with ERROR_SHARING_VIOLATION.
void FailNextOpens(const std::wstring& name, int count);
int OpenHandleCount();
// Every Sleep, in order (milliseconds); the sleeps still happen.
const std::vector<DWORD>& Sleeps();
void ClearSleeps();
// The registry store file: the setting when set, else $JCAD_REGISTRY_FILE,
// else the default. An empty path returns to the environment.
void SetRegistryFile(const std::string& path);
std::string RegistryFile();
// While on, keys under HKEY_LOCAL_MACHINE cannot be created or written
// (ERROR_ACCESS_DENIED), as for a user without administrator rights.
void SetMachineRegistryDenied(bool denied);
bool MachineRegistryDenied();

// Key names of the input language: Tab, Shift+Tab, Enter, Esc (Escape),
// Space, Up, Down, Left, Right, PageUp, PageDown, Home, End. False when the
// name is not a key.
bool ParseKey(const std::string& name, UINT* vk, bool* shift);
// One key press (down, then up) on the user-interface thread: keyboard
// hooks, then the message hooks, then the focused window.
void PressKey(UINT vk, bool shift = false);
// One key transition. Returns false when a hook swallowed it or a message
// hook turned it into WM_NULL.
bool KeyEvent(UINT vk, bool down);
// Keys of "key" lines wait here for the next Wait(0) or prompt.
void QueueKey(UINT vk, bool shift);
// A key pressed by the n-th CRhinoApp::Wait from now (1: the next one),
// before that wait's queued keys; prompts do not count. Cleared with the
// queue. (Lets a test press Escape between the turns of a long loop.)
void QueueKeyAtWait(UINT vk, bool shift, int n);
size_t QueuedKeyCount();
void ClearQueuedKeys();
// Presses the queued keys (and the "key" lines waiting in the input) now.
void PressQueuedKeys();
int HookCount();  // installed hooks
// For prompts: a queued key as its "key NAME" line.
bool TakeQueuedKeyLine(std::string* line);
// An answer line read by a prompt: a "key" line presses its key (Esc then
// cancels the prompt, Enter answers Enter, other keys only reach the
// hooks); a typed Esc reaches the keyboard hooks too; a "dialog" line is
// refused (the dialogs wait). False when the prompt must read again.
bool PromptAnswer(CRhinoInput& in, std::string& line);
}  // namespace rhwin
