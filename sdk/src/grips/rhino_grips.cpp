// Grips of one owner: the grip list built from the owner's control net in
// the documented order, neighbours, surface parameters, moves and the
// object rebuilt from the grips.
#include <algorithm>
#include <cmath>
#include <new>
#include <set>

#include "grips/grips_internal.h"

namespace {

bool Finite(const ON_3dPoint& p) { return p.IsValid(); }  // finite and set

// Non-finite points never coincide. The tolerance grows with a's largest coordinate: for a at
// (1000, 0, 0) it is 1001 times ON_ZERO_TOLERANCE.
bool Coincident(const ON_3dPoint& a, const ON_3dPoint& b) {
  if (!Finite(a) || !Finite(b)) return false;
  const double scale = 1.0 + std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)});
  return a.DistanceTo(b) <= ON_ZERO_TOLERANCE * scale;
}

// When GetCV fails, the unset point is returned, and Coincident then treats it as matching
// nothing.
ON_3dPoint SurfaceCV(const ON_NurbsSurface& s, int i, int j) {
  ON_3dPoint p = ON_3dPoint::UnsetPoint;
  s.GetCV(i, j, p);
  return p;
}

ON_3dPoint CurveCV(const ON_NurbsCurve& c, int i) {
  ON_3dPoint p = ON_3dPoint::UnsetPoint;
  c.GetCV(i, p);
  return p;
}

// Periodic layout in one direction: knots spaced by one period and the
// last `degree` rows repeating the first ones.
template <class RowsEqual>
bool PeriodicDirection(const std::vector<double>& knot, int order, int n, RowsEqual rows_equal) {
  // p is the degree and kc the knot count, order + n - 2. Example: degree 3, n = 7 and uniform
  // knots 0..8 give period = knot[6] - knot[2] = 4. Each knot[i+4] - knot[i] must equal 4, and
  // rows 0 to 2 must coincide with rows 4 to 6.
  const int p = order - 1, kc = order + n - 2;
  if (p < 1 || n <= p || (int)knot.size() < kc) return false;
  // knot[0] == knot[p-1] means the start knot repeats p times, that is, the end is clamped. The
  // end test is the same.
  if (knot[0] == knot[p - 1] || knot[n - 1] == knot[kc - 1]) {
    // a clamped end is not periodic (degree 1 has no inner end knots)
    if (p > 1) return false;
  }
  const double period = knot[n - 1] - knot[p - 1];
  if (!(period > 0)) return false;
  // The knot tolerance is relative to the period, so large domains are not judged by an absolute
  // epsilon.
  const double tol = 1e-12 * (std::fabs(period) + 1.0);
  for (int i = 0; i + n - p < kc; i++)
    if (std::fabs((knot[i + n - p] - knot[i]) - period) > tol) return false;
  for (int i = 0; i < p; i++)
    if (!rows_equal(i, n - p + i)) return false;
  return p > 1;  // degree-1 nets show both seam rows
}

// The Greville value of control point i is the mean of knots i to i+d-1. Example: degree 2 with
// knots {0, 0, 1, 2, 2} gives (0 + 1) / 2 = 0.5 for i = 1. Degree 0 gives 0.
double Greville(const std::vector<double>& knot, int order, int i) {
  const int d = order - 1;
  if (d < 1) return 0.0;
  double s = 0.0;
  for (int k = i; k < i + d; k++) s += knot[k];
  return s / d;
}

}  // namespace

// ---------------------------------------------------------------- building

CRhinoObjectGrips* CRhinoObjectGrips::Create(CRhinoObject* owner) {
  // The net comes from the owner. Failure, or a net yielding no grips, deletes the half-built
  // object and returns null. The caller owns the result.
  if (!owner) return nullptr;
  CRhinoObjectGrips* g = new CRhinoObjectGrips(owner);
  if (!owner->GetGripNet(g->m_net) || g->m_net.kind == CRhinoGripNet::none) {
    delete g;
    return nullptr;
  }
  g->Build();
  if (g->GripCount() == 0) {
    delete g;
    return nullptr;
  }
  return g;
}

