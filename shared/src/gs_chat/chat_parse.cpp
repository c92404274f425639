#include "shared/gs_chat/chat_parse.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <typeinfo>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_unicode.h"
#include "shared/gs_business/csv_table_reader.h"
#include "shared/gs_chat/chat_channel.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"

// ---- the cutting -------------------------------------------------------------------------

CParse::CParse(const std::string& key) : m_key(key) {
  static std::atomic<uint64_t> s_serial(0);
  m_serial = ++s_serial;
}

bool CParseText::StartsWith(const std::string& key) const {
  return !key.empty() && key.size() <= m_size && memcmp(m_data, key.data(), key.size()) == 0;
}

int CParseText::Find(const std::string& key) const {
  if (key.empty() || key.size() > m_size) return -1;
  if (&key == m_pKnownKey) return static_cast<int>(m_knownAt);
  const unsigned char first = static_cast<unsigned char>(key[0]);
  for (size_t p = 0; p + key.size() <= m_size;) {
    const unsigned char c = static_cast<unsigned char>(m_data[p]);
    if (c == first && memcmp(m_data + p, key.data(), key.size()) == 0) return static_cast<int>(p);
    p += c >= 0x80 && p + 1 < m_size && EvIsDBCSLeadByte(c) ? 2 : 1;
  }
  return -1;
}

namespace {

const uint32_t kNoSlot = UINT32_MAX;

// The code page's lead bytes, asked once per byte value and cutting.
struct SLeadBytes {
  int8_t known[128];
  void Reset() { memset(known, -1, sizeof known); }
  bool IsLead(unsigned char c) {
    int8_t& k = known[c - 0x80];
    if (k < 0) k = EvIsDBCSLeadByte(c) ? 1 : 0;
    return k != 0;
  }
};

// The first character start at or after to, walking from the character
// start from of the text t of n bytes. Runs of single-byte characters are
// stepped over eight at a time.
inline __attribute__((always_inline)) size_t WalkTo(const char* t, size_t n, size_t from, size_t to,
                                                    SLeadBytes& lead) {
  while (from < to) {
    uint64_t eight;
    while (from + 8 <= to && (memcpy(&eight, t + from, 8), (eight & 0x8080808080808080ull) == 0)) from += 8;
    if (from >= to) break;
    const unsigned char c = static_cast<unsigned char>(t[from]);
    from += c >= 0x80 && from + 1 < n && lead.IsLead(c) ? 2 : 1;
  }
  return from;
}

// The lead bytes right in front of the place p of the text t.
size_t LeadsBefore(const char* t, size_t p, SLeadBytes& lead) {
  size_t j = p;
  while (j > 0 && static_cast<unsigned char>(t[j - 1]) >= 0x80 && lead.IsLead(static_cast<unsigned char>(t[j - 1])))
    --j;
  return p - j;
}

bool IsAscii(const char* t, size_t n) {
  uint64_t high = 0;
  size_t i = 0;
  for (uint64_t eight; i + 8 <= n; i += 8) {
    memcpy(&eight, t + i, 8);
    high |= eight;
  }
  for (; i < n; ++i) high |= static_cast<unsigned char>(t[i]);
  return (high & 0x8080808080808080ull) == 0;
}

// The parser classes of this file that a straight cutting (see
// FindStraightCutting) knows how they cut; any other class, one derived from
// ours included, may cut otherwise.
enum EParserClass : uint8_t {
  kOtherClass,
  kReplaceParse,
  kReplaceString,
  kColorParse,
  kFaceParse,
  kDisplayContentParse,  // the get-alls
  kChannelContentParse,
};

bool IsGetAll(EParserClass c) { return c == kDisplayContentParse || c == kChannelContentParse; }

EParserClass ClassOf(const CParse& parser) {
  const std::type_info& type = typeid(parser);
  if (type == typeid(CReplaceParse)) return kReplaceParse;
  if (type == typeid(CReplaceString)) return kReplaceString;
  if (type == typeid(CColorParse)) return kColorParse;
  if (type == typeid(CFaceParse)) return kFaceParse;
  if (type == typeid(CDisplayContentParse)) return kDisplayContentParse;
  if (type == typeid(CChannelContentParse)) return kChannelContentParse;
  return kOtherClass;
}

// Where a key of the chain occurs in a buffer: at a character start, byte
// for byte. Sorted by place, and by chain order at one place.
struct SEvent {
  size_t at;
  size_t need;    // the end a piece needs for the match to fit in it
  uint32_t slot;
  uint32_t size;  // key bytes
};

// A chain's keys, grouped by their first two bytes, and the parsers that are
// asked about every piece. Built once per chain and known again by the
// parsers' serial numbers.
struct SChainIndex {
  struct SKey {
    uint32_t slot;    // the parser's place in the chain
    uint32_t size;    // key bytes
    size_t need;      // key bytes and the tail behind them that a match needs
    const char* key;  // into keyBytes
  };
  std::vector<uint64_t> serials;  // 0 for an empty place in the chain
  std::string keyBytes;
  std::vector<SKey> keys;         // in chain order
  // The keys that can start at a byte b followed by a byte c, in chain
  // order: pairKeys[pairAt[group[b] * 257 + c], pairAt[group[b] * 257 + c + 1]).
  // A one-byte key is in every list of its first byte; c is 0 at the end.
  int32_t group[256];
  std::vector<uint32_t> pairAt;
  std::vector<SKey> pairKeys;
  std::vector<uint32_t> asked;  // slots of the parsers asked about every piece
  std::vector<EParserClass> classes;  // by slot
  int onlyFirst = -1;           // the first byte of every key, when they share one
  // The chain can be cut straight (CStraightCutting): its key parsers are all
  // of this file's code classes, with keys of single-byte characters; no key
  // begins with a byte that a shortcut's tail takes; and the parsers asked
  // about every piece are get-alls behind every key.
  bool straight = false;
  // For each replacement string: whether its codes can be cut on their own,
  // whatever follows the replacement, and those codes.
  struct SInsert {
    bool clean = false;
    std::vector<SEvent> codes;
  };
  std::vector<SInsert> inserts;  // by slot

