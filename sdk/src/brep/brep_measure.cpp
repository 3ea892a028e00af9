// Breps measured for weighing in the guarded reader's children (forked from
// the program): the quadrature of a large face and the engine's checks
// cannot be stopped part way, a child can; the program meanwhile waits in
// the guarded run, which lets the window draw and watches for Escape.
#include "rhino_brep_measure.h"

#include <time.h>

#include <cstdint>
#include <cstring>

#include "brep/brep_measure_seam.h"
#include "fileio/guarded_reader.h"
#include "on_massprop.h"

namespace {

// The test seam's slow body (SIZE_MAX: none) and its wait.
size_t g_slow_index = SIZE_MAX;
double g_slow_seconds = 0;

void WaitSeconds(double seconds) {
  timespec left{(time_t)seconds, (long)((seconds - (double)(time_t)seconds) * 1e9)};
  while (nanosleep(&left, &left) != 0) {
  }
}

// One measure as its child hands it back.
struct Packed {
  double box[6];
  double volume;
  int32_t orientation;
  uint8_t box_valid, solid, manifold, valid, volume_ok;
};

RhinoBrepMeasure MeasureHere(const ON_Brep& b, double tolerance) {
  RhinoBrepMeasure m;
  m.box = b.BoundingBox();
  m.solid = b.IsSolid();
  m.orientation = b.SolidOrientation();
  m.manifold = b.IsManifold();
  m.valid = b.IsValid();
  if (m.solid && m.orientation == 1 && m.manifold && m.valid) {
    ON_MassProperties mp;
    m.volume_ok =
        b.VolumeMassProperties(mp, true, true, true, true, ON_3dPoint::UnsetPoint, tolerance, tolerance);
    m.volume = m.volume_ok ? mp.Volume() : 0.0;
  }
  m.outcome = RhinoMeasured::measured;
  return m;
}

std::string Pack(const RhinoBrepMeasure& m) {
  Packed p{};
  for (int k = 0; k < 3; k++) {
    p.box[k] = m.box.m_min[k];
    p.box[3 + k] = m.box.m_max[k];
  }
  p.box_valid = m.box.IsValid();
  p.volume = m.volume;
  p.orientation = m.orientation;
  p.solid = m.solid;
  p.manifold = m.manifold;
  p.valid = m.valid;
  p.volume_ok = m.volume_ok;
  return std::string(reinterpret_cast<const char*>(&p), sizeof p);
}

bool Unpack(const std::string& bytes, RhinoBrepMeasure& m) {
  Packed p;
  if (bytes.size() != sizeof p) return false;
  std::memcpy(&p, bytes.data(), sizeof p);
  m = RhinoBrepMeasure();
  if (p.box_valid)
    m.box = ON_BoundingBox(ON_3dPoint(p.box[0], p.box[1], p.box[2]), ON_3dPoint(p.box[3], p.box[4], p.box[5]));
  m.volume = p.volume;
  m.orientation = p.orientation;
  m.solid = p.solid;
  m.manifold = p.manifold;
  m.valid = p.valid;
  m.volume_ok = p.volume_ok;
  m.outcome = RhinoMeasured::measured;
  return true;
}

}  // namespace

bool RhinoMeasureBreps(const std::vector<const ON_Brep*>& breps, double tolerance,
                       const std::function<bool(size_t, const RhinoBrepMeasure&)>& take) {
  guarded::Plan plan;
  plan.cpu_seconds = kRhinoMeasureCpuSeconds;
  plan.per_job = true;
  plan.doing = "measuring the body:";
  plan.tool = "measure";
  plan.stopped = "the measure was stopped (Escape)";
  bool stopped = false;
  guarded::Run(
      breps.size(), plan,
      [&](size_t i, std::string& out) {
        if (!breps[i]) {
          out = "no brep";
          return false;
        }
        if (i == g_slow_index) WaitSeconds(g_slow_seconds);
        out = Pack(MeasureHere(*breps[i], tolerance));
        return true;
      },
      [&](size_t i, bool ok, std::string& data) {
        if (!ok && data == plan.stopped) {
          stopped = true;
          return false;
        }
        RhinoBrepMeasure m;
        if (!ok || !Unpack(data, m)) {
          m = RhinoBrepMeasure();
          m.why = ok ? "the measure came back garbled" : data;
        }
        return take(i, m);
      },
      true);
  return !stopped;
}

void rhsdk::SetSlowMeasure(size_t index, double seconds) {
  g_slow_index = seconds > 0 ? index : SIZE_MAX;
  g_slow_seconds = seconds;
}
