// Drawing a line at the command line: a start point, then an end point
// with the line previewed from the start to the cursor.
//
//   CArgsRhinoGetLine args;
//   args.SetFirstPointPrompt(L"Base point for direction");
//   args.SetSecondPointPrompt(L"Second direction point");
//   args.EnableAcceptZeroLengthLine(false);
//   ON_Line line;
//   if (RhinoGetLine(args, line) != CRhinoCommand::success) return CRhinoCommand::failure;
#pragma once

#include "rhino_get.h"

class CArgsRhinoGetLine {
 public:
  void SetFirstPointPrompt(const wchar_t* prompt) { m_first_prompt = prompt; }
  const wchar_t* FirstPointPrompt() const { return m_first_prompt; }
  void SetSecondPointPrompt(const wchar_t* prompt) { m_second_prompt = prompt; }
  const wchar_t* SecondPointPrompt() const { return m_second_prompt; }
  // Whether an end point on the start point ends the prompt (else it is
  // refused with a message and the end point is asked again).
  void EnableAcceptZeroLengthLine(bool b = true) { m_accept_zero_length = b; }
  bool AcceptZeroLengthLine() const { return m_accept_zero_length; }

 private:
  ON_wString m_first_prompt = L"Start of line";
  ON_wString m_second_prompt = L"End of line";
  bool m_accept_zero_length = true;
};

// Asks for the start point, then the end point. Success with `line` set
// from the start to the end; cancel on anything else (Escape, Enter), with
// `line` as it was. A zero-length line, when refused, prints "Zero-length
// lines are not accepted.\n" and asks for the end point again.
CRhinoCommand::result RhinoGetLine(const CArgsRhinoGetLine& args, ON_Line& line, CRhinoHistory* history = nullptr);
