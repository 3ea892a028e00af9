#include "brep/mesh_pieces.h"

#include "brep/grid_mesh.h"
#include "brep/shape_checks.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <Bnd_Box.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepLib_MakeFace.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <BRepTools_ReShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GeomLib_IsPlanarSurface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Plane.hxx>
#include <Poly_Triangulation.hxx>
#include <Precision.hxx>
#include <ShapeBuild_ReShape.hxx>
#include <ShapeUpgrade_FaceDivide.hxx>
#include <ShapeUpgrade_ShapeDivide.hxx>
#include <ShapeUpgrade_SplitSurfaceContinuity.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_HSequenceOfReal.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Wire.hxx>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace occt_bridge {

namespace {

// The mesher's angle between interior normals: twice the edge angle.
constexpr double kAngle = 0.5, kInteriorAngle = 2 * kAngle;

// Meshes the shape at the deflection, keeping triangle edges no shorter
// than the deflection. The engine's own least size is a tenth of it: at a
// pinched or folded spot of a damaged surface (a pole moved onto its
// neighbour, a weight far off) the normals never settle and it refines down
// to that size, at several times the cost of the sound shape. An edge as
// long as the deflection sags less than the deflection on any curve of
// radius over an eighth of it (sag = length^2 / 8 radius), so sound shapes
// mesh the same.
void Mesh(const TopoDS_Shape& shape, double deflection) {
  IMeshTools_Parameters p;
  p.Deflection = deflection;
  p.Angle = kAngle;
  p.MinSize = deflection;
  p.Relative = false;
  p.InParallel = false;
  BRepMesh_IncrementalMesh mesher(shape, p);
}

// True when the direction has an interior knot of full multiplicity: a row
// where two pieces were joined.
bool HasJoint(const Handle(Geom_BSplineSurface)& s, bool u) {
  const int n = u ? s->NbUKnots() : s->NbVKnots();
  const int degree = u ? s->UDegree() : s->VDegree();
  for (int i = 2; i < n; i++)
    if ((u ? s->UMultiplicity(i) : s->VMultiplicity(i)) >= degree) return true;
  return false;
}

bool SplitsAlong(const Handle(Geom_BSplineSurface)& s, bool u) {
  if (s.IsNull()) return false;
  return HasJoint(s, u) && !(u ? s->IsUClosed() : s->IsVClosed());
}

bool IsMerged(const TopoDS_Face& f) {
  const Handle(Geom_BSplineSurface) s = Handle(Geom_BSplineSurface)::DownCast(BRep_Tool::Surface(f));
  return SplitsAlong(s, true) || SplitsAlong(s, false);
}

// Splits a merged surface wherever it is less than curvature-continuous
// across its joined direction; a closed direction (a revolved turn) stays
// whole, and other surfaces are not split. Without `rounds`, the thin strips
// of a rounded joint (one between each pair of its knots) stay one piece.
class JointSplit : public ShapeUpgrade_SplitSurfaceContinuity {
 public:
  explicit JointSplit(bool rounds) : m_rounds(rounds) {}
  void Compute(const Standard_Boolean segment) override {
    const Handle(Geom_BSplineSurface) s = Handle(Geom_BSplineSurface)::DownCast(mySurface);
    // (Whether a direction is closed is found by building its end curves.)
    const bool along_u = SplitsAlong(s, true), along_v = SplitsAlong(s, false);
    if (along_u || along_v) ShapeUpgrade_SplitSurfaceContinuity::Compute(segment);
    for (bool u : {true, false}) {
      Handle(TColStd_HSequenceOfReal)& values = u ? myUSplitValues : myVSplitValues;
      if (!(u ? along_u : along_v)) {
        Ends(values);
        continue;
      }
      Bends(s, u, values);
      if (!m_rounds) Strips(s, u, values);
    }
  }

 private:
  // A strip across the joined direction is thin when its two sides lie
  // nearer than this part of the surface's size everywhere.
  static constexpr double kThin = 0.02;

