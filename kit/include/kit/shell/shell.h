// The frame every deliverable carries: command, plug-in and application
// classes, the exported description functions, the interface-language test,
// the help address and the help key.
//
// A deliverable's source reads:
//
//   #include "kit/shell/shell.h"
//   class CCommandBeipoth : public kit::ShellCommand {
//    public:
//     CCommandBeipoth() : kit::ShellCommand("Beipoth") {}
//     CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
//   };
//   KIT_PLUGIN_SHELL(Beipoth)
//   CRhinoCommand::result CCommandBeipoth::RunCommand(...) { ... }
//
// The name must be a row of the deliverables table (kit/src/shell/deliverables.cpp).
#pragma once

#include <string>

#include "rhinoSdk.h"

// Kit code is linked into every plug-in; keep it out of the dynamic symbol
// table so two loaded plug-ins never bind to each other's copy.
#pragma GCC visibility push(hidden)

namespace kit {

// Fixed values of one deliverable (one table for the suite; the GUIDs never change).
struct Deliverable {
  const char* name;
  const wchar_t* plugin_guid;   // upper-case 8-4-4-4-12, no braces
  const wchar_t* command_guid;  // same form
  const char* help_page;        // group folder and page file, "VarazUvor/VarazUvor.htm"
  const char* english_page;     // English page when it differs (null: help_page)
  wchar_t help_letter;          // 'h' (h/H), 'j' (j/J), kAnyTextHelp, or 0 for none
  bool own_local_name;          // LocalCommandName overridden
  unsigned int msc_version;
  unsigned int sdk_service_release;
};
// The help letter of a command whose help page opens for any typed text.
constexpr wchar_t kAnyTextHelp = L'*';

// The row of a deliverable; null when the name is not in the table.
const Deliverable* FindDeliverable(const char* name);
// Every row, in table order; count in *n.
const Deliverable* Deliverables(int* n);

// Interface language name of the id ("Japanese", "English - United States",
// ... "unknown" for ids outside the table).
const wchar_t* LanguageNameOfId(unsigned int id);
// Interface language name from the application's appearance settings.
ON_wString& AppLanguageName(ON_wString& name);
ON_wString AppLanguageName();
bool IsJapanese();  // AppLanguageName() == "Japanese", exact
// The command's document: the context's, else the active one.
CRhinoDoc* CommandDoc(const CRhinoCommandContext& context);
// Picks the text of the interface language (read at each call).
inline const wchar_t* Text(const wchar_t* english, const wchar_t* japanese) {
  return IsJapanese() ? japanese : english;
}

// The help site's base address, ending in '/': JCAD_HELP_SITE when set at
// the first call (the plug-in's load), otherwise the built-in default.
const std::string& HelpSite();
const wchar_t* HelpSiteW();
// Help-page address with its anchor: site + "HALVIK_Corvantis7/<Japanese|English>/Help/"
// + page + "#<Name>_command".
std::string HelpAddress(const Deliverable& d, bool japanese);
// The command line the help key hands to the command processor.
std::string HelpLaunchLine(const Deliverable& d);
// Help key at a prompt that took typed text: when the whole text is the
// deliverable's letter in lower or upper case (any text with kAnyTextHelp),
// hands the launch line for the Japanese page to rhcrt::system. Returns true when it launched. The caller
// asks the same prompt again either way.
bool HelpKeyLaunch(const Deliverable& d, const wchar_t* typed);

// Command base: names, GUID and the help address fixed at load (the
// interface language is read once, in the constructor).
class ShellCommand : public CRhinoCommand {
 public:
  explicit ShellCommand(const char* deliverable_name);
  ~ShellCommand() override;
  ON_UUID CommandUUID() override;
  const wchar_t* EnglishCommandName() override { return m_name; }
  const wchar_t* LocalCommandName() const override;
  bool CommandHelpURL(ON_wString& url) const override { url = CommandHelpUrl; return true; }
  const Deliverable& Info() const { return *m_info; }
  // HelpKeyLaunch with this deliverable's letter.
  bool HelpKey(const wchar_t* typed) const { return HelpKeyLaunch(*m_info, typed); }
  static ON_wString& AppLanguageName(ON_wString& name) { return kit::AppLanguageName(name); }

 protected:
  ON_wString CommandHelpUrl;

 private:
  const Deliverable* m_info;
  ON_wString m_name;
};

// Plug-in base: name, GUID and the build stamp ("Nov 21 2023  14:43:02").
class ShellPlugIn : public CRhinoUtilityPlugIn {
 public:
  ShellPlugIn(const char* deliverable_name, const char* build_stamp);
  ~ShellPlugIn() override;
  ON_UUID PlugInID() const override;
  const wchar_t* PlugInName() const override { return m_name; }
  const wchar_t* PlugInVersion() const override { return m_stamp; }
  int OnLoadPlugIn() override { return 1; }
  void OnUnloadPlugIn() override {}
  const Deliverable& Info() const { return *m_info; }

