// Zeitheith: slides sets of objects across a base surface from a base point
// to a new location, turning them with the surface normal so that they keep
// their attitude to the surface.
#include <memory>

#include "kit/transforms/mode_previews.h"
#include "kit/transforms/normal_rotation.h"
#include "kit/transforms/object_moves.h"
#include "kit/shell/shell.h"

class CCommandZeitheith : public kit::ShellCommand {
 public:
  CCommandZeitheith() : kit::ShellCommand("Zeitheith") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Zeitheith)

namespace {

// A point of the surface and its normal, from the surface point nearest to p.
struct SurfacePoint {
  double s = 0.0, t = 0.0;
  ON_3dPoint p;
  ON_3dVector n;
};
bool NearestOnSurface(const ON_Surface& surface, const ON_3dPoint& q, SurfacePoint& out) {
  if (!surface.GetClosestPoint(q, &out.s, &out.t)) return false;
  out.p = surface.PointAt(out.s, out.t);
  out.n = surface.NormalAt(out.s, out.t);
  return true;
}

// Moves a copy by T - B and turns it about T by the rotation carrying the
// normal at B onto the normal at T.
void Slide(ON_Geometry& copy, const SurfacePoint& B, const SurfacePoint& T) {
  copy.Translate(T.p - B.p);
  kit::NormalToNormalRotation(B.p, B.n, T.p, T.n).Apply(copy);
}

// "New location": the set slid to the surface point under the cursor.
class CHalvikGetPoint : public kit::GetPointWithObjectGetter {
 public:
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override {
    SurfacePoint T;
    if (!m_surface || !NearestOnSurface(*m_surface, P, T)) return;
    for (int i = 0; i < m_count && i < m_go.ObjectCount(); i++) {
      const CRhinoObjRef& ref = m_go.Object(i);
      const kit::CopyKind kind = kit::CopyKindOf(ref);
      if (kind == kit::CopyKind::None) continue;
      std::unique_ptr<ON_Geometry> copy(kit::DuplicateForMove(ref, kind));
      if (!copy) {
        RhinoApp().Print("%s", kit::NoCopyMessage(kind));
        return;
      }
      Slide(*copy, m_B, T);
      kit::DrawMovedCopy(dp, *copy);
    }
  }
  const ON_Surface* m_surface = nullptr;
  int m_count = 0;
  SurfacePoint m_B;
  CRhinoDoc* m_doc = nullptr;
};

}  // namespace

CRhinoCommand::result CCommandZeitheith::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  std::unique_ptr<ON_Surface> base;
  const CRhinoCommand::result picked = kit::PickBaseSurface(*this, base);
  if (!base) return picked;

  for (;;) {
    CRhinoGetObject go;
    if (!kit::PickObjectSet(go, kit::Text(L"Select objects to move", L"移動させるオブジェクトを選択")))
      return CRhinoCommand::success;

    CRhinoGetPoint gb;
    gb.SetCommandPrompt(kit::Text(L"Base point on surface", L"サーフェス上の基準となるポイントをクリック"));
    gb.Constrain(*base, false);
    if (gb.GetPoint() != CRhinoGet::point) return CRhinoCommand::success;
    SurfacePoint B;
    if (!NearestOnSurface(*base, gb.Point(), B)) continue;

    CHalvikGetPoint gp;
    gp.m_surface = base.get();
    gp.m_count = go.ObjectCount();
    gp.m_go = go;
    gp.m_B = B;
    gp.m_doc = doc;
    gp.SetCommandPrompt(kit::Text(L"New location or input(x,y,z)", L"移動先のポイントをクリック、または(x,y,z)で数値入力"));
    gp.Constrain(*base, false);
    if (gp.GetPoint() != CRhinoGet::point) return CRhinoCommand::success;
    SurfacePoint T;
    if (!NearestOnSurface(*base, gp.Point(), T)) continue;

    for (int i = 0; i < go.ObjectCount(); i++) {
      const CRhinoObjRef& ref = go.Object(i);
      const kit::CopyKind kind = kit::CopyKindOf(ref);
      if (kind == kit::CopyKind::None) continue;
      ON_Geometry* copy = kit::DuplicateForMove(ref, kind);
      if (!copy) {
        RhinoApp().Print("%s", kit::NoCopyMessage(kind));
        break;
      }
      Slide(*copy, B, T);
      kit::ReplaceWithMoved(*doc, ref, copy);
      doc->Redraw();
    }
  }
}
