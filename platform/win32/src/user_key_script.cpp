// The key script of the null back end: its parser and its player.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "evplat/win32/key_script.h"
#include "evplat/win32/kernel.h"
#include "evplat/win32/user.h"
#include "evplat/win32/user_null.h"

namespace {

struct Player {
  std::vector<EvPlatKeyCommand> commands;
  size_t next = 0;
  bool loaded = false;
  // When the command at `next` began to wait; 0 while it has not.
  DWORD since = 0;
  EvPlatKeyScriptResolver resolver = nullptr;
  // Modifiers the played lines hold down, let go when the script ends.
  std::vector<int> held;
  // Whether the played lines hold the left button down, and where the
  // pointer stands.
  bool pressed = false;
  int x = 0, y = 0;
  // The seek under way: its points, the one the pointer rests on, how many
  // it has looked at in vain, since when and since which presented frame.
  std::vector<POINT> seekPoints;
  size_t seekAt = 0;
  unsigned long seekLooked = 0;
  DWORD seekSince = 0;
  unsigned long seekFrame = 0;
};

Player& P() {
  static Player player;
  return player;
}

const struct {
  const char* name;
  int vk;
} kKeys[] = {
    {"RETURN", VK_RETURN}, {"ENTER", VK_RETURN}, {"TAB", VK_TAB},     {"ESCAPE", VK_ESCAPE},
    {"BACK", VK_BACK},     {"SPACE", VK_SPACE},  {"LEFT", VK_LEFT},   {"UP", VK_UP},
    {"RIGHT", VK_RIGHT},   {"DOWN", VK_DOWN},    {"DELETE", VK_DELETE}, {"HOME", VK_HOME},
    {"END", VK_END},
};

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::vector<std::string> Words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool Number(const std::string& s, long max, long* out) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (!isdigit(static_cast<unsigned char>(c))) return false;
  *out = strtol(s.c_str(), nullptr, 10);
  return *out <= max;
}

int KeyCode(const std::string& name) {
  for (const auto& k : kKeys)
    if (name == k.name) return k.vk;
  if (name.size() == 1 && (isupper(static_cast<unsigned char>(name[0])) || isdigit(static_cast<unsigned char>(name[0]))))
    return name[0];
  if (name.size() >= 2 && name[0] == 'F' && name.size() <= 3) {
    long n = 0;
    if (Number(name.substr(1), 12, &n) && n >= 1) return VK_F1 + static_cast<int>(n) - 1;
  }
  if (name.size() == 4 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X') && isxdigit(static_cast<unsigned char>(name[2])) &&
      isxdigit(static_cast<unsigned char>(name[3]))) {
    int vk = static_cast<int>(strtol(name.c_str() + 2, nullptr, 16));
    return vk > 0 ? vk : 0;
  }
  return 0;
}

// The modifiers a script may hold: the generic key of each, so that the
// program's key state answers for it whichever side it asks about.
int ModifierCode(const std::string& name) {
  if (name == "ALT") return VK_MENU;
  if (name == "SHIFT") return VK_SHIFT;
  if (name == "CONTROL" || name == "CTRL") return VK_CONTROL;
  return 0;
}

bool Utf16(const std::string& utf8, std::u16string* out) {
  if (utf8.empty()) return false;
  std::vector<char16_t> wide(utf8.size() + 1);
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                              static_cast<int>(wide.size()));
  if (n <= 0) return false;
  out->assign(wide.data(), static_cast<size_t>(n));
  return true;
}

// "X,Y" into its two numbers.
bool Position(const std::string& s, long* x, long* y) {
  const size_t comma = s.find(',');
  return comma != std::string::npos && Number(s.substr(0, comma), 32767, x) && Number(s.substr(comma + 1), 32767, y);
}

