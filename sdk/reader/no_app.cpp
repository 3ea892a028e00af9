// jcad-reader's side of the program's command line (fileio/guarded_reader.h):
// the reader program has none, so its lines are dropped.
#include "fileio/guarded_reader.h"

void guarded::Announce(const std::string&) {}