// The net is supplied by the caller, and build replaces the owner's NewObjectFromGripNet in
// NewObject and NewObjectWithoutGrips.
CRhinoObjectGrips* CRhinoObjectGrips::CreateDetached(CRhinoObject* owner, const CRhinoGripNet& net,
                                                     std::function<CRhinoObject*(const CRhinoGripNet&)> build) {
  if (!owner || !build || net.kind == CRhinoGripNet::none) return nullptr;
  CRhinoObjectGrips* g = new CRhinoObjectGrips(owner);
  g->m_net = net;
  g->m_build = std::move(build);
  g->Build();
  if (g->GripCount() == 0) {
    delete g;
    return nullptr;
  }
  return g;
}

CRhinoObjectGrips::~CRhinoObjectGrips() = default;  // the grips live in m_storage

// Only the first count slots were constructed, so only those are destroyed before the raw block is
// freed.
void CRhinoObjectGrips::Storage::operator()(CRhinoGripObject* block) const {
  for (size_t g = 0; g < count; g++) block[g].~CRhinoGripObject();
  ::operator delete(static_cast<void*>(block));
}

// First collects each grip as a range of control-point pairs, then constructs the grips in that
// order. On surfaces, pole grips come first, then the remaining points row by row over the
// distinct rows and columns. On curves, one grip per distinct point. On point nets, one grip per
// point.
void CRhinoObjectGrips::Build() {
  // Each grip's pairs lie together in one list, grip after grip.
  struct Pending {
    size_t first = 0, count = 0;
    bool pole = false;
  };
  std::vector<Pending> grips;
  std::vector<ON_2dex> pairs;
  auto start = [&](bool pole) {
    Pending p;
    p.first = pairs.size();
    p.pole = pole;
    return p;
  };
  // A grip whose points were all taken already gets no pairs and is dropped.
  auto finish = [&](Pending& p) {
    p.count = pairs.size() - p.first;
    if (p.count > 0) grips.push_back(p);
  };
  const CRhinoGripNet& net = m_net;

  if (net.kind == CRhinoGripNet::surface_net) {
    const ON_NurbsSurface& s = net.surface;
    const int U = s.m_cv_count[0], V = s.m_cv_count[1];
    // An invalid net yields no grips, and Create then deletes the grips object.
    if (!s.IsValid() || U < 1 || V < 1) return;
    m_rows = U, m_cols = V;
    m_periodic[0] = PeriodicDirection(s.m_knot[0], s.m_order[0], U, [&](int a, int b) {
      for (int j = 0; j < V; j++)
        if (!Coincident(SurfaceCV(s, a, j), SurfaceCV(s, b, j))) return false;
      return true;
    });
    m_periodic[1] = PeriodicDirection(s.m_knot[1], s.m_order[1], V, [&](int a, int b) {
      for (int i = 0; i < U; i++)
        if (!Coincident(SurfaceCV(s, i, a), SurfaceCV(s, i, b))) return false;
      return true;
    });
    for (int dir = 0; dir < 2; dir++) {
      const int n = dir ? V : U, d = s.m_order[dir] - 1;
      // A periodic direction repeats d rows past its seam. Example: 7 rows at degree 3 give 4
      // distinct rows.
      m_distinct[dir] = m_periodic[dir] ? n - d : n;
    }
    std::vector<char> taken((size_t)U * V, 0);
    auto cv_id = [&](int i, int j) { return (size_t)i * V + j; };
    // Poles: an edge row or column whose points all coincide.
    auto pole = [&](bool row, int fixed) {
      const int count = row ? V : U;
      if (count < 2) return;
      const ON_3dPoint first = row ? SurfaceCV(s, fixed, 0) : SurfaceCV(s, 0, fixed);
      for (int k = 1; k < count; k++)
        if (!Coincident(first, row ? SurfaceCV(s, fixed, k) : SurfaceCV(s, k, fixed))) return;
      Pending p = start(true);
      for (int k = 0; k < count; k++) {
        const int i = row ? fixed : k, j = row ? k : fixed;
        if (taken[cv_id(i, j)]) continue;
        taken[cv_id(i, j)] = 1;
        pairs.push_back(ON_2dex(i, j));
      }
      finish(p);
    };
    // Poles are looked for only at the ends of non-periodic directions.
    if (!m_periodic[0]) {
      pole(true, 0);
      if (U > 1) pole(true, U - 1);
    }
    if (!m_periodic[1]) {
      pole(false, 0);
      if (V > 1) pole(false, V - 1);
    }
    const int du = s.m_order[0] - 1, dv = s.m_order[1] - 1;
    grips.reserve(grips.size() + (size_t)m_distinct[0] * m_distinct[1]);
    pairs.reserve((size_t)U * V);
    for (int i = 0; i < m_distinct[0]; i++)
      for (int j = 0; j < m_distinct[1]; j++) {
        if (taken[cv_id(i, j)]) continue;
        Pending p = start(false);
        // The rows (columns) a periodic direction repeats past its seam.
        const int is[2] = {i, i + U - du}, js[2] = {j, j + V - dv};
        // Example: U = 7 and du = 3 give grip row 0 the rows 0 and 4, while row 3 stands alone.
        // When both directions are periodic, a corner grip can hold four pairs.
        const int ni = (m_periodic[0] && i < du) ? 2 : 1, nj = (m_periodic[1] && j < dv) ? 2 : 1;
        for (int a = 0; a < ni; a++)
          for (int b = 0; b < nj; b++) {
            if (taken[cv_id(is[a], js[b])]) continue;
            taken[cv_id(is[a], js[b])] = 1;
            pairs.push_back(ON_2dex(is[a], js[b]));
          }
        // Sorting puts the smallest index first, and front() decides each grip's location,
        // parameters and neighbours.
        if (pairs.size() - p.first > 1)
          std::sort(pairs.begin() + (std::ptrdiff_t)p.first, pairs.end(),
                    [](const ON_2dex& x, const ON_2dex& y) { return x.i != y.i ? x.i < y.i : x.j < y.j; });
        finish(p);
      }
  } else if (net.kind == CRhinoGripNet::curve_net) {
    const ON_NurbsCurve& c = net.curve;
    const int n = c.m_cv_count;
    if (!c.IsValid() || n < 1) return;
    m_rows = n, m_cols = 1;
    m_periodic[0] = PeriodicDirection(c.m_knot, c.m_order, n,
                                      [&](int a, int b) { return Coincident(CurveCV(c, a), CurveCV(c, b)); });
    const int d = c.m_order - 1;
    m_distinct[0] = m_periodic[0] ? n - d : n;
    m_distinct[1] = 1;
    for (int i = 0; i < m_distinct[0]; i++) {
      Pending p = start(false);
      pairs.push_back(ON_2dex(i, 0));
      // The grip of distinct point i < d also owns the repeated point i + n - d.
      if (m_periodic[0] && i < d) pairs.push_back(ON_2dex(i + n - d, 0));
      finish(p);
    }
  } else if (net.kind == CRhinoGripNet::point_net) {
    const int n = net.points.Count();
    m_rows = n, m_cols = 1;
    m_distinct[0] = n, m_distinct[1] = 1;
    for (int k = 0; k < n; k++) {
      // A non-finite point stops the build before anything is kept, so no grips are made and
      // Create returns null.
      if (!Finite(net.points[k])) return;
      Pending p = start(false);
      pairs.push_back(ON_2dex(k, 0));
      finish(p);
    }
  } else {
    return;
  }

  m_cv_pairs.swap(pairs);  // never grows again: the grips point into it
  // The map is indexed by i * m_cols + j. Entries stay -1 for points that no grip claims.
  m_grip_of_cv.assign((size_t)m_rows * m_cols, -1);
  m_pole.assign(grips.size(), 0);
  m_grip_list.Reserve((int)grips.size());
  // The grips are placed into one raw block. count is raised after each construction, so the
  // deleter destroys exactly the grips that exist.
  m_storage = std::unique_ptr<CRhinoGripObject, Storage>(
      static_cast<CRhinoGripObject*>(::operator new(grips.size() * sizeof(CRhinoGripObject))), Storage());
  // The grips' first locations share one block (a grip that moves gets a
  // point of its own, as any point object does).
  auto places = std::make_shared<std::vector<ON_Point>>(grips.size());
  for (size_t g = 0; g < grips.size(); g++) {
    CRhinoGripObject* grip = new (m_storage.get() + g) CRhinoGripObject();
    m_storage.get_deleter().count = g + 1;
    grip->m_owner = m_owner;
    grip->m_grips = this;
    grip->m_index = (int)g;
    // The range points into m_cv_pairs, which the swap above fixed in place.
    grip->m_cvs = CRhinoGripObject::CvList{m_cv_pairs.data() + grips[g].first, grips[g].count};
    m_pole[g] = grips[g].pole ? 1 : 0;
    for (const ON_2dex& cv : grip->m_cvs) m_grip_of_cv[(size_t)cv.i * m_cols + cv.j] = (int)g;
    const ON_2dex& first = grip->m_cvs.front();
    // A grip starts at its first pair's control point.
    ON_3dPoint p = net.kind == CRhinoGripNet::surface_net ? SurfaceCV(net.surface, first.i, first.j)
                   : net.kind == CRhinoGripNet::curve_net ? CurveCV(net.curve, first.i)
                                                          : net.points[first.i];
    grip->m_base = p;
    ON_Point& place = (*places)[g];
    place.point = p;
    // An aliasing shared_ptr: it keeps the shared vector alive and points at this grip's element.
    grip->m_geometry = std::shared_ptr<ON_Geometry>(places, &place);
    m_grip_list.Append(grip);
  }
  if (net.kind == CRhinoGripNet::surface_net || net.kind == CRhinoGripNet::curve_net) LinkSeamTwins();
}

