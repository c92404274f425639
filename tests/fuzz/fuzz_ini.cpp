// Ini text as the client reads it: from a string (the inline engine
// configuration), from a file through the engine file system with the
// localisation filter (so "@>" references may name the file itself), merged
// onto a loaded document, then read back through every typed getter and
// written out again.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/data/ev_ini.h"
#include "support/fuzz_support.h"

namespace {

const char* Lookup(const char* key) {
  static const std::string kLong(300, 'w');
  if (strcmp(key, "fz_a") == 0) return "alpha";
  if (strcmp(key, "fz_quote") == 0) return "\"";
  if (strcmp(key, "fz_line") == 0) return "\n[injected]\nk = 1\n";
  if (strcmp(key, "fz_long") == 0) return kLong.c_str();
  if (strcmp(key, "fz_empty") == 0) return "";
  return nullptr;
}

void ReadEverything(EvIni& ini) {
  for (int s = 0; s < ini.SectionCount(); ++s) {
    EvIniSection* section = ini.GetSectionAt(s);
    const char* name = section->GetName();
    for (int i = 0; i < section->ItemCount(); ++i) {
      EvIniItem* item = section->GetItemAt(i);
      const char* key = item->GetKey();
      bool b = false;
      int n = 0;
      long l = 0;
      uint32_t u = 0;
      float f = 0;
      int8_t i8 = 0;
      uint16_t u16 = 0;
      ini.GetBool(name, key, b);
      ini.GetInt(name, key, n);
      ini.GetInt(name, key, l);
      ini.GetInt(name, key, i8);
      ini.GetInt(name, key, u16);
      ini.GetLong(name, key, u);
      ini.GetFloat(name, key, f);
      char text[16];
      ini.GetText(name, key, text, sizeof text);
      ini.GetStdString(name, key);
      item->GetBool();
      item->GetInt();
      item->GetUInt();
      item->GetFloat();
    }
  }
  std::string key, text;
  int type = 0;
  for (bool more = ini.FirstSection(); more; more = ini.NextSection())
    for (bool item = ini.FirstItem(&key, &text, &type); item; item = ini.NextItem(&key, &text, &type)) {
    }
}

void SaveAndReload(EvIni& ini) {
  std::string saved = ini.SaveToString();
  char small[64];
  int length = 0;
  ini.SaveToBuffer(small, sizeof small, &length);
  if (saved.empty()) return;
  EvIni again;
  if (again.LoadString(saved.c_str())) ReadEverything(again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  std::string text(reinterpret_cast<const char*>(data), size);

  {
    EvIni ini;
    if (ini.LoadString(text.c_str())) {
      ReadEverything(ini);
      SaveAndReload(ini);
    }
  }

  if (!evfuzz::WriteScratchFile("fuzz.ini", data, size)) return 0;
  EvIni ini(true);
  ini.LoadFile("fuzz.ini", Lookup, "fz", true);
  ReadEverything(ini);
  ini.MergeFile("fuzz.ini", Lookup, "fz");
  ReadEverything(ini);
  ini.GetSection("missing section");
  SaveAndReload(ini);
  return 0;
}
