/*
 * Builds the pieces of seat solids on stone circles and runs the shared command frame for them.
 * CircleSolidSkeleton asks for circles, then a base, then runs a pass. In it each circle passing
 * the circle test is located on the base by FindSite, and either a builder fills SolidPieces that
 * CombineSolidPieces merges or joins into one brep, or a placer adds objects itself. Every object
 * a pass adds is kept in m_run, and ChangeParameterLoop deletes them and reruns the pass when an
 * option changes. The piece helpers return new surfaces or breps owned by the caller.
 */
#include "kit/stones/seat_solids.h"

#include <cmath>

namespace kit {

// For unit normals the sum is longer than 1 when they are under 120 degrees apart: parallel
// normals give 2 and return 1, opposite ones give 0 and return -1, and exactly 1 falls to
// tie_sign.
int CircleFacingSign(const ON_3dVector& face_normal, const ON_3dVector& circle_normal, int tie_sign) {
  const double len = (face_normal + circle_normal).Length();
  if (len > 1.0) return 1;
  if (len < 1.0) return -1;
  if (len == 1.0) return tie_sign >= 0 ? 1 : -1;
  // Reached only when the length is NaN.
  return -1;
}

// Only the names and target are set; the state labels keep their defaults.
SolidOption SolidOption::Toggle(const wchar_t* english, const wchar_t* japanese, bool* value) {
  SolidOption o;
  o.english = english;
  o.japanese = japanese;
  o.toggle = value;
  return o;
}

// prompt_ja_circle is the Japanese prompt used instead while circles are being picked.
SolidOption SolidOption::Number(const wchar_t* english, const wchar_t* japanese, double* value, double lower,
                                double upper, const wchar_t* prompt_en, const wchar_t* prompt_ja,
                                const wchar_t* prompt_ja_circle) {
  SolidOption o;
  o.english = english;
  o.japanese = japanese;
  o.number = value;
  o.lower = lower;
  o.upper = upper;
  o.prompt_en = prompt_en;
  o.prompt_ja = prompt_ja;
  o.prompt_ja_circle = prompt_ja_circle;
  return o;
}

SolidOption SolidOption::Integer(const wchar_t* english, const wchar_t* japanese, int* value, int lower, int upper,
                                 const wchar_t* prompt_en, const wchar_t* prompt_ja) {
  SolidOption o;
  o.english = english;
  o.japanese = japanese;
  o.integer = value;
  o.lower = lower;
  o.upper = upper;
  o.prompt_en = prompt_en;
  o.prompt_ja = prompt_ja;
  return o;
}

// Options whose offered test is false are left out; which of toggle, number or integer is set
// decides the kind, in that order.
void AddSolidOptions(CRhinoGet& get, const std::vector<SolidOption>& options, SolidPrompt where) {
  const bool ja = IsJapanese();
  for (const SolidOption& o : options) {
    if (o.offered && !o.offered()) continue;
    const CRhinoCommandOptionName name(o.english, ja ? o.japanese : o.english);
    if (o.toggle) {
      const CRhinoCommandOptionValue off(o.off_en, ja ? o.off_ja : o.off_en);
      const CRhinoCommandOptionValue on(o.on_en, ja ? o.on_ja : o.on_en);
      get.AddCommandOptionToggle(name, off, on, *o.toggle, o.toggle);
    } else if (o.number) {
      // At the circle prompt a circle-specific Japanese prompt wins when one is given.
      const wchar_t* ja_prompt = (where == SolidPrompt::circle && o.prompt_ja_circle) ? o.prompt_ja_circle : o.prompt_ja;
      get.AddCommandOptionNumber(name, o.number, ja ? ja_prompt : o.prompt_en, false, o.lower, o.upper);
    } else if (o.integer) {
      get.AddCommandOptionInteger(name, o.integer, ja ? o.prompt_ja : o.prompt_en, o.lower, o.upper);
    }
  }
}

// Each option pick deletes every object of the last run, clears the list and rebuilds with the
// changed values; any other result, cancel included, ends with success and the objects stay.
CRhinoCommand::result ChangeParameterLoop(CRhinoDoc& doc, const std::function<void(CRhinoGet&)>& add_options,
                                          std::vector<const CRhinoObject*>& run,
                                          const std::function<void()>& rebuild) {
  for (;;) {
    CRhinoGetOption go;
    go.ClearCommandOptions();
    add_options(go);
    go.SetCommandPrompt(Text(L"Change parameter or press Enter", L"修正するところがなければEnterキーを押してください。"));
    go.GetOption();
    // Values changed through option pointers are already stored when GetOption returns.
    if (go.Result() != CRhinoGet::option) break;
    for (const CRhinoObject* obj : run)
      if (obj) doc.DeleteObject(CRhinoObjRef(obj), true, false);
    run.clear();
    rebuild();
    doc.Redraw();
  }
  doc.Redraw();
  return CRhinoCommand::success;
}

// Variant that returns its end reason, Enter as enter, Escape as escape and other results as
// other; settings can handle typed text, veto an option and stop after a rebuild.
ChangeLoopEnd ChangeParameterLoop(CRhinoDoc& doc, const std::function<void(CRhinoGet&)>& add_options,
                                  std::vector<const CRhinoObject*>& run, const std::function<void()>& rebuild,
                                  const ChangeLoopSettings& settings) {
  for (;;) {
    CRhinoGetOption go;
    go.ClearCommandOptions();
    go.AcceptNothing(true);
    if (settings.on_text) go.AcceptString(true);
    add_options(go);
    go.SetCommandPrompt(Text(settings.prompt_en, settings.prompt_ja));
    const CRhinoGet::result r = go.GetOption();
    if (r == CRhinoGet::string && settings.on_text) {
      // Text the handler rejects asks again without rebuilding; accepted text goes on to the
      // option check and rebuild.
      if (!settings.on_text(go.StringResult())) continue;
    } else if (r != CRhinoGet::option) {
      doc.Redraw();
      return r == CRhinoGet::nothing ? ChangeLoopEnd::enter
             : r == CRhinoGet::cancel ? ChangeLoopEnd::escape
                                      : ChangeLoopEnd::other;
    }
    // A veto, or a result with no option attached while on_option is set, ends the loop without
    // rebuilding.
    if (settings.on_option && (!go.Option() || !settings.on_option(*go.Option()))) {
      doc.Redraw();
      return ChangeLoopEnd::other;
    }
    for (const CRhinoObject* obj : run)
      if (obj) doc.DeleteObject(CRhinoObjRef(obj), true, false);
    run.clear();
    rebuild();
    doc.Redraw();
    // stop is checked only after a rebuild.
    if (settings.stop && settings.stop()) return ChangeLoopEnd::stopped;
  }
}

// ---------------------------------------------------------------------------
// Pieces.

ON_Brep* RuledWall(const ON_Circle& a, const ON_Circle& b, double k) {
  // The surface is turned into a brep; the parameter span k follows RuledWallSurface.
  ON_NurbsSurface* srf = RuledWallSurface(a, b, k);
  if (!srf) return nullptr;
  ON_Brep* brep = ON_Brep::Create(srf);
  delete srf;  // null when the brep took it over
  return brep;
}

ON_NurbsSurface* RuledWallSurface(const ON_Circle& a, const ON_Circle& b, double k) {
  // Zero, NaN or infinite k gives no surface.
  if (!(k != 0.0) || !std::isfinite(k)) return nullptr;
  ON_NurbsCurve na, nb;
  a.GetNurbForm(na);
  b.GetNurbForm(nb);
  // Both NURBS forms must share dimension, rationality, order and CV count, because their CVs are
  // paired one to one.
  if (na.m_dim != nb.m_dim || na.m_is_rat != nb.m_is_rat || na.m_order != nb.m_order ||
      na.m_cv_count != nb.m_cv_count || na.m_order < 2)
    return nullptr;
  ON_NurbsSurface* srf = ON_NurbsSurface::New();
  // A rational 3D surface with the circles' order and CV count across, and a linear direction of
  // order 2 and 2 CVs between the circles.
  if (!srf->Create(3, true, na.Order(), 2, na.CVCount(), 2)) {
    delete srf;
    return nullptr;
  }
  // The first direction copies the knots of a; b's knots are not used.
  for (int i = 0; i < na.KnotCount(); i++) srf->SetKnot(0, i, na.Knot(i));
  // The second direction spans 0 to k, reordered when k is negative: k -0.5 gives knots -0.5 and
  // 0.
  srf->SetKnot(1, 0, k >= 0 ? 0.0 : k);
  srf->SetKnot(1, 1, k >= 0 ? k : 0.0);
  for (int j = 0; j < na.CVCount(); j++) {
    ON_4dPoint pa, pb;
    na.GetCV(j, pa);
    nb.GetCV(j, pb);
    const double ca[4] = {pa.x, pa.y, pa.z, pa.w};
    const double cb[4] = {pb.x, pb.y, pb.z, pb.w};
    // CV j of a goes in row 0 and CV j of b in row 1, weights included.
    srf->SetCV(j, 0, 2, ca);
    srf->SetCV(j, 1, 2, cb);
  }
  return srf;
}

ON_Brep* RevolvedHead(ON_Curve* profile, const ON_Line& axis) {
  std::unique_ptr<ON_RevSurface> rev(RevolvedHeadSurface(profile, axis));
  // The surface is freed after its brep form is made; null when the head could not be built.
  return rev ? rev->BrepForm() : nullptr;
}

ON_RevSurface* RevolvedHeadSurface(ON_Curve* profile, const ON_Line& axis) {
  if (!profile) return nullptr;
  auto rev = std::make_unique<ON_RevSurface>();
  // From here the revolution owns profile, so a null return below still frees it, and callers must
  // not delete it after the call.
  rev->m_curve = profile;  // owned by the revolution from here on
  rev->m_axis = axis;
  // A zero or NaN axis length gives no surface.
  if (!(axis.Length() > 0)) return nullptr;
  return rev.release();
}

ON_Brep* RailRevolvedCap(const ON_Circle& rim, const ON_Line& axis) {
  std::unique_ptr<ON_NurbsSurface> srf(RailRevolvedCapSurface(rim, axis));
  // The surface is freed after its brep form is made; null when no cap surface was built.
  return srf ? srf->BrepForm() : nullptr;
}

ON_NurbsSurface* RailRevolvedCapSurface(const ON_Circle& rim, const ON_Line& axis) {
  ON_NurbsCurve rail;
  if (!rim.IsValid() || !rim.GetNurbForm(rail)) return nullptr;
  // A line from the rim's start point to its centre, swept around the rim, gives a flat disc.
  const ON_LineCurve profile(rail.PointAtStart(), rim.Center());
  return RhinoRailRevolve(&profile, &rail, axis, false, nullptr);
}

ON_Curve* RoundHeadProfile(const ON_Circle& head_circle, const ON_3dPoint& apex, bool rebuild, double height_factor) {
  ON_NurbsCurve rim;
  if (!head_circle.IsValid() || !head_circle.GetNurbForm(rim)) return nullptr;
  const ON_3dPoint centre = head_circle.Center();
  const ON_3dPoint S = rim.PointAtStart();
  // S2 is the rim point opposite S: for centre (0,0,0) and S (1,0,0), S2 is (-1,0,0).
  const ON_3dPoint S2 = S + 2.0 * (centre - S);
  ON_Arc arc;
  // The arc through S, apex and S2; an apex in line with them gives no arc.
  if (!arc.Create(S, apex, S2) || !arc.IsValid()) return nullptr;
  std::unique_ptr<ON_ArcCurve> profile(new ON_ArcCurve(arc));
  // The arc is cut to end at the apex, leaving the part from the rim to the tip.
  if (!profile->SetEndPoint(apex)) return nullptr;
  if (!rebuild) return profile.release();
  // Rebuilt as degree 3 with 4 control points; the arc itself is freed on return.
  ON_NurbsCurve* rebuilt = RhinoRebuildCurve(profile.get(), 3, 4);
  if (!rebuilt) return nullptr;
  const ON_Plane plane(centre, S2, apex);
  // In the plane through the centre with x toward S2 and y toward the apex only y is scaled, so
  // height_factor 0.5 halves the head's height and keeps its radius.
  if (!plane.IsValid() || !rebuilt->Transform(ON_Xform::ScaleTransformation(plane, 1.0, height_factor, 1.0))) {
    delete rebuilt;
    return nullptr;
  }
  return rebuilt;
}

double PartThicknessProbe(const ON_Brep& brep, const ON_3dPoint& P, const ON_3dVector& N, const ON_3dPoint& R,
                          double tolerance) {
  // Projects from P and treats hits at P as P's own place.
  return PartWallProbe(brep, P, N, P, R, tolerance, nullptr, nullptr);
}

double PartWallProbe(const ON_Brep& brep, const ON_3dPoint& X, const ON_3dVector& N, const ON_3dPoint& S,
                     const ON_3dPoint& R, double tolerance, ON_3dPoint* wall, bool* found) {
  // The bound on the wall's distance, and how near a hit counts as S's own place.
  constexpr double kNoWall = 1000.0, kOwnPlace = 1e-5;
  // found starts false and turns true only when a hit is recorded.
  if (found) *found = false;
  ON_SimpleArray<const ON_Brep*> breps;
  breps.Append(&brep);
  ON_SimpleArray<ON_3dPoint> points;
  points.Append(X);
  ON_SimpleArray<ON_3dPoint> hits;
  ON_SimpleArray<int> indices;
  // Projects X along N onto the brep at the given tolerance.
  const bool ok = RhinoProjectPointsToBreps(breps, points, N, hits, indices, tolerance);
  double t = kNoWall;
  // Failure or fewer than two hits returns 1000 as the no-wall bound.
  if (!ok || hits.Count() < 2) return t;
  for (int i = 0; i < hits.Count(); i++) {
    const double d = hits[i].DistanceTo(S);
    // A hit within 1e-5 of S is the starting place itself, not a wall.
    if (d <= kOwnPlace) continue;
    // A hit replaces the result when its distance from S is below the current result, which starts
    // at 1000 and then holds a distance from R; wall gets that hit.
    if (d < t) {
      t = R.DistanceTo(hits[i]);
      if (wall) *wall = hits[i];
      if (found) *found = true;
    }
  }
  return t;
}

ON_Brep* CombineSolidPieces(SolidPieces& pieces, bool single_surface, double roundness, double tolerance,
                            double angle_tolerance) {
  // Only when all three pieces are surfaces and none is a brep are the surfaces merged in one
  // call.
  if (single_surface && !pieces.wall && !pieces.head && !pieces.cap && pieces.wall_surface && pieces.head_surface &&
      pieces.cap_surface) {
    const ON_Surface* surfaces[3] = {pieces.wall_surface.get(), pieces.head_surface.get(), pieces.cap_surface.get()};
    return RhinoMergeSrfs(surfaces, 3, tolerance, angle_tolerance, roundness, true);
  }
  // Pieces given as surfaces become their brep forms.
  for (auto piece : {std::make_pair(&pieces.wall, &pieces.wall_surface), std::make_pair(&pieces.head, &pieces.head_surface),
                     std::make_pair(&pieces.cap, &pieces.cap_surface)})
    if (!*piece.first && *piece.second) piece.first->reset((*piece.second)->BrepForm());
  // Any piece still missing gives no solid.
  if (!pieces.wall || !pieces.head || !pieces.cap) return nullptr;
  if (single_surface) {
    // Two merges, wall with head and then the result with the cap; the intermediate brep is freed.
    std::unique_ptr<ON_Brep> m1(
        RhinoMergeSrf(*pieces.wall, *pieces.head, tolerance, angle_tolerance, nullptr, nullptr, roundness, true));
    if (!m1) return nullptr;
    return RhinoMergeSrf(*m1, *pieces.cap, tolerance, angle_tolerance, nullptr, nullptr, roundness, true);
  }
  // The join results are not checked; the solid test below decides.
  RhinoJoinBreps(*pieces.wall, *pieces.head, tolerance, true);
  RhinoJoinBreps(*pieces.wall, *pieces.cap, tolerance, true);
  // Only a closed polysurface is the solid; an open wall is not added.
  if (!pieces.wall->IsSolid()) return nullptr;
  // The caller gets ownership of the joined wall.
  return pieces.wall.release();
}

// ---------------------------------------------------------------------------
// The frame.

CircleSolidSkeleton::CircleSolidSkeleton(const ShellCommand& command, CRhinoDoc& doc, const SkeletonSetup& setup,
                                         bool flip_default)
    : flip(flip_default), m_command(command), m_doc(doc), m_setup(setup) {}

// The toggle writes straight into flip, which builders read on each pass.
SolidOption CircleSolidSkeleton::FlipOption() { return SolidOption::Toggle(L"Flip", L"反転", &flip); }

SolidOption CircleSolidSkeleton::SingleSurfaceOption() {
  return SolidOption::Toggle(L"SingleSurface", L"シングルサーフェスで出力", &single_surface);
}

SolidOption CircleSolidSkeleton::MergeRoundnessOption(const wchar_t* prompt_ja, const wchar_t* prompt_ja_circle) {
  SolidOption o = SolidOption::Number(L"MergeRoundness", L"マージ時の丸め", &merge_roundness, 0.01, 1.0,
                                      L"Merge roundness 0.01 to 1", prompt_ja, prompt_ja_circle);
  // Merge roundness is offered only while SingleSurface is on.
  o.offered = [this] { return single_surface; };
  return o;
}

CRhinoGet::result CircleSolidSkeleton::PickCircles() {
  // Filters and group setting go on m_circles, which keeps the picks for every later pass.
  SetCirclePickFilters(m_circles);
  m_circles.EnableGroupSelect(m_setup.group_select);
  // At least one circle is required, and 0 as the maximum means no upper limit.
  const CRhinoGet::result rc =
      AskObjects(m_circles, m_command, m_setup.circle_prompt_en, m_setup.circle_prompt_ja, 1, 0,
                 [this](CRhinoGetObject& go) {
                   // Typed help is accepted unless the setup limits it to the Japanese UI and the
                   // UI is not Japanese.
                   go.AcceptString(!m_setup.circle_text_japanese_only || IsJapanese());
                   AddOptions(go, SolidPrompt::circle);
                 });
  // Anything other than a pick of at least one circle is reported as cancel.
  if (rc != CRhinoGet::object || m_circles.ObjectCount() < 1) return CRhinoGet::cancel;
  return CRhinoGet::object;
}

CRhinoGet::result CircleSolidSkeleton::PickBase() {
  CRhinoGetObject go;
  // Brep bases accept surfaces and polysurfaces, surface bases only surfaces.
  go.SetGeometryFilter(m_setup.base == SolidBase::brep ? (ON::surface_object | ON::polysrf_filter)
                                                      : (unsigned int)ON::surface_object);
  go.AcceptString(false);
  const CRhinoGet::result rc =
      AskObjects(go, m_command, m_setup.base_prompt_en, m_setup.base_prompt_ja, 1, 1,
                 [this](CRhinoGetObject& g) { AddOptions(g, SolidPrompt::base); });
  if (rc != CRhinoGet::object || go.ObjectCount() < 1) return CRhinoGet::cancel;
  const CRhinoObjRef& ref = go.Object(0);
  // The picked base is deselected, then its brep or surface is kept for FindSite.
  if (const CRhinoObject* obj = ref.Object()) const_cast<CRhinoObject*>(obj)->Select(false, true, true, false);
  if (m_setup.base == SolidBase::brep)
    m_brep = ref.Brep();
  else
    m_surface = ref.Surface();
  return CRhinoGet::object;
}

bool CircleSolidSkeleton::FindSite(const StoneCircle& sc, CircleSite& site) const {
  site.sc = sc;
  if (m_setup.base == SolidBase::brep) {
    if (!m_brep) return false;
    ON_COMPONENT_INDEX ci;
    double u = 0, v = 0;
    // The site is the base point closest to the circle's centre; a nearest edge or vertex gives no
    // site.
    RhinoBrepClosestPoint(*m_brep, sc.center, &ci, &u, &v, nullptr, 0.0);
    if (ci.m_type != ON_COMPONENT_INDEX::brep_face) return false;
    const ON_BrepFace* face = m_brep->Face(ci.m_index);
    if (!face) return false;
    site.face_index = ci.m_index;
    site.u = u;
    site.v = v;
    site.point = face->PointAt(u, v);
    site.N = face->NormalAt(u, v);
  } else {
    if (!m_surface) return false;
    double u = 0, v = 0;
    if (!m_surface->GetClosestPoint(sc.center, &u, &v, 0.0, nullptr, nullptr)) return false;
    site.face_index = -1;
    site.u = u;
    site.v = v;
    site.point = m_surface->PointAt(u, v);
    site.N = m_surface->NormalAt(u, v);
  }
  // An invalid point or a zero or invalid normal rejects the site.
  if (!site.N.IsValid() || !site.point.IsValid() || site.N.IsZero()) return false;
  // s records whether the circle's normal faces with the base normal; builders use it to orient
  // their solids.
  site.s = CircleFacingSign(site.N, sc.normal, m_setup.tie_sign);
  return true;
}

void CircleSolidSkeleton::ForEachSite(const std::function<bool(const CircleSite&)>& visit) const {
  for (int i = 0; i < m_circles.ObjectCount(); i++) {
    const ON_Curve* curve = PickedCurve(m_circles.Object(i));
    // A picked object that is not a curve ends the walk and skips the remaining picks.
    if (!curve) return;
    StoneCircle sc;
    // Circles failing the test and circles with no site are skipped; visit returning false stops
    // the walk.
    if (!FullCircleTest(curve, &sc)) continue;
    CircleSite site;
    if (!FindSite(sc, site)) continue;
    if (!visit(site)) return;
  }
}

void CircleSolidSkeleton::BuildPass(const SolidBuilder& build) {
  const double tol = m_doc.AbsoluteTolerance();
  const double angle_tol = m_doc.AngleToleranceRadians();
  ForEachSite([&](const CircleSite& site) {
    SolidPieces pieces;
    // A builder refusal or a failed combination skips only this circle.
    if (!build(site, pieces)) return true;
    std::unique_ptr<ON_Brep> result(CombineSolidPieces(pieces, single_surface, merge_roundness, tol, angle_tol));
    if (!result) return true;
    // The document takes the new brep over (no copy of it is made).
    auto* obj = new CRhinoBrepObject(m_doc.DefaultAttributes());
    obj->SetBrep(result.release());
    if (m_doc.AddObject(obj)) {
      m_run.push_back(obj);
    } else {
      delete obj;
      // A null entry keeps the slot for a solid the document refused; the change loop skips nulls.
      m_run.push_back(nullptr);
    }
    return true;
  });
}

void CircleSolidSkeleton::PlacePass(const SitePlacer& place) {
  ForEachSite([&](const CircleSite& site) { return place(site, m_run); });
}

CRhinoCommand::result CircleSolidSkeleton::RunPasses(const std::function<void()>& pass,
                                                     const std::function<CRhinoCommand::result()>& after_base) {
  // Order: circles, then base, then the after_base hook; a cancelled pick fails the command.
  if (PickCircles() != CRhinoGet::object) return CRhinoCommand::failure;
  if (PickBase() != CRhinoGet::object) return CRhinoCommand::failure;
  if (after_base) {
    const CRhinoCommand::result rc = after_base();
    if (rc != CRhinoCommand::success) return rc;
  }
  // adjust_options runs before every pass, the first one and each rebuild, so option fixes such as
  // raising an odd side count apply before building.
  const std::function<void()> adjusted_pass = [this, &pass] {
    if (adjust_options) adjust_options();
    pass();
  };
  adjusted_pass();
  m_doc.Redraw();
  // The change loop reruns the same adjusted pass after each option pick.
  return ChangeParameterLoop(
      m_doc, [this](CRhinoGet& get) { AddOptions(get, SolidPrompt::change); }, m_run, adjusted_pass);
}

CRhinoCommand::result CircleSolidSkeleton::Run(const SolidBuilder& build,
                                               const std::function<CRhinoCommand::result()>& after_base) {
  return RunPasses([this, &build] { BuildPass(build); }, after_base);
}

CRhinoCommand::result CircleSolidSkeleton::RunPlacing(const SitePlacer& place,
                                                      const std::function<void()>& start_pass) {
  return RunPasses(
      [this, &place, &start_pass] {
        // start_pass runs before each placing pass, so whatever it prepares follows the current
        // option values.
        if (start_pass) start_pass();
        PlacePass(place);
      },
      nullptr);
}

}  // namespace kit