// A clamped direction whose first and last rows coincide point by point is
// closed: the grips of the two rows stand for one section and are linked,
// corners of two such directions all together. A closed clamped curve is a
// net of one column: its first and last control points are one seam point.
void CRhinoObjectGrips::LinkSeamTwins() {
  // Groups grips with a union-find. In each non-periodic direction with at least 3 rows whose
  // first and last rows coincide point by point, the grip at each end of every column is joined. A
  // curve is one column with U = m_rows, so only direction 0 applies to it. On a surface closed
  // both ways, the four corner grips form one group.
  const bool curve = m_net.kind == CRhinoGripNet::curve_net;
  const int U = m_rows, V = m_cols;
  std::vector<int> group(m_grip_list.Count());
  for (size_t g = 0; g < group.size(); g++) group[g] = (int)g;
  auto root = [&](int g) {
    while (group[(size_t)g] != g) g = group[(size_t)g] = group[(size_t)group[(size_t)g]];
    return g;
  };
  bool any = false;
  for (int dir = 0; dir < 2; dir++) {
    const int n = dir ? V : U, across = dir ? U : V;
    if (m_periodic[dir] || n < 3) continue;
    auto cv = [&](int k, int a) {
      if (curve) return CurveCV(m_net.curve, k);
      return dir ? SurfaceCV(m_net.surface, a, k) : SurfaceCV(m_net.surface, k, a);
    };
    bool closed = true;
    for (int a = 0; a < across && closed; a++) closed = Coincident(cv(0, a), cv(n - 1, a));
    if (!closed) continue;
    for (int a = 0; a < across; a++) {
      // CV (i, j) is entry i * V + j.
      const int g0 = dir ? m_grip_of_cv[(size_t)a * V] : m_grip_of_cv[(size_t)a];
      const int g1 = dir ? m_grip_of_cv[(size_t)a * V + V - 1] : m_grip_of_cv[(size_t)(U - 1) * V + a];
      if (g0 < 0 || g1 < 0 || root(g0) == root(g1)) continue;
      // g1's root is attached under g0's root.
      group[root(g1)] = root(g0);
      any = true;
    }
  }
  // With no links, m_seam_twins stays empty and SeamTwins returns the empty list for every grip.
  if (!any) return;
  // The grips by group (a counting sort on the roots, grips ascending in
  // each), then each grip of a group of several given the others.
  const size_t n = group.size();
  std::vector<int> first(n + 1, 0), members(n);
  // first[r+1] counts root r's members, and the prefix sum turns counts into start offsets.
  // Example: roots {0, 1, 0, 3, 1} give first = [0, 2, 4, 4, 5, 5] and members = [0, 2, 1, 4, 3],
  // so grips 0 and 2 are twins, as are 1 and 4.
  for (size_t g = 0; g < n; g++) first[(size_t)root((int)g) + 1]++;
  for (size_t r = 0; r < n; r++) first[r + 1] += first[r];
  std::vector<int> next(first.begin(), first.end() - 1);
  for (size_t g = 0; g < n; g++) members[(size_t)next[(size_t)root((int)g)]++] = (int)g;
  m_seam_twins.assign(n, {});
  for (size_t r = 0; r < n; r++) {
    const int a = first[r], b = first[r + 1];
    if (b - a < 2) continue;
    for (int x = a; x < b; x++) {
      std::vector<int>& twins = m_seam_twins[(size_t)members[(size_t)x]];
      twins.reserve((size_t)(b - a - 1));
      for (int y = a; y < b; y++)
        if (y != x) twins.push_back(members[(size_t)y]);
    }
  }
}

