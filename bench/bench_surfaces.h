// Bicubic nets made through the layer and the same surfaces as the engine's
// B-splines, for the benchmarks that time the engine beside the layer.
#pragma once

#include <algorithm>
#include <vector>

#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include "host.h"

namespace bench {

// Clamped uniform bicubic knots for n points (layer layout: n + 2 values).
inline std::vector<double> Knots(int n) {
  std::vector<double> k((size_t)n + 2);
  for (int i = 0; i < n + 2; i++) k[(size_t)i] = std::min(std::max(i - 2, 0), n - 3);
  return k;
}

// n x n bicubic net over [0, size]^2 at height z(x, y).
template <class Height>
ON_NurbsSurface Net(int n, double size, Height z) {
  ON_NurbsSurface s(3, false, 4, 4, n, n);
  s.m_knot[0] = s.m_knot[1] = Knots(n);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      const double x = size * i / (n - 1), y = size * j / (n - 1);
      s.SetCV(i, j, ON_3dPoint(x, y, z(x, y)));
    }
  return s;
}

// The same surface as the engine's B-spline (distinct knots with
// multiplicities).
inline Handle(Geom_BSplineSurface) EngineSurface(const ON_NurbsSurface& s) {
  const int nu = s.m_cv_count[0], nv = s.m_cv_count[1];
  TColgp_Array2OfPnt poles(1, nu, 1, nv);
  for (int i = 0; i < nu; i++)
    for (int j = 0; j < nv; j++) {
      ON_3dPoint p;
      s.GetCV(i, j, p);
      poles.SetValue(i + 1, j + 1, gp_Pnt(p.x, p.y, p.z));
    }
  auto knots = [](const std::vector<double>& layer, std::vector<double>& k, std::vector<int>& m) {
    for (size_t i = 0; i < layer.size(); i++) {
      if (!k.empty() && layer[i] == k.back())
        m.back()++;
      else
        k.push_back(layer[i]), m.push_back(1);
    }
    m.front()++;  // the layer leaves out the outermost knots
    m.back()++;
  };
  std::vector<double> ku, kv;
  std::vector<int> mu, mv;
  knots(s.m_knot[0], ku, mu);
  knots(s.m_knot[1], kv, mv);
  TColStd_Array1OfReal KU(1, (int)ku.size()), KV(1, (int)kv.size());
  TColStd_Array1OfInteger MU(1, (int)mu.size()), MV(1, (int)mv.size());
  for (size_t i = 0; i < ku.size(); i++) KU.SetValue((int)i + 1, ku[i]), MU.SetValue((int)i + 1, mu[i]);
  for (size_t i = 0; i < kv.size(); i++) KV.SetValue((int)i + 1, kv[i]), MV.SetValue((int)i + 1, mv[i]);
  return new Geom_BSplineSurface(poles, KU, KV, MU, MV, 3, 3);
}

}  // namespace bench