  SChainIndex() { memset(group, -1, sizeof group); }
  void FindStraightCutting(const CParseChain& chain);

  bool IsFor(const CParseChain& chain) const {
    if (serials.size() != chain.size()) return false;
    for (size_t i = 0; i < chain.size(); ++i)
      if (serials[i] != (chain[i].Get() ? chain[i]->Serial() : 0)) return false;
    return true;
  }

  void Build(const CParseChain& chain);
};

// One text being cut: the original, or a replacement followed by the rest of
// a piece. Every key is searched once per buffer.
struct SBuffer {
  std::string text;
  std::vector<SEvent> events;
  size_t count = 0;           // events in use
  uint32_t lowest = kNoSlot;  // the lowest slot among the events
  bool ascii = false;         // every byte is a character of its own

  void Add(size_t at, size_t need, uint32_t slot, uint32_t size) {
    if (count == events.size()) events.resize(events.size() * 2 + 16);
    events[count++] = {at, need, slot, size};
    if (slot < lowest) lowest = slot;
  }

  // The keys that start at p, a character start; in line, as it runs for
  // every code of every text.
  inline __attribute__((always_inline)) void KeysAt(const SChainIndex& index, size_t p) {
    const char* t = text.data();
    const size_t n = text.size();
    const int32_t g = index.group[static_cast<unsigned char>(t[p])];
    const uint32_t* at = index.pairAt.data() + g * 257 + (p + 1 < n ? static_cast<unsigned char>(t[p + 1]) : 0);
    for (uint32_t k = at[0]; k < at[1]; ++k) {
      const SChainIndex::SKey& key = index.pairKeys[k];
      if (key.size > n - p || (key.size > 2 && memcmp(t + p + 2, key.key + 2, key.size - 2) != 0)) continue;
      Add(p, p + key.need, key.slot, key.size);
    }
  }

  // The keys that start at a character start before end.
  void KeysBefore(const SChainIndex& index, size_t end, SLeadBytes& lead) {
    const char* t = text.data();
    const size_t n = text.size();
    if (index.onlyFirst >= 0 && index.onlyFirst < 0x80) {
      // One first byte, a single-byte character: jump to its places. A byte
      // that is no lead byte ends a character, and the lead bytes after it
      // pair up, so a place is a character start when an even number of lead
      // bytes come right before it.
      const char* q = t;
      while ((q = static_cast<const char*>(memchr(q, index.onlyFirst, static_cast<size_t>(t + end - q))))) {
        const size_t p = static_cast<size_t>(q++ - t);
        if (!ascii && LeadsBefore(t, p, lead) % 2 != 0) continue;
        KeysAt(index, p);
      }
      return;
    }
    for (size_t p = 0; p < end;) {
      const unsigned char c = static_cast<unsigned char>(t[p]);
      if (index.group[c] >= 0) KeysAt(index, p);
      p += c >= 0x80 && p + 1 < n && lead.IsLead(c) ? 2 : 1;
    }
  }

  void Index(const SChainIndex& index, SLeadBytes& lead) {
    count = 0;
    lowest = kNoSlot;
    ascii = IsAscii(text.data(), text.size());
    if (!index.pairKeys.empty()) KeysBefore(index, text.size(), lead);
  }

