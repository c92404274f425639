// 1,000 received chat lines of 200 bytes through the full display chain of
// the chat (every markup code, then the rest as text, tokens made and let go)
// against a plain scan over the same lines that finds the same "#" codes and
// records each code and each text span in a reused array. Both sides must
// count the same codes before they are timed; the chain must stay within
// four times the scan.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_unicode.h"
#include "ev_bench_ratio.h"
#include "game_bench.h"
#include "shared/gs_chat/chat_parse.h"

namespace {

constexpr int kLines = 1000;
constexpr size_t kLineBytes = 200;

// The chain of the chat's system messages, in its order.
CParseChain MakeChain() {
  CParseChain chain;
  auto replace = [&](const char* key, CControl* token) {
    CParse::AddParser(chain, CParsePtr(new CReplaceParse(key, CControlPtr(token))));
  };
  replace("##", new CStringControl("#"));
  replace("#n", new CRestoreDefaultControl());
  replace("#u", new CUnderLineControl());
  const char* colours[][2] = {{"#R", "#cff0000"}, {"#G", "#c00ff00"}, {"#B", "#c0000ff"},
                              {"#Y", "#cffff00"}, {"#W", "#cffffff"}, {"#K", "#c000000"}};
  for (const auto& c : colours) CParse::AddParser(chain, CParsePtr(new CReplaceString(c[0], c[1])));
  CParse::AddParser(chain, CParsePtr(new CColorParse()));
  replace("#b", new CTwinkleControl());
  replace("#r", new CEndLineControl());
  CParse::AddParser(chain, CParsePtr(new CFaceParse("#")));
  CParse::AddParser(chain, CParsePtr(new CDisplayContentParse()));
  return chain;
}

// Lines of words (some of them GBK) with a code every few words, cut to 200
// bytes on a word.
std::vector<std::string> MakeLines() {
  const char* words[] = {"the ", "guild ", "meets ", "tonight ", "at ", "the ", "east ", "gate, ",
                         "bring ", "potions ", "\xb9\xab\xbb\xe1 ", "\xb3\xc7\xc3\xc5 ", "and ", "gold. "};
  const char* codes[] = {"#R", "#n", "#cff8800", "#12", "##", "#u", "#G", "#b", "#r", "#7 "};
  uint32_t x = game_bench::kSeed;
  std::vector<std::string> lines;
  for (int i = 0; i < kLines; ++i) {
    std::string line;
    for (;;) {
      const uint32_t r = game_bench::NextRandom(&x);
      const char* piece = r % 4 == 0 ? codes[(r >> 8) % 10] : words[(r >> 8) % 14];
      if (line.size() + strlen(piece) > kLineBytes) break;
      line += piece;
    }
    line.append(kLineBytes - line.size(), '.');
    lines.push_back(line);
  }
  return lines;
}

struct Data {
  CParseChain chain = MakeChain();
  std::vector<std::string> lines = MakeLines();
};

Data& GetData() {
  static Data* d = new Data();
  return *d;
}

// ---- the plain scan ----

enum Kind { TEXT, ESCAPE, COLOUR, FACE, CONTROL };

struct Found {
  Kind kind;
  uint32_t value;
  uint32_t at;
  uint32_t size;
};

int HexDigit(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// Every code at a character start, with the text between.
__attribute__((noinline)) void Scan(const std::string& line, std::vector<Found>& out) {
  out.clear();
  const char* s = line.data();
  const size_t n = line.size();
  size_t text = 0;
  auto flush = [&](size_t end) {
    if (end > text) out.push_back({TEXT, 0, static_cast<uint32_t>(text), static_cast<uint32_t>(end - text)});
  };
  for (size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80 && i + 1 < n && EvIsDBCSLeadByte(c)) {
      i += 2;
      continue;
    }
    if (c != '#' || i + 1 >= n) {
      ++i;
      continue;
    }
    const char k = s[i + 1];
    size_t used = 2;
    Found f = {CONTROL, 0, static_cast<uint32_t>(i), 2};
    if (k == '#') {
      f.kind = ESCAPE;
    } else if (k == 'n' || k == 'u' || k == 'b' || k == 'r') {
      f.kind = CONTROL;
      f.value = static_cast<uint32_t>(k);
    } else if (strchr("RGBYWK", k)) {
      f.kind = COLOUR;
      f.value = static_cast<uint32_t>(k);
    } else if (k == 'c') {
      uint32_t v = 0;
      while (used < 8 && i + used < n && HexDigit(s[i + used]) >= 0) v = v * 16 + static_cast<uint32_t>(HexDigit(s[i + used++]));
      f.kind = COLOUR;
      f.value = v | 0xFF000000u;
    } else if (k >= '0' && k <= '9') {
      uint32_t v = 0;
      used = 1;
      while (used < 4 && i + used < n && s[i + used] >= '0' && s[i + used] <= '9') v = v * 10 + static_cast<uint32_t>(s[i + used++] - '0');
      f.kind = FACE;
      f.value = v;
    } else {
      ++i;
      continue;
    }
    flush(i);
    f.size = static_cast<uint32_t>(used);
    out.push_back(f);
    i += used;
    text = i;
  }
  flush(n);
}

// Codes that draw something other than text.
size_t CountCodes(const std::vector<Found>& found) {
  size_t n = 0;
  for (const Found& f : found) n += f.kind == COLOUR || f.kind == FACE || f.kind == CONTROL;
  return n;
}

size_t CountChainCodes(const CControlList& tokens) {
  size_t n = 0;
  for (const CControlPtr& t : tokens) n += dynamic_cast<CStringControl*>(t.Get()) == nullptr;
  return n;
}

void BM_DisplayChain(benchmark::State& state) {
  Data& d = GetData();
  CControlList tokens;
  for (auto _ : state) {
    size_t total = 0;
    for (const std::string& line : d.lines) {
      tokens.clear();
      CParse::Split(d.chain, line, tokens);
      total += tokens.size();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLines * static_cast<int64_t>(kLineBytes));
}

void BM_PlainScan(benchmark::State& state) {
  Data& d = GetData();
  std::vector<Found> found;
  found.reserve(256);
  for (auto _ : state) {
    size_t total = 0;
    for (const std::string& line : d.lines) {
      Scan(line, found);
      total += found.size();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLines * static_cast<int64_t>(kLineBytes));
}

BENCHMARK(BM_DisplayChain)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  if (!evBaseInit("+[base.engine]\n[base]\nName = bench\n", nullptr, nullptr)) return 1;
  // Both sides must find the same codes before they are timed.
  Data& d = GetData();
  std::vector<Found> found;
  CControlList tokens;
  size_t codes = 0;
  for (int i = 0; i < kLines; ++i) {
    Scan(d.lines[static_cast<size_t>(i)], found);
    tokens.clear();
    CParse::Split(d.chain, d.lines[static_cast<size_t>(i)], tokens);
    if (CountCodes(found) != CountChainCodes(tokens)) {
      std::fprintf(stderr, "line %d: the scan finds %zu codes, the chain %zu\n", i, CountCodes(found),
                   CountChainCodes(tokens));
      return 1;
    }
    codes += CountCodes(found);
  }
  std::printf("%d lines of %zu bytes, %zu codes\n", kLines, kLineBytes, codes);
  ev_bench::RunOptions options;
  options.interleave = true;
  const int rc = ev_bench::RunWithRatios(
      argc, argv, {{"1,000 chat lines: display chain / plain scan", "BM_DisplayChain", "BM_PlainScan", 4.0}},
      options);
  evBaseExit();
  return rc;
}