  // A run of thin strips (a rounded joint) goes with the pieces beside it:
  // cut once at its middle, or whole with the curved side when the other is
  // flat (a flat piece is meshed as a plane), or left one piece between two
  // flat ones; a run at an end goes with its neighbour. The round's rows
  // stay rows of those pieces, and the mesher's cost per face is not paid
  // for the strips.
  static void Strips(const Handle(Geom_BSplineSurface)& s, bool u, Handle(TColStd_HSequenceOfReal)& values) {
    if (values.IsNull() || values->Length() < 3) return;
    Bnd_Box box;
    for (int i = 1; i <= s->NbUPoles(); i++)
      for (int j = 1; j <= s->NbVPoles(); j++) box.Add(s->Pole(i, j));
    if (box.IsVoid()) return;
    const double thin = kThin * std::sqrt(box.SquareExtent());
    double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    s->Bounds(a0, a1, b0, b1);
    if (u) std::swap(a0, b0), std::swap(a1, b1);  // a0..a1: the other direction
    auto at = [&](double t, double across) { return u ? s->Value(t, across) : s->Value(across, t); };
    auto is_thin = [&](double t0, double t1) {
      for (int k = 0; k <= 8; k++) {
        const double across = a0 + (a1 - a0) * k / 8;
        if (at(t0, across).Distance(at(t1, across)) >= thin) return false;
      }
      return true;
    };
    // A flat piece is meshed as a plane: the round stays out of it.
    auto is_flat = [&](double t0, double t1) {
      gp_Pnt origin;
      gp_Dir normal;
      bool first = true;
      for (int k = 0; k <= 2; k++)
        for (int m = 0; m < 4; m++) {
          const double t = t0 + (t1 - t0) * (0.05 + 0.45 * k), across = a0 + (a1 - a0) * (m + 0.5) / 4;
          gp_Pnt p;
          gp_Vec du, dv;
          s->D1(u ? t : across, u ? across : t, p, du, dv);
          const gp_Vec n = du.Crossed(dv);
          if (n.Magnitude() < gp::Resolution()) continue;
          if (first) {
            origin = p, normal = gp_Dir(n), first = false;
            continue;
          }
          if (gp_Dir(n).Angle(normal) > 1e-6 && gp_Dir(n).Angle(normal) < M_PI - 1e-6) return false;
          if (std::abs(gp_Vec(origin, p).Dot(normal)) > 1e-7 * thin / kThin) return false;
        }
      return !first;
    };
    const int n = values->Length();
    std::vector<bool> strip_thin(n + 1, false);  // strip k: values k to k + 1
    for (int k = 1; k < n; k++) strip_thin[k] = is_thin(values->Value(k), values->Value(k + 1));
    std::vector<double> cuts{values->First()};
    for (int k = 2; k < n; k++)
      if (!strip_thin[k - 1] && !strip_thin[k]) cuts.push_back(values->Value(k));
    for (int i = 1; i < n;) {
      if (!strip_thin[i]) {
        i++;
        continue;
      }
      int j = i;
      while (j < n && strip_thin[j]) j++;
      if (i > 1 && j < n) {
        const bool flat_before = is_flat(values->Value(i - 1), values->Value(i));
        const bool flat_after = is_flat(values->Value(j), values->Value(j + 1));
        if (flat_before && flat_after) {
          cuts.push_back(values->Value(i));
          cuts.push_back(values->Value(j));
        } else if (flat_before) {
          cuts.push_back(values->Value(i));
        } else if (flat_after) {
          cuts.push_back(values->Value(j));
        } else {
          cuts.push_back(0.5 * (values->Value(i) + values->Value(j)));
        }
      }
      i = j;
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.push_back(values->Last());
    Handle(TColStd_HSequenceOfReal) out = new TColStd_HSequenceOfReal;
    for (double c : cuts) out->Append(c);
    values = out;
  }

  bool m_rounds;

  // A piece bending more than the mesher's interior angle across the joined
  // direction would get a dense interior row; it is cut into equal bends
  // instead, so each part keeps its boundary rows alone.
  static void Bends(const Handle(Geom_BSplineSurface)& s, bool u, Handle(TColStd_HSequenceOfReal)& values) {
    if (values.IsNull() || values->Length() < 2) return;
    double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    s->Bounds(a0, a1, b0, b1);
    if (u) std::swap(a0, b0), std::swap(a1, b1);  // a0..a1: the other direction
    auto tangent = [&](double t, double across) {
      gp_Pnt p;
      gp_Vec du, dv;
      s->D1(u ? t : across, u ? across : t, p, du, dv);
      return u ? du : dv;
    };
    auto bend = [&](double t0, double t1) {
      double most = 0;
      for (int k = 0; k < 4; k++) {
        const double across = a0 + (a1 - a0) * (k + 0.5) / 4;
        const gp_Vec d0 = tangent(t0, across), d1 = tangent(t1, across);
        if (d0.Magnitude() < gp::Resolution() || d1.Magnitude() < gp::Resolution()) continue;
        most = std::max(most, d0.Angle(d1));
      }
      return most;
    };
    Handle(TColStd_HSequenceOfReal) out = new TColStd_HSequenceOfReal;
    out->Append(values->First());
    for (int i = 2; i <= values->Length(); i++) {
      const double t0 = values->Value(i - 1), t1 = values->Value(i), span = t1 - t0;
      const double e = 1e-9 * span;
      const int parts = std::min(8, (int)std::ceil(bend(t0 + e, t1 - e) / kInteriorAngle));
      for (int k = 1; k < parts; k++) out->Append(t0 + span * k / parts);
      out->Append(t1);
    }
    values = out;
  }

  static void Ends(Handle(TColStd_HSequenceOfReal)& v) {
    if (v.IsNull() || v->Length() <= 2) return;
    const double a = v->First(), b = v->Last();
    v->Clear();
    v->Append(a);
    v->Append(b);
  }
};

// The same boundary on a plane whose normal follows the face's surface:
// collapsed edges and seams (a slit in the plane) left out. Null when the
// piece is not flat or keeps no edge.
TopoDS_Face FlatFace(const TopoDS_Face& f) {
  const Handle(Geom_Surface) s = BRep_Tool::Surface(f);
  if (Handle(Geom_BSplineSurface)::DownCast(s).IsNull()) return TopoDS_Face();
  GeomLib_IsPlanarSurface planar(s, Precision::Confusion());
  if (!planar.IsPlanar()) return TopoDS_Face();
  gp_Pln pln = planar.Plan();
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  BRepTools::UVBounds(f, u0, u1, v0, v1);
  BRepAdaptor_Surface as(f, false);
  BRepLProp_SLProps props(as, 0.5 * (u0 + u1), 0.5 * (v0 + v1), 1, Precision::Confusion());
  if (!props.IsNormalDefined()) return TopoDS_Face();
  if (props.Normal().Dot(pln.Axis().Direction()) < 0) {
    gp_Ax3 ax = pln.Position();
    ax.ZReverse();
    pln = gp_Pln(ax);
  }
  BRep_Builder bb;
  TopoDS_Face out;
  bb.MakeFace(out, new Geom_Plane(pln), BRep_Tool::Tolerance(f));
  int edges = 0;
  for (TopoDS_Iterator w(f, false, false); w.More(); w.Next()) {
    if (w.Value().ShapeType() != TopAbs_WIRE) continue;
    TopoDS_Wire nw;
    bb.MakeWire(nw);
    for (TopoDS_Iterator e(w.Value(), false, false); e.More(); e.Next()) {
      const TopoDS_Edge& edge = TopoDS::Edge(e.Value());
      if (BRep_Tool::Degenerated(edge) || BRep_Tool::IsClosed(edge, f)) continue;
      bb.Add(nw, edge);
      edges++;
    }
    nw.Closed(true);
    bb.Add(out, nw.Oriented(w.Value().Orientation()));
  }
  if (edges == 0) return TopoDS_Face();
  out.Orientation(f.Orientation());
  return out;
}

void FacesOf(const TopoDS_Shape& s, std::vector<TopoDS_Face>& out) {
  for (TopExp_Explorer x(s, TopAbs_FACE); x.More(); x.Next()) out.push_back(TopoDS::Face(x.Current()));
}

bool AllMeshed(const std::vector<std::vector<TopoDS_Face>>& faces) {
  for (const auto& pieces : faces) {
    if (pieces.empty()) return false;
    for (const TopoDS_Face& f : pieces) {
      TopLoc_Location loc;
      if (BRep_Tool::Triangulation(f, loc).IsNull()) return false;
    }
  }
  return true;
}

// A lone merged face over its whole surface (no trim) is cut by building
// each piece as a face over its own parameter ranges: no wires to split,
// and the shape is only read. False when the shape is not such a face or a
// piece fails.
bool WholeSurfacePieces(const TopTools_IndexedMapOfShape& map, bool rounds, MeshPieces& p) {
  if (map.Extent() != 1) return false;
  const TopoDS_Face& f = TopoDS::Face(map(1));
  if (!IsWholeSurfaceFace(f)) return false;
  const Handle(Geom_BSplineSurface) s = Handle(Geom_BSplineSurface)::DownCast(BRep_Tool::Surface(f));
  double su0 = 0, su1 = 0, sv0 = 0, sv1 = 0;
  s->Bounds(su0, su1, sv0, sv1);
  Handle(JointSplit) split = new JointSplit(rounds);
  split->SetCriterion(GeomAbs_C2);
  split->SetTolerance(Precision::Confusion());
  split->Init(s, su0, su1, sv0, sv1);
  split->Compute(true);
  const Handle(TColStd_HSequenceOfReal) us = split->USplitValues(), vs = split->VSplitValues();
  if (us.IsNull() || vs.IsNull() || us->Length() < 2 || vs->Length() < 2) return false;
  const double tol = BRep_Tool::Tolerance(f);
  BRep_Builder bb;
  TopoDS_Compound all;
  bb.MakeCompound(all);
  std::vector<TopoDS_Face> pieces;
  std::vector<bool> flat;
  for (int i = 2; i <= us->Length(); i++)
    for (int j = 2; j <= vs->Length(); j++) {
      const double a0 = us->Value(i - 1), a1 = us->Value(i), b0 = vs->Value(j - 1), b1 = vs->Value(j);
      const Handle(Geom_BSplineSurface) seg = Handle(Geom_BSplineSurface)::DownCast(s->Copy());
      seg->CheckAndSegment(a0, a1, b0, b1);
      BRepLib_MakeFace mk(seg, a0, a1, b0, b1, tol);
      if (!mk.IsDone()) return false;
      TopoDS_Face piece = mk.Face();
      piece.Orientation(f.Orientation());
      const TopoDS_Face plane = FlatFace(piece);
      if (!plane.IsNull()) piece = plane;
      bb.Add(all, piece);
      pieces.push_back(piece);
      flat.push_back(!plane.IsNull());
    }
  p.shape = all;
  p.faces.assign(1, pieces);
  p.split = true;
  p.grid_surface = s;
  p.grid_u.clear();
  p.grid_v.clear();
  for (int i = 1; i <= us->Length(); i++) p.grid_u.push_back(us->Value(i));
  for (int j = 1; j <= vs->Length(); j++) p.grid_v.push_back(vs->Value(j));
  p.grid_flat = flat;
  return true;
}

// Splits the copy's merged faces and flattens their flat pieces into `p`.
// False when it failed.
bool InPieces(const TopoDS_Shape& copy, const TopTools_IndexedMapOfShape& map, bool rounds, MeshPieces& p) {
  ShapeUpgrade_ShapeDivide divide(copy);
  Handle(ShapeUpgrade_FaceDivide) face_tool = new ShapeUpgrade_FaceDivide;
  Handle(JointSplit) split = new JointSplit(rounds);
  split->SetCriterion(GeomAbs_C2);
  split->SetTolerance(Precision::Confusion());
  face_tool->SetSplitSurfaceTool(split);
  divide.SetSplitFaceTool(face_tool);
  if (!divide.Perform() || divide.Status(ShapeExtend_FAIL)) return false;
  const Handle(ShapeBuild_ReShape) context = divide.GetContext();
  const TopoDS_Shape divided = divide.Result();
  Handle(BRepTools_ReShape) flat = new BRepTools_ReShape;
  for (TopExp_Explorer x(divided, TopAbs_FACE); x.More(); x.Next()) {
    const TopoDS_Face f = TopoDS::Face(x.Current());
    const TopoDS_Face plane = FlatFace(f);
    if (!plane.IsNull()) flat->Replace(f, plane);
  }
  p.shape = flat->Apply(divided);
  p.faces.assign(map.Extent(), {});
  for (int i = 1; i <= map.Extent(); i++) {
    std::vector<TopoDS_Face> pieces;
    FacesOf(context->Apply(map(i)), pieces);
    for (const TopoDS_Face& f : pieces) FacesOf(flat->Apply(f), p.faces[i - 1]);
  }
  p.split = true;
  return true;
}

// Each face of a fresh copy as it stands.
void Whole(const TopoDS_Shape& shape, MeshPieces& p) {
  TopTools_IndexedMapOfShape map;
  p.shape = BRepBuilderAPI_Copy(shape, false, false).Shape();
  TopExp::MapShapes(p.shape, TopAbs_FACE, map);
  p.faces.assign(map.Extent(), {});
  for (int i = 1; i <= map.Extent(); i++) p.faces[i - 1].push_back(TopoDS::Face(map(i)));
  p.split = false;
  p.grid_surface.Nullify();
}

// The mesher takes and gives back blocks of a few hundred kilobytes for
// every face. By default the C library hands such blocks to the system at
// each free (the heap's top cut back, mappings dropped), and every later
// block is faulted in again: with several meshing threads each drop also
// stops the other cores to flush their address caches. Three times the
// meshing itself went there; the blocks stay with the program instead (up
// to kKeptTop at a heap's top; blocks under kMappedFrom from the heap).
constexpr int kKeptTop = 64 << 20, kMappedFrom = 32 << 20;

void KeepMeshingMemory() {
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, kMappedFrom);
    mallopt(M_TRIM_THRESHOLD, kKeptTop);
  });
}

}  // namespace

