// The plug-in frame shared by every deliverable.
#include "kit/shell/shell.h"

#include <cstdlib>

namespace kit {

const wchar_t* const kDeveloperOrganization = L"HALVIK-ZT";
// Contact texts are not published with the suite.
const wchar_t* const kDeveloperAddress = L"";
const wchar_t* const kDeveloperCountry = L"";
const wchar_t* const kDeveloperPhone = L"";
const wchar_t* const kDeveloperFax = L"";
const wchar_t* const kDeveloperEmail = L"";

namespace {

const char kDefaultHelpSite[] = "https://help.example.com/";
const char kProductFolder[] = "HALVIK_Corvantis7/";
const char kLaunchPrefix[] = "start chrome.exe --window-position=120,160 --window-size=400,600 ";

struct LanguageRow {
  unsigned int id;
  const wchar_t* name;
};
const LanguageRow kLanguages[] = {
    {1028, L"Chinese - Taiwan"}, {1029, L"Czech"},          {1031, L"German - Germany"},
    {1033, L"English - United States"}, {1034, L"Spanish - Spain"}, {1036, L"French - France"},
    {1040, L"Italian - Italy"},  {1041, L"Japanese"},       {1042, L"Korean"},
    {1045, L"Polish"},           {2052, L"Chinese - China"},
};

}  // namespace

// Matches the Windows language identifier against the table; an id that is not listed gives
// "unknown".
const wchar_t* LanguageNameOfId(unsigned int id) {
  for (const LanguageRow& r : kLanguages)
    if (r.id == id) return r.name;
  return L"unknown";
}

// Reads the application's language setting on every call, so a changed setting shows on the next
// call. This form fills and returns its argument.
ON_wString& AppLanguageName(ON_wString& name) {
  const CRhinoAppAppearanceSettings settings = RhinoApp().AppSettings().AppearanceSettings(false);
  name = LanguageNameOfId(settings.m_language_identifier);
  return name;
}

ON_wString AppLanguageName() {
  ON_wString name;
  return AppLanguageName(name);
}

// This compares display names, so a language id missing from the table never counts as Japanese.
bool IsJapanese() { return AppLanguageName() == L"Japanese"; }

// The site is built once, on the first call, and cached for the life of the process.
const std::string& HelpSite() {
  static const std::string site = [] {
    // Only web addresses: a file:// site would open any local file.
    const char* env = std::getenv("JCAD_HELP_SITE");
    const std::string given = env ? env : "";
    // Only http and https prefixes are accepted; any other value, or an unset variable, gives the
    // default site.
    const bool web = given.compare(0, 8, "https://") == 0 || given.compare(0, 7, "http://") == 0;
    std::string s = web && given.size() > 8 ? given : kDefaultHelpSite;
    // A trailing slash is added when missing, so the path parts in HelpAddress append directly.
    if (s.back() != '/') s += '/';
    return s;
  }();
  return site;
}

// Made once from the cached site, so the returned pointer stays valid for the process.
const wchar_t* HelpSiteW() {
  static const ON_wString site(HelpSite().c_str());
  return site;
}

// English uses english_page when it is set and help_page otherwise. The address is the site, the
// product folder, the language folder, "/Help/", the page, and then an anchor made of the
// deliverable name plus "_command".
std::string HelpAddress(const Deliverable& d, bool japanese) {
  const char* page = (!japanese && d.english_page) ? d.english_page : d.help_page;
  return HelpSite() + kProductFolder + (japanese ? "Japanese" : "English") + "/Help/" + page + "#" + d.name +
         "_command";
}

// Always uses the Japanese page, after a shell prefix that opens a browser window at a fixed
// position and size.
std::string HelpLaunchLine(const Deliverable& d) { return kLaunchPrefix + HelpAddress(d, true); }

// A help_letter of 0 turns the key off, and kAnyTextHelp opens help for any typed text. Otherwise
// the typed text must be exactly that one letter, in either case.
bool HelpKeyLaunch(const Deliverable& d, const wchar_t* typed) {
  if (!d.help_letter || !typed) return false;
  const ON_wString text(typed);
  if (d.help_letter == kAnyTextHelp) {
    rhcrt::system(HelpLaunchLine(d).c_str());
    return true;
  }
  const wchar_t lower[2] = {d.help_letter, 0};
  // The upper case is found by ASCII offset, which fits only a lowercase Latin letter; 'h' gives
  // 'H', for example.
  const wchar_t upper[2] = {(wchar_t)(d.help_letter - L'a' + L'A'), 0};
  if (text != lower && text != upper) return false;
  rhcrt::system(HelpLaunchLine(d).c_str());  // result ignored: the prompt is asked again
  return true;
}

ShellCommand::ShellCommand(const char* deliverable_name)
    : CRhinoCommand(false, false, nullptr, false), m_info(&RequireDeliverable(deliverable_name)),
      m_name(deliverable_name) {
  // The help URL follows the language in effect when the command is constructed, not when it runs.
  ON_wString language;
  AppLanguageName(language);
  // A deliverable without a help page has no help address.
  if (m_info->help_page && *m_info->help_page) CommandHelpUrl = HelpAddress(*m_info, language == L"Japanese").c_str();
}

ShellCommand::~ShellCommand() = default;

ON_UUID ShellCommand::CommandUUID() { return ON_UuidFromString(m_info->command_guid); }

// With own_local_name set, the deliverable name itself is the local command name instead of the
// base class's name.
const wchar_t* ShellCommand::LocalCommandName() const {
  return m_info->own_local_name ? m_name.Array() : CRhinoCommand::LocalCommandName();
}

ShellPlugIn::ShellPlugIn(const char* deliverable_name, const char* build_stamp)
    : m_info(&RequireDeliverable(deliverable_name)), m_name(deliverable_name), m_stamp(build_stamp) {
  HelpSite();  // the site is fixed when the plug-in loads
}

ShellPlugIn::~ShellPlugIn() = default;

ON_UUID ShellPlugIn::PlugInID() const { return ON_UuidFromString(m_info->plugin_guid); }

// Falls back to the active document when the context carries none.
CRhinoDoc* CommandDoc(const CRhinoCommandContext& context) {
  return context.Document() ? context.Document() : RhinoApp().ActiveDoc();
}

}  // namespace kit
