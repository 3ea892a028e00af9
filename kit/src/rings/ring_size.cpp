// Ring sizes: the published size, the finger-hole cylinder and the circle.
#include "kit/rings/ring_size.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "kit/shell/public_files.h"
#include "kit/shell/shell.h"

namespace kit {

namespace {

// The first 8 bytes of an open file when they pass IsUsableValue; a short
// file or a damaged value keeps *value. The handle is closed.
void TakeFirstValue(HANDLE h, double* value) {
  unsigned char bytes[8];
  DWORD read = 0;
  if (ReadFile(h, bytes, 8, &read, nullptr) && read == 8) {
    double d = 0.0;
    std::memcpy(&d, bytes, 8);
    if (IsUsableValue(d)) *value = d;
  }
  CloseHandle(h);
}

}  // namespace

double RingSizeFromInfoFile(double preset, const wchar_t* message) {
  double value = preset;
  HANDLE h = PublicInfoFile(kRingInfoFileName).OpenToRead();
  if (h != INVALID_HANDLE_VALUE) {
    TakeFirstValue(h, &value);
    return value;
  }
  RhinoApp().Print(L"%ls", message);
  // A copy in the current folder; only read, so opened for reading only.
  h = CreateFileW(kRingInfoFileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    RhinoApp().Print(L"%ls", message);
    return value;
  }
  TakeFirstValue(h, &value);
  return value;
}

const wchar_t* RingInfoReadFailure(bool full_stop) {
  return Text(full_stop ? L"Failed to read QD_3Info." : L"Failed to read QD_3Info",
              L"QD_3Infoの読み込みに失敗しました。");
}

const wchar_t* InvalidRingSizeMessage() { return Text(L"Invalid ring size.\n", L"リングサイズが不正です。\n"); }

bool ConfirmRingSize(double* size) {
  CRhinoGetNumber gn;
  gn.SetCommandPrompt(
      Text(L"Confirm ring size.To change ring size,input number", L"リングサイズを確認、必要があれば変更してください"));
  gn.SetDefaultNumber(*size);
  if (gn.GetNumber() != CRhinoGet::number) return false;
  *size = gn.Number();
  return true;
}

ON_NurbsSurface* FingerHoleSurface(double radius, double length) {
  if (!(radius > 0.0) || !std::isfinite(radius) || !(length > 0.0) || !std::isfinite(length)) return nullptr;
  // Made in this order so that its parameterisation is always the same: the
  // circle below the origin in a plane parallel to world XY, turned a
  // quarter about world X (it now lies at y = +length/2, normal -Y, starting
  // on +X), the cylinder along its normal, then the first direction reversed.
  ON_Circle circle(ON_3dPoint(0, 0, -length / 2), radius);
  circle.Rotate(ON_PI / 2, ON_3dVector(1, 0, 0), ON_3dPoint(0, 0, 0));
  auto srf = std::make_unique<ON_NurbsSurface>();
  if (!ON_Cylinder(circle, length).GetNurbForm(*srf) || !srf->Reverse(0)) return nullptr;
  return srf.release();
}

ON_Brep* RingSizeCylinder(double size, double extra, RingCylinderEnds ends, double tolerance) {
  ON_NurbsSurface* srf = FingerHoleSurface(RingSizeToRadius(size) + extra, 200.0);
  if (!srf) return nullptr;
  std::unique_ptr<ON_Brep> brep(ON_Brep::Create(srf));
  delete srf;  // null when the brep took it over
  if (!brep || ends == RingCylinderEnds::open) return brep.release();
  return RhinoBrepCapPlanarHoles(brep.get(), tolerance);
}

const ON_Surface* RingCylinderWall(const ON_Brep& cylinder) {
  return cylinder.FaceCount() > 0 ? cylinder.Face(0)->SurfaceOf() : nullptr;
}

bool RingCylinderClosestPoint(const ON_Surface& wall, const ON_3dPoint& P, ON_3dPoint* S, ON_3dVector* normal) {
  double s = 0.0, t = 0.0;
  if (!wall.GetClosestPoint(P, &s, &t)) return false;
  if (S) *S = wall.PointAt(s, t);
  if (normal) *normal = wall.NormalAt(s, t);
  return true;
}

ON_Circle RingSizeCircle(double radius, RingCircleBuild build) {
  if (build == RingCircleBuild::turned_from_xy) {
    ON_Circle c(ON_Plane::World_xy, radius);
    c.Rotate(ON_PI / 2, ON_3dVector(1, 0, 0), ON_3dPoint(0, 0, 0));
    return c;
  }
  return ON_Circle(ON_Plane(ON_3dPoint(0, 0, 0), ON_3dPoint(1, 0, 0), ON_3dPoint(0, 0, 1)), radius);
}

}  // namespace kit
