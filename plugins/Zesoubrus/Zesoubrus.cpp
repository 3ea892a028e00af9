// Zesoubrus: makes the control-point net of picked surfaces symmetric about
// the world plane x = 0. The rows of the first direction are paired from
// both ends; one half is overwritten with the mirror of the other and a
// middle row is pressed onto the plane. A net closed round its first
// direction with its seam row stored twice pairs the same way, its seam
// rows pressed onto the plane.
#include <memory>

#include "kit/grips/grip_selection.h"
#include "kit/grips/seam_twins.h"
#include "kit/shell/shell.h"

class CCommandZesoubrus : public kit::ShellCommand {
 public:
  CCommandZesoubrus() : kit::ShellCommand("Zesoubrus") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Zesoubrus)

namespace {

ON_3dPoint Mirrored(const ON_3dPoint& p) { return ON_3dPoint(-p.x, p.y, p.z); }
ON_3dPoint OnPlane(const ON_3dPoint& p) { return ON_3dPoint(0, p.y, p.z); }

// The net of one surface as the mirror reads it.
struct MirrorNet {
  ON_NurbsSurface source;
  int U = 0, V = 0, H = 0;
  bool closed = false, start_pole = true, end_pole = true;
  // Closed with its seam stored twice (row U - 1 the twin of row 0): rows
  // pair as in an open net, i with U - 1 - i, and the seam goes onto the
  // plane.
  bool seam_twice = false;

  bool Read(const ON_Surface& surface) {
    if (!surface.GetNurbForm(source, 0.0)) return false;
    U = source.CVCount(0);
    V = source.CVCount(1);
    H = U / 2;
    std::unique_ptr<ON_Curve> iso(source.IsoCurve(0, source.Domain(1)[0]));
    closed = iso && iso->IsClosed();
    for (int r = 1; r <= U - 4; r++) {
      if (ON_Line(Cv(r, 0), Cv(0, 0)).Length() > 0.001) start_pole = false;
      if (ON_Line(Cv(r, V - 1), Cv(0, V - 1)).Length() > 0.001) end_pole = false;
    }
    return U > 0 && V > 0;
  }
  ON_3dPoint Cv(int i, int j) const {
    ON_3dPoint p;
    source.GetCV(i, j, p);
    return p;
  }

  // Where the grip of control point (i, j) goes; false when it stays.
  // *skip_pole: the pole step leaves this grip alone.
  bool Target(bool reversed, int i, int j, ON_3dPoint* to, bool* skip_pole) const {
    *skip_pole = false;
    const bool odd = U % 2 == 1;
    const int e = odd ? 0 : 1;
    auto mirror_of = [&](int r) { return *to = Mirrored(Cv(r, j)), true; };
    auto onto_plane = [&]() { return *to = OnPlane(Cv(i, j)), true; };
    if (seam_twice && (i == 0 || i == U - 1)) return onto_plane();
    if (!reversed) {
      if (closed && !seam_twice) {
        if (i == 0) return mirror_of(2);
        if (i == 1) return onto_plane();
        if (i == 2) return *skip_pole = true, false;
      }
      if (i < H) return false;
      if (i == H) return odd ? onto_plane() : mirror_of(U - 1 - i);
      return mirror_of(U - 1 - i);
    }
    if (closed && !seam_twice) {
      if (i == 0) return false;
      if (i == 1) return onto_plane();
      if (i == 2) return mirror_of(0);
      if (i < H - e) return mirror_of(U - 1 - i);
      if (i == H - e) return odd ? onto_plane() : mirror_of(U - 1 - i);
      return false;
    }
    if (i < H) return mirror_of(U - 1 - i);
    if (i == H && odd) return onto_plane();
    return false;
  }
};

// Mirrors one surface object; false when it was left as it was.
bool MirrorSurface(CRhinoDoc& doc, const CRhinoObject* picked, const ON_Surface& surface, bool reversed) {
  MirrorNet net;
  if (!net.Read(surface)) return false;
  std::unique_ptr<CRhinoObject> dup(picked->Duplicate());
  if (!dup) return false;
  dup->EnableGrips(true);
  ON_SimpleArray<CRhinoGripObject*> grips;
  if (dup->GetGrips(grips) < 1) return false;
  if (net.closed && dup->m_grips)
    for (int j = 0; j < net.V && !net.seam_twice; j++)
      net.seam_twice = kit::AreSeamTwins(dup->m_grips->GripAtCV(0, j), dup->m_grips->GripAtCV(net.U - 1, j));
  for (CRhinoGripObject* g : grips) {
    const ON_2dex ij = kit::FirstCVIndex(g);
    ON_3dPoint to;
    bool skip_pole = false;
    if (net.Target(reversed, ij.i, ij.j, &to, &skip_pole)) g->MoveGrip(to);
    if (!net.closed || skip_pole) continue;
    if (ij.j == 0 && net.start_pole) g->MoveGrip(OnPlane(g->Point().point));
    if (ij.j == net.V - 1 && net.end_pole) g->MoveGrip(OnPlane(g->Point().point));
  }
  std::unique_ptr<CRhinoObject> built(dup->m_grips ? dup->m_grips->NewObject() : nullptr);
  if (!built) return false;  // nothing to put in its place: the surface stays
  if (!doc.ReplaceObject(CRhinoObjRef(picked), built.get(), false)) return false;
  built.release();  // the document's now
  return true;
}

}  // namespace

CRhinoCommand::result CCommandZesoubrus::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  if (!doc) doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  if (!kit::AskForSurfaces(go, *this, 0)) return CRhinoCommand::failure;

  // Only the typed ASCII letter reverses the roles of the two halves.
  CRhinoGetString gs;
  gs.SetCommandPrompt(kit::Text(L"Press 'F'key to transpose", L"デフォルトではindexの若い方からコピー。反転するには'Ｆ'キー"));
  bool reversed = false;
  if (gs.GetString() == CRhinoGet::string) {
    const ON_wString typed = gs.StringResult();
    reversed = typed == L"f" || typed == L"F";
  }

  RhinoApp().SetCommandPrompt(kit::Text(
      L"Calculating.......................................................................................\n",
      L"計算しています.......................................................................................\n"));
  for (int k = 0; k < go.ObjectCount(); k++) {
    const CRhinoObjRef& ref = go.Object(k);
    const ON_Brep* brep = ref.Brep();
    if (!brep || brep->FaceCount() != 1) {
      RhinoApp().Print(kit::Text(L"Error!!! Polysurface is selected.", L"Error!!!ポリサーフェスは選択できません。"));
      continue;
    }
    if (const ON_Surface* surface = ref.Surface()) MirrorSurface(*doc, ref.Object(), *surface, reversed);
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
