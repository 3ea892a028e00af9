// Curves joined end to end. A chain grows at its end, then at its start,
// each time by the free curve end nearest to its own end within the
// tolerance (ties: the lower index); it stops when its two ends meet.
#include <cmath>
#include <deque>
#include <limits>

#include "brepops/curve_join.h"

namespace brepops {

namespace {

struct Piece {
  std::unique_ptr<ON_Curve> curve;
  bool reversed = false;
};

// Moves the start (or end) of the curve onto p; a kind that cannot move its
// ends is replaced by its NURBS form.
void MoveEnd(std::unique_ptr<ON_Curve>& c, const ON_3dPoint& p, bool at_start) {
  const ON_3dPoint now = at_start ? c->PointAtStart() : c->PointAtEnd();
  if (now == p) return;
  if (at_start ? c->SetStartPoint(p) : c->SetEndPoint(p)) return;
  std::unique_ptr<ON_Curve> nc(c->NurbsCurve());
  if (nc && (at_start ? nc->SetStartPoint(p) : nc->SetEndPoint(p))) c = std::move(nc);
}

std::unique_ptr<ON_Curve> MakeChain(std::deque<std::unique_ptr<ON_Curve>>& chain, bool closed) {
  // Close the joints: each segment starts where the one before ends.
  for (size_t i = 1; i < chain.size(); i++) MoveEnd(chain[i], chain[i - 1]->PointAtEnd(), true);
  if (closed) MoveEnd(chain.back(), chain.front()->PointAtStart(), false);
  if (chain.size() == 1) return std::move(chain.front());
  auto pc = std::make_unique<ON_PolyCurve>();
  for (auto& c : chain) pc->Append(c.release());
  return pc;
}

}  // namespace

std::vector<std::unique_ptr<ON_Curve>> JoinCurves(std::vector<std::unique_ptr<ON_Curve>> curves, double tolerance,
                                                  bool preserve_direction) {
  if (!(tolerance > 0.0) || !std::isfinite(tolerance)) tolerance = 1e-8;
  const size_t n = curves.size();
  std::vector<ON_3dPoint> s(n), e(n);
  std::vector<bool> used(n, false);
  for (size_t i = 0; i < n; i++) {
    s[i] = curves[i]->PointAtStart();
    e[i] = curves[i]->PointAtEnd();
  }
  // The free curve with an end nearest to p: the index and whether its start
  // (true) or its end met p.
  auto nearest = [&](const ON_3dPoint& p, bool want_start, bool want_end, size_t* at, bool* by_start) {
    double best = std::numeric_limits<double>::infinity();
    bool found = false;
    for (size_t i = 0; i < n; i++) {
      if (used[i]) continue;
      if (want_start) {
        const double d = p.DistanceTo(s[i]);
        if (d <= tolerance && d < best) best = d, *at = i, *by_start = true, found = true;
      }
      if (want_end) {
        const double d = p.DistanceTo(e[i]);
        if (d <= tolerance && d < best) best = d, *at = i, *by_start = false, found = true;
      }
    }
    return found;
  };

  std::vector<std::unique_ptr<ON_Curve>> out;
  for (size_t first = 0; first < n; first++) {
    if (used[first]) continue;
    used[first] = true;
    std::deque<std::unique_ptr<ON_Curve>> chain;
    chain.push_back(std::move(curves[first]));
    ON_3dPoint head = s[first], tail = e[first];
    // A curve whose ends meet closes on itself unless it is no longer than
    // the gap (a speck).
    double length = 0.0;
    bool closed = head.DistanceTo(tail) <= tolerance && chain.front()->GetLength(&length) && length > 2.0 * tolerance;
    // Grow at the end.
    while (!closed) {
      size_t at;
      bool by_start;
      if (!nearest(tail, true, !preserve_direction, &at, &by_start)) break;
      used[at] = true;
      if (!by_start) curves[at]->Reverse();
      tail = by_start ? e[at] : s[at];
      chain.push_back(std::move(curves[at]));
      closed = head.DistanceTo(tail) <= tolerance;
    }
    // Then at the start.
    while (!closed) {
      size_t at;
      bool by_start;
      if (!nearest(head, !preserve_direction, true, &at, &by_start)) break;
      used[at] = true;
      if (by_start) curves[at]->Reverse();
      head = by_start ? e[at] : s[at];
      chain.push_front(std::move(curves[at]));
      closed = head.DistanceTo(tail) <= tolerance;
    }
    out.push_back(MakeChain(chain, closed));
  }
  return out;
}

}  // namespace brepops