// One line into a command; the reason when it is not one.
bool ParseLine(const std::string& raw, int number, EvPlatKeyCommand* cmd, std::string* reason) {
  const std::string line = Trim(raw);
  std::vector<std::string> w = Words(line);
  const std::string& verb = w[0];
  cmd->line = number;
  long n = 0;
  if (verb == "type") {
    cmd->kind = EvPlatKeyCommand::TYPE;
    const std::string text = line.size() > 4 ? Trim(line.substr(4)) : std::string();
    if (text.empty()) return *reason = "type needs a text", false;
    if (!Utf16(text, &cmd->text)) return *reason = "type: the text is not UTF-8", false;
    return true;
  }
  if (verb == "key") {
    cmd->kind = EvPlatKeyCommand::KEY;
    if (w.size() != 2) return *reason = "key needs one key name", false;
    cmd->vk = KeyCode(w[1]);
    if (!cmd->vk) return *reason = "unknown key '" + w[1] + "'", false;
    return true;
  }
  if (verb == "hold" || verb == "release") {
    cmd->kind = verb == "hold" ? EvPlatKeyCommand::HOLD : EvPlatKeyCommand::RELEASE;
    if (w.size() != 2) return *reason = verb + " needs one of ALT, SHIFT, CONTROL", false;
    cmd->vk = ModifierCode(w[1]);
    if (!cmd->vk) return *reason = verb + ": '" + w[1] + "' is not ALT, SHIFT or CONTROL", false;
    return true;
  }
  if (verb == "click" && w.size() == 2 && w[1] == "here") {
    cmd->kind = EvPlatKeyCommand::CLICK_HERE;
    return true;
  }
  if (verb == "click") {
    if (w.size() != 2) return *reason = "click needs X,Y or a name", false;
    const size_t comma = w[1].find(',');
    long x = 0, y = 0;
    if (comma != std::string::npos) {
      if (!Number(w[1].substr(0, comma), 32767, &x) || !Number(w[1].substr(comma + 1), 32767, &y))
        return *reason = "click: '" + w[1] + "' is no position", false;
      cmd->kind = EvPlatKeyCommand::CLICK_AT;
      cmd->x = static_cast<int>(x);
      cmd->y = static_cast<int>(y);
      return true;
    }
    cmd->kind = EvPlatKeyCommand::CLICK_ON;
    cmd->name = w[1];
    return true;
  }
  if (verb == "rclick" && w.size() == 2 && w[1] == "here") {
    cmd->kind = EvPlatKeyCommand::RCLICK_HERE;
    return true;
  }
  if (verb == "rclick") {
    // The right button: what a player does to talk to an NPC or loot a corpse.
    cmd->kind = EvPlatKeyCommand::RCLICK_AT;
    long x = 0, y = 0;
    const size_t comma = w.size() == 2 ? w[1].find(',') : std::string::npos;
    if (comma == std::string::npos || !Number(w[1].substr(0, comma), 32767, &x) ||
        !Number(w[1].substr(comma + 1), 32767, &y))
      return *reason = "rclick needs X,Y", false;
    cmd->x = static_cast<int>(x);
    cmd->y = static_cast<int>(y);
    return true;
  }
  if (verb == "press" || verb == "move") {
    cmd->kind = verb == "press" ? EvPlatKeyCommand::PRESS : EvPlatKeyCommand::MOVE;
    long x = 0, y = 0;
    const size_t comma = w.size() == 2 ? w[1].find(',') : std::string::npos;
    if (comma == std::string::npos || !Number(w[1].substr(0, comma), 32767, &x) ||
        !Number(w[1].substr(comma + 1), 32767, &y))
      return *reason = verb + " needs X,Y", false;
    cmd->x = static_cast<int>(x);
    cmd->y = static_cast<int>(y);
    return true;
  }
  if (verb == "lift") {
    cmd->kind = EvPlatKeyCommand::LIFT;
    if (w.size() != 1) return *reason = "lift takes nothing", false;
    return true;
  }
  if (verb == "seek") {
    cmd->kind = EvPlatKeyCommand::SEEK;
    long x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (w.size() < 4 || w.size() > 5 || !Position(w[2], &x1, &y1) || !Position(w[3], &x2, &y2))
      return *reason = "seek needs a cursor's file, X1,Y1 X2,Y2 and maybe milliseconds", false;
    if (x2 <= x1 || y2 <= y1) return *reason = "seek: the rectangle is empty", false;
    cmd->name = w[1];
    cmd->x = static_cast<int>(x1);
    cmd->y = static_cast<int>(y1);
    cmd->x2 = static_cast<int>(x2);
    cmd->y2 = static_cast<int>(y2);
    cmd->ms = EVPLAT_KEY_SCRIPT_WAIT_MS;
    if (w.size() == 5) {
      if (!Number(w[4], 3600000, &n) || n == 0) return *reason = "seek: '" + w[4] + "' is no time in milliseconds", false;
      cmd->ms = static_cast<DWORD>(n);
    }
    return true;
  }
  if (verb == "wait") {
    if (w.size() < 3 || w.size() > 4) return *reason = "wait needs 'stage' or 'widget', a name and maybe milliseconds", false;
    if (w[1] == "stage") cmd->kind = EvPlatKeyCommand::WAIT_STAGE;
    else if (w[1] == "widget") cmd->kind = EvPlatKeyCommand::WAIT_WIDGET;
    else return *reason = "wait for '" + w[1] + "': only 'stage' or 'widget'", false;
    cmd->name = w[2];
    cmd->ms = EVPLAT_KEY_SCRIPT_WAIT_MS;
    if (w.size() == 4) {
      if (!Number(w[3], 3600000, &n) || n == 0) return *reason = "wait: '" + w[3] + "' is no time in milliseconds", false;
      cmd->ms = static_cast<DWORD>(n);
    }
    return true;
  }
  if (verb == "sleep") {
    cmd->kind = EvPlatKeyCommand::SLEEP;
    if (w.size() != 2 || !Number(w[1], 3600000, &n)) return *reason = "sleep needs milliseconds", false;
    cmd->ms = static_cast<DWORD>(n);
    return true;
  }
  if (verb == "quit") {
    cmd->kind = EvPlatKeyCommand::QUIT;
    if (w.size() != 1) return *reason = "quit takes nothing", false;
    return true;
  }
  return *reason = "unknown command '" + verb + "'", false;
}

