// Profiles laid across two rails and swept (see kit/sweeps/rail_layout.h).
#include "kit/sweeps/rail_layout.h"

#include <algorithm>

#include "kit/sweeps/two_rails.h"

namespace kit {

namespace {

constexpr double kArcFractionTol = 1e-8;
constexpr double kFitTolerance = 0.001;
constexpr double kFitAngle = 3.0;
constexpr int kMaxProfiles = 1000;

// A name whose English text is also the local one in the English interface.
CRhinoCommandOptionName Name(const wchar_t* english, const wchar_t* japanese) {
  return CRhinoCommandOptionName(english, Text(english, japanese));
}
CRhinoCommandOptionValue Value(const wchar_t* english, const wchar_t* japanese) {
  return CRhinoCommandOptionValue(english, Text(english, japanese));
}

// The profile from P to Q in the NearestPt shapes (null when not valid).
std::unique_ptr<ON_Curve> NearestShape(const ON_3dPoint& P, const ON_3dPoint& Q, bool curve_shape) {
  // The curve shape is a StraightCubic and the line shape is a line in NURBS form; either comes
  // back null when invalid, for example when P equals Q.
  if (curve_shape) {
    auto c = std::make_unique<ON_NurbsCurve>(StraightCubic(P, Q));
    return c->IsValid() ? std::move(c) : nullptr;
  }
  ON_LineCurve line(P, Q);
  if (!line.IsValid()) return nullptr;
  auto c = std::make_unique<ON_NurbsCurve>();
  line.GetNurbForm(*c);
  return c;
}

// Arc-length parameters of rail at count fractions k / divisor.
bool ArcParams(const ON_Curve& rail, int count, int divisor, std::vector<double>& t) {
  t.resize((size_t)count);
  for (int k = 0; k < count; k++) t[(size_t)k] = (double)k / divisor;
  // A count of 0 returns false without measuring.
  return count > 0 && rail.GetNormalizedArcLengthPoints(count, t.data(), t.data(), 0.0, kArcFractionTol);
}

// Returns the domain start when the closest-point search fails.
double Nearest(const ON_Curve& c, const ON_3dPoint& p) {
  double t = c.Domain()[0];
  c.GetClosestPoint(p, &t);
  return t;
}

std::vector<std::unique_ptr<ON_Curve>> TangentDirProfiles(const ON_Curve& rail1, const ON_Curve& rail2, bool closed,
                                                          int count, bool curve_shape,
                                                          std::unique_ptr<ON_NurbsCurve>* aligned) {
  std::vector<std::unique_ptr<ON_Curve>> out;
  *aligned = RailPairAlign(rail1, rail2, RailAlignForm::kTangentAtNearest);
  if (!*aligned) return out;
  const ON_Curve& r2 = **aligned;
  std::unique_ptr<ON_NurbsCurve> mid =
      RailMidCurve(rail1, r2, MidCurveForm::kArcLength, ArcLengthMidSamples(rail1, r2));
  if (!mid) return out;
  // A closed pair takes one extra fraction so that count profiles cover the whole loop; closed
  // count 4 gives p 5 and fractions 0 to 1 in steps of 0.25, and the fraction 1 profile is then
  // skipped.
  const int p = count + (closed ? 1 : 0);
  // One profile (open rails, count 1) stands at the starts: no fractions.
  std::vector<double> t;
  if (p > 1 && !ArcParams(*mid, p, p - 1, t)) return out;
  for (int k = 0; k < p; k++) {
    if (closed && k == p - 1) break;  // it would repeat the first at the seam
    // The first profile joins the domain starts, the last profile of an open pair joins the domain
    // ends, and the others join the closest points to the mid-curve point.
    double a1 = rail1.Domain()[0], a2 = r2.Domain()[0];
    if (k > 0 && k == p - 1) {
      a1 = rail1.Domain()[1];
      a2 = r2.Domain()[1];
    } else if (k > 0) {
      const ON_3dPoint M = mid->PointAt(t[(size_t)k]);
      a1 = Nearest(rail1, M);
      a2 = Nearest(r2, M);
    }
    ON_LineCurve line(rail1.PointAt(a1), r2.PointAt(a2));
    if (curve_shape) {
      // The curve shape rebuilds the line as degree 3 with 4 CVs; a failed rebuild leaves that
      // profile out.
      ON_NurbsCurve* rebuilt = RhinoRebuildCurve(&line, 3, 4);
      if (rebuilt) out.emplace_back(rebuilt);
    } else {
      out.emplace_back(new ON_LineCurve(line));
    }
  }
  return out;
}

std::vector<std::unique_ptr<ON_Curve>> NearestPtProfiles(const ON_Curve& rail1, const ON_Curve& rail2, bool closed,
                                                         int count, bool curve_shape,
                                                         std::unique_ptr<ON_NurbsCurve>* aligned) {
  std::vector<std::unique_ptr<ON_Curve>> out;
  std::vector<double> t;
  if (closed) {
    *aligned = RailPairAlign(rail1, rail2, RailAlignForm::kSeamThenTangent);
    // On failure the aligned rail is cleared too, so the caller has no fallback rail to retry
    // with.
    if (!*aligned || !ArcParams(rail1, count, count, t)) {
      aligned->reset();
      return out;
    }
    for (int k = 0; k < count; k++) {
      const ON_3dPoint P = rail1.PointAt(t[(size_t)k]);
      // Only the first profile is forced to the aligned rail's start, which RailPairAlign's seam
      // form is asked to put near rail1's seam.
      const ON_3dPoint Q = k == 0 ? (*aligned)->PointAtStart() : (*aligned)->PointAt(Nearest(**aligned, P));
      if (std::unique_ptr<ON_Curve> c = NearestShape(P, Q, curve_shape)) out.push_back(std::move(c));
    }
    return out;
  }
  *aligned = RailPairAlign(rail1, rail2, RailAlignForm::kOpenTangent);
  // Fewer than 2 profiles gives none for open rails; with count 3 the fractions are 0 and 0.5, and
  // the middle profile uses 0.5.
  if (count < 2 || !ArcParams(rail1, count - 1, count - 1, t)) return out;
  const ON_3dPoint s1 = rail1.PointAtStart();
  // When rail1's start is nearer rail2's end, the end profiles join rail1's start to rail2's end
  // and rail1's end to rail2's start.
  const bool swapped = s1.DistanceTo(rail2.PointAtStart()) > s1.DistanceTo(rail2.PointAtEnd());
  for (int k = 0; k < count; k++) {
    ON_3dPoint P, Q;
    if (k == 0) {
      P = s1;
      Q = swapped ? rail2.PointAtEnd() : rail2.PointAtStart();
    } else if (k == count - 1) {
      P = rail1.PointAtEnd();
      Q = swapped ? rail2.PointAtStart() : rail2.PointAtEnd();
    } else {
      P = rail1.PointAt(t[(size_t)k]);
      Q = rail2.PointAt(Nearest(rail2, P));
    }
    if (std::unique_ptr<ON_Curve> c = NearestShape(P, Q, curve_shape)) out.push_back(std::move(c));
  }
  return out;
}

}  // namespace

void AddRailLayoutOptions(CRhinoGet& g, RailLayoutSettings& s, bool profile_shape, bool offer_fit) {
  // The profile count is bounded from 1 to kMaxProfiles, the same range PlaceRailProfiles clamps
  // to.
  g.AddCommandOptionInteger(Name(L"NumberOfProfileCurves", L"サンプリングする断面線の数"), &s.count,
                            Text(L"Number of profile curves", L"サンプリングする断面線の数を入力"), 1.0, kMaxProfiles);
  const CRhinoCommandOptionValue no = Value(L"No", L"いいえ"), yes = Value(L"Yes", L"はい");
  if (offer_fit) g.AddCommandOptionToggle(Name(L"FitRails", L"レール線をフィット"), no, yes, s.fit_rails, &s.fit_rails);
  g.AddCommandOptionToggle(Name(L"TypeOfProfileCurves", L"断面線のタイプ"), Value(L"NearestPt", L"最短距離"),
                           IsJapanese() ? CRhinoCommandOptionValue(L"TangentDir", L"垂直方向")
                                        : CRhinoCommandOptionValue(L"TangentDir)", L"TangentDir)"),
                           s.tangent_dir, &s.tangent_dir);
  if (profile_shape)
    g.AddCommandOptionToggle(Name(L"ProfileCurves", L"断面線"), Value(L"Line", L"直線"),
                             IsJapanese() ? CRhinoCommandOptionValue(L"Curve", L"曲線(次数３)")
                                          : CRhinoCommandOptionValue(L"Curve(degree3)", L"Curve(degree3)"),
                             s.curve_profiles, &s.curve_profiles);
  g.AddCommandOptionToggle(Name(L"MakeProfileCurves", L"断面線を生成"), no, yes, s.make_profiles, &s.make_profiles);
}

// Returns true only when an option was chosen; pressing Enter, or any other result, returns false,
// so callers can loop until the options are accepted.
bool RailLayoutAdjust(RailLayoutSettings& s, bool profile_shape, bool offer_fit) {
  CRhinoGetOption go;
  go.SetCommandPrompt(Text(L"Change options or press Enter",
                           L"これでよければ、Enterキーを押してください。サーフェスが生成されない場合、「レール線をフィット」を「はい」にすると生成される場合があります"));
  go.AcceptNothing(true);
  AddRailLayoutOptions(go, s, profile_shape, offer_fit);
  return go.GetOption() == CRhinoGet::option;
}

std::vector<std::unique_ptr<ON_Curve>> PlaceRailProfiles(const ON_Curve& rail1, const ON_Curve& rail2, bool closed,
                                                         int count, bool tangent_dir, bool curve_shape,
                                                         std::unique_ptr<ON_NurbsCurve>* aligned) {
  aligned->reset();
  // Out-of-range counts are clamped, so 0 becomes 1 and 5000 becomes 1000.
  count = std::max(1, std::min(kMaxProfiles, count));
  return tangent_dir ? TangentDirProfiles(rail1, rail2, closed, count, curve_shape, aligned)
                     : NearestPtProfiles(rail1, rail2, closed, count, curve_shape, aligned);
}

void PassObjects::DeleteSurfaces(CRhinoDoc& doc) {
  for (const CRhinoObject* o : surfaces) doc.DeleteObject(o, true, false);
  surfaces.clear();
}

void PassObjects::DeleteProfiles(CRhinoDoc& doc) {
  for (const CRhinoObject* o : profiles) doc.DeleteObject(o, true, false);
  profiles.clear();
}

// Sweeps the profiles along the rails in the requested order; if that fails or gives no breps and
// an aligned rail exists, it retries with the aligned rail in place of rail2, keeping object2.
void RunRailPass(CRhinoDoc& doc, const RailPair& pair, const RailLayoutSettings& s, bool curve_shape,
                 SweepOrder order, PassObjects& out) {
  std::unique_ptr<ON_NurbsCurve> aligned;
  std::vector<std::unique_ptr<ON_Curve>> profiles =
      PlaceRailProfiles(*pair.rail1, *pair.rail2, pair.closed, s.count, s.tangent_dir, curve_shape, &aligned);
  ON_SimpleArray<const ON_Curve*> list;
  for (const auto& p : profiles) list.Append(p.get());
  ON_SimpleArray<ON_Brep*> breps;
  const bool first = order == SweepOrder::kRail1First;
  bool made = first ? SweepTwoRails(pair.rail1.get(), pair.object1, pair.rail2.get(), pair.object2, list, breps,
                                    pair.closed)
                    : SweepTwoRails(pair.rail2.get(), pair.object2, pair.rail1.get(), pair.object1, list, breps,
                                    pair.closed);
  if ((!made || breps.Count() == 0) && aligned) {
    // Breps from the failed first attempt are freed before the retry fills the array again.
    for (ON_Brep* b : breps) delete b;
    breps.Empty();
    made = first ? SweepTwoRails(pair.rail1.get(), pair.object1, aligned.get(), pair.object2, list, breps,
                                 pair.closed)
                 : SweepTwoRails(aligned.get(), pair.object2, pair.rail1.get(), pair.object1, list, breps,
                                 pair.closed);
  }
  bool any = false;
  for (ON_Brep* b : breps) {
    if (!b) continue;
    if (const CRhinoObject* o = doc.AddBrepObject(*b)) {
      out.surfaces.push_back(o);
      any = true;
    }
    // Each returned brep is deleted here whether or not it was added to the document.
    delete b;
  }
  if (!any) RhinoApp().Print(L"%ls", Text(L"Failed to make surface.\n", L"サーフェスの生成に失敗しました。\n"));
  // The profiles are added to the document and recorded even when no surface was made.
  for (const auto& p : profiles)
    if (const CRhinoObject* o = doc.AddCurveObject(*p)) out.profiles.push_back(o);
  doc.Redraw();
}

// Loops on option changes and on typed text, which goes to the command's help key; it succeeds
// only with exactly two curves picked.
bool PickTwoRails(const ShellCommand& command, const wchar_t* prompt,
                  const std::function<void(CRhinoGet&)>& add_options, CRhinoObjRef picks[2]) {
  for (;;) {
    CRhinoGetObject go;
    go.SetGeometryFilter(ON::curve_object);
    go.AcceptString(true);
    go.SetCommandPrompt(prompt);
    add_options(go);
    const CRhinoGet::result r = go.GetObjects(2, 2);
    if (r == CRhinoGet::option) continue;
    if (r == CRhinoGet::string) {
      command.HelpKey(go.String());
      continue;
    }
    if (r != CRhinoGet::object || go.ObjectCount() != 2) return false;
    picks[0] = go.Object(0);
    picks[1] = go.Object(1);
    return true;
  }
}

// Fits a degree-3 curve within the fit tolerance and angle; the caller owns the result, which is
// null when fitting fails.
std::unique_ptr<ON_NurbsCurve> FitRail(const ON_Curve& rail) {
  return std::unique_ptr<ON_NurbsCurve>(RhinoFitCurve(rail, 3, kFitTolerance, kFitAngle));
}

}  // namespace kit