  // The text is a replacement of `inserted` bytes followed by the part of
  // the parent buffer from `from` on, a character start there whose events
  // are the parent's [lo, hi). Where the replacement's characters end where
  // it does, the keys behind it are those the parent found, moved.
  void IndexJoined(const SChainIndex& index, SLeadBytes& lead, size_t inserted, const SBuffer& parent, size_t from,
                   size_t lo, size_t hi) {
    count = 0;
    lowest = kNoSlot;
    ascii = parent.ascii && IsAscii(text.data(), std::min(inserted, text.size()));
    if (index.pairKeys.empty()) return;
    if (inserted > text.size() || WalkTo(text.data(), text.size(), 0, inserted, lead) != inserted) {
      KeysBefore(index, text.size(), lead);
      return;
    }
    KeysBefore(index, inserted, lead);
    const size_t end = from + (text.size() - inserted);
    for (size_t k = lo; k < hi && parent.events[k].at < end; ++k) {
      const SEvent& e = parent.events[k];
      if (e.at >= from) Add(e.at - from + inserted, e.need - from + inserted, e.slot, e.size);
    }
  }
};

void SChainIndex::Build(const CParseChain& chain) {
  serials.assign(chain.size(), 0);
  classes.assign(chain.size(), kOtherClass);
  keyBytes.clear();
  keys.clear();
  pairAt.clear();
  pairKeys.clear();
  asked.clear();
  memset(group, -1, sizeof group);
  std::vector<size_t> offsets;
  for (size_t i = 0; i < chain.size(); ++i) {
    const CParse* parser = chain[i].Get();
    if (!parser) continue;
    serials[i] = parser->Serial();
    classes[i] = ClassOf(*parser);
    if (!parser->NeedsKey()) {
      asked.push_back(static_cast<uint32_t>(i));
      continue;
    }
    // An empty key, or one holding a zero byte, is never found in a text.
    const std::string& key = parser->GetKey();
    if (parser->NeverMatches() || key.empty() || key.find('\0') != std::string::npos) continue;
    keys.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(key.size()), key.size() + parser->KeyTail(),
                    nullptr});
    offsets.push_back(keyBytes.size());
    keyBytes += key;
  }
  for (size_t k = 0; k < keys.size(); ++k) keys[k].key = keyBytes.data() + offsets[k];
  onlyFirst = -1;
  int32_t groups = 0;
  for (size_t k = 0; k < keys.size(); ++k) {
    const unsigned char first = static_cast<unsigned char>(keys[k].key[0]);
    onlyFirst = k == 0 || onlyFirst == first ? first : -2;
    if (group[first] >= 0) continue;
    group[first] = groups++;
    for (int c = 0; c < 256; ++c) {
      pairAt.push_back(static_cast<uint32_t>(pairKeys.size()));
      for (size_t j = k; j < keys.size(); ++j) {
        const SKey& key = keys[j];
        if (static_cast<unsigned char>(key.key[0]) != first) continue;
        if (key.size == 1 || static_cast<unsigned char>(key.key[1]) == c) pairKeys.push_back(key);
      }
    }
    pairAt.push_back(static_cast<uint32_t>(pairKeys.size()));
  }
  if (onlyFirst < 0) onlyFirst = -1;
  FindStraightCutting(chain);
}