// Lets go of what the script holds, newest first.
void ReleaseHeld(HWND hwnd) {
  Player& p = P();
  for (auto k = p.held.rbegin(); k != p.held.rend(); ++k) EvPlatNullKey(hwnd, *k, false);
  p.held.clear();
  if (p.pressed) EvPlatNullMouseButton(hwnd, 0, false, p.x, p.y);
  p.pressed = false;
}

void Say(const EvPlatKeyCommand& cmd, const std::string& what) {
  fprintf(stderr, "evplat: key script: line %d: %s\n", cmd.line, what.c_str());
}

// The script stops here, the lines after it dropped, and the run ends the
// way `quit` ends it: nobody is there to go on by hand.
void Stop(HWND hwnd, const EvPlatKeyCommand& cmd, const std::string& why) {
  Say(cmd, why + "; the script ends and closes the window");
  P().next = P().commands.size();
  P().loaded = false;
  ReleaseHeld(hwnd);
  EvPlatNullClose(hwnd);
}

bool Resolve(const char* kind, const std::string& name, RECT* where) {
  return P().resolver && P().resolver(kind, name.c_str(), where);
}

// Whether the waiting command is over: met, or given up (which stops the script).
bool WaitDone(HWND hwnd, const EvPlatKeyCommand& cmd, bool met, const std::string& what) {
  Player& p = P();
  const DWORD now = timeGetTime();
  if (met) {
    Say(cmd, what + " shown");
    return true;
  }
  if (!p.since) p.since = now ? now : 1;
  if (now - p.since > cmd.ms) Stop(hwnd, cmd, what + " not shown after " + std::to_string(cmd.ms) + " ms");
  return false;
}