// ---------------------------------------------------------------- queries

std::vector<int> CRhinoObjectGrips::Neighbors(int gi, bool wrap) const {
  // Results leave out the grip itself, -1 and repeats. On point nets, each grip's point index is
  // looked up in the stored adjacency. On NURBS nets, the neighbours are one step either way in
  // each direction, and wrap decides whether a step may cross a seam.
  std::vector<int> out;
  const CRhinoGripObject* grip = Grip(gi);
  if (!grip) return out;
  auto add = [&](int g) {
    if (g >= 0 && g != gi && std::find(out.begin(), out.end(), g) == out.end()) out.push_back(g);
  };
  if (m_net.kind == CRhinoGripNet::point_net) {
    const int k = grip->m_cvs.front().i;
    if (k >= 0 && k < (int)m_net.point_neighbors.size())
      for (int n : m_net.point_neighbors[k]) add(n >= 0 && n < GripCount() ? n : -1);
    return out;
  }
  // Closed, clamped directions (the seam rows both shown) matter only when
  // stepping across the seam: found on the first such request.
  if (wrap && !m_closed_known) {
    // Worked out once on the first wrapping request and kept in the const-callable cache fields.
    // Later calls reuse the answer.
    m_closed_known = true;
    if (m_net.kind == CRhinoGripNet::surface_net) {
      for (int dir = 0; dir < 2; dir++)
        m_closed[dir] = !m_periodic[dir] && (dir ? m_cols : m_rows) > 2 && m_net.surface.IsClosed(dir);
    } else if (m_net.kind == CRhinoGripNet::curve_net) {
      m_closed[0] = !m_periodic[0] && m_rows > 2 && m_net.curve.IsClosed();
    }
  }
  // One step in a direction from index a: the CV index of the neighbour, or
  // -1 off the net.
  auto step = [&](int dir, int a, int delta) {
    // Periodic steps wrap modulo the distinct count: a = 0 with delta -1 and distinct 4 gives 3.
    // In a closed clamped direction, the duplicate seam row is skipped: with n = 6, stepping back
    // from 0 gives 4, and stepping on from 5 gives 1.
    const int n = dir ? m_cols : m_rows, distinct = m_distinct[dir];
    const int b = a + delta;
    if (b >= 0 && b < distinct) return b;
    if (!wrap) return -1;
    if (m_periodic[dir]) return ((b % distinct) + distinct) % distinct;
    if (m_closed[dir]) return b < 0 ? n - 2 : 1;
    return -1;
  };
  auto grip_at = [&](int i, int j) {
    if (i < 0 || j < 0 || i >= m_rows || j >= m_cols) return -1;
    return m_grip_of_cv[(size_t)i * m_cols + j];
  };
  // A pole neighbours the grips next to every point it stands for; any other
  // grip uses its first control point.
  const size_t uses = m_pole[gi] ? grip->m_cvs.size() : 1;
  // A pole takes the neighbours of every point it stands for.
  for (size_t c = 0; c < uses; c++) {
    const ON_2dex cv = grip->m_cvs[c];
    // Curve nets have a single column, so only direction 0 is stepped.
    for (int delta : {-1, 1}) add(grip_at(step(0, cv.i, delta), cv.j));
    if (m_net.kind == CRhinoGripNet::surface_net)
      for (int delta : {-1, 1}) add(grip_at(cv.i, step(1, cv.j, delta)));
  }
  return out;
}