// Whether the chain can be cut straight, and the codes of its replacement
// strings. Cut straight, a text's codes are taken in text order, each with
// the text in front of it as one token; this gives the rule's tokens when
// the codes cannot reach one another: wherever the first parser in chain
// order takes a code, the codes on both sides still fit in their pieces and
// are taken in turn, and what each parser reads (a key, a tail up to the
// next code, which a tail never takes) is the same in either order.
void SChainIndex::FindStraightCutting(const CParseChain& chain) {
  straight = false;
  inserts.assign(chain.size(), SInsert());
  if (keys.empty()) return;
  uint32_t lastKeySlot = 0;
  bool colour = false, face = false;
  for (const SKey& key : keys) {
    const EParserClass c = classes[key.slot];
    if (c != kReplaceParse && c != kReplaceString && c != kColorParse && c != kFaceParse) return;
    for (uint32_t i = 0; i < key.size; ++i)
      if (static_cast<unsigned char>(key.key[i]) >= 0x80) return;
    lastKeySlot = std::max(lastKeySlot, key.slot);
    colour = colour || c == kColorParse;
    face = face || c == kFaceParse;
  }
  for (const SKey& key : keys) {
    const char first = key.key[0];
    if ((colour && isxdigit(static_cast<unsigned char>(first))) || (face && first >= '0' && first <= '9')) return;
  }
  for (const uint32_t slot : asked)
    if (!IsGetAll(classes[slot]) || slot < lastKeySlot) return;
  straight = true;
  // A replacement is cut again together with what follows it. Its codes are
  // its own when it is single-byte text, every code found in it fits in it
  // (a shortcut at its end with its whole tail), none of them replaces again,
  // they cannot reach one another, and no key begins in it and ends behind it.
  SLeadBytes lead;
  lead.Reset();
  SBuffer buffer;
  for (const SKey& key : keys) {
    if (classes[key.slot] != kReplaceString) continue;
    SInsert& insert = inserts[key.slot];
    const std::string& text = static_cast<const CReplaceString*>(chain[key.slot].Get())->GetReplacement();
    if (!IsAscii(text.data(), text.size()) || text.find('\0') != std::string::npos) continue;
    buffer.text = text;
    buffer.Index(*this, lead);
    bool clean = true;
    std::vector<SEvent> codes;
    for (size_t k = 0; k < buffer.count && clean; ++k) {
      const SEvent& e = buffer.events[k];
      clean = e.need <= text.size() && classes[e.slot] != kReplaceString;
      if (!codes.empty() && codes.back().at == e.at) continue;  // the first at a place comes first in the chain
      clean = clean && (codes.empty() || codes.back().need <= e.at);
      codes.push_back(e);
    }
    if (clean && !codes.empty()) {
      const SEvent& last = codes.back();
      const EParserClass c = classes[last.slot];
      if (c == kColorParse || c == kFaceParse) {
        const CShortcutParse* shortcut = static_cast<const CShortcutParse*>(chain[last.slot].Get());
        clean = last.at + shortcut->GetKey().size() + static_cast<size_t>(shortcut->GetMaxTail()) <= text.size();
      }
    }
    for (const SKey& other : keys)
      for (size_t i = text.size() >= other.size ? text.size() - other.size + 1 : 0; i < text.size() && clean; ++i)
        clean = memcmp(text.data() + i, other.key, text.size() - i) != 0;
    insert.clean = clean;
    insert.codes.swap(codes);
  }
}

// The buffers, work stack and index of one cutting, kept between calls so
// that a chat line costs no fresh memory. A cutting started while another
// runs (a parser that cuts inside its own match) gets a scratch of its own.
struct SSplitScratch {
  struct SItem {
    uint32_t buffer;
    uint32_t lowest;  // no key of a lower slot fits in the piece
    size_t begin;
    size_t end;
    size_t lo;        // the buffer's events from lo up to hi lie in the piece or behind its end
    size_t hi;
    bool token;       // the next held token, not a piece
  };
  std::vector<SBuffer*> buffers;
  size_t used = 0;
  std::vector<SItem> stack;
  size_t top = 0;
  std::vector<CControlPtr> held;  // tokens waiting on the stack, the top last
  SLeadBytes lead;
  std::vector<SEvent> codes;      // the codes of a straight cutting
  std::string pending;            // text of a replacement that runs on into what follows it
  SChainIndex indexes[4];         // the chains cut last
  unsigned nextIndex = 0;
  bool busy = false;

  ~SSplitScratch() {
    for (SBuffer* b : buffers) delete b;
  }
  SBuffer& NewBuffer() {
    if (used == buffers.size()) buffers.push_back(new SBuffer());
    return *buffers[used++];
  }
  void Push(const SItem& item) {
    if (top == stack.size()) stack.resize(stack.size() * 2 + 16);
    stack[top++] = item;
  }
  const SChainIndex& IndexFor(const CParseChain& chain) {
    for (const SChainIndex& index : indexes)
      if (index.IsFor(chain)) return index;
    SChainIndex& index = indexes[nextIndex++ % 4];
    index.Build(chain);
    return index;
  }
};

SSplitScratch& SharedScratch() {
  static thread_local SSplitScratch scratch;
  return scratch;
}

// The first of the events [lo, hi) at or after the place at.
size_t FirstEventFrom(const SEvent* events, size_t lo, size_t hi, size_t at) {
  return static_cast<size_t>(
      std::lower_bound(events + lo, events + hi, at, [](const SEvent& e, size_t a) { return e.at < a; }) - events);
}

// Cutting straight (see FindStraightCutting): the text in front of a code,
// then the code, in text order.
class CStraightCutting {
 public:
  CStraightCutting(SSplitScratch& s, const SChainIndex& index, const CParseChain& chain, CControlList& tokens)
      : m_s(s), m_index(index), m_chain(chain), m_tokens(tokens) {}

