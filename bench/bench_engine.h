// Shapes handed from the host to the engine, for the benchmarks that time
// the engine's own work on the same shapes beside the layer's.
#pragma once

#include <string>

#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Shape.hxx>

#include "bench_timing.h"
#include "host.h"

namespace bench {

// The shape of a BREP file; stops the benchmark ("cannot read FILE") where
// the engine cannot read it.
inline TopoDS_Shape ReadBrep(const std::string& file, const Stop& die) {
  TopoDS_Shape shape;
  BRep_Builder bb;
  if (!BRepTools::Read(shape, file.c_str(), bb)) die("cannot read " + file);
  return shape;
}

// A document object as the engine reads it: selected alone, exported to
// `file` and read back; stops the benchmark where either fails.
inline TopoDS_Shape EngineCopy(JHost& host, CRhinoObject* object, const std::string& file, const Stop& die) {
  host.Doc().UnselectAll();
  object->Select(true);
  if (host.RunScript({"Export " + file + " selected"}) != 0) die("export failed:\n" + host.Output());
  return ReadBrep(file, die);
}

}  // namespace bench
