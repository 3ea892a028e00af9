// Dumeifound: moves, scales and rotates objects on one base surface, each
// object in its own frame on the surface.
#include "kit/shell/shell.h"
#include "kit/transforms/transform_engine.h"

namespace {

// One untrimmed surface as the base, seven modes (no Flip), no edges.
const kit::EngineProfile kDumeifoundProfile = {
    /*brep_base=*/false,
    /*mode_count=*/7,
    /*edge_options=*/false,
    /*pass_counters=*/false,
    /*scale_1d2d_left=*/CRhinoCommand::nothing,
    /*transform_all_flags=*/true,
    /*uv_accepts_text=*/false,
    /*preview_arrows=*/false,
    /*uv_rubber_line=*/true,
    /*redraw_after_every_object=*/true,
};

}  // namespace

class CCommandDumeifound : public kit::ShellCommand {
 public:
  CCommandDumeifound() : kit::ShellCommand("Dumeifound") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    kit::BaseSurfaceTransformEngine engine(*this, kDumeifoundProfile);
    return engine.Run(context);
  }
};

KIT_PLUGIN_SHELL(Dumeifound)
