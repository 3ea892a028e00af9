// jcad-reader: the guarded reader's helper program (fileio/guarded_reader.h).
// Started by the program with its socket as descriptor 3 and the program's
// pid as its argument; serves requests until the program hangs up or ends.
#include <cstdlib>
#include <string>

#include "fileio/guarded_reader.h"

// Nobody reads what the reader program would say.
void guarded::Say(const std::string&) {}

int main(int argc, char** argv) { return guarded::Serve(3, argc > 1 ? std::atol(argv[1]) : 0); }
