// The program's side of reading a document's breps: the guarded reader
// (guarded_reader.h) reads and checks each shape in a reader program, and
// the program takes the checked shapes over into the layer's breps.
#include <string>
#include <utility>
#include <vector>

#include "fileio/guarded_breps.h"

#include "brep/occt_bridge.h"
#include "brep/shape_checks.h"
#include "fileio/guarded_reader.h"
#include "rhino_app.h"

void guarded::Say(const std::string& line) { RhinoApp().Print("%s", line.c_str()); }

std::vector<RhinoCheckedBrep> RhinoReadBrepsGuarded(const std::vector<std::string>& texts, bool keep_going) {
  std::vector<std::string> own = texts;
  return ReadBrepsTakingTexts(own, keep_going);
}

std::vector<RhinoCheckedBrep> ReadBrepsTakingTexts(std::vector<std::string>& texts, bool keep_going,
                                                   std::vector<std::string>* bytes) {
  using namespace occt_bridge;
  std::vector<RhinoCheckedBrep> out(texts.size());
  size_t total = 0;
  for (const std::string& t : texts) total += t.size();
  guarded::Run(
      bytes ? guarded::Kind::check_shape_bytes : guarded::Kind::check_brep, bytes ? *bytes : texts,
      guarded::ReaderPlan(total),
      [&](size_t i, bool ok, std::string& data) {
        // The reader read the text's bytes and checked the shape they make;
        // the same bytes read here make the same shape. It keeps the text
        // it was read from, and learns what it writes at its first save.
        TopoDS_Shape s;
        std::string stored;
        if (bytes) stored.swap((*bytes)[i]);
        if (ok && (bytes || DecodeShapeText(texts[i], stored)) && ReadShapeBytes(stored, s))
          out[i].brep.reset(NewBrep(s));
        if (!out[i].brep) {
          out[i].why = ok ? "its checked shape could not be taken over" : data;
          return keep_going && !(!ok && data == guarded::Plan().stopped);
        }
        NoteSound(*out[i].brep);
        // The run reads no job's input again once it has handed its result over.
        KeepStoredText(*out[i].brep, std::move(texts[i]));
        return true;
      },
      keep_going);
  return out;
}
