// Stabruplolt: unlocks every locked object and hides it. Asks nothing and
// prints nothing.
#include "kit/checks/deviation_dots.h"
#include "kit/checks/display_modes.h"

class CCommandStabruplolt : public kit::ShellCommand {
 public:
  CCommandStabruplolt();
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Stabruplolt)

// The help page is chosen here again by the language test itself; the
// result is the shell's.
CCommandStabruplolt::CCommandStabruplolt() : kit::ShellCommand("Stabruplolt") {
  ON_wString language;
  AppLanguageName(language);
  CommandHelpUrl = kit::HelpAddress(Info(), language == L"Japanese").c_str();
}

CRhinoCommand::result CCommandStabruplolt::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CheckDocument(context);
  if (!doc) return CRhinoCommand::failure;
  kit::HideLockedObjects(*doc);
  return CRhinoCommand::success;
}
