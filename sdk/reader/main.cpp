// jcad-reader: the guarded reader's helper program (fileio/guarded_reader.h).
// Started by the program with its socket as descriptor 3; serves requests
// until the program hangs up.
#include "fileio/guarded_reader.h"

int main() { return guarded::Serve(3); }