// Uses the Greville values of the grip's first control point. In periodic directions they are
// shifted by whole periods into [start, end) of the domain. Only surface nets marked with surface
// parameters answer.
bool CRhinoObjectGrips::Parameters(int gi, double& u, double& v) const {
  const CRhinoGripObject* grip = Grip(gi);
  if (!grip || m_net.kind != CRhinoGripNet::surface_net || !m_net.has_surface_parameters) return false;
  const ON_NurbsSurface& s = m_net.surface;
  const ON_2dex cv = grip->m_cvs.front();
  double t[2] = {Greville(s.m_knot[0], s.m_order[0], cv.i), Greville(s.m_knot[1], s.m_order[1], cv.j)};
  for (int dir = 0; dir < 2; dir++) {
    if (!m_periodic[dir]) continue;
    const ON_Interval d = s.Domain(dir);
    const double period = d.Length();
    // A domain of zero or NaN length is skipped, since the shifting loops would never end.
    if (!(period > 0)) continue;
    while (t[dir] < d[0]) t[dir] += period;
    while (t[dir] >= d[1]) t[dir] -= period;
  }
  u = t[0], v = t[1];
  return true;
}

// Same method as Parameters for one direction. A non-finite result is refused rather than
// returned.
bool CRhinoObjectGrips::CurveParameter(int gi, double& t) const {
  const CRhinoGripObject* grip = Grip(gi);
  if (!grip || m_net.kind != CRhinoGripNet::curve_net || grip->m_cvs.size() == 0) return false;
  const ON_NurbsCurve& c = m_net.curve;
  double g = Greville(c.m_knot, c.m_order, grip->m_cvs.front().i);
  if (m_periodic[0]) {
    const ON_Interval d = c.Domain();
    const double period = d.Length();
    if (period > 0) {
      while (g < d[0]) g += period;
      while (g >= d[1]) g -= period;
    }
  }
  if (!std::isfinite(g)) return false;
  t = g;
  return true;
}