void Click(HWND hwnd, int x, int y, int button = 0) {
  // Far enough from any click before it never to make a double click.
  EvPlatNullAdvanceTime(GetDoubleClickTime() + 1);
  EvPlatNullMouseMove(hwnd, x, y);
  EvPlatNullClick(hwnd, button, x, y);
  P().x = x;
  P().y = y;
}

// The points of a seek's rectangle, nearest its centre first (a thing
// looked for usually stands near the middle of what is looked over).
std::vector<POINT> SeekPoints(const EvPlatKeyCommand& cmd) {
  std::vector<POINT> points;
  const int cx = (cmd.x + cmd.x2) / 2, cy = (cmd.y + cmd.y2) / 2;
  const int step = EVPLAT_KEY_SCRIPT_SEEK_STEP;
  for (int y = cy - (cy - cmd.y) / step * step; y < cmd.y2; y += step)
    for (int x = cx - (cx - cmd.x) / step * step; x < cmd.x2; x += step) points.push_back(POINT{x, y});
  std::stable_sort(points.begin(), points.end(), [cx, cy](const POINT& a, const POINT& b) {
    const long da = long(a.x - cx) * (a.x - cx) + long(a.y - cy) * (a.y - cy);
    const long db = long(b.x - cx) * (b.x - cx) + long(b.y - cy) * (b.y - cy);
    return da < db;
  });
  return points;
}

// Whether the seek found its cursor; moves the pointer on when the point it
// rests on has had its time. Gives up (which stops the script) once the
// points looked at in vain have had the command's time in rests: a loaded
// machine, whose frames come late, looks over as many points as a fast one
// instead of giving up after fewer.
bool SeekDone(HWND hwnd, const EvPlatKeyCommand& cmd) {
  Player& p = P();
  const DWORD now = timeGetTime();
  const std::string what = "cursor " + cmd.name;
  if (!p.since) {
    p.since = now ? now : 1;
    p.seekPoints = SeekPoints(cmd);
    // A pointer resting in the rectangle is looked at first: a second look
    // for what the last seek found finds it at once.
    if (p.x >= cmd.x && p.x < cmd.x2 && p.y >= cmd.y && p.y < cmd.y2)
      p.seekPoints.insert(p.seekPoints.begin(), POINT{p.x, p.y});
    p.seekAt = 0;
    p.seekLooked = 0;
  } else if (now - p.seekSince >= EVPLAT_KEY_SCRIPT_SEEK_REST_MS && EvPlatNullPresentCount() >= p.seekFrame + 2) {
    if (cmd.name == EvPlatGetIconSource(GetCursor())) {
      p.x = p.seekPoints[p.seekAt].x;
      p.y = p.seekPoints[p.seekAt].y;
      Say(cmd, what + " at " + std::to_string(p.x) + "," + std::to_string(p.y));
      p.seekPoints.clear();
      return true;
    }
    if (++p.seekLooked * EVPLAT_KEY_SCRIPT_SEEK_REST_MS > cmd.ms) {
      p.seekPoints.clear();
      Stop(hwnd, cmd, what + " not shown after " + std::to_string(cmd.ms) + " ms");
      return false;
    }
    p.seekAt = (p.seekAt + 1) % p.seekPoints.size();
  } else {
    return false;
  }
  const POINT& at = p.seekPoints[p.seekAt];
  EvPlatNullMouseMove(hwnd, at.x, at.y);
  p.seekSince = now;
  p.seekFrame = EvPlatNullPresentCount();
  return false;
}

}  // namespace

void EvPlatKeyScriptSetResolver(EvPlatKeyScriptResolver resolver) { P().resolver = resolver; }

