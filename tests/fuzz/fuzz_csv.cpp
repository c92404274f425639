// CSV tables as the game's resource tables read them: the plain load, the
// localised load (cells quoted, markers expanded, split again), and the
// record loader over a file, whose title row is the line holding "ID". Every
// position of a loaded table is read once; each cell that holds text goes
// through every typed reader and a title look-up. A loaded grid must grow
// with the text: a ragged text padded far beyond its cells (a small file made
// into a huge one) fails the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/data/ev_archive.h"
#include "base/data/ev_table.h"
#include "support/fuzz_support.h"

using ev_base::EvCsv;
using ev_base::EvMemoryArchive;
using ev_base::EvTable;

namespace {

const char* Lookup(const char* key) {
  if (strcmp(key, "fz_a") == 0) return "alpha";
  if (strcmp(key, "fz_comma") == 0) return "a,b";
  if (strcmp(key, "fz_quote") == 0) return "\"\"x\"";
  if (strcmp(key, "fz_line") == 0) return "x\r\ny";
  if (strcmp(key, "fz_lead") == 0) return "\xd6";
  return nullptr;
}

// The grid of a text of `size` bytes: its cells (a localised text's markers
// may add a few, hence the 2), and the padding the table allows for them.
void CheckGrid(const EvTable& table, size_t size) {
  const size_t grid = static_cast<size_t>(table.GetLineCount()) * static_cast<size_t>(table.GetMaxRow());
  const size_t cells = 2 * (size + 2);
  if (grid <= cells + EvTable::kMaxPadding + EvTable::kMaxPaddingPerCell * cells) return;
  fprintf(stderr, "csv: %zu bytes loaded as %d lines of %d positions\n", size, table.GetLineCount(),
          table.GetMaxRow());
  abort();
}

void ReadTyped(const EvTable& table, int line, int pos) {
  int i = 0;
  unsigned u = 0;
  int8_t c = 0;
  uint16_t s = 0;
  long l = 0;
  float f = 0;
  double d = 0;
  table.GetValue(line, pos, i);
  table.GetValue(line, pos, u);
  table.GetValue(line, pos, c);
  table.GetValue(line, pos, s);
  table.GetValue(line, pos, l);
  table.GetValue(line, pos, f);
  table.GetValue(line, pos, d);
}

// Title look-ups scan the title row, so a table as wide as its text would
// make one per cell cost the square of the text: a few hundred cover the scan.
constexpr int kTitleLookups = 256;

// Each position once. The empty ones (a ragged table's padding: a million in
// a small text) all read alike, so only the first goes through the readers.
void ReadEverything(const EvTable& table, size_t size) {
  CheckGrid(table, size);
  // The title row and the key column both come from the first "ID" cell:
  // one search of the grid gives the two.
  int title = -1, key = -1;
  if (!table.FindCell("ID", title, key)) title = key = -1;
  bool emptyRead = false;
  int lookups = 0;
  for (int line = 0; line < table.GetLineCount(); ++line) {
    for (int pos = 0; pos < table.GetMaxRow(); ++pos) {
      const char* cell = table.GetCell(line, pos);
      if (!cell) {
        fprintf(stderr, "csv: no cell at line %d, position %d of %d x %d\n", line, pos, table.GetLineCount(),
                table.GetMaxRow());
        abort();
      }
      if (!*cell) {
        if (emptyRead) continue;
        emptyRead = true;
      }
      ReadTyped(table, line, pos);
      if (title >= 0 && lookups < kTitleLookups) {
        ++lookups;
        table.GetByTitle(line, table.GetCell(title, pos));
      }
    }
    table.GetRow(line).GetCell(0);
  }
  if (table.GetLineCount() > 0) table.GetByTitle(table.GetLineCount() - 1, "\x01 no such title");
  table.GetCell(-1, 0);
  table.GetCell(table.GetLineCount(), 0);
  if (key >= 0 && table.GetLineCount() > 1) {
    const char* k = table.GetCell(1, key);
    if (k) table.GetByKey(k, "ID");
  }
  table.FindRow("1").GetCell(0);
}

// Keeps every line as a record with its cells, the way the game's loaders do.
class Loader : public ev_base::EvTableLoader {
 public:
  ~Loader() override { DestroyRecords(); }
  bool OnTable(EvTable& table) override {
    int title = table.FindRowOf("ID");
    table.m_iTitleRow = title < 0 ? 0 : title;
    int key = table.FindColumnOf("ID");
    table.m_iKeyColumn = key < 0 ? 0 : key;
    return true;
  }
  bool OnHeader() override { return true; }
  bool OnEnd() override { return true; }
  int OnRow(int line, const EvTableRow&) override { return line % 7 == 3 ? -1 : 1; }
  int OnRecordEnd(int, void*) override { return 1; }
  void* CreateRecord() override { return new std::string(); }
  void DestroyRecord(void* record) override { delete static_cast<std::string*>(record); }
  int OnField(int, const char* title, const char*& cell, void* record) override {
    if (title && strcmp(title, "END") == 0) return -1;
    static_cast<std::string*>(record)->append(cell ? cell : "");
    return 1;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  const int n = static_cast<int>(size);
  {
    EvCsv table;
    EvMemoryArchive ar(data, n);
    if (table.LoadArchive(&ar)) ReadEverything(table, size);
  }
  {
    EvCsv table;
    EvMemoryArchive ar(data, n);
    if (table.LoadArchive(&ar, Lookup, "fz")) ReadEverything(table, size);
  }
  if (evfuzz::WriteScratchFile("fuzz.csv", data, size)) {
    Loader loader;
    loader.LoadFile("fuzz.csv");
    for (int i = 0; i < loader.RecordCount(); ++i) loader.GetRecordAt(i);
    loader.FindRecord(1);
  }
  return 0;
}