// Grips without twins get a shared empty list.
const std::vector<int>& CRhinoObjectGrips::SeamTwins(int gi) const {
  static const std::vector<int> kNone;
  return gi >= 0 && (size_t)gi < m_seam_twins.size() ? m_seam_twins[(size_t)gi] : kNone;
}

// Current points are compared exactly with the base points.
bool CRhinoObjectGrips::GripsMoved() const {
  for (const CRhinoGripObject* g : m_grip_list)
    if (g->Point().point != g->m_base) return true;
  return false;
}

// Each base is taken again from the net's first control point for the grip, and the grip is moved
// there only when it stands elsewhere.
void CRhinoObjectGrips::Reset() {
  for (CRhinoGripObject* g : m_grip_list) {
    const ON_2dex& first = g->m_cvs.front();
    ON_3dPoint p = m_net.kind == CRhinoGripNet::surface_net ? SurfaceCV(m_net.surface, first.i, first.j)
                   : m_net.kind == CRhinoGripNet::curve_net ? CurveCV(m_net.curve, first.i)
                                                            : m_net.points[first.i];
    g->m_base = p;
    if (g->Point().point != p) g->SetPoint(p);
  }
}

// Each moved grip writes its location into every control point it owns, so periodic repeats and
// pole points stay together. A curve keeps each point's weight by storing (p*w, w): w = 2 and p =
// (1, 0, 0) give (2, 0, 0, 2). Any non-finite location fails the whole net.
bool CRhinoObjectGrips::MovedNet(CRhinoGripNet& net) const {
  net = m_net;
  for (const CRhinoGripObject* g : m_grip_list) {
    const ON_3dPoint p = g->Location();
    if (!Finite(p)) return false;
    if (p == g->m_base) continue;  // unmoved control points are copied as they are
    for (const ON_2dex& cv : g->m_cvs) {
      if (net.kind == CRhinoGripNet::surface_net) {
        net.surface.SetCV(cv.i, cv.j, p);
      } else if (net.kind == CRhinoGripNet::curve_net) {  // a moved grip keeps its weight
        const double w = net.curve.Weight(cv.i);
        net.curve.SetCV(cv.i, ON_4dPoint(p.x * w, p.y * w, p.z * w, w));
      } else {
        net.points[cv.i] = p;
      }
    }
  }
  return true;
}

