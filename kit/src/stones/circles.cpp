/*
 * Recognises curves that are full circles and walks picked or document curves through that test.
 * CircleTest checks shape and degree, fits a circle through the points at parameters 0, 1 and 2,
 * requires two more points at the same distance from its centre, and then requires the length to
 * be the diameter times pi. FullCircleTest, ForEachPickedCircle, ScanDocumentCircles and
 * SelectDocumentCircles feed their curves through CircleTest and pass on only those reaching
 * kCirclePass. AskObjects and AskNumber hold the prompt loops that answer typed text with the
 * command's help and rebuild options after each option pick.
 */
#include "kit/stones/circles.h"

#include <cmath>
#include <limits>

namespace kit {

namespace {

// Largest gap allowed between a sample's distance from the centre and that of the point at
// parameter 0.
constexpr double kDistanceTolerance = 1e-4;
// Length divided by diameter must lie strictly between these two bounds.
constexpr double kRatioLow = 3.141592;
constexpr double kRatioHigh = 3.141593;
// Tolerance passed to GetLength.
constexpr double kLengthTolerance = 1e-8;

ON_3dPoint NanPoint() {
  const double n = std::numeric_limits<double>::quiet_NaN();
  return ON_3dPoint(n, n, n);
}

// The curve's point at t; the evaluation flag is not read, but a failed
// evaluation leaves a NaN point so that the later steps fail.
ON_3dPoint PointAtRaw(const ON_Curve& curve, double t) {
  ON_3dPoint p = NanPoint();
  curve.EvPoint(t, p, 0, nullptr);
  return p;
}

}  // namespace

CircleTestStep CircleTest(const ON_Curve& curve, CircleTestForm form, StoneCircle* out) {
  // Closedness and planarity are checked only for the full form; other forms go straight to the
  // degree test.
  if (form == CircleTestForm::full) {
    if (!curve.IsClosed()) return kCircleNotClosed;
    if (!curve.IsPlanar(nullptr, ON_ZERO_TOLERANCE)) return kCircleNotPlanar;
  }
  // Only degree-2 curves continue; a polyline or cubic circle stops here.
  if (curve.Degree() != 2) return kCircleNotDegree2;

  StoneCircle sc;
  // Samples at the fixed parameters 0, 0.5, 1, 1.5 and 2, not scaled to the curve's domain.
  sc.p0 = PointAtRaw(curve, 0.0);
  sc.p1 = PointAtRaw(curve, 1.0);
  sc.p2 = PointAtRaw(curve, 2.0);
  sc.p05 = PointAtRaw(curve, 0.5);
  sc.p15 = PointAtRaw(curve, 1.5);

  // The circle through three of the samples; collinear or NaN points give an invalid circle.
  sc.circle = ON_Circle(sc.p0, sc.p1, sc.p2);
  if (!sc.circle.IsValid()) return kCircleNoCircle;
  sc.center = sc.circle.Center();
  sc.radius = sc.circle.Radius();
  sc.plane = sc.circle.Plane();
  sc.normal = sc.circle.Normal();

  sc.d0 = ON_Line(sc.p0, sc.center).Length();
  const double d[4] = {ON_Line(sc.p1, sc.center).Length(), ON_Line(sc.p2, sc.center).Length(),
                       ON_Line(sc.p05, sc.center).Length(), ON_Line(sc.p15, sc.center).Length()};
  // out gets the fitted values before the distance test, so a caller seeing kCircleDistance still
  // has the points and centre; length is written only later.
  if (out) *out = sc;
  bool near = true;
  for (double dt : d) {
    // Written as a negated less-than so that a NaN distance also fails.
    if (!(std::fabs(sc.d0 - dt) < kDistanceTolerance)) near = false;
  }
  if (!near) return kCircleDistance;

  double length = std::numeric_limits<double>::quiet_NaN();
  if (!curve.GetLength(&length, kLengthTolerance, nullptr)) return kCircleNoLength;
  sc.length = length;
  if (out) out->length = length;

  // For radius 1 a full circle has length 6.2831853 and ratio 3.14159265, and passes; a half
  // circle gives 1.5708 and returns kCircleRatio.
  const double ratio = std::fabs(length / (2.0 * sc.radius));
  if (!(kRatioLow < ratio && ratio < kRatioHigh)) return kCircleRatio;
  return kCirclePass;
}

bool FullCircleTest(const ON_Curve* curve, StoneCircle* out, CircleTestForm form) {
  // A null curve counts as no circle.
  if (!curve) return false;
  return CircleTest(*curve, form, out) == kCirclePass;
}

void SetCirclePickFilters(CRhinoGetObject& go) {
  go.SetGeometryFilter(kCirclePickGeometryFilter);
  go.SetGeometryAttributeFilter(kCirclePickAttributeFilter);
}

CRhinoGet::result AskObjects(CRhinoGetObject& go, const ShellCommand& command, const wchar_t* english_prompt,
                             const wchar_t* japanese_prompt, int minimum, int maximum,
                             const std::function<void(CRhinoGetObject&)>& add_options) {
  // Prompt and options are set again each round, so option values and the offered options reflect
  // the last pick.
  for (;;) {
    go.SetCommandPrompt(Text(english_prompt, japanese_prompt));
    if (add_options) {
      go.ClearCommandOptions();
      add_options(go);
    }
    const CRhinoGet::result rc = go.GetObjects(minimum, maximum);
    // Typed text is handed to the command's help and the question is asked again.
    if (rc == CRhinoGet::string) {
      command.HelpKey(go.String());
      continue;
    }
    // Without add_options an option result goes back to the caller; with it the loop asks again.
    if (rc == CRhinoGet::option && add_options) continue;
    return rc;
  }
}

CRhinoGet::result AskNumber(CRhinoGetNumber& gn, const ShellCommand& command, const wchar_t* english_prompt,
                            const wchar_t* japanese_prompt,
                            const std::function<void(CRhinoGetNumber&)>& add_options) {
  for (;;) {
    gn.SetCommandPrompt(Text(english_prompt, japanese_prompt));
    if (add_options) {
      gn.ClearCommandOptions();
      add_options(gn);
    }
    const CRhinoGet::result rc = gn.GetNumber();
    // Options are checked before text here; any result other than text ends the loop.
    if (rc == CRhinoGet::option && add_options) continue;
    if (rc != CRhinoGet::string) return rc;
    command.HelpKey(gn.String());
  }
}

// Null when the picked geometry is not a curve.
const ON_Curve* PickedCurve(const CRhinoObjRef& ref) { return ON_Curve::Cast(ref.Geometry()); }

void ForEachPickedCircle(const CRhinoGetObject& go, CircleTestForm form, NoCurvePick no_curve,
                         const std::function<void(int, const CRhinoObjRef&, const StoneCircle&)>& visit) {
  for (int i = 0; i < go.ObjectCount(); i++) {
    const ON_Curve* curve = PickedCurve(go.Object(i));
    // With ends_walk a non-curve pick ends the whole walk; otherwise it is reported and skipped.
    if (!curve) {
      if (no_curve == NoCurvePick::ends_walk) return;
      RhinoApp().Print(L"no Curve\n");
      continue;
    }
    StoneCircle sc;
    // Curves that fail the test are skipped silently; visit gets the pick's index i.
    if (FullCircleTest(curve, &sc, form)) visit(i, go.Object(i), sc);
  }
}

void ScanDocumentCurves(CRhinoDoc& doc, const std::function<void(CRhinoObject&, const ON_Curve&)>& visit) {
  CRhinoObjectIterator it(doc, CRhinoObjectIterator::normal_or_locked_objects, CRhinoObjectIterator::active_objects);
  for (CRhinoObject* obj = it.First(); obj; obj = it.Next()) {
    // The iterator also yields locked objects, which are skipped here, so only unlocked active
    // curve objects reach visit.
    if (obj->IsLocked()) continue;
    if (obj->ObjectType() != ON::curve_object) continue;
    const ON_Curve* curve = ON_Curve::Cast(obj->Geometry());
    if (!curve) continue;
    visit(*obj, *curve);
  }
}

void ScanDocumentCircles(CRhinoDoc& doc, const std::function<void(CRhinoObject&, const StoneCircle&)>& visit,
                         CircleTestForm form) {
  ScanDocumentCurves(doc, [&](CRhinoObject& obj, const ON_Curve& curve) {
    StoneCircle sc;
    if (CircleTest(curve, form, &sc) == kCirclePass) visit(obj, sc);
  });
}

unsigned int SelectDocumentCircles(CRhinoDoc& doc, const std::function<bool(const StoneCircle&)>& wanted) {
  unsigned int count = 0;
  ScanDocumentCircles(doc, [&](CRhinoObject& obj, const StoneCircle& sc) {
    // An empty wanted selects every passing circle; count holds how many were selected.
    if (wanted && !wanted(sc)) return;
    obj.Select(true, true, true, false);
    count++;
  });
  return count;
}

CRhinoTextDot* AddTextDot(CRhinoDoc& doc, const ON_3dPoint& at, const wchar_t* text) {
  CRhinoTextDot* dot = new CRhinoTextDot();
  dot->SetTextString(text);
  dot->SetPoint(at);
  dot->m_attributes = doc.DefaultAttributes();  // the document's current layer
  // On success the document owns dot; on failure it is deleted and null returned.
  if (doc.AddObject(dot, false, false)) return dot;
  delete dot;
  return nullptr;
}

bool ResizedCircle(const StoneCircle& sc, double radius, ON_Circle& out) {
  // Rejects zero, negative, NaN and infinite radii before building anything.
  if (!(radius > 0.0) || !std::isfinite(radius)) return false;
  // The plane comes from the three fitted samples, so the resized circle keeps their orientation
  // and the old centre; radius 2 gives twice the size of a radius-1 stone.
  const ON_Plane plane(sc.p0, sc.p1, sc.p2);
  if (!plane.IsValid()) return false;
  const ON_Circle circle(plane, sc.center, radius);
  if (!circle.IsValid()) return false;
  out = circle;
  return true;
}

}  // namespace kit
