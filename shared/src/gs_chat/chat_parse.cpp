#include "shared/gs_chat/chat_parse.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_unicode.h"
#include "shared/gs_business/csv_table_reader.h"
#include "shared/gs_chat/chat_channel.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/misc/gs_localize.h"

// ---- the buffers the cutting shares ------------------------------------------------------

// One text being cut: the original, or a replacement followed by the rest of
// a piece. Where a character starts is walked once, forward, as far as a
// question needs; the positions of each byte that begins a pattern are
// listed once; each parser's last answer is kept, because the pieces of one
// buffer are asked about from left to right.
struct SParseBuffer {
  struct SFound {
    const char* key = nullptr;  // the key the answer is for
    size_t keySize = 0;
    size_t from = 0;            // the answer is the first occurrence at or after from
    size_t at = SIZE_MAX;       // SIZE_MAX: none
  };
  struct SBytePositions {
    unsigned char byte;
    std::vector<uint32_t> at;
  };

  std::string text;
  std::vector<uint8_t> starts;  // 1 where a character starts, up to walked
  size_t walked = 0;            // the first position not yet walked (a character start)
  std::vector<SBytePositions> positions;
  std::vector<SFound> found;    // by chain slot
  // The chain slots still worth asking, in chain order: a parser whose key
  // no longer occurs ahead is dropped, since pieces are asked about from
  // left to right.
  std::vector<uint32_t> live;
  bool liveMade = false;

  void Reset(const char* data, size_t size, size_t slots) {
    text.assign(data, size);
    starts.assign(size + 1, 0);
    walked = 0;
    positions.clear();
    found.assign(slots, SFound());
    live.clear();
    liveMade = false;
  }

  bool IsCharStart(size_t at) {
    while (walked < at) {
      starts[walked] = 1;
      const unsigned char c = static_cast<unsigned char>(text[walked]);
      const bool pair = c >= 0x80 && walked + 1 < text.size() && EvIsDBCSLeadByte(c);
      walked += pair ? 2 : 1;
    }
    if (walked == at) starts[at] = 1;
    return starts[at] != 0;
  }

  const std::vector<uint32_t>& PositionsOf(unsigned char byte) {
    for (const SBytePositions& p : positions)
      if (p.byte == byte) return p.at;
    positions.push_back(SBytePositions{byte, {}});
    std::vector<uint32_t>& at = positions.back().at;
    const char* base = text.data();
    const char* end = base + text.size();
    for (const char* p = base; (p = static_cast<const char*>(memchr(p, byte, static_cast<size_t>(end - p))));
         ++p)
      at.push_back(static_cast<uint32_t>(p - base));
    return at;
  }

  // The first occurrence at or after from that starts a character; SIZE_MAX
  // when none.
  size_t Search(const std::string& key, size_t from) {
    const std::vector<uint32_t>& at = PositionsOf(static_cast<unsigned char>(key[0]));
    auto it = std::lower_bound(at.begin(), at.end(), static_cast<uint32_t>(from));
    for (; it != at.end(); ++it) {
      const size_t p = *it;
      if (p + key.size() > text.size()) break;
      const char* at = text.data() + p;
      if (at[key.size() - 1] == key[key.size() - 1] && memcmp(at, key.data(), key.size()) == 0 && IsCharStart(p))
        return p;
    }
    return SIZE_MAX;
  }

  size_t Find(const std::string& key, size_t from, int slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= found.size()) return Search(key, from);
    SFound& f = found[static_cast<size_t>(slot)];
    const bool same = f.key == key.data() && f.keySize == key.size();
    if (same && f.from <= from && (f.at == SIZE_MAX || f.at >= from)) return f.at;
    f.key = key.data();
    f.keySize = key.size();
    f.from = from;
    f.at = Search(key, from);
    return f.at;
  }
};

const char* CParseText::Data() const { return m_pBuffer->text.data() + m_begin; }

bool CParseText::StartsWith(const std::string& key) const {
  return !key.empty() && key.size() <= Size() && memcmp(Data(), key.data(), key.size()) == 0;
}

int CParseText::Find(const std::string& key) const {
  if (key.empty()) return -1;
  const size_t at = m_pBuffer->Find(key, m_begin, m_slot);
  if (at == SIZE_MAX || at + key.size() > m_end) return -1;
  return static_cast<int>(at - m_begin);
}

namespace {

// The buffers and the work stack of one cutting, kept between calls so that
// a chat line costs no fresh memory. A cutting started while another runs
// (a parser that cuts inside its own match) gets a scratch of its own.
struct SSplitScratch {
  struct SItem {
    size_t buffer;
    size_t begin;
    size_t end;
    CControl* token;  // an item is a token when this is set (held in tokens)
  };
  std::vector<SParseBuffer*> buffers;
  size_t used = 0;
  std::vector<SItem> stack;
  std::vector<CControlPtr> held;  // tokens waiting on the stack
  bool busy = false;

