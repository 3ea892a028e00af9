// The boolean calls' shared steps, the engine run that Escape stops, and
// the retry seam's fault list.
#include "booleans/boolean_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <Message_ProgressIndicator.hxx>
#include <Message_ProgressRange.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopTools_ListOfShape.hxx>

#include "booleans/boolean_seam.h"
#include "brep/occt_bridge.h"
#include "dialogs/window_tree.h"
#include "win/escape_poll.h"

using namespace occt_bridge;

namespace boolean_run {

// Called on each operation before it is built; the fuzzy value is whatever the caller passes, so
// the retry pass with 0.0 turns fuzzy matching off for that build.
void Configure(BRepAlgoAPI_BooleanOperation& op, double tolerance) {
  op.SetNonDestructive(Standard_True);
  op.SetFuzzyValue(tolerance);
  op.SetRunParallel(Standard_True);
}

namespace {

// The stop of the engine's run: its progress scopes ask UserBreak at each
// step, from any of its threads.
class StopSignal : public Message_ProgressIndicator {
 public:
  void Stop() { m_stop = true; }
  bool Stopping() const { return m_stop; }
  // The progress (0 to 1) when the engine first saw the stop; -1 while it
  // has not.
  double SeenAt() const { return m_seen_at; }
  // Returns false until Stop() is called; from then on every call returns true, and only the first
  // of them records where the engine was.
  Standard_Boolean UserBreak() override {
    if (!m_stop) return Standard_False;
    double unseen = -1;
    // The exchange succeeds only while m_seen_at is still -1, so the first engine thread to see
    // the stop fixes the value and later threads leave it.
    m_seen_at.compare_exchange_strong(unseen, m_position.load());
    return Standard_True;
  }
  // Called under the indicator's lock at each advance.
  void Show(const Message_ProgressScope&, const Standard_Boolean) override { m_position = GetPosition(); }

