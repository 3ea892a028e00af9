#include "kit/shell/help_prompt.h"

namespace kit {

bool GetObjectsWithHelpKey(CRhinoGetObject& go, const ShellCommand& command, int min_count, int max_count) {
  go.AcceptString(true);
  for (;;) {
    const CRhinoGet::result r = go.GetObjects(min_count, max_count);
    if (r == CRhinoGet::string) {
      command.HelpKey(go.String());
      continue;
    }
    return r == CRhinoGet::object;
  }
}

}  // namespace kit
