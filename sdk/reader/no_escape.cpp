// jcad-reader's Escape poll (win/escape_poll.h): the reader program has no
// keyboard and no window, so here the poll never reports Escape. (The
// program's own waits are the layer's, in the program.)
#include "win/escape_poll.h"

namespace rhwin {

EscapePoll::EscapePoll() {}
EscapePoll::~EscapePoll() {}
bool EscapePoll::Pressed() { return false; }

}  // namespace rhwin
