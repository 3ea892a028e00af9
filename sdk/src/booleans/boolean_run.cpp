// The boolean calls' shared steps and the retry seam's fault list.
#include "booleans/boolean_run.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <BRepBuilderAPI_Copy.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>

#include "brep/occt_bridge.h"

using namespace occt_bridge;

namespace boolean_run {

void Configure(BRepAlgoAPI_BooleanOperation& op, double tolerance) {
  op.SetNonDestructive(Standard_True);
  op.SetFuzzyValue(tolerance);
  op.SetRunParallel(Standard_True);
}

bool CollectPieces(const TopoDS_Shape& result, bool manifold_only, std::vector<std::unique_ptr<ON_Brep>>& out,
                   bool* dropped) {
  if (result.IsNull()) return true;
  std::vector<TopoDS_Shape> shapes;
  for (TopAbs_ShapeEnum kind : {TopAbs_SOLID, TopAbs_SHELL, TopAbs_FACE}) {
    for (TopExp_Explorer ex(result, kind); ex.More(); ex.Next()) shapes.push_back(ex.Current());
    if (!shapes.empty()) break;
  }
  for (const TopoDS_Shape& s : shapes) {
    TopoDS_Shape copy;
    try {
      copy = BRepBuilderAPI_Copy(s, true, false).Shape();
    } catch (Standard_Failure&) {
      return false;
    }
    std::unique_ptr<ON_Brep> b(NewBrep(copy));
    if (!b) continue;
    if (manifold_only && !b->IsManifold()) {
      if (dropped) *dropped = true;
      continue;
    }
    out.push_back(std::move(b));
  }
  return true;
}

bool FacesCutOrRemoved(BRepAlgoAPI_BooleanOperation& op, const TopoDS_Shape& operand) {
  for (TopExp_Explorer ex(operand, TopAbs_FACE); ex.More(); ex.Next())
    if (op.IsDeleted(ex.Current()) || !op.Modified(ex.Current()).IsEmpty()) return true;
  return false;
}

bool FacesKept(BRepAlgoAPI_BooleanOperation& op, const TopoDS_Shape& operand) {
  for (TopExp_Explorer ex(operand, TopAbs_FACE); ex.More(); ex.Next())
    if (!op.IsDeleted(ex.Current())) return true;
  return false;
}

namespace {

using FaultList = std::map<std::pair<int, int>, rhsdk::BooleanFault>;

struct SeamState {
  std::mutex lock;
  std::optional<FaultList> set;  // set by SetBooleanFaults; empty: the setting
  int step = 0, attempt = 0;
};
SeamState& Seam() {
  static auto* s = new SeamState();
  return *s;
}

bool ParsePositive(const std::string& text, int* value) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  *value = std::atoi(text.c_str());
  return *value > 0;
}

std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// "1.1,2.4:broken" -> {(1,1): fail, (2,4): broken}; false when malformed.
bool Parse(const std::string& text, FaultList* out) {
  out->clear();
  if (Trimmed(text).empty()) return true;
  size_t from = 0;
  while (from <= text.size()) {
    const size_t comma = text.find(',', from);
    std::string item = Trimmed(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    rhsdk::BooleanFault fault = rhsdk::BooleanFault::fail;
    const size_t colon = item.find(':');
    if (colon != std::string::npos) {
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

// The list in force (the setting is read again at every call; a malformed
// setting counts as empty).
FaultList InForce(SeamState& s) {
  if (s.set) return *s.set;
  FaultList list;
  const char* env = std::getenv("JCAD_BOOLEAN_FAULTS");
  if (env && !Parse(env, &list)) list.clear();
  return list;
}

rhsdk::BooleanFault Lookup(const FaultList& list, int step, int attempt) {
  const auto it = list.find({step, attempt});
  return it == list.end() ? rhsdk::BooleanFault::none : it->second;
}

}  // namespace

rhsdk::BooleanFault CurrentFault() {
  SeamState& s = Seam();
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.step <= 0 || s.attempt <= 0) return rhsdk::BooleanFault::none;
  return Lookup(InForce(s), s.step, s.attempt);
}

void MarkBroken(ON_Brep& piece) {
  if (piece.m_impl) piece.m_impl->Cache(piece).valid = 0;
}

}  // namespace boolean_run

namespace rhsdk {

bool SetBooleanFaults(const char* list) {
  boolean_run::SeamState& s = boolean_run::Seam();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!list) {
    s.set.reset();
    return true;
  }
  boolean_run::FaultList parsed;
  if (!boolean_run::Parse(list, &parsed)) return false;
  s.set = std::move(parsed);
  return true;
}

bool BooleanFaultsActive() {
  boolean_run::SeamState& s = boolean_run::Seam();
  std::lock_guard<std::mutex> hold(s.lock);
  return !boolean_run::InForce(s).empty();
}

BooleanFault SetBooleanAttempt(int step, int attempt) {
  boolean_run::SeamState& s = boolean_run::Seam();
  std::lock_guard<std::mutex> hold(s.lock);
  s.step = step;
  s.attempt = attempt;
  if (step <= 0 || attempt <= 0) return BooleanFault::none;
  return boolean_run::Lookup(boolean_run::InForce(s), step, attempt);
}

BooleanFault BooleanFaultAt(int step, int attempt) {
  boolean_run::SeamState& s = boolean_run::Seam();
  std::lock_guard<std::mutex> hold(s.lock);
  return boolean_run::Lookup(boolean_run::InForce(s), step, attempt);
}

}  // namespace rhsdk
