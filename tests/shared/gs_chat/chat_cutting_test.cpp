// The cutting checked on more chain shapes: texts whose tokens were taken
// down from the cutting as it stood before it indexed the chain's keys (and
// which the recursive rule gives too), texts drawn at random for chains with
// replacements that end inside a double-byte character or begin a code with
// what follows them, chains of code parsers alone (which are cut in text
// order when the codes cannot reach one another), parsers asked about
// every piece, parsers that turn their key's place down, and nested
// cuttings; and chains changed between cuttings.
#include <random>

#include "chat_test_support.h"

namespace {

using namespace chattest;
typedef std::vector<std::string> Lines;

class ChatCuttingTest : public ChatTest {};

// The rule as written: the first parser in chain order that matches cuts the
// text, and both sides are cut again.
void ReferenceSplit(const CParseChain& chain, const std::string& text, CControlList& tokens) {
  std::string before, after;
  CControlPtr token = CParse::FindFirst(chain, text, before, after);
  if (!before.empty()) ReferenceSplit(chain, before, tokens);
  if (!token.IsNull()) tokens.push_back(token);
  if (!after.empty()) ReferenceSplit(chain, after, tokens);
}

// A key parser that turns its key down where an "x" follows it.
class CPickyParse : public CParse {
 public:
  CPickyParse(const std::string& key, const CControlPtr& token) : CParse(key), m_token(token) { m_bNeedsKey = true; }
  bool Match(const CParseText& text, SParseCut& cut) override {
    const int at = text.Find(m_key);
    if (at < 0) return false;
    const size_t end = static_cast<size_t>(at) + m_key.size();
    if (end < text.Size() && text.Data()[end] == 'x') return false;
    cut.begin = static_cast<size_t>(at);
    cut.resume = end;
    return true;
  }
  CControlPtr MakeToken() override { return m_token; }
  using CParse::Match;

 private:
  CControlPtr m_token;
};

// Asked about every piece: cuts out the first byte of 0x80 or above,
// wherever it lies, so the text behind may begin on a trail byte.
class CHighByteParse : public CParse {
 public:
  CHighByteParse() : CParse("") {}
  bool Match(const CParseText& text, SParseCut& cut) override {
    for (size_t i = 0; i < text.Size(); ++i)
      if (static_cast<unsigned char>(text.Data()[i]) >= 0x80) {
        cut.begin = i;
        cut.resume = i + 1;
        return true;
      }
    return false;
  }
  CControlPtr MakeToken() override { return CControlPtr(new CEndLineControl()); }
  using CParse::Match;
};

// Asked about every piece: a text in braces is cut with another chain while
// this one is being cut, and becomes one text token.
class CNestedParse : public CParse {
 public:
  explicit CNestedParse(const CParseChain& inner) : CParse(""), m_inner(inner) {}
  bool Match(const CParseText& text, SParseCut& cut) override {
    const std::string s = text.Str();
    const size_t open = s.find('{');
    const size_t close = open == std::string::npos ? open : s.find('}', open);
    if (close == std::string::npos) return false;
    CParse::Render(m_inner, s.substr(open + 1, close - open - 1), m_text);
    cut.begin = open;
    cut.resume = close + 1;
    return true;
  }
  CControlPtr MakeToken() override { return CControlPtr(new CStringControl("<" + m_text + ">")); }
  using CParse::Match;