  // False, with nothing done, when the text's codes could reach one another.
  bool Cut(const SBuffer& buffer) {
    const SEvent* events = buffer.events.data();
    const size_t n = buffer.text.size();
    std::vector<SEvent>& codes = m_s.codes;
    codes.clear();
    // At each place the first parser in chain order whose key fits in the
    // text takes it. Keys that begin inside the key of the code before are
    // its own bytes when they come after it in the chain: the code is always
    // cut first.
    for (size_t k = 0; k < buffer.count;) {
      const SEvent* code = nullptr;
      for (const size_t at = events[k].at; k < buffer.count && events[k].at == at; ++k)
        if (!code && events[k].need <= n) code = &events[k];
      if (!code) continue;
      if (!codes.empty()) {
        const SEvent& last = codes.back();
        if (code->at < last.at + last.size) {
          if (code->slot >= last.slot) continue;
          return false;
        }
        if (last.need > code->at) return false;
      }
      if (m_index.classes[code->slot] == kReplaceString && !m_index.inserts[code->slot].clean) return false;
      codes.push_back(*code);
    }
    if (codes.empty()) return false;
    m_s.pending.clear();
    CutCodes(buffer.text.data(), n, codes.data(), codes.size(), false);
    return true;
  }

 private:
  // The codes of a text in order; a replacement's last text runs on into
  // what follows it (keepLast).
  void CutCodes(const char* text, size_t size, const SEvent* codes, size_t count, bool keepLast) {
    size_t done = 0;
    for (size_t i = 0; i < count; ++i) {
      const SEvent& code = codes[i];
      const size_t end = i + 1 < count ? codes[i + 1].at : size;
      Text(text + done, code.at - done);
      CParse* parser = m_chain[code.slot].Get();
      const EParserClass kind = m_index.classes[code.slot];
      const bool replaced = kind == kReplaceString;
      if (replaced || kind == kReplaceParse) {
        // The code's key is at the start of its piece, and these two take
        // just the key (indexed, so never disabled); a replacement string
        // makes no token, so its empty pointer is not made.
        if (!replaced) Add(parser->MakeToken());
        done = code.at + code.size;
      } else {
        m_cut.begin = 0;
        m_cut.resume = end - code.at;
        m_cut.insert.clear();
        // The code's key is at the start of its piece and fits: it matches.
        parser->Match(CParseText(text + code.at, end - code.at, &parser->GetKey(), 0), m_cut);
        Add(parser->MakeToken());
        done = code.at + std::min(m_cut.resume, end - code.at);
      }
      if (replaced) {
        const std::string& insert = static_cast<const CReplaceString*>(parser)->GetReplacement();
        const std::vector<SEvent>& own = m_index.inserts[code.slot].codes;
        CutCodes(insert.data(), insert.size(), own.data(), own.size(), true);
      }
    }
    if (keepLast)
      m_s.pending.append(text + done, size - done);
    else
      Text(text + done, size - done);
  }

  // Text between codes, after any replacement text that runs on into it.
  void Text(const char* text, size_t size) {
    if (!m_s.pending.empty()) {
      m_s.pending.append(text, size);
      TextToken(m_s.pending.data(), m_s.pending.size());
      m_s.pending.clear();
    } else if (size > 0) {
      TextToken(text, size);
    }
  }

  void TextToken(const char* text, size_t size) {
    if (m_index.asked.empty()) return;  // no get-all: the text is lost
    const uint32_t slot = m_index.asked[0];
    // The get-alls of this file take the whole text as their token's text:
    // made here straight from the piece, without the parser's copy of it.
    switch (m_index.classes[slot]) {
      case kDisplayContentParse:
        m_tokens.emplace_back(new CStringControl(std::string(text, size)));
        return;
      case kChannelContentParse:
        m_tokens.emplace_back(new CContentControl(std::string(text, size)));
        return;
      default:
        break;
    }
    CParse* parser = m_chain[slot].Get();
    m_cut.begin = 0;
    m_cut.resume = size;
    m_cut.insert.clear();
    parser->Match(CParseText(text, size), m_cut);
    Add(parser->MakeToken());
  }

  void Add(CControlPtr&& token) {
    if (!token.IsNull()) m_tokens.push_back(std::move(token));
  }

  SSplitScratch& m_s;
  const SChainIndex& m_index;
  const CParseChain& m_chain;
  CControlList& m_tokens;
  SParseCut m_cut;
};

