// The platform services plug-ins call: files over the public folder, the
// registry store, thread hooks with keys from scripts and prompts, Sleep.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support.h"

namespace fs = std::filesystem;

namespace {

// Fixture for the platform-service tests: around each test it empties the recorded sleeps and
// allows machine registry keys again, and it reads files back whole.
class WinServicesTest : public jtest::HostTest {
 protected:
  // The base SetUp runs first; the sleep record is then emptied so Sleeps() in a test lists only
  // that test's calls.
  void SetUp() override {
    HostTest::SetUp();
    rhwin::ClearSleeps();
    rhwin::SetMachineRegistryDenied(false);
  }
  // Denial is lifted before the base TearDown, so a test that denies machine keys leaves nothing
  // denied for the next one.
  void TearDown() override {
    rhwin::SetMachineRegistryDenied(false);
    HostTest::TearDown();
  }
  // Binary mode keeps the bytes exact, so the registry test can compare stored text, \r\n
  // included, byte for byte.
  std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
};

// CreateFileW with no security attributes and no template; the tests vary only the name, access,
// sharing and disposition.
HANDLE Open(const wchar_t* name, DWORD access, DWORD share, DWORD disposition) {
  return CreateFileW(name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Read-write access and read-write sharing, the pair most opens here use.
constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;

// ---------------------------------------------------------------- files

TEST_F(WinServicesTest, PublicFolderFilesAreCreatedReadAndTruncated) {
  // The backslash path under the public folder lands in PublicDir(); CREATE_ALWAYS makes the file.
  HANDLE h = Open(L"C:\\Users\\Public\\Probe_Info", kRW, kShareRW, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const double v[2] = {12.5, -3.0};
  DWORD n = 0;
  // Both doubles, 2 x 8 = 16 bytes.
  ASSERT_TRUE(WriteFile(h, v, 16, &n, nullptr));
  EXPECT_EQ(n, 16u);
  ASSERT_TRUE(CloseHandle(h));
  // The first close released the handle, so a second close of the same value fails.
  EXPECT_FALSE(CloseHandle(h));  // a handle closes once
  EXPECT_EQ(fs::file_size(PublicDir() + "/Probe_Info"), 16u);

  // Reads at an offset; a read past the end succeeds with the bytes there are.
  h = Open(L"c:/users/public/Probe_Info", GENERIC_READ, kShareRW, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Offset 8 skips the first double, so the 16-byte read finds only 8 bytes: n is 8 and got[0] is
  // -3.0.
  EXPECT_EQ(SetFilePointer(h, 8, nullptr, FILE_BEGIN), 8u);
  double got[2] = {0, 0};
  ASSERT_TRUE(ReadFile(h, got, 16, &n, nullptr));
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(got[0], -3.0);
  // At the end of the file ReadFile still succeeds, reporting zero bytes.
  ASSERT_TRUE(ReadFile(h, got, 8, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(WriteFile(h, v, 8, &n, nullptr)) << "opened for reading only";
  CloseHandle(h);

  // Create-always replaces; open-always keeps; open-existing needs the file.
  h = Open(L"C:\\Users\\Public\\Probe_Info", kRW, kShareRW, CREATE_ALWAYS);
  // Over an existing file CREATE_ALWAYS still returns a handle, sets ERROR_ALREADY_EXISTS and cuts
  // the file to 0 bytes.
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  CloseHandle(h);
  EXPECT_EQ(fs::file_size(PublicDir() + "/Probe_Info"), 0u);
  // OPEN_EXISTING on a missing name gives no handle and ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(Open(L"C:\\Users\\Public\\Missing", GENERIC_READ, kShareRW, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  h = Open(L"C:\\Users\\Public\\Made", kRW, kShareRW, OPEN_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(fs::exists(PublicDir() + "/Made"));
  // A path outside the public folder is refused even with OPEN_ALWAYS.
  EXPECT_EQ(Open(L"D:\\elsewhere\\x", GENERIC_READ, kShareRW, OPEN_ALWAYS), INVALID_HANDLE_VALUE);
  // Every handle opened above was closed, so the host tracks none.
  EXPECT_EQ(rhwin::OpenHandleCount(), 0);
}

TEST_F(WinServicesTest, RelativeNamesAreTakenFromTheCurrentFolder) {
  const fs::path here = fs::current_path();
  fs::current_path(PublicDir());
  // The name resolves against the current folder and sub\.. cancels out, so the file lands
  // directly in PublicDir().
  HANDLE h = Open(L"sub\\..\\rel.qd3", kRW, kShareRW, CREATE_ALWAYS);
  // The folder is restored before the assertion, so a failing ASSERT cannot leave later tests
  // running in PublicDir().
  fs::current_path(here);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(fs::exists(PublicDir() + "/rel.qd3"));
}

// A second open fails when either side does not share what the other does.
TEST_F(WinServicesTest, SharingModesAreCheckedAmongOpenHandles) {
  // One sharing case: how the first handle opens, how the second asks, and whether the second must
  // succeed.
  struct Case {
    DWORD first_access, first_share, second_access, second_share;
    bool second_opens;
  } cases[] = {
      {kRW, kShareRW, kRW, kShareRW, true},
      {kRW, FILE_SHARE_READ, GENERIC_READ, kShareRW, true},
      {kRW, FILE_SHARE_READ, kRW, kShareRW, false},         // the first does not share writing
      {GENERIC_READ, kShareRW, GENERIC_READ, 0, false},     // the second does not share the first's reading
      {GENERIC_WRITE, kShareRW, GENERIC_READ, FILE_SHARE_READ, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first_access) + "/" + std::to_string(c.first_share) + " then " +
                 std::to_string(c.second_access) + "/" + std::to_string(c.second_share));
    HANDLE a = Open(L"C:\\Users\\Public\\Shared", c.first_access, c.first_share, OPEN_ALWAYS);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    HANDLE b = Open(L"C:\\Users\\Public\\Shared", c.second_access, c.second_share, OPEN_ALWAYS);
    // The second open succeeds only when each side shares what the other asks; in the third case
    // the first shares only reading, so a writer is refused.
    EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.second_opens);
    // A refusal must report ERROR_SHARING_VIOLATION rather than some other failure.
    if (b != INVALID_HANDLE_VALUE) CloseHandle(b);
    else EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // Closing the first handle leaves no open handle on Shared when the next case starts.
    CloseHandle(a);
  }
  // A refused create-always leaves the file as it was.
  HANDLE a = Open(L"C:\\Users\\Public\\Kept", kRW, 0, CREATE_ALWAYS);
  DWORD n = 0;
  WriteFile(a, "abcd", 4, &n, nullptr);
  // Kept is held with share 0, so this CREATE_ALWAYS is refused before it truncates, and the four
  // bytes survive.
  EXPECT_EQ(Open(L"C:\\Users\\Public\\Kept", kRW, kShareRW, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  CloseHandle(a);
  EXPECT_EQ(ReadAll(PublicDir() + "/Kept"), "abcd");
}

TEST_F(WinServicesTest, InjectedOpenFailuresAndSleepsAreCounted) {
  // The next two opens of Busy fail; the second spells it with a lowercase drive and forward
  // slashes and still uses up an injected failure, so both spellings name one file.
  rhwin::FailNextOpens(L"C:\\Users\\Public\\Busy", 2);
  EXPECT_EQ(Open(L"C:\\Users\\Public\\Busy", kRW, kShareRW, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Open(L"c:/Users/Public/Busy", kRW, kShareRW, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  // Both injected failures are used up, so the third open succeeds.
  HANDLE h = Open(L"C:\\Users\\Public\\Busy", kRW, kShareRW, CREATE_ALWAYS);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // Each Sleep is recorded with its argument, in call order.
  Sleep(1);
  Sleep(2);
  EXPECT_EQ(rhwin::Sleeps(), (std::vector<DWORD>{1, 2}));
}

// ---------------------------------------------------------------- registry

const wchar_t kKey[] = L"SOFTWARE\\HALVIK-ZT\\Rhinoceros\\5.0\\halvik_setting";

// Creating under HKEY_LOCAL_MACHINE reports a new key; the value is absent until set, and setting
// it writes the store file.
TEST_F(WinServicesTest, RegistryKeysAndDwordValuesLiveInTheStoreFile) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            &key, &disposition),
            (LSTATUS)ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  DWORD value = 0, type = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(key, L"valeue_ring_bool_finished", nullptr, &type, (BYTE*)&value, &size),
            (LSTATUS)ERROR_FILE_NOT_FOUND);
  const DWORD one = 1;
  ASSERT_EQ(RegSetValueExW(key, L"valeue_ring_bool_finished", 0, REG_DWORD, (const BYTE*)&one, 4),
            (LSTATUS)ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), (LSTATUS)ERROR_SUCCESS);
  // The key was already closed, so closing it again fails.
  EXPECT_NE(RegCloseKey(key), (LSTATUS)ERROR_SUCCESS);

  // The store is text: the full key path in brackets, then each value as "name"=dword: with eight
  // hex digits.
  const std::string store = ReadAll(rhwin::RegistryFile());
  EXPECT_NE(store.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\HALVIK-ZT\\Rhinoceros\\5.0\\halvik_setting]"),
            std::string::npos)
      << store;
  EXPECT_NE(store.find("\"valeue_ring_bool_finished\"=dword:00000001"), std::string::npos) << store;

  // Another process's change is seen at the next query (the key names
  // compare without case).
  std::string changed = store;
  // 00000001 becomes 0000002a (42); a stray line and an unclosed bracket are appended, and the
  // reopen must still find the value.
  changed.replace(changed.find("dword:00000001"), 14, "dword:0000002a");
  std::ofstream(rhwin::RegistryFile(), std::ios::binary | std::ios::trunc) << changed << "garbage line\n[";
  // The key path differs only in case, yet the existing key is opened, not a new one made.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"software\\halvik-zt\\rhinoceros\\5.0\\HALVIK_SETTING", 0, nullptr,
                            0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
            (LSTATUS)ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  size = 4;
  // The value name in upper case still matches, and the query sees 42 from the edited file.
  ASSERT_EQ(RegQueryValueExW(key, L"VALEUE_RING_BOOL_FINISHED", nullptr, &type, (BYTE*)&value, &size),
            (LSTATUS)ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(value, 42u);
  // Two bytes cannot hold the 4-byte dword: the call reports ERROR_MORE_DATA and sets size to the
  // 4 bytes needed.
  BYTE small[2];
  size = 2;
  EXPECT_EQ(RegQueryValueExW(key, L"valeue_ring_bool_finished", nullptr, &type, small, &size),
            (LSTATUS)ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  RegCloseKey(key);
}

// A binary value wrapped over lines, as the platform's registry editor
// writes it, was cut at the next rewrite and comments vanished: every line
// the store does not change is written back as it was, and the wrapped
// value reads whole.
TEST_F(WinServicesTest, ARewriteKeepsWrappedValuesCommentsAndUnknownLines) {
  // A header, a comment, a hex value continued on a second line after a trailing backslash, a
  // qword, a \r\n blank line, then a second key.
  const std::string before =
      "Windows Registry Editor Version 5.00\n\n; kept by hand\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\HALVIK-ZT\\Rhinoceros\\5.0\\halvik_setting]\n"
      "\"blob\"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,\\\n"
      "  18,19,1a\n"
      "\"odd\"=qword:00000000000000ff\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\jcad]\n"
      "\"v\"=dword:00000002";
  // The one line the set must add to the first key's block.
  const std::string after_key = "\"valeue_ring_bool_finished\"=dword:00000001\n";
  jtest::WriteAll(rhwin::RegistryFile(), before);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &key), (LSTATUS)ERROR_SUCCESS);
  BYTE blob[64];
  DWORD type = 0, size = sizeof blob;
  // The wrapped value reads as one: 23 bytes on the first line plus 3 on the next make 26, the
  // last 0x1a.
  ASSERT_EQ(RegQueryValueExW(key, L"blob", nullptr, &type, blob, &size), (LSTATUS)ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_BINARY);
  ASSERT_EQ(size, 26u) << "23 bytes on the first line, 3 on its continuation";
  EXPECT_EQ(blob[25], 0x1a);
  const DWORD one = 1;
  ASSERT_EQ(RegSetValueExW(key, L"valeue_ring_bool_finished", 0, REG_DWORD, (const BYTE*)&one, 4),
            (LSTATUS)ERROR_SUCCESS);
  RegCloseKey(key);
  const std::string after = ReadAll(rhwin::RegistryFile());
  // The new line goes just before the \r\n blank line that ends the first key's block; every other
  // byte stays as it was.
  const size_t second_key = before.find("\r\n[HKEY_CURRENT_USER");
  EXPECT_EQ(after, before.substr(0, second_key) + after_key + before.substr(second_key)) << after;
}

TEST_F(WinServicesTest, DeniedMachineKeysStoreNothing) {
  // While denied, creating under HKEY_LOCAL_MACHINE fails with ERROR_ACCESS_DENIED and leaves key
  // null; setting through the null key is ERROR_INVALID_HANDLE and no store file appears.
  rhwin::SetMachineRegistryDenied(true);
  HKEY key = nullptr;
  DWORD disposition = 0;
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
            (LSTATUS)ERROR_ACCESS_DENIED);
  EXPECT_EQ(key, nullptr);
  const DWORD one = 1;
  EXPECT_EQ(RegSetValueExW(key, L"v", 0, REG_DWORD, (const BYTE*)&one, 4), (LSTATUS)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(fs::exists(rhwin::RegistryFile()));
  // The user's own keys stay writable.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\jcad", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            &disposition),
            (LSTATUS)ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, L"v", 0, REG_DWORD, (const BYTE*)&one, 4), (LSTATUS)ERROR_SUCCESS);
  RegCloseKey(key);
}

// ---------------------------------------------------------------- hooks and keys

// What the keyboard hooks of a test saw.
struct Seen {
  // The key code the hook got; Swallow adds 1000 to mark its own entries.
  WPARAM vk;
  // Bit 31 of lParam, the transition flag, set when the key goes up.
  bool up;
};
// The hooks and the tests share these three globals; HookLoopTest's SetUp resets them.
std::vector<Seen> g_seen;
// The watcher's hook, null once removed; WatchEscape passes it to CallNextHookEx.
HHOOK g_watch = nullptr;
bool g_cancelled = false;

// The shape of an Escape watcher: the first Escape key-down sets the flag
// and removes the hook; the key still goes on.
LRESULT CALLBACK WatchEscape(int code, WPARAM wParam, LPARAM lParam) {
  // Every call is recorded before the Escape check, whatever the code.
  g_seen.push_back({wParam, (lParam & 0x80000000) != 0});
  // Only a key-down Escape with HC_ACTION fires; a key-up has bit 31 set.
  if (code == HC_ACTION && wParam == VK_ESCAPE && !(lParam & 0x80000000)) {
    g_cancelled = true;
    // The watcher unhooks inside its own call, so the Escape's key-up never reaches it and g_seen
    // keeps one entry.
    UnhookWindowsHookEx(g_watch);
    g_watch = nullptr;
    // Returning 0 lets the key go on to be processed; a nonzero return, as Swallow gives, would
    // stop it.
    return 0;
  }
  // Any other key goes on down the chain to older hooks.
  return CallNextHookEx(g_watch, code, wParam, lParam);
}

// A command whose loop lets the application wait and polls the flag.
class HookLoopTest : public WinServicesTest {
 protected:
  void SetUp() override {
    WinServicesTest::SetUp();
    g_seen.clear();
    g_cancelled = false;
    g_watch = nullptr;
  }
  // A watcher still installed, as when the loop runs out with no Escape, is removed so no hook
  // carries into the next test.
  void TearDown() override {
    if (g_watch) UnhookWindowsHookEx(g_watch);
    g_watch = nullptr;
    WinServicesTest::TearDown();
  }
  // TestLoop installs the watcher for the application's thread, then waits up to 100 times,
  // returning cancel as soon as the flag is set.
  jtest::TestCommand m_loop{L"TestLoop", [this](const CRhinoCommandContext&) {
                              g_watch = SetWindowsHookExW(WH_KEYBOARD, WatchEscape, RhinoApp().RhinoInstanceHandle(),
                                                          AfxGetThread()->m_nThreadID);
                              // m_passes outlives the command, so a test reads 0 when the first
                              // Wait took the key and 100 when no Escape came.
                              for (m_passes = 0; m_passes < 100; m_passes++) {
                                RhinoApp().Wait(0);
                                if (g_cancelled) return CRhinoCommand::cancel;
                              }
                              return CRhinoCommand::success;
                            }};
  int m_passes = 0;
};

TEST_F(HookLoopTest, AKeyLineReachesTheKeyboardHookOnKeyDownDuringWait) {
  // The key line is queued either before or after the command; either way the first Wait must
  // deliver the key-down.
  for (bool queued_first : {false, true}) {
    SCOPED_TRACE(queued_first ? "key line before the command" : "key line after the command");
    g_seen.clear();
    g_cancelled = false;
    std::vector<std::string> lines = queued_first ? std::vector<std::string>{"key Esc", "TestLoop => cancel"}
                                                  : std::vector<std::string>{"TestLoop => cancel", "key Esc"};
    ASSERT_EQ(Run(lines), 0) << Output();
    EXPECT_EQ(m_passes, 0) << "the first wait takes the key";
    ASSERT_EQ(g_seen.size(), 1u) << "the hook removed itself before the key went up";
    EXPECT_EQ(g_seen[0].vk, (WPARAM)VK_ESCAPE);
    EXPECT_FALSE(g_seen[0].up);
    // Having removed itself, the watcher leaves no hook behind.
    EXPECT_EQ(rhwin::HookCount(), 0);
  }
}

TEST_F(HookLoopTest, WithoutAKeyTheLoopRunsOutAndOtherKeysPass) {
  ASSERT_EQ(Run({"TestLoop", "key Tab"}), 0) << Output();
  EXPECT_EQ(m_passes, 100);
  EXPECT_FALSE(g_cancelled);
  // Tab went down and up; both reached the hook, which passed them on.
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_FALSE(g_seen[0].up);
  EXPECT_TRUE(g_seen[1].up);
}

// Swallows every key; it marks what it saw with 1000 added.
LRESULT CALLBACK Swallow(int code, WPARAM wParam, LPARAM lParam) {
  (void)code;
  // The +1000 tells Swallow's records from the watcher's in g_seen.
  g_seen.push_back({wParam + 1000, (lParam & 0x80000000) != 0});
  // A nonzero return stops the key: no older hook sees it.
  return 1;
}

TEST_F(HookLoopTest, TheNewestHookComesFirstAndOneMayStopTheChain) {
  // Swallow is installed first and the watcher last; the newest hook is called first.
  HHOOK a = SetWindowsHookExW(WH_KEYBOARD, Swallow, nullptr, GetCurrentThreadId());
  g_watch = SetWindowsHookExW(WH_KEYBOARD, WatchEscape, nullptr, GetCurrentThreadId());
  ASSERT_NE(a, nullptr);
  // A thread id other than the caller's is refused with a null hook.
  EXPECT_EQ(SetWindowsHookExW(WH_KEYBOARD, Swallow, nullptr, GetCurrentThreadId() + 1), nullptr)
      << "hooks of other threads are not offered";
  // Tab: the watcher passes it on, the older hook swallows it.
  rhwin::PressKey(VK_TAB);
  // Tab down: the watcher records it and chains, Swallow records it plus 1000 and stops; Tab up
  // repeats this, giving four entries.
  ASSERT_EQ(g_seen.size(), 4u);
  EXPECT_EQ(g_seen[0].vk, (WPARAM)VK_TAB);
  EXPECT_EQ(g_seen[1].vk, (WPARAM)VK_TAB + 1000);
  // The fourth entry is Swallow's record of the key-up.
  EXPECT_TRUE(g_seen[3].up);
  EXPECT_TRUE(UnhookWindowsHookEx(a));
  EXPECT_FALSE(UnhookWindowsHookEx(a)) << "a second removal has no effect";
}

// A prompt's Escape reaches an armed watcher first, then cancels the prompt.
TEST_F(HookLoopTest, AnEscapeAtAPromptReachesTheHookAndCancels) {
  // TestAsk arms the watcher and asks for a point; a cancelled prompt ends the command with
  // cancel.
  jtest::TestCommand ask(L"TestAsk", [](const CRhinoCommandContext&) {
    g_watch = SetWindowsHookExW(WH_KEYBOARD, WatchEscape, nullptr, GetCurrentThreadId());
    CRhinoGetPoint gp;
    gp.SetCommandPrompt(L"Point");
    return gp.GetPoint() == CRhinoGet::cancel ? CRhinoCommand::cancel : CRhinoCommand::success;
  });
  // Both the key line and the prompt's own Esc answer must reach the watcher, which sets
  // g_cancelled.
  for (const char* answer : {"key Esc", "Esc"}) {
    SCOPED_TRACE(answer);
    g_seen.clear();
    g_cancelled = false;
    ASSERT_EQ(Run({"TestAsk => cancel", answer}), 0) << Output();
    EXPECT_TRUE(g_cancelled);
  }
  // Other keys only reach the hooks: the prompt goes on to its answer.
  g_seen.clear();
  // Tab passes through the hooks and the prompt still takes the point 1,2,3.
  ASSERT_EQ(Run({"TestAsk => success", "key Tab", "1,2,3"}), 0) << Output();
  EXPECT_FALSE(g_seen.empty());
  // No Escape came, so the watcher is still installed and is removed here.
  if (g_watch) UnhookWindowsHookEx(g_watch);
  g_watch = nullptr;
  // An unknown key name makes the run fail with a message.
  EXPECT_NE(Run({"key Nowhere"}), 0);
  EXPECT_NE(Output().find("key takes one key"), std::string::npos);
}

}  // namespace
