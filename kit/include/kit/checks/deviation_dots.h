// Deviation dots: the check commands leave one text dot per measured point,
// its text the distance and its layer index the severity class (23 worst,
// 6 middle, 13 least). In-tolerance points get a plain dot on the current
// layer only when the Display option shows all dots; flagged dots are then
// selected so they stand out. The class layers are neither made nor checked.
//
//   kit::DeviationDots dots(*doc, display_all);
//   for (const ON_3dPoint& p : points)
//     if (Measure(p, &d)) dots.Add(p, d, kit::ThicknessClass(d, threshold));
//   dots.Commit();  // adds every dot, prints "N Text dots were choosen."
#pragma once

#include <functional>
#include <vector>

#include "kit/shell/shell.h"

#pragma GCC visibility push(hidden)

namespace kit {

// Class layer indices, and the class of a point in tolerance.
constexpr int kWorstClass = 23;
constexpr int kMiddleClass = 6;
constexpr int kLeastClass = 13;
constexpr int kInTolerance = -1;

// Default threshold of the two-surface thickness maps, and the grid counts'
// default and range.
constexpr double kThicknessThreshold = 0.38;
constexpr int kGridCountDefault = 100;
constexpr int kGridCountMin = 5;
constexpr int kGridCountMax = 1000;

// Pure rules (strict comparisons: a value on a band's edge falls in the
// milder class).
// A wall d thick against the threshold T: T > d + 0.08 worst, T > d + 0.04
// middle, T > d least.
int ThicknessClass(double d, double threshold);
// A surface d away from a mesh: above 0.06 worst, 0.04 middle, 0.02 least.
int DeviationBandClass(double d);
// A gap d against the least accepted gap g: g > d + 0.04 worst, g > d + 0.02
// middle, d < g least.
int GapClass(double d, double g);
// The default gap a surface keeps from a mesh: 0.01 x the largest side of
// the box, at least 0.08. 0.08 for a box that is not valid.
double AssumedGapDefault(const ON_BoundingBox& mesh_box);
// The value printed with "%f" and cut to its first `length` characters.
ON_wString DistanceText(double d, int length);

// The Display option (off: only flagged dots; on: all dots, flagged ones
// selected), in the two namings of the interface languages; returns the
// option's index.
int AddDisplayOption(CRhinoGet& get, bool* display_all);
// The grid counts "UPointCount"/"VPointCount" (English interface) or
// "U_count"/"V_count" (Japanese), 5 to 1000.
void AddGridCountOptions(CRhinoGet& get, int* u_count, int* v_count);

// The dots of one run, collected and then added in order.
class DeviationDots {
 public:
  DeviationDots(CRhinoDoc& doc, bool display_all) : m_doc(doc), m_all(display_all) {}
  // Notes one measured point with its distance and class (kInTolerance:
  // none).
  void Add(const ON_3dPoint& p, double d, int dot_class);
  // Adds the dots in the order noted (flagged dots with fresh default
  // attributes whose layer index is the class, in-tolerance dots with the
  // current layer's defaults when all dots are shown), selects the flagged ones
  // when all are shown, and prints the count of flagged dots. Returns that
  // count; the document refusing a dot leaves the others.
  int Commit();
  int Flagged() const { return m_flagged; }

 private:
  struct Dot {
    ON_3dPoint p;
    double d;
    int cls;
  };
  CRhinoDoc& m_doc;
  bool m_all;
  int m_flagged = 0;
  std::vector<Dot> m_dots;
};

// One whole map: for each point in order, its distance to the closest point
// `closest` finds (points whose search fails are left out), classed by
// `classify`; then Commit. Returns the count of flagged dots.
int MapDistances(CRhinoDoc& doc, bool display_all, const std::vector<ON_3dPoint>& points,
                 const std::function<bool(const ON_3dPoint&, ON_3dPoint*)>& closest,
                 const std::function<int(double)>& classify);

// MapDistances to the closest points on `surface` (SurfaceFoot), asked in
// one closest-point run on it (each query starts from the answer before;
// the surface must stay unchanged meanwhile). Points in rows of `row` (a
// grid, row by row) start each row from the first answer of the row before.
int MapSurfaceDistances(CRhinoDoc& doc, bool display_all, const std::vector<ON_3dPoint>& points,
                        const ON_Surface& surface, const std::function<int(double)>& classify, int row = 0);

// Points of a surface's parameter grid, u-major: nu x nv points from the
// domain's start to its end (counts below 2 give none).
std::vector<ON_3dPoint> SurfaceGridPoints(const ON_Surface& s, int nu, int nv);
// The feet on the surface of the object's control points, in grip order:
// the grips of a duplicate that is never added and is freed at once.
// False when the object has no control points.
bool ControlPointFeet(const CRhinoObject& object, const ON_Surface& s, std::vector<ON_3dPoint>& feet);
// Closest point of p on a surface (whole domain, no limit); false when the
// search fails.
bool SurfaceFoot(const ON_Surface& s, const ON_3dPoint& p, ON_3dPoint* foot);
// Closest point of p on a mesh; false when the search fails.
bool MeshFoot(const ON_Mesh& m, const ON_3dPoint& p, ON_3dPoint* foot);

// The command's document: the active one, else the context's.
CRhinoDoc* CheckDocument(const CRhinoCommandContext& context);

// Whether a surface pick is a surface of its own (a one-face brep); prints
// `message` when not.
bool SingleFacePick(const CRhinoObjRef& ref, const wchar_t* message);

}  // namespace kit

#pragma GCC visibility pop
