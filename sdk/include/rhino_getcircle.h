// Drawing a circle at the command line: a centre, then a size.
//
//   CArgsRhinoGetCircle args;
//   args.SetFirstPrompt(L"Location of Diamond");
//   args.SetUseDiameterMode(true);
//   args.SetDefaultSize(1.5);               // a diameter in diameter mode
//   ON_Circle circle;
//   if (RhinoGetCircle(args, circle) != CRhinoCommand::success) return CRhinoCommand::cancel;
#pragma once

#include "rhino_get.h"

class CArgsRhinoGetCircle {
 public:
  void SetFirstPrompt(const wchar_t* prompt) { m_first_prompt = prompt; }
  const wchar_t* FirstPrompt() const { return m_first_prompt; }
  // Diameter mode: the size prompt asks for a diameter (else a radius).
  void SetUseDiameterMode(bool b = true) { m_diameter_mode = b; }
  bool UseDiameterMode() const { return m_diameter_mode; }
  // The size Enter takes at the size prompt (a diameter in diameter mode);
  // none when not positive.
  void SetDefaultSize(double size) { m_default_size = size; }
  double DefaultSize() const { return m_default_size; }

 private:
  ON_wString m_first_prompt = L"Center of circle";
  bool m_diameter_mode = false;
  double m_default_size = 0.0;
};

// Asks for the centre (first prompt), then the size ("Diameter" or
// "Radius"): a typed positive number, a click (its distance from the centre
// in the circle's plane is the radius) or Enter for the default size. The
// circle lies in the active view's construction plane moved to the centre
// (same x axis), and the size prompt previews it at the cursor. A size of
// zero or below is refused and asked again. Success with `circle` set; on
// anything else (Escape, Enter without a default) cancel and `circle` stays
// as it was.
CRhinoCommand::result RhinoGetCircle(const CArgsRhinoGetCircle& args, ON_Circle& circle,
                                     CRhinoHistory* history = nullptr);