  ~SSplitScratch() {
    for (SParseBuffer* b : buffers) delete b;
  }
  SParseBuffer* NewBuffer(const char* data, size_t size, size_t slots) {
    if (used == buffers.size()) buffers.push_back(new SParseBuffer());
    SParseBuffer* b = buffers[used++];
    b->Reset(data, size, slots);
    return b;
  }
};

SSplitScratch& SharedScratch() {
  static SSplitScratch* scratch = new SSplitScratch();
  return *scratch;
}

void SplitWith(SSplitScratch& s, const CParseChain& chain, const std::string& input, CControlList& tokens) {
  // The text is a C string, as every search over it reads it.
  const size_t size = strnlen(input.data(), input.size());
  s.used = 0;
  s.stack.clear();
  s.held.clear();
  s.NewBuffer(input.data(), size, chain.size());
  s.stack.push_back({0, 0, size, nullptr});
  SParseCut cut;
  while (!s.stack.empty()) {
    const SSplitScratch::SItem item = s.stack.back();
    s.stack.pop_back();
    if (item.token) {
      // Tokens come off the stack in the order they went on the held list
      // reversed; the held list is popped from its end.
      tokens.push_back(s.held.back());
      s.held.pop_back();
      continue;
    }
    SParseBuffer* buffer = s.buffers[item.buffer];
    if (!buffer->liveMade) {
      for (size_t i = 0; i < chain.size(); ++i) {
        const CParse* parser = chain[i].Get();
        if (parser && !(parser->NeedsKey() && parser->GetKey().empty()))
          buffer->live.push_back(static_cast<uint32_t>(i));
      }
      buffer->liveMade = true;
    }
    for (size_t k = 0; k < buffer->live.size(); ++k) {
      const size_t i = buffer->live[k];
      CParse* parser = chain[i].Get();
      if (parser->NeedsKey()) {
        // Most parsers have nothing to say about most pieces: their key's
        // next place in the buffer is known, and lies outside the piece.
        const std::string& key = parser->GetKey();
        const size_t at = buffer->Find(key, item.begin, static_cast<int>(i));
        if (at == SIZE_MAX) {
          buffer->live.erase(buffer->live.begin() + static_cast<long>(k--));
          continue;
        }
        if (at + key.size() > item.end) continue;
      }
      const CParseText text(buffer, item.begin, item.end, static_cast<int>(i));
      cut.begin = 0;
      cut.resume = item.end - item.begin;
      cut.insert.clear();
      if (!parser->Match(text, cut)) continue;
      CControlPtr token = parser->MakeToken();
      const size_t length = item.end - item.begin;
      const size_t resume = std::min(cut.resume, length);
      // Behind: a piece of the same buffer while its characters start where
      // the buffer's do, else a buffer of its own.
      if (!cut.insert.empty() || resume < length) {
        const size_t from = item.begin + resume;
        if (cut.insert.empty() && buffer->IsCharStart(from)) {
          s.stack.push_back({item.buffer, from, item.end, nullptr});
        } else {
          const std::string rest(buffer->text.data() + from, item.end - from);
          const std::string joined = cut.insert + rest;
          const SParseBuffer* own = s.NewBuffer(joined.data(), strnlen(joined.data(), joined.size()), chain.size());
          s.stack.push_back({s.used - 1, 0, own->text.size(), nullptr});
        }
      }
      if (!token.IsNull()) {
        s.held.push_back(token);
        s.stack.push_back({0, 0, 0, token.Get()});
      }
      const size_t before = std::min(cut.begin, length);
      if (before > 0) s.stack.push_back({item.buffer, item.begin, item.begin + before, nullptr});
      break;
    }
  }
}

ev_base::EvLog* RootLog() { return g_pEvBase ? g_pEvBase->GetRootLog() : nullptr; }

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

// ---- the cutting -------------------------------------------------------------------------

bool CParse::Match(const std::string& text, std::string& before, std::string& after) {
  SParseBuffer buffer;
  const size_t size = strnlen(text.data(), text.size());
  buffer.Reset(text.data(), size, 0);
  SParseCut cut;
  cut.resume = size;
  if (!Match(CParseText(&buffer, 0, size, -1), cut)) return false;
  const size_t begin = std::min(cut.begin, size);
  const size_t resume = std::min(cut.resume, size);
  before.assign(buffer.text, 0, begin);
  after = cut.insert + buffer.text.substr(resume);
  return true;
}

void CParse::Split(const CParseChain& chain, const std::string& text, CControlList& tokens) {
  SSplitScratch& shared = SharedScratch();
  if (shared.busy) {
    SSplitScratch own;
    own.busy = true;
    SplitWith(own, chain, text, tokens);
    return;
  }
  shared.busy = true;
  SplitWith(shared, chain, text, tokens);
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