// Without a build callback, the result is marked with its source so that AfterReplace can give it
// grips and copy the selection by index.
CRhinoObject* CRhinoObjectGrips::NewObject() {
  CRhinoGripNet net;
  if (!MovedNet(net)) return nullptr;
  if (m_build) return m_build(net);
  CRhinoObject* obj = m_owner->NewObjectFromGripNet(net);
  if (obj) obj->m_grips_source = m_owner;
  return obj;
}

// Works on curves only. Listed grips are removed, with repeats and bad indices ignored, and the
// rest keep their moved positions. A curve of the same order, dimension and domain is built on
// uniform knots. Fewer than order remaining points give null.
CRhinoObject* CRhinoObjectGrips::NewObjectWithoutGrips(const ON_SimpleArray<int>& grip_indices) {
  if (m_net.kind != CRhinoGripNet::curve_net) return nullptr;
  std::vector<char> gone((size_t)GripCount(), 0);
  int removed = 0;
  for (int g : grip_indices)
    if (g >= 0 && g < GripCount() && !gone[(size_t)g]) gone[(size_t)g] = 1, removed++;
  if (removed == 0) return nullptr;
  CRhinoGripNet net;
  if (!MovedNet(net)) return nullptr;
  const ON_NurbsCurve& c = net.curve;
  const int order = c.m_order, d = order - 1;
  // The distinct control points that stay, in order (a periodic curve's
  // grips are its distinct points).
  std::vector<ON_4dPoint> keep;
  for (int g = 0; g < GripCount(); g++) {
    if (gone[(size_t)g]) continue;
    ON_4dPoint cv(0, 0, 0, 1);
    c.GetCV(m_grip_list[g]->m_cvs.front().i, cv);
    keep.push_back(cv);
  }
  const int m = (int)keep.size();
  if (m < order) return nullptr;
  const ON_Interval dom = c.Domain();
  const bool periodic = m_periodic[0];
  // A periodic curve repeats its first d points. Example: m = 5 and d = 3 give 8 points, in the
  // index order 0 to 4, then 0, 1, 2.
  const int n = periodic ? m + d : m;
  ON_NurbsCurve out(c.m_dim, c.m_is_rat != 0, order, n);
  for (int k = 0; k < n; k++) out.SetCV(k, keep[(size_t)(k % m)]);
  const int kc = order + n - 2;
  if (periodic) {
    // Knot k at t0 + (k - d + 1) h: the domain [knot d-1, knot n-1] is [t0, t1].
    const double h = dom.Length() / m;
    for (int k = 0; k < kc; k++) out.m_knot[(size_t)k] = dom[0] + (k - d + 1) * h;
  } else {
    // Clamped knots repeat at each end with uniform spans between. Example: order 3, n = 5 and
    // domain [0, 3] give 0, 0, 1, 2, 3, 3. The last span uses dom[1] itself, so rounding cannot
    // move the end.
    const int spans = n - d;
    for (int k = 0; k < kc; k++) {
      const int s = std::min(std::max(k - d + 1, 0), spans);
      out.m_knot[(size_t)k] = s == spans ? dom[1] : dom[0] + dom.Length() * s / spans;
    }
  }
  if (!out.IsValid()) return nullptr;
  net.curve = out;
  // Not marked as built by these grips: its grip indices no longer match.
  if (m_build) return m_build(net);
  return m_owner->NewObjectFromGripNet(net);
}