bool EvPlatKeyScriptParse(const std::string& text, std::vector<EvPlatKeyCommand>* commands, std::string* error) {
  std::vector<EvPlatKeyCommand> out;
  std::istringstream in(text);
  int number = 0;
  // Which modifiers the lines so far hold: a hold twice or a release of a
  // key not held is a slip in the script, told by its line.
  std::vector<std::string> held;
  bool pressed = false;
  for (std::string raw; std::getline(in, raw);) {
    ++number;
    if (raw.size() > EVPLAT_KEY_SCRIPT_LINE_MAX) {
      if (error) *error = "line " + std::to_string(number) + ": longer than " + std::to_string(EVPLAT_KEY_SCRIPT_LINE_MAX);
      return false;
    }
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    EvPlatKeyCommand cmd;
    std::string reason;
    if (!ParseLine(line, number, &cmd, &reason)) {
      if (error) *error = "line " + std::to_string(number) + ": " + reason;
      return false;
    }
    if (cmd.kind == EvPlatKeyCommand::HOLD || cmd.kind == EvPlatKeyCommand::RELEASE) {
      const std::string key = Words(line)[1] == "CTRL" ? "CONTROL" : Words(line)[1];
      const auto at = std::find(held.begin(), held.end(), key);
      const bool hold = cmd.kind == EvPlatKeyCommand::HOLD;
      if (hold == (at != held.end())) {
        if (error) *error = "line " + std::to_string(number) + ": " + key + (hold ? " is held already" : " is not held");
        return false;
      }
      if (hold) held.push_back(key);
      else held.erase(at);
    }
    if (cmd.kind == EvPlatKeyCommand::PRESS || cmd.kind == EvPlatKeyCommand::LIFT) {
      const bool press = cmd.kind == EvPlatKeyCommand::PRESS;
      if (press == pressed) {
        if (error) *error = "line " + std::to_string(number) + (press ? ": the button is down already" : ": the button is not down");
        return false;
      }
      pressed = press;
    }
    out.push_back(cmd);
  }
  if (commands) *commands = out;
  return true;
}

bool EvPlatKeyScriptLoad(const char* path) {
  Player& p = P();
  p.commands.clear();
  p.next = 0;
  p.since = 0;
  p.loaded = false;
  const std::string file = path ? path : "";
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    fprintf(stderr, "evplat: key script %s: cannot be read (%s); running without one\n", file.c_str(), strerror(errno));
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string error;
  std::vector<EvPlatKeyCommand> commands;
  if (!EvPlatKeyScriptParse(text.str(), &commands, &error)) {
    fprintf(stderr, "evplat: key script %s: %s; running without one\n", file.c_str(), error.c_str());
    return false;
  }
  p.commands = commands;
  p.loaded = true;
  return true;
}

bool EvPlatKeyScriptRunning() { return P().loaded && P().next < P().commands.size(); }

void EvPlatKeyScriptReset() {
  Player& p = P();
  p.commands.clear();
  p.next = 0;
  p.since = 0;
  p.loaded = false;
  p.resolver = nullptr;
  p.held.clear();
  p.pressed = false;
  p.x = p.y = 0;
  p.seekPoints.clear();
}

