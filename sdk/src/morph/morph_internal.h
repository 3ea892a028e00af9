// Private: the capture table, the maps from a control's rest shape to its
// current shape, and the deformable forms of captives.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rhino_morph.h"

namespace rhmorph {

// The highest order whose basis a place keeps.
constexpr int kKeptOrder = 4;

// Where a point sits against a rest shape: the curve parameter t (p[0]) or
// the surface parameters (u, v), and its offset (a, b, h) in the frame there.
struct Local {
  double p[2] = {0, 0};
  double a = 0, b = 0, h = 0;
  // A rest surface's spans at p and its basis there (values, then first
  // derivatives, each way), kept for current shapes with the rest's knots;
  // span[0] < 0 when not kept.
  int span[2] = {-1, -1};
  double basis[2][2][kKeptOrder] = {};
};

// The map of one rest shape (an ON_NurbsCurve or an ON_NurbsSurface).
class ShapeMap {
 public:
  virtual ~ShapeMap() = default;
  // Null for a rest shape that is neither, or not valid.
  static std::unique_ptr<ShapeMap> Make(const ON_Geometry& rest);
  // The places of a list of points. A list may be searched in pieces of a
  // fixed number of points side by side, a search starting from the place
  // of the point before it in its piece: a place depends on the list, never
  // on the threads (and on the list only within the search's convergence:
  // each is the nearest point).
  virtual void Locate(const std::vector<ON_3dPoint>& points, std::vector<Local>& out) const = 0;
  // The same for points[at[0]], points[at[1]], ... (`at` increasing) into
  // out[at[k]], each of which must hold a Local() as made, the rest of
  // `out` holding the places of their points already (a search may start
  // from one); the rest of `out` is left as it is.
  virtual void LocateAt(const std::vector<ON_3dPoint>& points, const std::vector<size_t>& at,
                        std::vector<Local>& out) const = 0;
  // Images against a current shape of the same kind; false when it is not one.
  virtual bool Apply(const ON_Geometry& current, const std::vector<Local>& locals,
                     std::vector<ON_3dPoint>& out) const = 0;
};

// A hash of exact coordinates for tables keyed by them: each value's bits
// (0 and -0 alike, as they compare equal) added in and mixed through
// (splitmix64's finaliser), far cheaper than the library's hash of a
// double.
inline std::uint64_t HashCoordinate(std::uint64_t h, double x) {
  std::uint64_t b = 0;
  if (x != 0.0) std::memcpy(&b, &x, sizeof b);
  h += b + 0x9e3779b97f4a7c15ULL;
  h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ULL;
  h = (h ^ (h >> 27)) * 0x94d049bb133111ebULL;
  return h ^ (h >> 31);
}

struct BrepForm;  // morph_brep.cpp

// A captive made ready to deform: every point the map moves, in a fixed
// order, and what to rebuild from them.
struct Deformable {
  enum Kind { none, brep_kind, curve_kind, mesh_kind, point_kind } kind = none;
  bool extrusion = false;  // an extrusion object's brep
  std::vector<ON_3dPoint> points;
  std::vector<int> grip_points;  // indices of the points the captive's grips stand on
  std::shared_ptr<BrepForm> brep_form;
  ON_NurbsCurve curve;
  std::shared_ptr<const ON_Mesh> mesh;
  // Where a curve is checked against a map (made on first use, dropped when
  // it is cut): every span cut into check_per equal steps, and the points.
  int check_per = 0;
  std::vector<double> check_ts;
  std::vector<ON_3dPoint> check_points;
};

// A curve's point list and grips: its control points, in order.
void ListCurvePoints(Deformable& d);

// How far geometry is refined before its points move: captives refine
// breps only; space morphs refine everything, or nothing when they keep
// the structure (faces are shrunk to their trims either way).
enum class Refine { breps, all, none };
// Null when the geometry cannot be deformed.
// Refining raises to degree 3 and splits to at least `spans` spans each way.
constexpr int kMinRefineSpans = 8;
std::shared_ptr<Deformable> MakeDeformable(const ON_Geometry& g, Refine refine = Refine::breps,
                                           int spans = kMinRefineSpans);
// The deformed geometry from moved points (same count and order); null when
// it cannot be built. With `planes`, a trimmed brep face whose moved net
// lies in one plane (within the face's tolerance, its edges too) is rebuilt
// as that plane, its trims laid on it from its moved edges.
ON_Geometry* Rebuild(const Deformable& d, const std::vector<ON_3dPoint>& moved, bool planes = false);

// Breps (morph_brep.cpp).
bool MakeBrepForm(const ON_Brep& b, Deformable& d, bool refine = true, int spans = kMinRefineSpans);
// A curve raised and split as brep edges are; false when it cannot be.
bool RefineCurve(ON_NurbsCurve& c, int spans = kMinRefineSpans);
// Splits, in place, the spans of a brep form's faces and edges where the
// brep rebuilt from mapped points would stray from `map` by more than the
// tolerance (checked at span middles, a face's stray split into the parts
// its u and its v spans cause, each direction cut for its own part), until
// none does, a direction has max_spans spans, or a cut no longer halves the
// stray (a map with a jump); the shapes and parameters stay, the point list
// is made again. Returns the largest stray found in the last check (0 for
// other kinds; infinite when the map sends a point nowhere). When `moved` is
// given it gets the images of the new point list, in its order (the last
// check's images of the poles, the vertices mapped), or is left empty when
// the stray is infinite or the kind is not a brep.
double RefineBrepToMap(Deformable& d, const std::function<ON_3dPoint(const ON_3dPoint&)>& map, double tolerance,
                       int max_spans, std::vector<ON_3dPoint>* moved = nullptr);
ON_Brep* RebuildBrep(const BrepForm& form, const std::vector<ON_3dPoint>& moved, bool planes = false);
// Where a brep form is checked against a map: a grid over each face (every
// span cut into equal steps, at least 32 across) where it lies inside the
// trims, and each edge's like samples, in a fixed order (made again after a
// cut); a curve's samples (every span cut into at least 4 equal steps, at
// least 64 across); empty for other kinds.
const std::vector<ON_3dPoint>& CheckPoints(Deformable& d);
// The map's own images of points of a captive as captured (their places
// found on the rest shape, applied to the current one), in their order;
// false when it cannot give them.
using ImagesOf = std::function<bool(const std::vector<ON_3dPoint>& points, std::vector<ON_3dPoint>& images)>;
// How far the brep rebuilt from `moved` (d's points moved, in their order)
// strays from `images` (the map's images of CheckPoints(d), in their order):
// the largest distance at the check points plus, patch by patch, what the
// quadratics through three samples in a row put between them. With `exact`,
// a patch (or an edge's span) whose estimate exceeds the tolerance is
// halved, its new points measured against their own images, until each
// part is within the tolerance or the whole is known to within kTight of
// the largest stray measured (the figure is then the true one, not an
// overstatement). With `cut`, every span whose patch strays beyond the
// tolerance is cut (each direction for its own part, up to max_spans
// spans), the point list and the check points are made again, and *cut
// says whether any was; the shapes and parameters stay. Cut only a form of
// one's own (CopyForCutting): the geometry is changed in place. 0 for other
// kinds; infinite when the lists do not match the form.
double CheckBrep(Deformable& d, const std::vector<ON_3dPoint>& moved, const std::vector<ON_3dPoint>& images,
                 double tolerance, int max_spans, bool* cut = nullptr, const ImagesOf* exact = nullptr);
// How far above the largest stray measured a figure from CheckBrep or
// CheckCurve with `exact` may lie, when it lies above the tolerance.
constexpr double kTight = 1.05;
// A copy whose faces and edges are its own, so that cutting it leaves d and
// every rebuild from d as they are.
std::shared_ptr<Deformable> CopyForCutting(const Deformable& d);
// The same for a curve: how far the curve rebuilt from `moved` strays from
// `images` (of CheckPoints(d)), span by span the largest distance at its
// samples plus what the quadratics through three in a row put between
// them, tightened with `exact` as a brep's spans are; with `cut`, every
// span beyond the tolerance is cut into equal pieces (up to max_spans
// spans; the shape and parameters stay) and the point list and samples are
// made again. 0 for other kinds; infinite when the lists do not match.
double CheckCurve(Deformable& d, const std::vector<ON_3dPoint>& moved, const std::vector<ON_3dPoint>& images,
                  double tolerance, int max_spans, bool* cut = nullptr, const ImagesOf* exact = nullptr);
// The curve rebuilt from `moved` with knots taken out (none of the values in
// `kept`, sorted: the captive's own) while it stays within the tolerance of
// `images` (of CheckPoints(d)), measured as CheckCurve measures; a
// polyline as a polyline through as few of `images` as keep it no farther
// from them than the curve from `moved` (its own corners kept); false, `out`
// untouched, when it strays beyond most of the tolerance already or no knot
// can go.
bool ReduceCurve(const Deformable& d, const std::vector<ON_3dPoint>& moved, const std::vector<ON_3dPoint>& images,
                 const std::vector<double>& kept, double tolerance, ON_NurbsCurve& out);

// What a capture keeps once it has been used: the deformable form and its
// points' places against the rest shape, and the geometries the control's
// update built (so that putting one in is known as the update).
struct CaptureCache {
  std::shared_ptr<const ON_Geometry> rest;  // the shape the places were found on
  std::shared_ptr<Deformable> form;
  std::vector<Local> locals;
  std::vector<Local> check_locals;  // the places of CheckPoints(*form), once found
  std::vector<ON_3dPoint> check_images;  // room for their images, kept between edits
  // The form as captured and its places, which an edit starts again from
  // when the form kept from an earlier edit cannot be cut to follow it (so
  // that no earlier edit decides whether a later one is refused).
  std::shared_ptr<Deformable> captured;
  std::vector<Local> captured_locals, captured_check_locals;
  std::vector<std::weak_ptr<const ON_Geometry>> outputs;
};

struct Capture {
  ON_UUID control = ON_nil_uuid;
  ON_UUID captive = ON_nil_uuid;
  std::shared_ptr<const ON_Geometry> geometry;  // the captive when captured
  std::shared_ptr<const ON_Geometry> base;      // shape captured against; null: the control's rest shape
  std::shared_ptr<CaptureCache> cache;
};

// The control's rest shape or current shape as a curve or a surface.
const ON_Geometry* RestShape(const ON_MorphControl& mc);
const ON_Geometry* CurrentShape(const ON_MorphControl& mc);
bool SameShape(const ON_Geometry* a, const ON_Geometry* b);

// After ReplaceObject: a captive replaced by anything but its control's
// update is captured anew against the control's current shape.
void AfterReplace(CRhinoDoc& doc, const CRhinoObject* old_obj, const CRhinoObject* new_obj);
// Undo snapshots of the captures (without the captive grips).
std::shared_ptr<CRhinoCaptureTable> Snapshot(const CRhinoCaptureTable& t);
void Restore(CRhinoCaptureTable& t, const CRhinoCaptureTable& snapshot);

// Files: the captures of one control as they stand (live captives only),
// and captures read back (ids resolved once every object is in).
std::vector<const Capture*> SavedCaptures(const CRhinoDoc& doc, const CRhinoObject* control);
void AddLoadedCapture(CRhinoDoc& doc, Capture c);

}  // namespace rhmorph

// The captures of one document, in capture order, and the captives' grips
// handed out by RhinoTurnOnCaptiveGrips.
class CRhinoCaptureTable {
 public:
  std::vector<rhmorph::Capture> list;
  struct GripsOf {
    const CRhinoObject* control = nullptr;
    const CRhinoObject* captive = nullptr;
    std::unique_ptr<CRhinoObjectGrips> grips;
  };
  std::vector<GripsOf> grips;
};