 private:
  CParseChain m_inner;
  std::string m_text;
};

CParseChain Chain(const std::string& name) {
  if (name == "display") return DisplayChain();
  if (name == "banned") return DisplayChain({"bad", "\xB0\xA1" "c", "#1", "b*", "ab", "\xB0"});
  CParseChain chain;
  if (name == "input") {
    CParse::AddParser(chain, CParsePtr(new CReplaceParse("/w ", CControlPtr(new CNetFlagControl(10)))));
    CParse::AddParser(chain, CParsePtr(new CReplaceParse("/p ", CControlPtr(new CNetFlagControl(5)))));
    CParse::AddParser(chain, CParsePtr(new CChannelContentParse()));
    return chain;
  }
  if (name == "joins") {
    // "#Z" leaves the colour's digits to what follows it; "#L" leaves a
    // lead byte that pairs with the first byte behind it.
    CParse::AddParser(chain, CParsePtr(new CReplaceString("#Z", "#c0")));
    CParse::AddParser(chain, CParsePtr(new CReplaceString("#L", "a\xB0")));
    CParse::AddParser(chain, CParsePtr(new CBannedString("zz", "xy")));
    for (const CParsePtr& p : DisplayChain()) CParse::AddParser(chain, p);
    return chain;
  }
  if (name == "spans") {
    // Replacements whose last byte begins a code or a word with what follows.
    CParse::AddParser(chain, CParsePtr(new CReplaceString("#H", "a#")));
    CParse::AddParser(chain, CParsePtr(new CReplaceString("#M", "\xB0")));
    CParse::AddParser(chain, CParsePtr(new CBannedString("\xA1#", "*")));
    for (const CParsePtr& p : DisplayChain({"*1"})) CParse::AddParser(chain, p);
    return chain;
  }
  if (name == "straight" || name == "lost") {
    // Only this file's code classes with single-byte keys: replacements with
    // no code, with codes and text around them, with a tail that would run
    // on into what follows, with another replacement in them, and keys that
    // overlap one another.
    CParse::AddParser(chain, CParsePtr(new CReplaceString("#Q", "hello")));
    CParse::AddParser(chain, CParsePtr(new CReplaceString("#P", "x#1y#n")));
    CParse::AddParser(chain, CParsePtr(new CReplaceString("#V", "#c12")));
    CParse::AddParser(chain, CParsePtr(new CReplaceString("#E", "#b#")));
    CParse::AddParser(chain, CParsePtr(new CReplaceString("#T", "xp")));
    CParse::AddParser(chain, CParsePtr(new CReplaceString("#A", "#V3")));
    CParse::AddParser(chain, CParsePtr(new CReplaceParse("qr", CControlPtr(new CEndLineControl()))));
    CParse::AddParser(chain, CParsePtr(new CReplaceParse("pqr", CControlPtr(new CTwinkleControl()))));
    CParse::AddParser(chain, CParsePtr(new CReplaceParse("pq", CControlPtr(new CUnderLineControl()))));
    CParse::AddParser(chain, CParsePtr(new CReplaceParse("sp", CControlPtr(new CRestoreDefaultControl()))));
    for (const CParsePtr& p : DisplayChain()) CParse::AddParser(chain, p);
    if (name == "lost") chain.pop_back();
    return chain;
  }
  if (name == "tailkeys") {
    // Keys that a tail can run into.
    chain = DisplayChain();
    chain.insert(chain.end() - 1, CParsePtr(new CReplaceParse("ab", CControlPtr(new CUnderLineControl()))));
    chain.insert(chain.end() - 1, CParsePtr(new CReplaceParse("2x", CControlPtr(new CTwinkleControl()))));
    return chain;
  }
  if (name == "earlyall") {
    // A get-all with codes behind it, which it never leaves anything to.
    chain = DisplayChain();
    chain.insert(chain.begin() + 3, CParsePtr(new CDisplayContentParse()));
    chain.insert(chain.begin() + 3, CParsePtr(new CReplaceParse("#x", CControlPtr(new CEndLineControl()))));
    return chain;
  }
  if (name == "picky") {
    CParse::AddParser(chain, CParsePtr(new CPickyParse("#", CControlPtr(new CTwinkleControl()))));
    CParse::AddParser(chain, CParsePtr(new CPickyParse("ab", CControlPtr(new CUnderLineControl()))));
    for (const CParsePtr& p : DisplayChain({"a"})) CParse::AddParser(chain, p);
    return chain;
  }
  if (name == "asked") {
    CParseChain inner = DisplayChain({"ab"});
    CParse::AddParser(chain, CParsePtr(new CReplaceParse("##", CControlPtr(new CStringControl("#")))));
    CParse::AddParser(chain, CParsePtr(new CNestedParse(inner)));
    CParse::AddParser(chain, CParsePtr(new CReplaceString("#R", "#cff0000")));
    CParse::AddParser(chain, CParsePtr(new CHighByteParse()));
    for (const CParsePtr& p : DisplayChain({"ab", "\xA1"})) CParse::AddParser(chain, p);
    return chain;
  }
  return chain;
}

// What the tokens draw, one line per call, joined with "|"; for the input
// chain, what they set up in a channel.
std::string Outcome(const std::string& chainName, const CControlList& tokens) {
  std::string joined;
  if (chainName == "input") {
    CNormalChannel channel(1, SChatLimit(), 0, "say", "", "");
    for (const CControlPtr& t : tokens) t->ApplyToChannel(&channel);
    return "flag " + std::to_string(channel.GetNetFlag()) + "|content " + channel.GetContent();
  }
  for (const std::string& line : Drawn(tokens)) joined += (joined.empty() ? "" : "|") + line;
  return joined;
}

struct TakenDown {
  const char* chain;
  std::string text;
  const char* outcome;
};

// Taken down from the cutting before the keys were indexed, seeding the
// random masks with 7 before each text.
const TakenDown kTakenDown[] = {
    {"display", "a##b", "text a|text #|text b"},
    {"display", "#cff0000red#n", "color ffff0000|text red|restore"},
    {"display", "#c#n", "text c|restore"},
    {"display", "#1#n", "face 1|restore"},
    {"display", "###1", "text #|face 1"},
    {"display", "#R#12", "color ffff0000|face 12"},
    {"display", "#cff8800#12##x", "color ffff8800|face 12|text #|text x"},
    {"display", "#", "text #"},
    {"display", "##", "text #"},
    {"display", "###", "text #|text #"},
    {"display", "#c", "text c"},
    {"display", "#cg", "text g"},
    {"display", "#c1234567", "color ff123456|text 7"},
    {"display", "#0001", "face 0|text 1"},
    {"display", "#R#G#B", "color ffff0000|color ff00ff00|color ff0000ff"},
    {"display", "#R#", "color ffff0000|text #"},
    {"display", "x#Ry#Gz#Bw#Yv#Wu#Kt", "text x|color ffff0000|text y|color ff00ff00|text z|color ff0000ff|text w|color ffffff00|text v|color ffffffff|text u|color ff000000|text t"},
    {"display", "\xB0#\xB0##1", "text \xB0#\xB0#|face 1"},
    {"display", "\xB9\xAB\xBB\xE1 #12 \xB3\xC7#n", "text \xB9\xAB\xBB\xE1 |face 12|text  \xB3\xC7|restore"},
    {"display", "#\xB0\xA1", "text \xB0\xA1"},
    {"display", "the guild #R meets #7 tonight at #cff8800 the ## east gate, #u bring #b potions #r and gold. ....", "text the guild |color ffff0000|text  meets |face 7|text  tonight at |color ffff8800|text  the |text #|text  east gate, |underline|text  bring |twinkle|text  potions |endline|text  and gold. ...."},
    {"display", "#G#b#r#7 #n#u##\xB9\xAB\xBB\xE1 #12#12#R#cff8800..", "color ff00ff00|twinkle|endline|face 7|text  |restore|underline|text #|text \xB9\xAB\xBB\xE1 |face 12|face 12|color ffff0000|color ffff8800|text .."},
    {"banned", "badly", "text ***ly"},
    {"banned", "#cbadbad", "text c|text ***|text ***"},
    {"banned", "\xB0" "bad", "text *|text ***"},
    {"banned", "\xB0\xA1" "c#1", "text ***|text **"},
    {"banned", "#1#1ab", "text **|text **|text **"},
    {"banned", "b**b*", "text ***|text **"},
    {"banned", "a\xB0\xB0\xA1" "cab", "text a|text *|text ***|text **"},
    {"banned", "#R#1#Rbad", "color ffff0000|text **|color ffff0000|text ***"},
    {"banned", "\xB0\xB0" "ab\xB0", "text *|text *|text **|text *"},
    {"banned", "x\xB0#1", "text x|text *|text **"},
    {"input", "/w hello all", "flag 10|content hello all"},
    {"input", "/p ", "flag 5|content "},
    {"input", "say /w x /p y", "flag 5|content y"},
    {"input", "/w/p /w ", "flag 10|content /w"},
    {"joins", "#Z12x", "color ff000012|text x"},
    {"joins", "#Lbc", "text a\xB0" "bc"},
    {"joins", "#L\xA1#1", "text a\xB0\xA1|face 1"},
    {"joins", "#L#1", "text a\xB0#1"},
    {"joins", "zz#Zzz", "text yy|color ff000000|text yy"},
    {"joins", "#Z#Z#Z", "color ff000000|color ff000000|color ff000000"},
    {"joins", "#Zfffff9", "color ff0fffff|text 9"},
    {"display", "#Z*bad*c*#Z0", "text Z*bad*c*|text Z0"},
    {"display", "##*#nfx", "text #|text *|restore|text fx"},
    {"display", "#G0#badzz#R#nf", "color ff00ff00|text 0|twinkle|text adzz|color ffff0000|restore|text f"},
    {"display", "#Z#Za##0x", "text Z|text Za|text #|text 0x"},
    {"display", "xx#R", "text xx|color ffff0000"},
    {"display", "#b#L#n#Lbad#nzz\xB0\xA1" "bad  \xB0\xA1#L#n", "twinkle|text L|restore|text Lbad|restore|text zz\xB0\xA1" "bad  \xB0\xA1|text L|restore"},
    {"display", "*", "text *"},
    {"display", "#Zx#u#cb #r#c#na*#G#R#L", "text Zx|underline|color ff00000b|text  |endline|text c|restore|text a*|color ff00ff00|color ffff0000|text L"},
    {"display", "\xB0" "f#u1#n\xA1#G\xA1#cc#n#R \xB0\xA1", "text \xB0" "f|underline|text 1|restore|text \xA1#G\xA1#cc|restore|color ffff0000|text  \xB0\xA1"},
    {"display", "#ux1##czz1#c", "underline|text x1|text #|text czz1|text c"},
    {"display", "##*#n23#L", "text #|text *|restore|text 23|text L"},
    {"display", "#r", "endline"},
    {"display", "c\xA1x\xB0\xA1\xB0#R23#Lc0#G\xA1" "c\xB0" "bad", "text c\xA1x\xB0\xA1\xB0#R23|text Lc0|color ff00ff00|text \xA1" "c\xB0" "bad"},
    {"display", "##fzz##b", "text #|text fzz|text #|text b"},
    {"display", "23#Zb#r", "text 23|text Zb|endline"},
    {"display", "#R#Lf#r", "color ffff0000|text Lf|endline"},
    {"display", "b\xB0x#L#Za#uzz", "text b\xB0x|text L|text Za|underline|text zz"},
    {"display", "#Ga#Z23zzb###r", "color ff00ff00|text a|text Z23zzb|text #|endline"},
    {"display", "#c\xB0x#czzbadc0", "text \xB0x|text zzbadc0"},
    {"display", "\xB0" "fx#R #L#G#u#b\xA1#G", "text \xB0" "fx|color ffff0000|text  |text L|color ff00ff00|underline|twinkle|text \xA1#G"},
    {"display", "bad231zz\xB0\xA1" "a*1abzz", "text bad231zz\xB0\xA1" "a*1abzz"},
    {"display", "0#L", "text 0|text L"},
    {"display", "\xA1" "fzz#c#n1##f#b#ub", "text \xA1" "fzz|text c|restore|text 1|text #|text f|twinkle|underline|text b"},
    {"display", "#bcbadfbad", "twinkle|text cbadfbad"},
    {"display", "b*a23#u#G#b*a#n\xB0#b 0#G\xB0", "text b*a23|underline|color ff00ff00|twinkle|text *a|restore|text \xB0#b 0|color ff00ff00|text \xB0"},
    {"display", "\xA1" "23#R\xB0" "1", "text \xA1" "23|color ffff0000|text \xB0" "1"},
    {"display", "#Z*#Zb", "text Z*|text Zb"},
    {"display", "\xB0\xA1" "bad cabzz23\xB0\xA1", "text \xB0\xA1" "bad cabzz23\xB0\xA1"},
    {"display", " x23c\xB0" "a #L#n##c#r", "text  x23c\xB0" "a |text L|restore|text #|text c|endline"},
    {"display", "\xB0" "bad##\xA1#Rc", "text \xB0" "bad|text #|text \xA1#Rc"},
    {"display", "fcx\xB0\xA1#c0bada", "text fcx\xB0\xA1|color ff00bada"},
    {"display", "zzb0#R#R#G1 1a0#Lf#G#G#R", "text zzb0|color ffff0000|color ffff0000|color ff00ff00|text 1 1a0|text Lf|color ff00ff00|color ff00ff00|color ffff0000"},
    {"display", "zz\xB0" "bad#rxa #b#L*", "text zz\xB0" "bad|endline|text xa |twinkle|text L*"},
    {"display", "#n23#Rb\xA1" "a#r#n#G\xB0\xA1" "c", "restore|text 23|color ffff0000|text b\xA1" "a|endline|restore|color ff00ff00|text \xB0\xA1" "c"},
    {"display", "#Zbadc#u0\xA1#n23\xA1", "text Zbadc|underline|text 0\xA1#n23\xA1"},
    {"display", "\xB0zz *1", "text \xB0zz *1"},
    {"display", "0#cbad#r#Z#nf", "text 0|color ff000bad|endline|text Z|restore|text f"},
    {"display", "\xB0#n#bbad", "text \xB0#n|twinkle|text bad"},
    {"display", "\xB0" "b23bad##", "text \xB0" "b23bad|text #"},
    {"display", "1azz\xB0", "text 1azz\xB0"},
    {"banned", "#bad#b#Zx#r#Rbadf", "text #|text ***|twinkle|text Zx|endline|color ffff0000|text ***f"},
    {"banned", "1bad#u#n0\xB0\xA1" "0#u1*1f#L", "text 1|text ***|underline|restore|text 0|text *\xA1" "0|underline|text 1*1f|text L"},
    {"banned", "x#c#G\xB0#R#n#Zbadf#b", "text x|text c|color ff00ff00|text *|color ffff0000|restore|text Z|text ***f|twinkle"},
    {"banned", "fzz#uzz#Rbad#u## 023f#u", "text fzz|underline|text zz|color ffff0000|text ***|underline|text #|text  023f|underline"},
    {"banned", "#Gf#L#u#uc#c#bb1bad", "color ff00ff00|text f|text L|underline|underline|text c|twinkle|text b1|text ***"},
    {"banned", "\xA1x\xA1" "badx#n#ca #b#L#L#G#n#ux", "text \xA1x\xA1" "badx|restore|color ff00000a|text  |twinkle|text L|text L|color ff00ff00|restore|underline|text x"},
    {"banned", "xbad#r1zz#Rc#b#u#R#bad", "text x|text ***|endline|text 1zz|color ffff0000|text c|twinkle|underline|color ffff0000|text #|text ***"},
    {"banned", "1c#r#c#L#n#b#c#L#n23#G", "text 1c|endline|text L|restore|twinkle|text L|restore|text 23|color ff00ff00"},
    {"banned", "0\xB0\xA1xf\xA1" "1a\xB0x", "text 0|text *\xA1xf\xA1" "1a|text *x"},
    {"banned", "###cc#b#G#u*##x0#c#x", "text #|color ff00000c|twinkle|color ff00ff00|underline|text *|text #|text x0|text x"},
    {"banned", "f##", "text f|text #"},
    {"banned", "##c#r\xA1#G#Gb#u#0*\xA1##\xB0", "text #|text c|endline|text \xA1#G|color ff00ff00|text b|underline|face 0|text *\xA1##|text *"},
    {"banned", "f\xB0\xA1#r#R#c", "text f|text *\xA1#r|color ffff0000|text c"},
    {"banned", "#uf#cb", "underline|text f|color ff00000b"},
    {"banned", "zzx\xB0\xA1\xB0##Z1", "text zzx|text *\xA1\xB0|text #|text Z1"},
    {"banned", "#n", "restore"},
    {"banned", "#b 23", "twinkle|text  23"},
    {"banned", "#nbad 123b\xA1" "23#c#R#r#n", "restore|text *** 123b\xA1" "23|text c|color ffff0000|endline|restore"},
    {"banned", "badc#n#r\xB0" "23b#", "text ***c|restore|endline|text *23b#"},
    {"banned", "##n23#c#rzz\xA1" "f##", "text #|text n23|endline|text zz\xA1" "f|text #"},
    {"banned", "bad#Z0\xA1" "0#r#c#R1", "text ***|text Z0\xA1" "0|endline|text c|color ffff0000|text 1"},
    {"banned", "\xB0" "1bad#cczzb\xA1#b0#b#L#na\xB0#R", "text *1|text ***|color ff00000c|text zzb\xA1#b0|twinkle|text L|restore|text a|text *|color ffff0000"},
    {"banned", "###u\xB0\xA1zzc\xB0 *\xB0\xA1" "c23", "text #|underline|text *\xA1zzc|text * *|text ***23"},
    {"banned", " #nzzfc## \xB0\xA1" "b###Zc0", "text  |restore|text zzfc|text #|text  |text *\xA1" "b|text #|text Zc0"},
    {"banned", "\xA1" "0#n\xB0" "c23#Ga0#Z", "text \xA1" "0|restore|text *c23|color ff00ff00|text a0|text Z"},
    {"banned", "##Rcf#nb#n00023", "text #|text Rcf|restore|text b|restore|text 00023"},
    {"banned", "1a #u#c2311", "text 1a |underline|color ff002311"},
    {"banned", "a#L", "text a|text L"},
    {"banned", "#r##*#R#r#b#n##n#u", "endline|text #|text *|color ffff0000|endline|twinkle|restore|text #|text n|underline"},
    {"banned", "##23zzb#R\xB0" "b#r#rc#n##Z*ab", "text #|text 23zzb|color ffff0000|text *b|endline|endline|text c|restore|text #|text Z*|text **"},
    {"banned", "*\xB0\xB0" "23#n#L1#u###ubf#Z\xB0", "text *|text *|text *23|restore|text L1|underline|text #|underline|text bf|text Z|text *"},
    {"banned", "#u#b#n#Za*b\xB0#G23", "underline|twinkle|restore|text Za*b|text *|color ff00ff00|text 23"},
    {"banned", "\xA1" "bad1f0", "text \xA1" "bad1f0"},
    {"banned", "#G#c1bad 0#Lba\xA1" "a\xA1 #R", "color ff00ff00|color ff000001|text *** 0|text Lba\xA1" "a\xA1 |color ffff0000"},
    {"banned", "\xA1", "text \xA1"},
    {"banned", "c*23 #G##G*", "text c*23 |color ff00ff00|text #|text G*"},
    {"banned", "23c#czz\xB0\xA1" "a#G#", "text 23c|text zz|text *\xA1" "a|color ff00ff00|text #"},
    {"banned", "x#R#G0#n#c#G  c", "text x|color ffff0000|color ff00ff00|text 0|restore|text c|color ff00ff00|text   c"},
    {"banned", "#u#b\xB0\xA1", "underline|twinkle|text *\xA1"},
    {"banned", "###G#rbad\xB0*\xB0\xA1#ubad###\xB0\xA1" "0a#cbad", "text #|color ff00ff00|endline|text ***|text **|text *\xA1#u|text ***|text #|text #|text *\xA1" "0a|text c|text ***"},
    {"joins", "bb #Lcb#####R#n1 ", "text bb |text a\xB0" "cb|text #|text #|color ffff0000|restore|text 1 "},
    {"joins", "#Z#G ", "color ff000000|color ff00ff00|text  "},
    {"joins", "#c#u#u#G zzbad#u\xB0#n\xA1\xB0\xA1" "c*0", "text c|underline|underline|color ff00ff00|text  |text yybad|underline|text \xB0#n\xA1\xB0\xA1" "c*0"},
    {"joins", "bzzzz", "text b|text yy|text yy"},
    {"joins", "#bad0zz", "twinkle|text ad0|text yy"},
    {"joins", " 1bad#f#Z", "text  1bad|text f|color ff000000"},
    {"joins", "x#Gf###R\xB0\xA1## zz", "text x|color ff00ff00|text f|text #|color ffff0000|text \xB0\xA1|text #|text  |text yy"},
    {"joins", "#bzzzz\xA1#u#r#c\xB0" "23\xB0\xA1#r# #R", "twinkle|text yy|text yy\xA1#u|endline|text \xB0" "23\xB0\xA1|endline|text  |color ffff0000"},
    {"joins", "0 #R##1\xB0" "bb", "text 0 |color ffff0000|text #|text 1\xB0" "bb"},
    {"joins", "b####", "text b|text #|text #"},
    {"joins", "b##1\xB0zz#ux*\xA1#G\xB0*#Z", "text b|text #|text 1\xB0zz|underline|text x*\xA1#G\xB0*|color ff000000"},
    {"joins", "c ##b0#ubadc#c*#G\xB0\xA1#", "text c |text #|text b0|underline|text badc|text *|color ff00ff00|text \xB0\xA1#"},
    {"joins", "#r*#b23#b#b#Z#G\xB0" "b0#bad###r0", "endline|text *|twinkle|text 23|twinkle|twinkle|color ff000000|color ff00ff00|text \xB0" "b0|twinkle|text ad|text #|endline|text 0"},
    {"joins", "bad#Gb#Z0c23*", "text bad|color ff00ff00|text b|color ff000c23|text *"},
    {"joins", "0#u#b23", "text 0|underline|twinkle|text 23"},
    {"joins", "#L", "text a\xB0"},
    {"joins", " 1#Rbadf#Ra#n#n#u", "text  1|color ffff0000|text badf|color ffff0000|text a|restore|restore|underline"},
    {"joins", "#c#", "text #"},
    {"joins", "###Z#R#1\xB0\xA1##r\xB0\xA1zz*#Z#b#n1bad", "text #|color ff000000|color ffff0000|face 1|text \xB0\xA1|text #|text r\xB0\xA1|text yy*|color ff000000|twinkle|restore|text 1bad"},
    {"joins", "#n#R#G\xB0\xA1##b", "restore|color ffff0000|color ff00ff00|text \xB0\xA1|text #|text b"},
    {"joins", "1c", "text 1c"},
    {"joins", "#b#L#L#b", "twinkle|text a\xB0#L|twinkle"},
    {"joins", "\xB0\xA1" "f\xB0#cx0#n##f###b#a", "text \xB0\xA1" "f\xB0#cx0|restore|text #|text f|text #|twinkle|text a"},
    {"joins", "ab #R#G*", "text ab |color ffff0000|color ff00ff00|text *"},
    {"joins", "fzz#c#Lxx#Zbad###23x\xB0x", "text f|text yy|text c|text a\xB0xx|color ff000bad|text #|face 23|text x\xB0x"},
    {"joins", "0 \xB0#G#R\xB0\xA1#n###n#L#Zc1#n", "text 0 \xB0#G|color ffff0000|text \xB0\xA1|restore|text #|restore|text a\xB0|color ff0000c1|restore"},
    {"joins", "\xA1#c#r", "text \xA1#c|endline"},
    {"joins", "#c\xA1\xA1zzb10##cxx*xa", "text \xA1\xA1|text yyb10|text #|text cxx*xa"},
    {"joins", "###n#n#r#L\xB0\xA1xx##", "text #|restore|restore|endline|text a\xB0\xB0\xA1xx|text #"},
    {"joins", "a c#b#nb#Z*#G*#G#b#r", "text a c|twinkle|restore|text b|color ff000000|text *|color ff00ff00|text *|color ff00ff00|twinkle|endline"},
    {"joins", "#cc##23#", "color ff00000c|text #|text 23#"},
    {"joins", "1#c #cf#L ", "text 1|text  |color ff00000f|text a\xB0 "},
    {"joins", "\xB0\xA1", "text \xB0\xA1"},
    {"joins", "\xB0\xA1#G#Z\xB0\xA1" "a", "text \xB0\xA1|color ff00ff00|color ff000000|text \xB0\xA1" "a"},
    {"joins", "bad\xB0#G", "text bad\xB0#G"},
    {"joins", "#n", "restore"},
    {"joins", "#L#n*f#u#r", "text a\xB0#n*f|underline|endline"},
    {"joins", "\xA1" "c\xB0" "0#R#L###R##cfbad#cx*1", "text \xA1" "c\xB0" "0|color ffff0000|text a\xB0#|text #|text R|text #|text cfbad|text x*1"},
    {"joins", "#n#Zbad#R#Z", "restore|color ff000bad|color ffff0000|color ff000000"},
    {"joins", "bb*ccbadbad2323#L23#rc\xB0" "c23", "text bb*ccbadbad2323|text a\xB0" "23|endline|text c\xB0" "c23"},
};

TEST_F(ChatCuttingTest, TextsGiveTheTokensTheyGaveBeforeAndTheRuleGives) {
  for (const TakenDown& c : kTakenDown) {
    const CParseChain chain = Chain(c.chain);
    srand(7);
    CControlList fast;
    CParse::Split(chain, c.text, fast);
    EXPECT_EQ(Outcome(c.chain, fast), c.outcome) << c.chain << ": " << c.text;
    srand(7);
    CControlList reference;
    ReferenceSplit(chain, c.text, reference);
    EXPECT_EQ(Outcome(c.chain, reference), c.outcome) << c.chain << ": " << c.text;
  }
}

TEST_F(ChatCuttingTest, TheCuttingAgreesWithTheRuleOnRandomTextsForEveryChainShape) {
  const std::vector<std::string> pieces = {"#",  "##", "#c", "#R", "#n", "#u", "#b", "#r", "1",    "23",  "f",
                                           "a",  "b",  "c",  "x",  "*",  " ",  "{",  "}",  "\xB0", "\xA1",
                                           "\xB0\xA1", "#G", "#Z", "#L", "zz", "bad", "0", "ab", "#H", "#M",
                                           "#Q", "#P", "#V", "#E", "#T", "#A", "p",  "q",  "r",  "s",  "pq", "qr",
                                           "#12", "#cf", "#c1234567", "#x", "2x"};
  std::mt19937 rng(2024);
  int cut = 0;
  for (const char* name : {"display", "banned", "joins", "spans", "straight", "lost", "tailkeys", "earlyall", "picky",
                           "asked", "input"}) {
    const CParseChain chain = Chain(name);
    for (int round = 0; round < 1500; ++round) {
      std::string text;
      const int n = 1 + static_cast<int>(rng() % 18);
      for (int i = 0; i < n; ++i) text += pieces[rng() % pieces.size()];
      srand(static_cast<unsigned>(round));
      CControlList fast;
      CParse::Split(chain, text, fast);
      srand(static_cast<unsigned>(round));
      CControlList reference;
      ReferenceSplit(chain, text, reference);
      ASSERT_EQ(Outcome(name, fast), Outcome(name, reference)) << name << ": " << text;
      cut += fast.size() > 1;
    }
  }
  EXPECT_GT(cut, 5000) << "most texts are cut at least once";
}

// The display chain's codes where a line ends, unknown, coloured and
// replaced: what is drawn, and the same as the rule draws.
TEST_F(ChatCuttingTest, TheDisplayChainDrawsEveryKindOfCode) {
  const struct {
    const char* text;
    Lines drawn;
  } cases[] = {
      {"hi #12", {"text hi ", "face 12"}},
      {"#7", {"face 7"}},
      {"#1234", {"face 123", "text 4"}},
      {"end #", {"text end #"}},
      {"#x unknown", {"text x unknown"}},
      {"a#cff8800b", {"text a", "color ffff8800", "text b"}},
      {"#c12", {"color ff000012"}},
      {"#Rred#n", {"color ffff0000", "text red", "restore"}},
      {"#Gabc", {"color ff00ff00", "text abc"}},
      {"x#K", {"text x", "color ff000000"}},
      {"##12", {"text #", "text 12"}},
      {"a#u#b#rz", {"text a", "underline", "twinkle", "endline", "text z"}},
      {"\xB0\xA1#3\xB0\xA1", {"text \xB0\xA1", "face 3", "text \xB0\xA1"}},
  };
  const CParseChain chain = DisplayChain();
  for (const auto& c : cases) {
    EXPECT_EQ(DrawnText(chain, c.text), c.drawn) << c.text;
    CControlList reference;
    ReferenceSplit(chain, c.text, reference);
    EXPECT_EQ(Drawn(reference), c.drawn) << c.text;
  }
}

// A chain that ends in the channel's get-all gives content tokens with the
// text between the codes.
TEST_F(ChatCuttingTest, TheChannelGetAllTakesTheTextBetweenCodes) {
  CParseChain chain;
  CParse::AddParser(chain, CParsePtr(new CReplaceParse("#n", CControlPtr(new CRestoreDefaultControl()))));
  CParse::AddParser(chain, CParsePtr(new CChannelContentParse()));
  CControlList tokens;
  CParse::Split(chain, "hello#nworld", tokens);
  ASSERT_EQ(tokens.size(), 3u);
  const CContentControl* first = dynamic_cast<const CContentControl*>(tokens[0].Get());
  const CContentControl* last = dynamic_cast<const CContentControl*>(tokens[2].Get());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(first->GetText(), "hello");
  EXPECT_EQ(last->GetText(), "world");
  EXPECT_NE(dynamic_cast<const CRestoreDefaultControl*>(tokens[1].Get()), nullptr);
}

TEST_F(ChatCuttingTest, AChainChangedBetweenCuttingsIsCutAsItIsNow) {
  CParseChain chain = DisplayChain();
  EXPECT_EQ(DrawnText(chain, "a#1bad"), (Lines{"text a", "face 1", "text bad"}));
  // A parser put in front, one replaced in place, one added at the end.
  chain.insert(chain.begin(), CParsePtr(new CBannedString("bad", "*")));
  EXPECT_EQ(DrawnText(chain, "a#1bad"), (Lines{"text a", "face 1", "text ***"}));
  chain[0] = CParsePtr(new CBannedString("a#", "*"));
  EXPECT_EQ(DrawnText(chain, "a#1bad"), (Lines{"text **1bad"}));
  chain.pop_back();
  CParse::AddParser(chain, CParsePtr(new CReplaceParse("d", CControlPtr(new CUnderLineControl()))));
  EXPECT_EQ(DrawnText(chain, "#1bad"), (Lines{"face 1", "underline"})) << "no get-all: the rest is lost";
  // Chains made and dropped one after another, each with other keys.
  for (int i = 0; i < 20; ++i) {
    const std::string key = "k" + std::to_string(i);
    CParseChain own;
    CParse::AddParser(own, CParsePtr(new CReplaceParse(key, CControlPtr(new CEndLineControl()))));
    CParse::AddParser(own, CParsePtr(new CDisplayContentParse()));
    EXPECT_EQ(DrawnText(own, "x" + key + "k"), (Lines{"text x", "endline", "text k"})) << key;
  }
}

TEST_F(ChatCuttingTest, ACuttingInsideACuttingUsesItsOwnChain) {
  const CParseChain chain = Chain("asked");
  EXPECT_EQ(DrawnText(chain, "#R{x#cab#1}ab#2"),
            (Lines{"color ffff0000", "text <xc**>", "text **", "face 2"}));
}

TEST_F(ChatCuttingTest, EmptyAndZeroCutTexts) {
  EXPECT_EQ(DrawnText(DisplayChain(), ""), Lines{"text "}) << "the get-all takes the empty text";
  EXPECT_EQ(DrawnText(DisplayChain(), std::string("#1\0#2", 5)), Lines{"face 1"}) << "a text ends at a zero byte";
  CParseChain zeroKey;
  CParse::AddParser(zeroKey, CParsePtr(new CReplaceString("#R", std::string("#\0", 2))));
  for (const CParsePtr& p : DisplayChain()) CParse::AddParser(zeroKey, p);
  EXPECT_EQ(DrawnText(zeroKey, "a#Rb"), (Lines{"text a", "text #"})) << "a replacement ends at a zero byte";
}

}  // namespace