// The cutting of the rule, without asking every parser about every piece:
// the places of all keys are found once per buffer, and a piece takes the
// lowest slot whose key fits in it, at that key's first place, unless a
// parser that is asked about every piece comes before it in the chain.
void SplitWith(SSplitScratch& s, const SChainIndex& index, const CParseChain& chain, const std::string& input,
               CControlList& tokens) {
  s.used = 0;
  s.top = 0;
  s.held.clear();
  s.lead.Reset();
  // The text is a C string, as every search over it reads it.
  SBuffer& root = s.NewBuffer();
  root.text.assign(input.data(), strnlen(input.data(), input.size()));
  root.Index(index, s.lead);
  if (index.straight && CStraightCutting(s, index, chain, tokens).Cut(root)) return;
  s.Push({0, root.lowest, 0, root.text.size(), 0, root.count, false});
  SParseCut cut;
  while (s.top > 0) {
    SSplitScratch::SItem item = s.stack[--s.top];
    if (item.token) {
      tokens.push_back(std::move(s.held.back()));
      s.held.pop_back();
      continue;
    }
    SBuffer& buffer = *s.buffers[item.buffer];
    const SEvent* events = buffer.events.data();
    // A piece, then the piece in front of its cut, and so on: what lies
    // behind each cut waits on the stack.
    for (;;) {
      const char* data = buffer.text.data() + item.begin;
      const size_t length = item.end - item.begin;
      // The lowest fitting slot; a parser that does not take its key's place
      // after all (none of ours) is passed over for this piece.
      uint32_t floor = 0;
      uint32_t firstBest = kNoSlot;
      uint32_t chosen = kNoSlot;
      size_t chosenEvent = 0;
      bool chosenByKey = false;
      for (;;) {
        uint32_t best = kNoSlot;
        size_t bestEvent = 0;
        const uint32_t stop = std::max(item.lowest, floor);
        for (size_t k = item.lo; k < item.hi; ++k) {
          const SEvent& e = events[k];
          if (e.need > item.end || e.slot >= best || e.slot < floor) continue;
          best = e.slot;
          bestEvent = k;
          if (best <= stop) break;
        }
        if (floor == 0) firstBest = best;
        for (const uint32_t slot : index.asked) {
          if (slot < floor) continue;
          if (slot >= best) break;
          cut.begin = 0;
          cut.resume = length;
          cut.insert.clear();
          if (chain[slot]->Match(CParseText(data, length), cut)) {
            chosen = slot;
            break;
          }
        }
        if (chosen != kNoSlot || best == kNoSlot) break;
        CParse* parser = chain[best].Get();
        cut.begin = 0;
        cut.resume = length;
        cut.insert.clear();
        if (parser->Match(CParseText(data, length, &parser->GetKey(), events[bestEvent].at - item.begin), cut)) {
          chosen = best;
          chosenEvent = bestEvent;
          chosenByKey = true;
          break;
        }
        floor = best + 1;
      }
      if (chosen == kNoSlot) break;
      CControlPtr token = chain[chosen]->MakeToken();
      const size_t before = item.begin + std::min(cut.begin, length);
      const size_t from = item.begin + std::min(cut.resume, length);
      const size_t chosenAt = chosenByKey ? events[chosenEvent].at : item.begin;
      // Behind: a piece of the same buffer while its characters start where
      // the buffer's do, else a buffer of its own.
      if (!cut.insert.empty() || from < item.end) {
        const size_t walkFrom = chosenAt <= from ? chosenAt : item.begin;
        const bool aligned = buffer.ascii || WalkTo(buffer.text.data(), buffer.text.size(), walkFrom, from, s.lead) == from;
        size_t lo = chosenByKey && chosenAt <= from ? chosenEvent : FirstEventFrom(events, item.lo, item.hi, from);
        while (lo < item.hi && events[lo].at < from) ++lo;
        if (cut.insert.empty() && aligned) {
          s.Push({item.buffer, firstBest, from, item.end, lo, item.hi, false});
        } else {
          const uint32_t own = static_cast<uint32_t>(s.used);
          SBuffer& joined = s.NewBuffer();
          joined.text.assign(cut.insert);
          joined.text.append(buffer.text, from, item.end - from);
          joined.text.resize(strnlen(joined.text.data(), joined.text.size()));
          if (aligned)
            joined.IndexJoined(index, s.lead, cut.insert.size(), buffer, from, lo, item.hi);
          else
            joined.Index(index, s.lead);
          s.Push({own, joined.lowest, 0, joined.text.size(), 0, joined.count, false});
        }
      }
      if (before == item.begin) {
        // Nothing in front: the token is next.
        if (!token.IsNull()) tokens.push_back(std::move(token));
        break;
      }
      if (!token.IsNull()) {
        s.held.push_back(std::move(token));
        s.Push({0, 0, 0, 0, 0, 0, true});
      }
      // The chosen key's first place is where the piece in front ends, so no
      // key of its slot or below fits there.
      const uint32_t lowest = chosenByKey && chosen == firstBest && before <= chosenAt ? chosen + 1 : firstBest;
      size_t hi = chosenByKey && before <= chosenAt ? chosenEvent : FirstEventFrom(events, item.lo, item.hi, before);
      while (hi > item.lo && events[hi - 1].at >= before) --hi;
      item = {item.buffer, lowest, item.begin, before, item.lo, hi, false};
    }
  }
}

}  // namespace

