/*
 * Asks for objects, passing any typed text to the command's HelpKey and asking again; returns true
 * only when objects are picked.
 */
#include "kit/shell/help_prompt.h"

namespace kit {

bool GetObjectsWithHelpKey(CRhinoGetObject& go, const ShellCommand& command, int min_count, int max_count,
                           bool ask_again_on_option) {
  go.AcceptString(true);
  for (;;) {
    const CRhinoGet::result r = go.GetObjects(min_count, max_count);
    if (r == CRhinoGet::option && ask_again_on_option) continue;
    if (r == CRhinoGet::string) {
      command.HelpKey(go.String());
      continue;
    }
    return r == CRhinoGet::object;
  }
}

}  // namespace kit
