// A run of closest-point queries on one surface that stays unchanged while
// the run lasts: the queries skip comparing the surface with their cached
// sample grid's definition (after the first), so a query's cost no longer
// grows with the surface's control point count.
//
//   ON_ClosestPointRun run(surface);  // surface (or face) left untouched below
//   for (const ON_3dPoint& p : points) surface.GetClosestPoint(p, &s, &t);
//
// The run belongs to its thread and to the scope that opened it; runs nest
// (the inner one holds until it ends). Editing, replacing or deleting the
// surface while its run lasts gives stale answers: open the run after the
// last edit and end it before the next.
#pragma once

#include <cstdint>

class ON_Surface;

class ON_ClosestPointRun {
 public:
  // Queries on this thread against `surface` (a brep face stands for its
  // untrimmed surface) trust the grid checked by the run's first query.
  explicit ON_ClosestPointRun(const ON_Surface& surface);
  ~ON_ClosestPointRun();
  // The thread's next query on the surface starts its search from (s, t)
  // instead of the previous answer (a grid of points starts each row from
  // the row before's first answer). Kept until that query; the answer is
  // still the closest point found.
  void StartNextFrom(double s, double t) const;
  ON_ClosestPointRun(const ON_ClosestPointRun&) = delete;
  ON_ClosestPointRun& operator=(const ON_ClosestPointRun&) = delete;

 private:
  const ON_Surface* m_outer_object;
  const ON_Surface* m_outer_surface;
  std::uint64_t m_outer_stamp;
};