// ---- channel tokens ----------------------------------------------------------------------

void CNetFlagControl::ApplyToChannel(CChannel* channel) {
  if (channel) channel->SetNetFlag(m_netFlag);
}

void CContentControl::ApplyToChannel(CChannel* channel) {
  if (channel) channel->SetContent(m_text);
}

namespace {

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

}  // namespace

void CTalkControl::ApplyToChannel(CChannel* channel) {
  if (!channel) return;
  std::string content = m_template;
  ReplaceAll(content, "$N", "");
  if (content.find("$n") != std::string::npos) {
    const std::string name = m_pChat ? m_pChat->GetSelectedUserName() : std::string();
    if (name.empty()) return;
    ReplaceAll(content, "$n", name);
  }
  channel->SetContent(content);
}

// ---- the chain's operations ---------------------------------------------------------------

bool CParse::Match(const std::string& text, std::string& before, std::string& after) {
  const size_t size = strnlen(text.data(), text.size());
  SParseCut cut;
  cut.resume = size;
  if (!Match(CParseText(text.data(), size), cut)) return false;
  const size_t begin = std::min(cut.begin, size);
  const size_t resume = std::min(cut.resume, size);
  before.assign(text, 0, begin);
  after = cut.insert;
  after.append(text, resume, size - resume);
  return true;
}

void CParse::Split(const CParseChain& chain, const std::string& text, CControlList& tokens) {
  SSplitScratch& shared = SharedScratch();
  if (shared.busy) {
    SSplitScratch own;
    own.busy = true;
    own.indexes[0].Build(chain);
    SplitWith(own, own.indexes[0], chain, text, tokens);
    return;
  }
  shared.busy = true;
  SplitWith(shared, shared.IndexFor(chain), chain, text, tokens);
  shared.busy = false;
}

CControlPtr CParse::FindFirst(const CParseChain& chain, const std::string& text, std::string& before,
                              std::string& after) {
  for (const CParsePtr& parser : chain)
    if (parser.Get() && parser->Match(text, before, after)) return parser->MakeToken();
  return CControlPtr();
}

void CParse::Render(const CParseChain& chain, const std::string& text, std::string& out) {
  out.clear();
  CControlList tokens;
  Split(chain, text, tokens);
  for (const CControlPtr& token : tokens)
    if (token.Get()) token->WriteText(out);
}

bool CParse::LoadBannedChain(CParseChain& chain, const char* fileName) {
  CCsvTableReader reader;
  const std::string path = GetLanguageDir() + (fileName ? fileName : "");
  if (!reader.Open(path.c_str(), "ID", "")) return false;
  for (int i = 0; i < reader.GetRowCount(); ++i) {
    const std::string word = reader.GetCell(i, "Banned");
    // A word of mask characters alone is found again in its own mask and
    // would be cut for ever.
    if (word.size() >= 2 && CBannedString::IsMadeOf(word, "*")) {
      if (ev_base::EvLog* log = RootLog())
        log->Warn("[CParse::LoadBannedChain] '%s' row %d: banned word '%s' is all mask, skipped\n", path.c_str(),
                  i + 1, word.c_str());
      continue;
    }
    AddParser(chain, CParsePtr(new CBannedString(word, "*")));
  }
  AddParser(chain, CParsePtr(new CDisplayContentParse()));
  return true;
}

// ---- the parsers -------------------------------------------------------------------------

bool CReplaceParse::Match(const CParseText& text, SParseCut& cut) {
  const int at = text.Find(m_key);
  if (at < 0) return false;
  cut.begin = static_cast<size_t>(at);
  cut.resume = static_cast<size_t>(at) + m_key.size();
  return true;
}

CReplaceString::CReplaceString(const std::string& key, const std::string& replacement)
    : CParse(key), m_replacement(replacement),
      m_bDisabled(!key.empty() && replacement.find(key) != std::string::npos) {
  m_bNeedsKey = true;
  m_bNeverMatches = m_bDisabled;
}

bool CReplaceString::Match(const CParseText& text, SParseCut& cut) {
  if (m_bDisabled) return false;
  const int at = text.Find(m_key);
  if (at < 0) return false;
  cut.begin = static_cast<size_t>(at);
  cut.resume = static_cast<size_t>(at) + m_key.size();
  cut.insert = m_replacement;
  return true;
}

bool CBannedString::IsMadeOf(const std::string& word, const std::string& replacement) {
  return !word.empty() && word.find_first_not_of(replacement) == std::string::npos;
}

