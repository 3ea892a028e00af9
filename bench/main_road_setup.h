// The main road's job on the example ring, shared by the benchmarks that
// start from it: N stones evenly round the top of the band (radius 9.5, tube
// 1.2), half a step off the band's seam, the diameter filling 80 % of the
// step (at most 1.5), laid with Gifiamerk, and their seat cutters built with
// Thogialuth's defaults.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gp_Pnt.hxx>

namespace bench::road {

const double kRingRadius = 9.5;
const double kClickHeight = 1.4;

inline double StoneDiameter(int n) { return std::min(1.5, 0.8 * 2 * M_PI * kRingRadius / n); }

inline std::vector<gp_Pnt> Clicks(int n) {
  std::vector<gp_Pnt> out;
  for (int i = 0; i < n; i++) {
    const double a = 2 * M_PI * (i + 0.5) / n;
    out.emplace_back(kRingRadius * std::cos(a), kRingRadius * std::sin(a), kClickHeight);
  }
  return out;
}

inline std::string Num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// Script lines laying n stones on the document's "ring" (nothing selected after).
inline std::vector<std::string> LayStonesLines(int n) {
  std::vector<std::string> lines = {"SelNone", "Gifiamerk => nothing", "pick ring", Num(StoneDiameter(n))};
  for (const gp_Pnt& p : Clicks(n)) lines.push_back(Num(p.X()) + "," + Num(p.Y()) + "," + Num(p.Z()));
  lines.insert(lines.end(), {"Esc", "Esc"});
  return lines;
}

// Script lines building the seat cutters of every stone circle on "ring".
inline std::vector<std::string> SeatCutterLines() { return {"SelAll", "Thogialuth", "pick ring", "Enter", "SelNone"}; }

}  // namespace bench::road