 private:
  std::atomic<bool> m_stop{false};
  // Atomic because Show writes it under the indicator's lock while UserBreak reads it from other
  // engine threads without that lock.
  std::atomic<double> m_position{0};
  std::atomic<double> m_seen_at{-1};
};

// The outcome of the last call on this thread.
thread_local bool t_stopped = false;
// Overwritten after each watched run, -1 when that run was not stopped; g_runs_watched is raised
// before the engine thread starts and lowered on every way out of a watched run.
std::atomic<double> g_stop_progress{-1};
std::atomic<int> g_runs_watched{0};

// How often the waiting thread looks for Escape (the poll paces the input
// it takes on its own).
constexpr auto kWaitSlice = std::chrono::milliseconds(20);

}  // namespace

void BeginCall() { t_stopped = false; }

bool BuildUnlessEscaped(BRepAlgoAPI_BooleanOperation& op) {
  // The range ties each engine progress step to this indicator, so UserBreak is asked as the
  // engine advances.
  Handle(StopSignal) signal = new StopSignal();
  const Message_ProgressRange range = signal->Start();
  // A dialog's handler runs as before: taking input there would run the
  // dialog's other events inside this one.
  if (rhdlg::detail::InEvent()) {
    op.Build(range);
    return true;
  }
  // Where the poll cannot watch, the run happens on this thread and nothing can stop it.
  rhwin::EscapePoll escape;
  if (!escape.Watching()) {
    op.Build(range);
    return true;
  }
  // Shared with the engine thread by reference; they outlive it because the thread is joined
  // before this function returns.
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  std::exception_ptr error;
  std::thread engine;
  g_runs_watched++;
  try {
    // The engine's exception is stored rather than left to escape the thread, and done is set
    // under the lock before notifying, so the waiting loop cannot miss the end.
    engine = std::thread([&] {
      try {
        op.Build(range);
      } catch (...) {
        error = std::current_exception();
      }
      std::lock_guard<std::mutex> hold(lock);
      done = true;
      ended.notify_one();
    });
  } catch (const std::system_error&) {  // no thread to be had: unwatched, as elsewhere
    g_runs_watched--;
    op.Build(range);
    return true;
  }
  // Each slice polls Escape once and stops at the first press; after Stop the loop still waits for
  // the engine to return, since the build is never abandoned.
  for (;;) {
    if (!signal->Stopping() && escape.Pressed()) signal->Stop();
    std::unique_lock<std::mutex> hold(lock);
    if (ended.wait_for(hold, kWaitSlice, [&] { return done; })) break;
  }
  engine.join();
  g_runs_watched--;
  // Read after join, so every engine thread that saw the stop has already recorded its position.
  g_stop_progress = signal->SeenAt();
  // An engine exception is passed on before the stop is checked, so it wins over an Escape in the
  // same run.
  if (error) std::rethrow_exception(error);
  if (!signal->Stopping()) return true;
  t_stopped = true;
  return false;
}

TopoDS_Shape Operand(const ON_Brep& b) {
  const TopoDS_Shape& s = Shape(b);
  // Null shapes, solids, composite solids and breps that are not solid come back unchanged; only a
  // closed surface is closed into a solid, and the unchanged shape comes back if the engine fails
  // there.
  if (s.IsNull() || s.ShapeType() == TopAbs_SOLID || s.ShapeType() == TopAbs_COMPSOLID || !b.IsSolid()) return s;
  try {
    return CloseIntoSolid(s);
  } catch (Standard_Failure&) {
    return s;
  }
}

bool CollectPieces(const TopoDS_Shape& result, bool manifold_only, std::vector<std::unique_ptr<ON_Brep>>& out,
                   bool* dropped) {
  if (result.IsNull()) return true;
  std::vector<TopoDS_Shape> shapes;
  // The first kind with any hit wins: a result of two solids and a free shell gives only the two
  // solids.
  for (TopAbs_ShapeEnum kind : {TopAbs_SOLID, TopAbs_SHELL, TopAbs_FACE}) {
    for (TopExp_Explorer ex(result, kind); ex.More(); ex.Next()) shapes.push_back(ex.Current());
    if (!shapes.empty()) break;
  }
  for (const TopoDS_Shape& s : shapes) {
    TopoDS_Shape copy;
    try {
      // Geometry is copied so each new brep owns surfaces independent of the engine's result; no
      // mesh is copied.
      copy = BRepBuilderAPI_Copy(s, true, false).Shape();
    } catch (Standard_Failure&) {
      return false;
    }
    std::unique_ptr<ON_Brep> b(NewBrep(copy));
    // A shape that NewBrep cannot convert is skipped without setting *dropped.
    if (!b) continue;
    if (manifold_only && !b->IsManifold()) {
      if (dropped) *dropped = true;
      continue;
    }
    out.push_back(std::move(b));
  }
  return true;
}

// Reads the operation's history face by face; an operand without faces counts as unchanged.
bool FacesCutOrRemoved(BRepAlgoAPI_BooleanOperation& op, const TopoDS_Shape& operand) {
  for (TopExp_Explorer ex(operand, TopAbs_FACE); ex.More(); ex.Next())
    if (op.IsDeleted(ex.Current()) || !op.Modified(ex.Current()).IsEmpty()) return true;
  return false;
}

// A face that is not deleted counts as kept whether or not it was modified.
bool FacesKept(BRepAlgoAPI_BooleanOperation& op, const TopoDS_Shape& operand) {
  for (TopExp_Explorer ex(operand, TopAbs_FACE); ex.More(); ex.Next())
    if (!op.IsDeleted(ex.Current())) return true;
  return false;
}

namespace {
thread_local bool t_weigh_differences = false;
}  // namespace

bool WeighDifferences() { return t_weigh_differences; }

// An empty list is no set of bodies.
bool AllBodies(const std::vector<TopoDS_Shape>& shapes) {
  for (const TopoDS_Shape& s : shapes)
    if (s.IsNull() || (s.ShapeType() != TopAbs_SOLID && s.ShapeType() != TopAbs_COMPSOLID)) return false;
  return !shapes.empty();
}

int SolidCount(const TopoDS_Shape& shape) {
  int n = 0;
  for (TopExp_Explorer ex(shape, TopAbs_SOLID); ex.More(); ex.Next()) n++;
  return n;
}

namespace {

// The share of the operands' volume that the volumes may miss besides their
// rule's own error estimate.
constexpr double kVolumeRuleSlack = 1e-5;
// The relative precision asked of the engine's adaptive volume rule.
constexpr double kVolumePrecision = 1e-5;

// True when every face is a plane, cylinder, cone, sphere or torus: the
// engine's fixed Gauss rule is exact there.
bool QuadricFaces(const TopoDS_Shape& s) {
  // One face of another kind sends the whole shape to the adaptive rule; a shape without faces
  // passes.
  for (TopExp_Explorer ex(s, TopAbs_FACE); ex.More(); ex.Next()) {
    switch (BRepAdaptor_Surface(TopoDS::Face(ex.Current()), false).GetType()) {
      case GeomAbs_Plane:
      case GeomAbs_Cylinder:
      case GeomAbs_Cone:
      case GeomAbs_Sphere:
      case GeomAbs_Torus:
        break;
      default:
        return false;
    }
  }
  return true;
}

// The volume of a shape: the engine's fixed rule on quadric faces, else its
// adaptive rule (a fraction of the layer's rule's time on the pieces of a
// cut band), whose error estimate is added to *error.
double VolumeOf(const TopoDS_Shape& s, double* error) {
  GProp_GProps props;
  if (QuadricFaces(s)) {
    // The fixed rule gives no error estimate, so *error is left as it is; the magnitude is taken
    // because the mass can come out negative.
    BRepGProp::VolumeProperties(s, props);
    return std::fabs(props.Mass());
  }
  // The return value is the rule's relative error estimate; a non-finite estimate adds nothing.
  const double rel = BRepGProp::VolumeProperties(s, props, kVolumePrecision);
  const double v = std::fabs(props.Mass());
  *error += std::isfinite(rel) ? std::fabs(rel) * v : 0.0;
  return v;
}

double AreaOf(const TopoDS_Shape& s) {
  GProp_GProps props;
  BRepGProp::SurfaceProperties(s, props);
  return props.Mass();
}

}  // namespace

bool CheckByVolume(BRepAlgoAPI_BooleanOperation& op, const TopTools_ListOfShape& args,
                   const TopTools_ListOfShape& tools, bool weigh_tools, double tolerance, VolumeCheck* check) {
  // Built from the operation's own filler, so op must already be built and the common part reuses
  // its intersections.
  BRepAlgoAPI_Common common(*op.DSFiller());
  common.SetArguments(args);
  common.SetTools(tools);
  common.SetNonDestructive(Standard_True);
  common.SetRunParallel(Standard_True);
  if (!BuildUnlessEscaped(common) || !common.IsDone() || common.HasErrors()) return false;
  VolumeCheck c;
  double error = 0;
  for (TopTools_ListOfShape::Iterator it(args); it.More(); it.Next()) c.arguments += VolumeOf(it.Value(), &error);
  // Without weigh_tools, tools and largest_tool stay 0.
  for (TopTools_ListOfShape::Iterator it(tools); weigh_tools && it.More(); it.Next()) {
    const double v = VolumeOf(it.Value(), &error);
    c.tools += v;
    c.largest_tool = std::max(c.largest_tool, v);
  }
  c.result = VolumeOf(op.Shape(), &error);
  c.common = VolumeOf(common.Shape(), &error);
  // Example: error 0, arguments 1000, no tools weighed, tolerance 0.01 and common area 50 give
  // 1e-5 * 1000 + 0.01 * 50 = 0.51.
  c.slack = error + kVolumeRuleSlack * (c.arguments + c.tools) + std::max(tolerance, 0.0) * AreaOf(common.Shape());
  *check = c;
  return true;
}

namespace {

using FaultList = std::map<std::pair<int, int>, rhsdk::BooleanFault>;

struct SeamState {
  std::mutex lock;
  FaultList set;  // set by SetBooleanFaults (tests only)
  int step = 0, attempt = 0;
};
// Allocated once and never freed, so calls during program exit still find it.
SeamState& Seam() {
  static auto* s = new SeamState();
  return *s;
}

bool ParsePositive(const std::string& text, int* value) {
  // Nine digits at most keeps atoi within int; "0" parses but is rejected as not positive.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  *value = std::atoi(text.c_str());
  return *value > 0;
}

std::string Trimmed(const std::string& s) {
  // Only spaces and tabs are trimmed.
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// "1.1,2.4:broken" -> {(1,1): fail, (2,4): broken}; false when malformed.
bool Parse(const std::string& text, FaultList* out) {
  out->clear();
  if (Trimmed(text).empty()) return true;
  size_t from = 0;
  // Each comma ends an item; a trailing comma leaves an empty item that fails, so "1.1," is
  // malformed, and a repeated step.attempt keeps its last fault.
  while (from <= text.size()) {
    const size_t comma = text.find(',', from);
    std::string item = Trimmed(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    rhsdk::BooleanFault fault = rhsdk::BooleanFault::fail;
    const size_t colon = item.find(':');
    if (colon != std::string::npos) {
      // Any suffix other than "broken" is malformed: "1.1:fail" returns false.
      if (Trimmed(item.substr(colon + 1)) != "broken") return false;
      fault = rhsdk::BooleanFault::broken;
      item = Trimmed(item.substr(0, colon));
    }
    const size_t dot = item.find('.');
    int step = 0, attempt = 0;
    if (dot == std::string::npos || !ParsePositive(item.substr(0, dot), &step) ||
        !ParsePositive(item.substr(dot + 1), &attempt))
      return false;
    (*out)[{step, attempt}] = fault;
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return true;
}

const FaultList& InForce(SeamState& s) { return s.set; }

rhsdk::BooleanFault Lookup(const FaultList& list, int step, int attempt) {
  const auto it = list.find({step, attempt});
  return it == list.end() ? rhsdk::BooleanFault::none : it->second;
}

}  // namespace

rhsdk::BooleanFault CurrentFault() {
  SeamState& s = Seam();
  std::lock_guard<std::mutex> hold(s.lock);
  // A step or attempt of 0 or less means no attempt is marked.
  if (s.step <= 0 || s.attempt <= 0) return rhsdk::BooleanFault::none;
  return Lookup(InForce(s), s.step, s.attempt);
}

void MarkBroken(ON_Brep& piece) {
  // Sets the piece's cached validity flag to 0, and only where the piece has m_impl.
  if (piece.m_impl) piece.m_impl->Cache(piece).valid = 0;
}

}  // namespace boolean_run

namespace rhsdk {

bool SetBooleanFaults(const char* list) {
  boolean_run::SeamState& s = boolean_run::Seam();
  std::lock_guard<std::mutex> hold(s.lock);
  // Null clears the list; an empty or blank text parses to an empty list.
  if (!list) {
    s.set.clear();
    return true;
  }
  boolean_run::FaultList parsed;
  // On a parse failure the list in force is left as it was.
  if (!boolean_run::Parse(list, &parsed)) return false;
  s.set = std::move(parsed);
  return true;
}

bool BooleanFaultsActive() {
  boolean_run::SeamState& s = boolean_run::Seam();
  std::lock_guard<std::mutex> hold(s.lock);
  return !boolean_run::InForce(s).empty();
}

// Marks the attempt later read by CurrentFault and returns its fault; a step or attempt of 0 or
// less unmarks it.
BooleanFault SetBooleanAttempt(int step, int attempt) {
  boolean_run::SeamState& s = boolean_run::Seam();
  std::lock_guard<std::mutex> hold(s.lock);
  s.step = step;
  s.attempt = attempt;
  if (step <= 0 || attempt <= 0) return BooleanFault::none;
  return boolean_run::Lookup(boolean_run::InForce(s), step, attempt);
}

bool BooleanStopped() { return boolean_run::t_stopped; }

// The outer value is saved and restored by the destructor, so nested scopes on one thread leave
// the flag as they found it.
WeighedDifferences::WeighedDifferences() : m_outer(boolean_run::t_weigh_differences) {
  boolean_run::t_weigh_differences = true;
}
WeighedDifferences::~WeighedDifferences() { boolean_run::t_weigh_differences = m_outer; }

double BooleanStopProgress() { return boolean_run::g_stop_progress; }
int BooleanRunsWatched() { return boolean_run::g_runs_watched; }

BooleanFault BooleanFaultAt(int step, int attempt) {
  boolean_run::SeamState& s = boolean_run::Seam();
  std::lock_guard<std::mutex> hold(s.lock);
  return boolean_run::Lookup(boolean_run::InForce(s), step, attempt);
}

}  // namespace rhsdk