CBannedString::CBannedString(const std::string& word, const std::string& replacement)
    : CParse(word), m_replacement(replacement),
      m_bDisabled(word.empty() || word == replacement || replacement.empty() || IsMadeOf(word, replacement)) {
  m_bNeedsKey = true;
  m_bNeverMatches = m_bDisabled;
}

bool CBannedString::Match(const CParseText& text, SParseCut& cut) {
  if (m_bDisabled) return false;
  const int at = text.Find(m_key);
  if (at < 0) return false;
  cut.begin = static_cast<size_t>(at);
  cut.resume = static_cast<size_t>(at) + m_key.size();
  cut.insert.resize(m_key.size());
  for (char& c : cut.insert) c = m_replacement[static_cast<size_t>(rand()) % m_replacement.size()];
  return true;
}

bool CShortcutParse::Match(const CParseText& text, SParseCut& cut) {
  const int at = text.Find(m_key);
  if (at < 0) return false;
  const size_t tailAt = static_cast<size_t>(at) + m_key.size();
  const size_t tailSize = std::min(text.Size() - tailAt, static_cast<size_t>(std::max(m_iMaxTail, 0)));
  if (tailSize == 0) return false;
  cut.begin = static_cast<size_t>(at);
  // A valid tail leaves its rest behind the code; an invalid one stays
  // whole, and only the prefix goes.
  cut.resume = tailAt + ParseTail(text.Data() + tailAt, tailSize);
  return true;
}

bool CShortcutParse::ParseTail(const std::string& tail, std::string& after) {
  const size_t used = ParseTail(tail.data(), tail.size());
  if (used == 0) return false;
  after = tail.substr(used) + after;
  return true;
}

size_t CColorParse::ParseTail(const char* tail, size_t size) {
  size_t n = 0;
  uint32_t colour = 0;
  for (; n < size && n < 6; ++n) {
    const char c = tail[n];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) break;
    colour = colour * 16 + static_cast<uint32_t>(digit);
  }
  m_bFound = n > 0;
  if (m_bFound) m_colour = colour | 0xFF000000u;
  return n;
}

CControlPtr CColorParse::MakeToken() {
  return m_bFound ? CControlPtr(new CColorControl(m_colour)) : CControlPtr();
}

size_t CFaceParse::ParseTail(const char* tail, size_t size) {
  // The id is the digits taken, not the whole run: "#12345" is face 123
  // followed by "45". Three digits cannot overflow, so they are summed in
  // place rather than through a stream made for every face.
  size_t n = 0;
  int32_t id = 0;
  for (; n < size && n < 3 && tail[n] >= '0' && tail[n] <= '9'; ++n) id = id * 10 + (tail[n] - '0');
  m_iFound = n > 0 ? 1 : 0;
  if (m_iFound) m_iFaceId = id;
  return n;
}

CControlPtr CFaceParse::MakeToken() {
  return m_iFound ? CControlPtr(new CFaceControl(m_iFaceId)) : CControlPtr();
}

bool CGetAllParse::Match(const CParseText& text, SParseCut& cut) {
  m_key.assign(text.Data(), text.Size());
  cut.begin = 0;
  cut.resume = text.Size();
  return true;
}

bool CTalkParse::Match(const CParseText& text, SParseCut& cut) {
  if (!text.StartsWith(m_key)) return false;
  std::string rest(text.Data() + m_key.size(), text.Size() - m_key.size());
  if (!m_filler.empty()) ReplaceAll(rest, m_filler, "");
  if (rest != m_word) return false;
  cut.begin = 0;
  cut.resume = text.Size();
  return true;
}

// ---- numbers -----------------------------------------------------------------------------

namespace {

template <class T>
bool ReadNumber(const std::string& text, T& value, int base, int width, char fill) {
  std::istringstream in(text);
  in.width(width);
  in.fill(fill);
  in.setf(base == 16 ? std::ios::hex : base == 8 ? std::ios::oct : std::ios::dec, std::ios::basefield);
  in >> value;
  return !in.fail();
}

}  // namespace

void StringToInt(const std::string& text, int& out, int base, int width, char fill) {
  long long value = 0;
  if (ReadNumber(text, value, base, width, fill) && value >= INT32_MIN && value <= INT32_MAX)
    out = static_cast<int>(value);
}

void StringToULong(const std::string& text, unsigned long& out, int base, int width, char fill) {
  unsigned long long value = 0;
  if (ReadNumber(text, value, base, width, fill) && value <= UINT32_MAX) out = static_cast<unsigned long>(value);
}

void StringToULong(const char* text, unsigned long& out, int base, int width, char fill) {
  StringToULong(std::string(text ? text : ""), out, base, width, fill);
}