 private:
  const Deliverable* m_info;
  ON_wString m_name, m_stamp;
};

class ShellApp : public CWinApp {
 public:
  ShellApp() : CWinApp(nullptr) {}
  int InitInstance() override { CWinApp::InitInstance(); return TRUE; }
  int ExitInstance() override { return CWinApp::ExitInstance(); }
};

// Values shared by every deliverable's exports.
constexpr int kIconResourceId = 100;
constexpr unsigned int kMfcVersion = 0xE00;
constexpr unsigned int kSdkVersion = 0x8C006509;
extern const wchar_t* const kDeveloperOrganization;
extern const wchar_t* const kDeveloperAddress;
extern const wchar_t* const kDeveloperCountry;
extern const wchar_t* const kDeveloperPhone;
extern const wchar_t* const kDeveloperFax;
extern const wchar_t* const kDeveloperEmail;
// The row of a deliverable; a name missing from the table (a build fault)
// gets a row with nil GUIDs and no help letter, and a message on stderr.
const Deliverable& RequireDeliverable(const char* name);
// Adds a row that is not part of the suite (a plug-in built by the tests);
// it must be declared before the plug-in's static objects.
class ExtraDeliverable {
 public:
  explicit ExtraDeliverable(const Deliverable& row);
};

}  // namespace kit

#pragma GCC visibility pop

#define KIT_EXPORT extern "C" __attribute__((visibility("default")))

// The 18 exported description functions (C linkage) of one deliverable.
#define KIT_PLUGIN_EXPORTS(Name)                                                                             \
  KIT_PLUGIN_EXPORTS_16(Name)                                                                                 \
  KIT_EXPORT const wchar_t* RhinoPlugInDescription() { return L"" #Name " plug-in for Rhinoceros®"; }        \
  KIT_EXPORT int RhinoPlugInIconResourceId() { return kit::kIconResourceId; }

// The 16 of them without the description and the icon.
#define KIT_PLUGIN_EXPORTS_16(Name)                                                                          \
  KIT_EXPORT const wchar_t* RhinoPlugInName() { return L"" #Name; }                                          \
  KIT_EXPORT const char* RhinoPlugInVersion() { return kit_build_stamp_##Name; }                              \
  KIT_EXPORT const wchar_t* RhinoPlugInId() { return kit::RequireDeliverable(#Name).plugin_guid; }            \
  KIT_EXPORT unsigned int RhinoPlugInMfcVersion() { return kit::kMfcVersion; }                                \
  KIT_EXPORT unsigned int RhinoPlugInMscVersion() { return kit::RequireDeliverable(#Name).msc_version; }      \
  KIT_EXPORT unsigned int RhinoPlugInSdkVersion() { return kit::kSdkVersion; }                                \
  KIT_EXPORT unsigned int RhinoPlugInSdkServiceRelease() {                                                    \
    return kit::RequireDeliverable(#Name).sdk_service_release;                                                \
  }                                                                                                           \
  KIT_EXPORT bool RhinoPlugInUsesMfc() { return false; }                                                      \
  KIT_EXPORT const wchar_t* RhinoPlugInDeveloperOrganization() { return kit::kDeveloperOrganization; }        \
  KIT_EXPORT const wchar_t* RhinoPlugInDeveloperAddress() { return kit::kDeveloperAddress; }                  \
  KIT_EXPORT const wchar_t* RhinoPlugInDeveloperCountry() { return kit::kDeveloperCountry; }                  \
  KIT_EXPORT const wchar_t* RhinoPlugInDeveloperPhone() { return kit::kDeveloperPhone; }                      \
  KIT_EXPORT const wchar_t* RhinoPlugInDeveloperFax() { return kit::kDeveloperFax; }                          \
  KIT_EXPORT const wchar_t* RhinoPlugInDeveloperEmail() { return kit::kDeveloperEmail; }                      \
  KIT_EXPORT const wchar_t* RhinoPlugInDeveloperWebsite() { return kit::HelpSiteW(); }                        \
  KIT_EXPORT const wchar_t* RhinoPlugInUpdateURL() { return kit::HelpSiteW(); }

// Defines C<Name>PlugIn and C<Name>App, the three static objects (plug-in
// first, then the command, then the application), the accessor
// <Name>PlugIn() and the exports. The command class CCommand<Name> must be
// defined before this line.
#define KIT_PLUGIN_SHELL(Name)                \
  KIT_SHELL_OBJECTS_(Name, kit::ShellPlugIn, ) \
  KIT_PLUGIN_EXPORTS(Name)

// The shell's classes and static objects on a plug-in base, with further
// members of the plug-in class.
#define KIT_SHELL_OBJECTS_(Name, PlugInBase, Members)                                  \
  static const char kit_build_stamp_##Name[] = __DATE__ "  " __TIME__;                 \
  class C##Name##PlugIn : public PlugInBase {                                          \
   public:                                                                             \
    C##Name##PlugIn() : PlugInBase(#Name, kit_build_stamp_##Name) {}                   \
    Members                                                                            \
  };                                                                                   \
  class C##Name##App : public kit::ShellApp {};                                        \
  static C##Name##PlugIn the##Name##PlugIn;                                            \
  static CCommand##Name the##Name##Command;                                            \
  static C##Name##App the##Name##App;                                                   \
  C##Name##PlugIn& Name##PlugIn() { return the##Name##PlugIn; }
