// Zaneiriand: removes every per-object display mode of every object, in every
// viewport. Asks nothing and prints nothing.
#include "kit/checks/deviation_dots.h"
#include "kit/checks/display_modes.h"

class CCommandZaneiriand : public kit::ShellCommand {
 public:
  CCommandZaneiriand();
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Zaneiriand)

// The help page is chosen here again by the language test itself; the
// result is the shell's.
CCommandZaneiriand::CCommandZaneiriand() : kit::ShellCommand("Zaneiriand") {
  ON_wString language;
  AppLanguageName(language);
  CommandHelpUrl = kit::HelpAddress(Info(), language == L"Japanese").c_str();
}

CRhinoCommand::result CCommandZaneiriand::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CheckDocument(context);
  if (!doc) return CRhinoCommand::failure;
  kit::ClearDisplayModes(*doc);
  return CRhinoCommand::success;
}
