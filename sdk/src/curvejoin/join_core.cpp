// The joining core: chains built into curves, and chains found by nearest
// free ends.
#include "curvejoin/join_core.h"

#include <cmath>
#include <deque>
#include <limits>

namespace curvejoin {

namespace {

// Moves the start (or end) of the curve onto p; a kind that cannot move its
// ends is replaced by its NURBS form.
void MoveEnd(std::unique_ptr<ON_Curve>& c, const ON_3dPoint& p, bool at_start) {
  const ON_3dPoint now = at_start ? c->PointAtStart() : c->PointAtEnd();
  if (now == p) return;
  if (at_start ? c->SetStartPoint(p) : c->SetEndPoint(p)) return;
  std::unique_ptr<ON_Curve> nc(c->NurbsCurve());
  if (nc && (at_start ? nc->SetStartPoint(p) : nc->SetEndPoint(p))) c = std::move(nc);
}

// Turns the curve; a kind that cannot turn is replaced by its NURBS form.
bool Turn(std::unique_ptr<ON_Curve>& c) {
  if (c->Reverse()) return true;
  std::unique_ptr<ON_Curve> nc(c->NurbsCurve());
  if (!nc || !nc->Reverse()) return false;
  c = std::move(nc);
  return true;
}

}  // namespace

std::unique_ptr<ON_Curve> ChainCurve(std::vector<std::unique_ptr<ON_Curve>>& pieces, const Chain& chain) {
  std::vector<std::unique_ptr<ON_Curve>> run;
  for (const Link& l : chain.links) {
    if (l.piece >= pieces.size() || !pieces[l.piece]) return nullptr;
    run.push_back(std::move(pieces[l.piece]));
    if (l.reversed && !Turn(run.back())) return nullptr;
  }
  if (run.empty()) return nullptr;
  // Close the joints: each piece starts where the one before ends.
  for (size_t i = 1; i < run.size(); i++) MoveEnd(run[i], run[i - 1]->PointAtEnd(), true);
  if (chain.closed) MoveEnd(run.back(), run.front()->PointAtStart(), false);
  if (run.size() == 1) return std::move(run.front());
  auto pc = std::make_unique<ON_PolyCurve>();
  for (auto& c : run) pc->Append(c.release());
  return pc;
}

std::vector<std::unique_ptr<ON_Curve>> JoinNearestEnds(std::vector<std::unique_ptr<ON_Curve>> curves,
                                                       double tolerance, bool preserve_direction) {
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
    std::deque<Link> links{{first, false}};
    ON_3dPoint head = s[first], tail = e[first];
    // A curve whose ends meet closes on itself unless it is no longer than
    // the gap (a speck).
    double length = 0.0;
    bool closed = head.DistanceTo(tail) <= tolerance && curves[first]->GetLength(&length) && length > 2.0 * tolerance;
    // Grow at the end.
    while (!closed) {
      size_t at;
      bool by_start;
      if (!nearest(tail, true, !preserve_direction, &at, &by_start)) break;
      used[at] = true;
      links.push_back({at, !by_start});
      tail = by_start ? e[at] : s[at];
      closed = head.DistanceTo(tail) <= tolerance;
    }
    // Then at the start.
    while (!closed) {
      size_t at;
      bool by_start;
      if (!nearest(head, !preserve_direction, true, &at, &by_start)) break;
      used[at] = true;
      links.push_front({at, by_start});
      head = by_start ? e[at] : s[at];
      closed = head.DistanceTo(tail) <= tolerance;
    }
    std::unique_ptr<ON_Curve> c = ChainCurve(curves, {{links.begin(), links.end()}, closed});
    if (c) out.push_back(std::move(c));
  }
  return out;
}

}  // namespace curvejoin
