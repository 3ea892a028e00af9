// The small grammar of command-line answers.
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "rhino_get.h"

namespace rhget {

// Skips leading and trailing whitespace from both ends and returns what lies between, or an empty
// string when the text is all whitespace. The unsigned char casts keep bytes above 127 inside the
// range that isspace accepts. Example: "  12 ,3 " gives "12 ,3".
std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace((unsigned char)s[a])) a++;
  while (b > a && std::isspace((unsigned char)s[b - 1])) b--;
  return s.substr(a, b - a);
}

// Compares byte by byte through tolower once the lengths match, so "Face" equals "FACE". Each byte
// is folded on its own, with no multi-byte folding.
bool IEquals(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
  return true;
}

// Checks the trimmed text against a character whitelist first, then requires strtod to consume all
// of it and give a finite value. On any failure *v is left untouched. Examples: "1e400" passes the
// whitelist, but strtod gives infinity, so it is rejected. "-.5" gives -0.5.
bool ParseNumber(const std::string& text, double* v) {
  std::string s = Trim(text);
  if (s.empty()) return false;
  // Plain decimal notation only (no hex, inf or nan).
  bool digit = false;
  for (char c : s) {
    if (std::isdigit((unsigned char)c))
      digit = true;
    else if (!(c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E'))
      return false;
  }
  // A digit is required because text such as ".", "+" or "e" passes the whitelist but holds no
  // number.
  if (!digit) return false;
  char* end = nullptr;
  double d = std::strtod(s.c_str(), &end);
  // The whitelist lets "1.2.3" or "1-2" through. strtod then stops at the second '.' or the '-',
  // so end is not at the terminator and the text is rejected.
  if (!end || *end != '\0' || !std::isfinite(d)) return false;
  *v = d;
  return true;
}

// Splits the trimmed text at every comma and keeps empty pieces, so "1,,2" yields three parts and
// the empty one fails. Returns 2 or 3 on success and 0 otherwise. On failure, c may already be
// partly written. Example: " 1, 2 " gives c = {1, 2, 0} and returns 2.
int ParseCoordinates(const std::string& text, double c[3]) {
  std::string s = Trim(text);
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t comma = s.find(',', start);
    // The part runs to the comma, or to the end of the text when no comma is left.
    parts.push_back(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // Example: "1,2,3,4" has four parts and returns 0 before any number is parsed.
  if (parts.size() != 2 && parts.size() != 3) return 0;
  for (size_t i = 0; i < parts.size(); i++)
    if (!ParseNumber(parts[i], &c[i])) return 0;
  if (parts.size() == 2) c[2] = 0;
  return (int)parts.size();
}

// The word is the first run of non-space bytes of the trimmed text, and rest is what follows,
// trimmed. Example: "  Move  a b " gives "Move" and "a b". Empty input gives two empty strings.
void SplitWord(const std::string& text, std::string* word, std::string* rest) {
  std::string s = Trim(text);
  size_t sp = 0;
  while (sp < s.size() && !std::isspace((unsigned char)s[sp])) sp++;
  *word = s.substr(0, sp);
  *rest = Trim(s.substr(sp));
}

// A line counts as a comment when its first non-space byte is ';'.
bool IsComment(const std::string& line) {
  std::string t = Trim(line);
  return !t.empty() && t[0] == ';';
}

// Splits on whitespace outside double quotes. Each quote toggles quoted mode and stays in the
// token. Example: a "b c" d gives [a, "b c", d]. A bare "" still yields a two-quote token because
// it sets any. An unclosed quote runs to the end of the input.
std::vector<std::string> SplitArgs(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false, any = false;
  for (char c : s) {
    if (c == '"') {
      quoted = !quoted;
      cur += c;
      any = true;
    } else if (!quoted && std::isspace((unsigned char)c)) {
      if (any) out.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  if (any) out.push_back(cur);
  return out;
}

// Removes one enclosing pair of quotes after trimming. A lone quote (size 1) or text quoted on one
// side only comes back trimmed but otherwise unchanged.
std::string Unquote(const std::string& s) {
  std::string t = Trim(s);
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') return t.substr(1, t.size() - 2);
  return t;
}

// "I,J" or "I" after /cv:, "K" after /grip: (whole numbers from 0).
static bool ParseGripIndex(const std::string& kind, const std::string& text, PickRef* ref) {
  // Accepts only non-negative whole numbers below 1e9, so the int cast always fits. "2.0" gives 2,
  // while "1.5" and "-3" are rejected.
  auto whole = [](const std::string& t, int* v) {
    double d = -1;
    if (!ParseNumber(t, &d) || d < 0 || d != std::floor(d) || d >= 1e9) return false;
    *v = (int)d;
    return true;
  };
  // "grip" names a position in the grip list. Every other kind reaching here is "cv" and names
  // control-point indices.
  if (IEquals(kind, "grip")) {
    ref->grip = PickRef::list_grip;
    return whole(text, &ref->grip_i);
  }
  ref->grip = PickRef::cv_grip;
  size_t comma = text.find(',');
  // Without a comma only grip_i is read and grip_has_j stays false, which ResolveGrip later checks
  // against the net kind.
  if (comma == std::string::npos) return whole(text, &ref->grip_i);
  ref->grip_has_j = true;
  // Example: "2,3" gives grip_i 2 and grip_j 3. "1,2,3" fails, because the whitelist in
  // ParseNumber rejects the comma left in "2,3".
  return whole(text.substr(0, comma), &ref->grip_i) && whole(text.substr(comma + 1), &ref->grip_j);
}

// Reads name[/kind:index][@x,y,z]. Example: Box/face:2@0,0,1 gives name "Box", a brep_face index
// of 2 and the point (0,0,1). Each failure writes one message to *err and returns false, leaving
// ref partly filled.
bool ParsePickRef(const std::string& token, PickRef* ref, std::wstring* err) {
  *ref = PickRef();
  ref->text = token;
  std::string rest;
  if (!token.empty() && token[0] == '"') {
    // The search starts at 1 so that the opening quote is not taken as the closing one. A quoted
    // name may therefore hold '/' or '@'.
    size_t close = token.find('"', 1);
    if (close == std::string::npos) {
      *err = L"Unbalanced quote in \"" + ON_Utf8ToWide(token) + L"\".";
      return false;
    }
    ref->name = token.substr(1, close - 1);
    rest = token.substr(close + 1);
  } else {
    // An unquoted name ends at the first '/' or '@', so names that contain either character must
    // be quoted.
    size_t cut = token.find_first_of("/@");
    ref->name = token.substr(0, cut);
    rest = cut == std::string::npos ? std::string() : token.substr(cut);
  }
  // Covers input such as "/face:1", "@1,2,3" and a quoted empty name "".
  if (ref->name.empty()) {
    *err = L"The pick \"" + ON_Utf8ToWide(token) + L"\" names no object.";
    return false;
  }
  // The component text runs up to the '@' or the end. What is left keeps its '@' for the point
  // check below.
  if (!rest.empty() && rest[0] == '/') {
    size_t at = rest.find('@');
    std::string comp = rest.substr(1, at == std::string::npos ? std::string::npos : at - 1);
    rest = at == std::string::npos ? std::string() : rest.substr(at);
    size_t colon = comp.find(':');
    std::string kind = comp.substr(0, colon);
    // A missing colon passes empty text to ParseGripIndex, which fails it.
    if (IEquals(kind, "cv") || IEquals(kind, "grip")) {
      if (!ParseGripIndex(kind, colon == std::string::npos ? std::string() : comp.substr(colon + 1), ref)) {
        *err = L"Malformed control point \"/" + ON_Utf8ToWide(comp) + L"\": expected /cv:I,J, /cv:I or /grip:K.";
        return false;
      }
    } else {
      // The other kinds need a colon and a whole index below 1e9, checked the same way as grip
      // indices.
      double idx = -1;
      bool ok = colon != std::string::npos && ParseNumber(comp.substr(colon + 1), &idx) && idx >= 0 &&
                idx == std::floor(idx) && idx < 1e9;
      ON_COMPONENT_INDEX::TYPE type = ON_COMPONENT_INDEX::invalid_type;
      if (IEquals(kind, "face")) type = ON_COMPONENT_INDEX::brep_face;
      else if (IEquals(kind, "edge")) type = ON_COMPONENT_INDEX::brep_edge;
      else if (IEquals(kind, "vertex")) type = ON_COMPONENT_INDEX::brep_vertex;
      // An unknown kind and a bad index get the same message, which lists every accepted form.
      if (!ok || type == ON_COMPONENT_INDEX::invalid_type) {
        *err = L"Malformed component \"/" + ON_Utf8ToWide(comp) +
               L"\": expected /face:N, /edge:N, /vertex:N, /cv:I,J, /cv:I or /grip:K.";
        return false;
      }
      ref->ci = ON_COMPONENT_INDEX(type, (int)idx);
    }
  }
  // Anything still left must be '@' with exactly three coordinates, so "@1,2" is rejected here
  // even though ParseCoordinates accepts it. Trailing text after a closing quote, as in "A"x, also
  // lands here.
  if (!rest.empty()) {
    double c[3];
    if (rest[0] != '@' || ParseCoordinates(rest.substr(1), c) != 3) {
      *err = L"Malformed selection point \"" + ON_Utf8ToWide(rest) + L"\": expected @x,y,z.";
      return false;
    }
    ref->has_point = true;
    ref->point = ON_3dPoint(c[0], c[1], c[2]);
  }
  return true;
}

// Resolves one of three forms: "#N" by runtime serial number, "{uuid}" by id, or otherwise by
// name, which may match several objects. Deleted objects are dropped, and no match gives an empty
// vector. A bare "#" is shorter than 2, so it is looked up as a name.
std::vector<CRhinoObject*> ResolveObjects(CRhinoDoc& doc, const std::string& name) {
  std::vector<CRhinoObject*> out;
  if (name.size() > 1 && name[0] == '#') {
    double sn = 0;
    // The serial must be a whole number below 2^32 so that the unsigned int cast keeps its value.
    if (ParseNumber(name.substr(1), &sn) && sn >= 0 && sn == std::floor(sn) && sn < 4294967296.0) {
      CRhinoObject* o = doc.LookupObjectByRuntimeSerialNumber((unsigned int)sn);
      if (o && !o->IsDeleted()) out.push_back(o);
    }
    return out;
  }
  // The braces are stripped before parsing, and a nil id finds nothing.
  if (name.size() > 2 && name.front() == '{' && name.back() == '}') {
    ON_UUID id = ON_UuidFromString(name.substr(1, name.size() - 2).c_str());
    if (ON_UuidIsNotNil(id))
      if (CRhinoObject* o = doc.LookupObject(id); o && !o->IsDeleted()) out.push_back(o);
    return out;
  }
  // Names are looked up in wide form after UTF-8 conversion.
  for (CRhinoObject* o : doc.LookupObjectsByName(ON_Utf8ToWide(name).c_str()))
    if (o && !o->IsDeleted()) out.push_back(o);
  return out;
}

}  // namespace rhget
