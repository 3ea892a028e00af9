// Stimond: moves, scales, rotates and flips objects on a base surface or
// polysurface, each object in its own frame on the base.
#include "kit/shell/shell.h"
#include "kit/transforms/transform_engine.h"

namespace {

// A brep base with edge and vertex placement and eight modes.
const kit::EngineProfile kStimondProfile = {
    /*brep_base=*/true,
    /*mode_count=*/8,
    /*edge_options=*/true,
    /*pass_counters=*/true,
    /*scale_1d2d_left=*/CRhinoCommand::failure,
    /*transform_all_flags=*/false,
    /*uv_accepts_text=*/true,
    /*preview_arrows=*/true,
    /*uv_rubber_line=*/false,
    /*redraw_after_every_object=*/false,
};

}  // namespace

class CCommandStimond : public kit::ShellCommand {
 public:
  CCommandStimond() : kit::ShellCommand("Stimond") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    kit::BaseSurfaceTransformEngine engine(*this, kStimondProfile);
    return engine.Run(context);
  }
};

KIT_PLUGIN_SHELL(Stimond)
