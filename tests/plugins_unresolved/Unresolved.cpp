// A plug-in whose command calls a function no library defines: the dynamic
// linker refuses it, as it refuses a plug-in built against another layer.
#include "kit/shell/shell.h"

namespace {
const kit::Deliverable kUnresolvedRow = {"Unresolved", L"3B0E6C52-8D4A-4F6B-9C1E-2A7D5F3E9B10",
                                         L"6F2A9D13-4C7B-4E58-A3D0-91B6E8C2F475", "", nullptr, 0, false, 0x791,
                                         0x900088A5};
const kit::ExtraDeliverable kUnresolved(kUnresolvedRow);
}  // namespace

extern "C" int jcad_function_no_library_defines();

class CCommandUnresolved : public kit::ShellCommand {
 public:
  CCommandUnresolved() : kit::ShellCommand("Unresolved") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext&) override {
    return jcad_function_no_library_defines() ? success : failure;
  }
};

KIT_PLUGIN_SHELL(Unresolved)