CRhinoGripObject* CRhinoObjectGrips::GripAtCV(int i, int j) const {
  // Indices off the net give null.
  if (i < 0 || j < 0 || i >= m_rows || j >= m_cols) return nullptr;
  return Grip(m_grip_of_cv[(size_t)i * m_cols + j]);
}

// ---------------------------------------------------------------- grip objects

CRhinoGripObject* CRhinoGripObject::Cast(CRhinoObject* o) { return dynamic_cast<CRhinoGripObject*>(o); }
const CRhinoGripObject* CRhinoGripObject::Cast(const CRhinoObject* o) {
  return dynamic_cast<const CRhinoGripObject*>(o);
}

int CRhinoGripObject::GetCVIndices(ON_SimpleArray<ON_2dex>& cvs) const {
  cvs.Empty();
  for (const ON_2dex& cv : m_cvs) cvs.Append(cv);
  return cvs.Count();
}

bool CRhinoGripObject::GetSurfaceParameters(double& u, double& v) const {
  return m_grips && m_grips->Parameters(m_index, u, v);
}

bool CRhinoGripObject::GetCurveParameter(double& t) const { return m_grips && m_grips->CurveParameter(m_index, t); }

// Appends to list without clearing it, and returns how many grips were added.
int CRhinoGripObject::GetNeighborGrips(ON_SimpleArray<CRhinoGripObject*>& list, bool wrap) const {
  if (!m_grips) return 0;
  int n = 0;
  for (int g : m_grips->Neighbors(m_index, wrap)) {
    list.Append(m_grips->Grip(g));
    n++;
  }
  return n;
}

// The transform is applied to the base, not to the current point, so repeating one transform does
// not add up.
bool CRhinoGripObject::MoveGrip(const ON_Xform& xform) { return MoveGrip(xform * m_base); }

// Moves this grip and every seam twin to the same point. A non-finite point is refused.
bool CRhinoGripObject::MoveGrip(const ON_3dPoint& point) {
  if (!Finite(point)) return false;
  if (Point().point != point) SetPoint(point);
  if (m_grips)
    for (int twin : m_grips->SeamTwins(m_index)) {
      CRhinoGripObject* t = m_grips->Grip(twin);
      if (t && t->Point().point != point) t->SetPoint(point);
    }
  return true;
}

// Unlike the transform overload, the vector is added to the current point.
bool CRhinoGripObject::MoveGrip(const ON_3dVector& delta) { return MoveGrip(Point().point + delta); }

bool CRhinoGripObject::IsSelectable(bool ignore_selection_state, bool ignore_gripsstate, bool ignore_layer_locking,
                                    bool ignore_layer_visibility) const {
  (void)ignore_gripsstate;
  const CRhinoObject* o = m_owner;
  // The grip must belong to its owner's current grips, and the owner must be in a document and not
  // deleted. A selected grip counts as unselectable unless the selection state is ignored.
  if (!o || !m_grips || o->m_grips != m_grips || !o->Document() || o->IsDeleted()) return false;
  if (!ignore_selection_state && m_selected) return false;
  // The owner's own checks, its selection aside.
  return o->IsNormal() && o->Attributes().m_visible &&
         o->CRhinoObject::IsSelectable(true, true, ignore_layer_locking, ignore_layer_visibility);
}