void EvPlatKeyScriptStep(HWND hwnd) {
  Player& p = P();
  if (!p.loaded || !hwnd) return;
  // Waits and sleeps that are over let the next line run at once; input
  // goes one command a call, so that each reaches the program in its turn.
  while (p.loaded && p.next < p.commands.size()) {
    const EvPlatKeyCommand& cmd = p.commands[p.next];
    bool done = true;
    bool input = false;
    switch (cmd.kind) {
      case EvPlatKeyCommand::TYPE:
        EvPlatNullType(hwnd, cmd.text.c_str());
        input = true;
        break;
      case EvPlatKeyCommand::KEY: {
        char16_t unit = 0;
        if (cmd.vk >= 'A' && cmd.vk <= 'Z') unit = static_cast<char16_t>(cmd.vk - 'A' + 'a');
        if (cmd.vk >= '0' && cmd.vk <= '9') unit = static_cast<char16_t>(cmd.vk);
        if (cmd.vk == VK_SPACE) unit = u' ';
        // A held modifier changes what the key types, as a keyboard does:
        // Shift makes a capital, Alt and Control type no character.
        const auto holds = [&p](int vk) { return std::find(p.held.begin(), p.held.end(), vk) != p.held.end(); };
        if (holds(VK_SHIFT) && unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
        if (holds(VK_MENU) || holds(VK_CONTROL)) unit = 0;
        EvPlatNullKeyPress(hwnd, cmd.vk, unit);
        input = true;
        break;
      }
      case EvPlatKeyCommand::HOLD:
        EvPlatNullKey(hwnd, cmd.vk, true);
        p.held.push_back(cmd.vk);
        input = true;
        break;
      case EvPlatKeyCommand::RELEASE:
        EvPlatNullKey(hwnd, cmd.vk, false);
        p.held.erase(std::remove(p.held.begin(), p.held.end(), cmd.vk), p.held.end());
        input = true;
        break;
      case EvPlatKeyCommand::CLICK_AT:
        Click(hwnd, cmd.x, cmd.y);
        input = true;
        break;
      case EvPlatKeyCommand::RCLICK_AT:
        Click(hwnd, cmd.x, cmd.y, 1);
        input = true;
        break;
      case EvPlatKeyCommand::RCLICK_HERE:
        Click(hwnd, p.x, p.y, 1);
        input = true;
        break;
      case EvPlatKeyCommand::CLICK_HERE:
        // The pointer stays where it rests: only the button moves.
        EvPlatNullAdvanceTime(GetDoubleClickTime() + 1);
        EvPlatNullClick(hwnd, 0, p.x, p.y);
        input = true;
        break;
      case EvPlatKeyCommand::SEEK:
        done = SeekDone(hwnd, cmd);
        // A found point is one line of input of its own: the next command
        // comes with the next pump.
        input = done;
        break;
      case EvPlatKeyCommand::PRESS:
        EvPlatNullAdvanceTime(GetDoubleClickTime() + 1);
        EvPlatNullMouseMove(hwnd, cmd.x, cmd.y);
        EvPlatNullMouseButton(hwnd, 0, true, cmd.x, cmd.y);
        p.pressed = true;
        p.x = cmd.x;
        p.y = cmd.y;
        input = true;
        break;
      case EvPlatKeyCommand::MOVE:
        EvPlatNullMouseMove(hwnd, cmd.x, cmd.y);
        p.x = cmd.x;
        p.y = cmd.y;
        input = true;
        break;
      case EvPlatKeyCommand::LIFT:
        EvPlatNullMouseButton(hwnd, 0, false, p.x, p.y);
        p.pressed = false;
        input = true;
        break;
      case EvPlatKeyCommand::CLICK_ON: {
        RECT r = {0, 0, 0, 0};
        if (!Resolve("widget", cmd.name, &r)) {
          Stop(hwnd, cmd, "click " + cmd.name + ": not shown");
          return;
        }
        Click(hwnd, static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2));
        input = true;
        break;
      }
      case EvPlatKeyCommand::WAIT_STAGE:
        done = WaitDone(hwnd, cmd, Resolve("stage", cmd.name, nullptr), "stage " + cmd.name);
        break;
      case EvPlatKeyCommand::WAIT_WIDGET:
        done = WaitDone(hwnd, cmd, Resolve("widget", cmd.name, nullptr), "widget " + cmd.name);
        break;
      case EvPlatKeyCommand::SLEEP: {
        const DWORD now = timeGetTime();
        if (!p.since) p.since = now ? now : 1;
        done = now - p.since >= cmd.ms;
        break;
      }
      case EvPlatKeyCommand::QUIT:
        Say(cmd, "quit");
        EvPlatNullClose(hwnd);
        input = true;
        break;
    }
    if (!done) return;
    p.since = 0;
    ++p.next;
    if (p.next == p.commands.size() && p.loaded) {
      fprintf(stderr, "evplat: key script: played to its end\n");
      p.loaded = false;
      ReleaseHeld(hwnd);
    }
    if (input) return;
  }
}