std::shared_ptr<MeshPieces> PiecesOf(const TopoDS_Shape& shape, bool rounds) {
  auto p = std::make_shared<MeshPieces>();
  p->source = shape;
  try {
    // Only a shape with a merged face is split, on a copy of its topology
    // (a lone merged face over its whole surface needs none).
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    bool any = false;
    for (int i = 1; i <= faces.Extent() && !any; i++) any = IsMerged(TopoDS::Face(faces(i)));
    if (any) {
      try {
        if (WholeSurfacePieces(faces, rounds, *p)) return p;
        TopTools_IndexedMapOfShape map;
        const TopoDS_Shape copy = BRepBuilderAPI_Copy(shape, false, false).Shape();
        TopExp::MapShapes(copy, TopAbs_FACE, map);
        if (InPieces(copy, map, rounds, *p)) return p;
      } catch (Standard_Failure&) {
      }
    }
    Whole(shape, *p);
  } catch (Standard_Failure&) {
    return nullptr;
  }
  return p;
}

bool MeshPiecesAt(MeshPieces& p, double deflection) {
  KeepMeshingMemory();
  try {
    BRepTools::Clean(p.shape);
    if (!p.grid_surface.IsNull() && p.faces.size() == 1 &&
        GridMesh(p.grid_surface, p.grid_u, p.grid_v, p.faces[0], p.grid_flat, deflection))
      return true;
    Mesh(p.shape, deflection);
    if (!p.split || AllMeshed(p.faces)) return true;
    // A piece the mesher left empty: the faces as they stand.
    Whole(p.source, p);
    Mesh(p.shape, deflection);
  } catch (Standard_Failure&) {
    return false;
  }
  return true;
}

bool MeshedFaces(const TopoDS_Shape& shape, double deflection, std::vector<std::vector<TopoDS_Face>>& faces) {
  faces.clear();
  const std::shared_ptr<MeshPieces> p = PiecesOf(shape);
  if (!p || !MeshPiecesAt(*p, deflection)) return false;
  faces = p->faces;
  return true;
}

}  // namespace occt_bridge
