#include "base/data/ev_ini.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/data/ev_archive.h"
#include "base/core/ev_assert.h"
#include "base/data/ev_file.h"
#include "base/core/ev_log.h"
#include "base/core/ev_memory.h"
#include "base/core/ev_text_util.h"
#include "base/core/ev_unicode.h"
#include "ev_doc_text.h"
#include "data/ev_doc_save.h"
#include "data/ev_file_private.h"

using ev_base::EvArchive;
using ev_base::EvFile;
using ev_base::EvLog;

namespace {

// The texts the loaders name their source with.
const char kStringSourceName[] = "字符串";
const char kArchiveSourceName[] = "arc";

inline int IniAsciiLower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Section and key names: ASCII letters fold, every other byte (the second
// byte of a double-byte character included) compares as it is.
bool EqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = IniAsciiLower(static_cast<uint8_t>(*a));
    if (ca != IniAsciiLower(static_cast<uint8_t>(*b))) return false;
    if (ca == 0) return true;
  }
}

bool IsTextTrue(const char* text) { return EqualNoCase(text, "true"); }

// The C reading of a decimal integer: blanks, a sign, digits, and a value
// held at the 32-bit limits when it does not fit.
int Decimal(const char* text) {
  long long v = strtoll(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

double Float(const char* text) { return strtod(text, nullptr); }

// Float to integer cut toward zero; a value outside the range gives the
// processor's "integer indefinite" (the lowest value) instead of undefined
// behaviour.
int CutToInt(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT_MIN;
  return static_cast<int>(v);
}

uint32_t CutToLong(double v) {
  if (!(v > -9223372036854775808.0 && v < 9223372036854775808.0)) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v)));
}

int HexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Skips the first two characters ("0x"), then reads hex digits into 32 bits;
// any other character makes the value 0.
static uint32_t EvIniParseHex(const char* text) {
  if (!text[0] || !text[1]) return 0;
  uint32_t v = 0;
  for (const char* p = text + 2; *p; ++p) {
    int d = HexDigit(static_cast<uint8_t>(*p));
    if (d < 0) return 0;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  return v;
}

namespace {

EvIniItem& SharedEmptyItem() {
  static EvIniItem* item = new EvIniItem();
  // Handed out by reference: whatever a caller wrote into it is undone, so
  // every failed look-up sees the same empty item.
  item->m_strKey.clear();
  item->m_strText.clear();
  item->m_nType = EVINI_NONE;
  return *item;
}

EvIniSection* SharedEmptySection() {
  static EvIniSection* section = new EvIniSection();
  return section;
}

// Typed conversions of the document getters.
bool DocBool(const EvIniItem& item) {
  const char* t = item.GetText();
  switch (item.GetType()) {
    case EVINI_BOOL: return IsTextTrue(t);
    case EVINI_INT: return Decimal(t) != 0;
    case EVINI_HEX: return EvIniParseHex(t) != 0;
    case EVINI_FLOAT: return Float(t) != 0.0;
    case EVINI_STRING:
      if (t[0] >= '0' && t[0] <= '9') return Decimal(t) != 0;
      return IsTextTrue(t);
  }
  return false;
}

int DocInt(const EvIniItem& item) {
  const char* t = item.GetText();
  switch (item.GetType()) {
    case EVINI_BOOL: return IsTextTrue(t) ? 1 : 0;
    case EVINI_INT: return Decimal(t);
    case EVINI_HEX: return static_cast<int>(EvIniParseHex(t));
    case EVINI_FLOAT: return CutToInt(Float(t));
    case EVINI_STRING: return Decimal(t);
  }
  return 0;
}

float DocFloat(const EvIniItem& item) {
  const char* t = item.GetText();
  switch (item.GetType()) {
    case EVINI_BOOL: return IsTextTrue(t) ? 1.0f : 0.0f;
    case EVINI_INT: return static_cast<float>(Decimal(t));
    case EVINI_HEX: return static_cast<float>(EvIniParseHex(t));
    case EVINI_FLOAT:
    case EVINI_STRING: return static_cast<float>(Float(t));
  }
  return 0.0f;
}

bool HasValue(const EvIniItem* item) {
  return item && item->GetType() >= EVINI_BOOL && item->GetType() <= EVINI_STRING;
}

// An item's value through one of the conversions above; false, leaving the
// value, when there is no item or it holds no value.
template <class T>
bool ReadDoc(const EvIniItem* item, T (*convert)(const EvIniItem&), T& value) {
  if (!HasValue(item)) return false;
  value = convert(*item);
  return true;
}

// The text an item of a kind keeps for a value, as the item itself writes it.
template <class T>
std::string ItemText(void (EvIniItem::*set)(T), T value) {
  EvIniItem probe;
  (probe.*set)(value);
  return probe.GetText();
}

// Files being loaded right now, outermost first, by their normal name. A "@>"
// reference to one of them would load it again forever; such a reference
// gets its default. The names are compared in normal form, so that "a.ini",
// "./A.INI" and "x/../a.ini" are one file: compared as written, a file naming
// itself in ten spellings was loaded once per ordering of them.
std::vector<std::string>& LoadingFiles() {
  static std::vector<std::string> files;
  return files;
}

// References reach at most this many files deep; a deeper one gets its
// default, so files that all name one another cannot multiply the work.
constexpr size_t kMaxReferenceDepth = 8;

// ASCII lower case, "/" separators, no empty or "." parts, ".." taking away
// the part before it.
std::string NormalPath(const char* name) {
  std::vector<std::string> parts;
  std::string part;
  const bool absolute = *name == '/' || *name == '\\';
  for (const char* p = name;; ++p) {
    if (*p && *p != '/' && *p != '\\') {
      part.push_back(static_cast<char>(IniAsciiLower(static_cast<uint8_t>(*p))));
      continue;
    }
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else
        parts.push_back(part);
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
    if (!*p) break;
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out.push_back('/');
    out += parts[i];
  }
  return out;
}

bool IsLoading(const char* name) {
  const std::string normal = NormalPath(name);
  for (const std::string& f : LoadingFiles())
    if (f == normal) return true;
  return false;
}

struct LoadingGuard {
  explicit LoadingGuard(const char* name) { LoadingFiles().push_back(NormalPath(name)); }
  ~LoadingGuard() { LoadingFiles().pop_back(); }
};

}  // namespace

// ---- EvLocalizeText ----------------------------------------------------------

int EvLocalizeText(const char* text, char* output, EvLangLookup lookup, const char* prefix) {
  if (!lookup || !text) return -1;
  size_t prefixLength = prefix ? strlen(prefix) : 0;
  if (prefix && prefixLength > 20) return -1;
  int length = 0;
  const char* p = text;
  while (*p) {
    if (p[0] == '$' && p[1] == 'L' && p[2] == ':') {
      const char* name = p + 3;
      const char* end = name;
      while (EvIsIdentChar(static_cast<uint8_t>(*end))) ++end;
      if (*end != '$' || end - name > 200) return -1;
      char key[20 + 1 + 200 + 1];
      int k = 0;
      if (prefix) {
        memcpy(key, prefix, prefixLength);
        k = static_cast<int>(prefixLength);
        key[k++] = '_';
      }
      memcpy(key + k, name, static_cast<size_t>(end - name));
      key[k + (end - name)] = 0;
      const char* replacement = lookup(key);
      if (!replacement) return -1;
      size_t r = strlen(replacement);
      if (output) memcpy(output + length, replacement, r);
      length += static_cast<int>(r);
      p = end + 1;
      continue;
    }
    // The plain run up to the next '$' (or the end) goes as it is: a
    // layout file is hundreds of kilobytes with a marker here and there.
    const char* dollar = strchr(p + 1, '$');
    const size_t run = dollar ? static_cast<size_t>(dollar - p) : strlen(p);
    if (output) memcpy(output + length, p, run);
    length += static_cast<int>(run);
    p += run;
  }
  if (output) output[length] = 0;
  return length;
}

// ---- EvIniItem ---------------------------------------------------------------

EvIniItem::EvIniItem(const char* key, int type, const char* text)
    : m_strKey(key ? key : ""), m_nType(type), m_strText(text ? text : "") {}

void EvIniItem::SetBool(bool value) {
  m_nType = EVINI_BOOL;
  m_strText = value ? "true" : "false";
}

void EvIniItem::SetInt(int value) {
  // The "%d" text, written directly: loading prints every integer it reads.
  char buffer[20];
  char* end = buffer + sizeof buffer;
  char* p = end;
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (value < 0) *--p = '-';
  m_nType = EVINI_INT;
  m_strText.assign(p, static_cast<size_t>(end - p));
}

void EvIniItem::SetHex(uint32_t value) {
  // The "0x%X" text, written directly.
  char buffer[20];
  char* end = buffer + sizeof buffer;
  char* p = end;
  do {
    *--p = "0123456789ABCDEF"[value & 15];
    value >>= 4;
  } while (value);
  *--p = 'x';
  *--p = '0';
  m_nType = EVINI_HEX;
  m_strText.assign(p, static_cast<size_t>(end - p));
}

void EvIniItem::SetFloat(float value) {
  // Room for every float "%f" can print (up to about 3.4e38 in full), so the
  // stored text always reads back as the value.
  char buffer[64];
  snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
  m_nType = EVINI_FLOAT;
  m_strText = buffer;
}

void EvIniItem::SetString(const char* value) {
  m_nType = EVINI_STRING;
  m_strText = value ? value : "";
}

bool EvIniItem::GetBool() const {
  if (m_nType == EVINI_STRING) return Decimal(m_strText.c_str()) != 0;
  return DocBool(*this);
}

int EvIniItem::GetInt() const { return DocInt(*this); }

uint32_t EvIniItem::GetUInt() const { return static_cast<uint32_t>(DocInt(*this)); }

float EvIniItem::GetFloat() const { return DocFloat(*this); }

// ---- EvIniSection ------------------------------------------------------------

EvIniSection::EvIniSection(const char* name, ev_base::EvIni* owner)
    : m_strName(name ? name : ""), m_pOwner(owner) {}

EvIniSection::~EvIniSection() {
  for (EvIniItem* item : m_items) delete item;
}

EvIniItem* EvIniSection::Find(const char* key) const {
  if (!key) return nullptr;
  // Folding keeps lengths, and keys of one section tend to differ at their
  // ends (Item1, Item2...): both are tested before the whole key.
  size_t length = strlen(key);
  if (length == 0) {
    for (EvIniItem* item : m_items)
      if (item->m_strKey.empty()) return item;
    return nullptr;
  }
  int last = IniAsciiLower(static_cast<uint8_t>(key[length - 1]));
  for (EvIniItem* item : m_items) {
    const std::string& k = item->m_strKey;
    if (k.size() != length || IniAsciiLower(static_cast<uint8_t>(k[length - 1])) != last) continue;
    if (EqualNoCase(k.c_str(), key)) return item;
  }
  return nullptr;
}

EvIniItem* EvIniSection::GetItem(const char* key) {
  EvIniItem* item = Find(key);
  if (item) return item;
  if (m_pOwner && m_pOwner->GetAutoCreate()) {
    item = new EvIniItem(key, EVINI_INT, "0");
    m_items.push_back(item);
    return item;
  }
  if (EvLog* log = EvFileBaseLog())
    log->Warn("INI: Cannot found item [%s / %s] in [%s]\n", GetName(), key ? key : "",
              m_pOwner ? m_pOwner->GetFileName() : "");
  return nullptr;
}

EvIniItem& EvIniSection::GetItemRef(const char* key) {
  EvIniItem* item = GetItem(key);
  return item ? *item : SharedEmptyItem();
}

EvIniItem* EvIniSection::FirstItem() {
  m_nCursor = 0;
  return NextItem();
}

EvIniItem* EvIniSection::NextItem() {
  if (m_nCursor < 0 || m_nCursor >= static_cast<int>(m_items.size())) return nullptr;
  return m_items[static_cast<size_t>(m_nCursor++)];
}

EvIniItem* EvIniSection::GetItemAt(int index) {
  if (index < 0 || index >= static_cast<int>(m_items.size()))
    EvAssertFailed("ini array overbound", __FILE__, __LINE__);
  return m_items[static_cast<size_t>(index)];
}

// ---- document text -----------------------------------------------------------

char* EvDocReadText(EvArchive* ar, int* length) {
  int n = ar->Length();
  if (n < 0) return nullptr;
  char* text = static_cast<char*>(EvMalloc(static_cast<size_t>(n) + 1));
  if (!text) return nullptr;
  if (n > 0 && ar->Serialize(text, n) != n) {
    EvFree(text);
    return nullptr;
  }
  text[n] = 0;
  if (length) *length = n;
  return text;
}

std::string EvDocErrorText(const char* kind, const char* fileName, const char* message, int line,
                           int column, const char* excerpt, int caret) {
  std::string text = "处理";
  text += kind;
  text += " '";
  text += fileName ? fileName : "";
  char where[100];
  snprintf(where, sizeof where, "' 时出错。第 %d 行，位置：%d\n    ", line, column);
  text += where;
  if (excerpt) {
    text += excerpt;
    text += "\n    ";
    int dashes = caret >= 99 ? 10 : caret;
    if (dashes > 0) text.append(static_cast<size_t>(dashes), '-');
    text += "^\n";
  }
  text += message ? message : "";
  return text;
}

void EvDocLocalize(char** text, EvLangLookup lookup, const char* prefix) {
  if (!lookup) return;
  int n = EvLocalizeText(*text, nullptr, lookup, prefix);
  if (n <= 0) return;
  char* expanded = static_cast<char*>(EvMalloc(static_cast<size_t>(n) + 1));
  if (!expanded) return;
  if (EvLocalizeText(*text, expanded, lookup, prefix) != n) {
    EvFree(expanded);
    return;
  }
  EvFree(*text);
  *text = expanded;
}

namespace ev_base {

// ---- EvIni: construction, errors, enumeration ----------------------------------

EvIni::EvIni(bool autoCreate) : m_bAutoCreate(autoCreate) {}

EvIni::~EvIni() {
  for (EvIniSection* section : m_sections) delete section;
}

void EvIni::Clear() {
  for (EvIniSection* section : m_sections) delete section;
  m_sections.clear();
  m_pCurSection = nullptr;
  m_pCurItem = nullptr;
  m_nItemCursor = 0;
  m_bLoaded = false;
  m_bAutoCreate = false;
}

void EvIni::OnError(const char* fileName, const char* message, int line, int column,
                    const char* excerpt, int caret) {
  m_strLastError = EvDocErrorText("INI", fileName, message, line, column, excerpt, caret);
}

bool EvIni::OnEnumerate(int, const char*, const char*, int, uintptr_t) { return false; }

bool EvIni::Enumerate(EnumCallback callback, uintptr_t user) {
  if (m_sections.empty()) return false;
  for (EvIniSection* section : m_sections) {
    bool go = callback ? callback(EVINI_ENUM_SECTION, section->GetName(), nullptr, 0, user)
                       : OnEnumerate(EVINI_ENUM_SECTION, section->GetName(), nullptr, 0, user);
    if (!go) return false;
    for (EvIniItem* item : section->m_items) {
      go = callback
               ? callback(EVINI_ENUM_ITEM, item->GetKey(), item->GetText(), item->GetType(), user)
               : OnEnumerate(EVINI_ENUM_ITEM, item->GetKey(), item->GetText(), item->GetType(),
                             user);
      if (!go) return false;
    }
  }
  return true;
}

bool EvIniWriteEntry(int kind, const char* name, const char* text, int type, uintptr_t user) {
  EvArchive* ar = reinterpret_cast<EvArchive*>(user);
  if (!ar || !name || !*name) return true;
  // Written piece by piece: a line of any length comes out whole.
  std::string line;
  if (kind == EVINI_ENUM_SECTION) {
    line = "\n[";
    line += name;
    line += "]\n";
  } else {
    line = name;
    line += type == EVINI_STRING ? " = \"" : " = ";
    line += text ? text : "";
    line += type == EVINI_STRING ? "\"\n" : "\n";
  }
  ar->Serialize(&line[0], static_cast<int>(line.size()));
  // A failed write ends the walk, so the save reports it.
  return ar->Error() == 0;
}

// ---- EvIni: loading ----------------------------------------------------------

bool EvIni::LoadText(char* text, int, EvLangLookup lookup, const char* prefix,
                     const char* name) {
  EvDocLocalize(&text, lookup, prefix);
  m_pszParseName = name;
  bool ok = EvIniParser::Parse(*this, text);
  m_pszParseName = "";
  EvFree(text);
  if (!ok) return false;
  m_strFileName = name;
  m_bLoaded = true;
  m_pCurSection = nullptr;
  m_pCurItem = nullptr;
  return true;
}

bool EvIni::LoadFile(const char* fileName, EvLangLookup lookup, const char* prefix,
                     bool autoCreate) {
  Clear();
  m_bAutoCreate = autoCreate;
  EvFile* fs = EvFileInstalled();
  EvArchive* ar = fileName ? fs->OpenRead(fileName, 0) : nullptr;
  if (!ar) {
    m_strLastError = "文件找不到或者打不开。";
    return false;
  }
  int length = 0;
  char* text = EvDocReadText(ar, &length);
  fs->CloseArchive(ar);
  if (!text) {
    m_strLastError = "文件读取错误";
    return false;
  }
  std::string name = fileName;  // the caller's text may live in this document
  LoadingGuard guard(name.c_str());
  return LoadText(text, length, lookup, prefix, name.c_str());
}

bool EvIni::LoadArchive(EvArchive* pArc, EvLangLookup lookup, const char* prefix,
                        bool autoCreate) {
  EV_ASSERT(pArc!=NULL);
  Clear();
  m_bAutoCreate = autoCreate;
  int length = 0;
  char* text = EvDocReadText(pArc, &length);
  if (!text) {
    m_strLastError = "文件读取错误";
    return false;
  }
  return LoadText(text, length, lookup, prefix, kArchiveSourceName);
}

bool EvIni::LoadString(const char* text) {
  Clear();
  if (!text) return false;
  m_pszParseName = kStringSourceName;
  bool ok = EvIniParser::Parse(*this, text);
  m_pszParseName = "";
  if (!ok) return false;
  m_strFileName = kStringSourceName;
  m_bLoaded = true;
  m_pCurSection = nullptr;
  m_pCurItem = nullptr;
  return true;
}

bool EvIni::MergeFile(const char* fileName, EvLangLookup lookup, const char* prefix) {
  if (!fileName) return false;
  EvFile* fs = EvFileInstalled();
  EvArchive* ar = fs->OpenRead(fileName, 0);
  if (!ar) return false;
  int length = 0;
  char* text = EvDocReadText(ar, &length);
  fs->CloseArchive(ar);
  if (!text) {
    m_strLastError = "文件读取错误";
    return false;
  }
  std::string name = fileName;
  LoadingGuard guard(name.c_str());
  EvIni other;
  if (!other.LoadText(text, length, lookup, prefix, name.c_str())) return false;
  for (EvIniSection* section : other.m_sections) {
    const char* sectionName = section->GetName();
    if (!*sectionName) continue;
    for (EvIniItem* item : section->m_items) {
      const char* key = item->GetKey();
      if (!*key) break;
      switch (item->GetType()) {
        case EVINI_BOOL: SetBool(sectionName, key, item->GetBool(), true); break;
        case EVINI_INT: SetInt(sectionName, key, item->GetInt(), true); break;
        case EVINI_HEX: SetHex(sectionName, key, item->GetUInt(), true); break;
        case EVINI_FLOAT: SetFloat(sectionName, key, item->GetFloat(), true); break;
        case EVINI_STRING: SetString(sectionName, key, item->GetText(), true); break;
      }
    }
  }
  return true;
}

// ---- EvIni: saving -----------------------------------------------------------

bool EvIni::SaveToArchive(EvArchive* ar) {
  return Enumerate(EvIniWriteEntry, reinterpret_cast<uintptr_t>(ar));
}

bool EvIni::SaveFile(const char* fileName, bool forceWritable) {
  if (!fileName) return false;
  int flags = EVFILE_WRITE_TEXT | (forceWritable ? EVFILE_WRITE_FORCE : 0);
  // Written beside the file and renamed over it: a save cut short leaves
  // the old settings.
  return EvDocSaveReplacing(fileName, flags, [this](EvArchive* ar) { return SaveToArchive(ar); });
}

bool EvIni::Save() {
  if (!m_bAutoCreate) return true;
  std::string name = m_strFileName;
  return SaveFile(name.c_str(), false);
}

bool EvIni::SaveToBuffer(char* buffer, int size, int* length) {
  EvMemoryArchive ar;
  ar.BeginWrite(4000);
  SaveToArchive(&ar);
  char zero = 0;
  ar.Serialize(&zero, 1);
  int n = ar.Length();
  if (length) *length = n;
  if (!buffer || n >= size) return false;
  memcpy(buffer, ar.GetBuffer(), static_cast<size_t>(n));
  return true;
}

std::string EvIni::SaveToString() {
  EvMemoryArchive ar;
  ar.BeginWrite(4000);
  if (!SaveToArchive(&ar)) return std::string();
  return std::string(reinterpret_cast<const char*>(ar.GetBuffer()),
                     static_cast<size_t>(ar.Length()));
}

// ---- EvIni: look-up ----------------------------------------------------------

EvIniSection* EvIni::FindSection(const char* name) {
  if (!name) return m_pCurSection;
  if (m_pCurSection && EqualNoCase(m_pCurSection->GetName(), name)) return m_pCurSection;
  m_pCurSection = nullptr;
  for (EvIniSection* section : m_sections) {
    if (EqualNoCase(section->GetName(), name)) {
      m_pCurSection = section;
      break;
    }
  }
  return m_pCurSection;
}

EvIniItem* EvIni::GetItem(const char* section, const char* key) {
  EvIniSection* s = FindSection(section);
  if (!s) return nullptr;
  EvIniItem* item = s->Find(key);
  if (item) m_pCurItem = item;
  return item;
}

bool EvIni::FindItem(const char* section, const char* key) {
  return GetItem(section, key) != nullptr;
}

int EvIni::GetItemType(const char* section, const char* key) {
  EvIniItem* item = GetItem(section, key);
  return item ? item->GetType() : EVINI_NONE;
}

const char* EvIni::GetString(const char* section, const char* key) {
  EvIniItem* item = GetItem(section, key);
  return item ? item->GetText() : nullptr;
}

std::string EvIni::GetStdString(const char* section, const char* key) {
  EvIniItem* item = GetItem(section, key);
  return item ? item->m_strText : std::string();
}

bool EvIni::GetText(const char* section, const char* key, char* buffer, int size) {
  if (!buffer || size <= 0) return false;
  EvIniItem* item = GetItem(section, key);
  if (!item) {
    buffer[0] = 0;
    return false;
  }
  size_t n = item->m_strText.size();
  if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
  memcpy(buffer, item->m_strText.data(), n);
  buffer[n] = 0;
  return true;
}

bool EvIni::GetBool(const char* section, const char* key, bool& value) {
  return ReadDoc(GetItem(section, key), &DocBool, value);
}

bool EvIni::GetInt(const char* section, const char* key, int& value) {
  return ReadDoc(GetItem(section, key), &DocInt, value);
}

namespace {

// The int form, converted to the caller's integer type.
template <class T>
bool GetIntAs(EvIni& ini, const char* section, const char* key, T& value) {
  int v;
  if (!ini.GetInt(section, key, v)) return false;
  value = static_cast<T>(v);
  return true;
}

}  // namespace

bool EvIni::GetInt(const char* section, const char* key, int8_t& value) {
  return GetIntAs(*this, section, key, value);
}

bool EvIni::GetInt(const char* section, const char* key, uint8_t& value) {
  return GetIntAs(*this, section, key, value);
}

bool EvIni::GetInt(const char* section, const char* key, int16_t& value) {
  return GetIntAs(*this, section, key, value);
}

bool EvIni::GetInt(const char* section, const char* key, uint16_t& value) {
  return GetIntAs(*this, section, key, value);
}

bool EvIni::GetInt(const char* section, const char* key, long& value) {
  return GetIntAs(*this, section, key, value);
}

bool EvIni::GetLong(const char* section, const char* key, uint32_t& value) {
  EvIniItem* item = GetItem(section, key);
  if (!HasValue(item)) return false;
  if (item->GetType() == EVINI_FLOAT)
    value = CutToLong(Float(item->GetText()));
  else
    value = static_cast<uint32_t>(DocInt(*item));
  return true;
}

bool EvIni::GetFloat(const char* section, const char* key, float& value) {
  return ReadDoc(GetItem(section, key), &DocFloat, value);
}

// ---- EvIni: iteration --------------------------------------------------------

EvIniSection* EvIni::GetSectionAt(int index) {
  if (index < 0 || index >= static_cast<int>(m_sections.size()))
    EvAssertFailed("ini array overbound", __FILE__, __LINE__);
  return m_sections[static_cast<size_t>(index)];
}

bool EvIni::FirstSection(std::string* name) {
  m_pCurSection = m_sections.empty() ? nullptr : m_sections[0];
  m_nItemCursor = 0;
  if (!m_pCurSection) return false;
  if (name) *name = m_pCurSection->m_strName;
  return true;
}

bool EvIni::NextSection(std::string* name) {
  if (!m_pCurSection) return false;
  size_t i = 0;
  while (i < m_sections.size() && m_sections[i] != m_pCurSection) ++i;
  m_nItemCursor = 0;
  m_pCurSection = i + 1 < m_sections.size() ? m_sections[i + 1] : nullptr;
  if (!m_pCurSection) return false;
  if (name) *name = m_pCurSection->m_strName;
  return true;
}

bool EvIni::FirstItem(std::string* key, std::string* text, int* type) {
  m_nItemCursor = 0;
  return NextItem(key, text, type);
}

bool EvIni::NextItem(std::string* key, std::string* text, int* type) {
  if (!m_pCurSection) return false;
  if (m_nItemCursor < 0 || m_nItemCursor >= m_pCurSection->ItemCount()) return false;
  EvIniItem* item = m_pCurSection->m_items[static_cast<size_t>(m_nItemCursor++)];
  m_pCurItem = item;
  if (key) *key = item->m_strKey;
  if (text) *text = item->m_strText;
  if (type) *type = item->m_nType;
  return true;
}

EvIniSection* EvIni::GetSection(const char* name) {
  EvIniSection* section = FindSection(name);
  if (section) return section;
  if (m_bAutoCreate && name) {
    AddSection(name);
    return m_pCurSection;
  }
  if (EvLog* log = EvFileBaseLog())
    log->Warn("INI: Cannot found section [%s] in [%s]\n", name ? name : "", GetFileName());
  return SharedEmptySection();
}

// ---- EvIni: changes ----------------------------------------------------------

bool EvIni::AddSection(const char* name) {
  if (!name) name = "";
  if (FindSection(name)) return false;
  EvIniSection* section = new EvIniSection(name, this);
  m_sections.push_back(section);
  m_pCurSection = section;
  return true;
}

EvIniItem* EvIni::AddTyped(const char* section, const char* key, int type, const char* text) {
  EvIniSection* s = FindSection(section);
  if (!s || !key || s->Find(key)) return nullptr;
  EvIniItem* item = new EvIniItem(key, type, text);
  s->m_items.push_back(item);
  m_pCurItem = item;
  return item;
}

bool EvIni::AddBool(const char* section, const char* key, bool value) {
  return AddTyped(section, key, EVINI_BOOL, value ? "true" : "false") != nullptr;
}

bool EvIni::AddInt(const char* section, const char* key, int value) {
  return AddTyped(section, key, EVINI_INT, ItemText(&EvIniItem::SetInt, value).c_str()) != nullptr;
}

bool EvIni::AddHex(const char* section, const char* key, uint32_t value) {
  return AddTyped(section, key, EVINI_HEX, ItemText(&EvIniItem::SetHex, value).c_str()) != nullptr;
}

bool EvIni::AddFloat(const char* section, const char* key, float value) {
  return AddTyped(section, key, EVINI_FLOAT, ItemText(&EvIniItem::SetFloat, value).c_str()) != nullptr;
}

bool EvIni::AddItem(const char* section, const char* key, const char* value) {
  if (!value) value = "";
  if (value[0] != '@' || value[1] != '>') return AddTyped(section, key, EVINI_STRING, value);
  // "@>file:section:key:default"; an empty part between colons counts, an
  // empty part after a final colon does not.
  std::vector<std::string> parts;
  const char* p = value + 2;
  for (;;) {
    const char* colon = strchr(p, ':');
    if (!colon) {
      if (*p) parts.emplace_back(p);
      break;
    }
    parts.emplace_back(p, static_cast<size_t>(colon - p));
    p = colon + 1;
  }
  if (parts.size() != 4) return AddTyped(section, key, EVINI_STRING, value);
  // The referenced document is loaded before our section is looked up, so
  // nothing of it disturbs our cursors.
  std::string resolved = parts[3];
  if (LoadingFiles().size() >= kMaxReferenceDepth) {
    if (EvLog* log = EvFileBaseLog())
      log->Warn("INI: reference to [%s] nested too deep, default taken\n", parts[0].c_str());
  } else if (!IsLoading(parts[0].c_str())) {
    EvIni other;
    if (other.LoadFile(parts[0].c_str())) {
      const char* found = other.GetString(parts[1].c_str(), parts[2].c_str());
      if (found) resolved = found;
    }
  }
  return AddTyped(section, key, EVINI_STRING, resolved.c_str()) != nullptr;
}

int EvIni::SetTyped(const char* section, const char* key, int type, const char* text,
                   bool create) {
  EvIniItem* item = GetItem(section, key);
  if (item) {
    item->m_nType = type;
    item->m_strText = text;
    return 1;
  }
  if (!create || !key) return 0;
  if (section)
    AddSection(section);
  else if (!m_pCurSection)
    return 0;
  return 2;
}

bool EvIni::SetBool(const char* section, const char* key, bool value, bool create) {
  int r = SetTyped(section, key, EVINI_BOOL, value ? "true" : "false", create);
  if (r == 2) AddBool(section, key, value);
  return r != 0;
}

bool EvIni::SetInt(const char* section, const char* key, int value, bool create) {
  int r = SetTyped(section, key, EVINI_INT, ItemText(&EvIniItem::SetInt, value).c_str(), create);
  if (r == 2) AddInt(section, key, value);
  return r != 0;
}

bool EvIni::SetHex(const char* section, const char* key, uint32_t value, bool create) {
  int r = SetTyped(section, key, EVINI_HEX, ItemText(&EvIniItem::SetHex, value).c_str(), create);
  if (r == 2) AddHex(section, key, value);
  return r != 0;
}

bool EvIni::SetFloat(const char* section, const char* key, float value, bool create) {
  int r = SetTyped(section, key, EVINI_FLOAT, ItemText(&EvIniItem::SetFloat, value).c_str(), create);
  if (r == 2) AddFloat(section, key, value);
  return r != 0;
}

bool EvIni::SetString(const char* section, const char* key, const char* value, bool create) {
  if (!value) value = "";
  std::string copy = value;  // the value may be the text of the item we change
  int r = SetTyped(section, key, EVINI_STRING, copy.c_str(), create);
  if (r == 2) AddItem(section, key, copy.c_str());
  return r != 0;
}

bool EvIni::DeleteItem(const char* section, const char* key, bool all) {
  EvIniSection* s = FindSection(section);
  if (!s || !key) return false;
  bool removed = false;
  for (size_t i = 0; i < s->m_items.size();) {
    EvIniItem* item = s->m_items[i];
    if (EqualNoCase(item->GetKey(), key)) {
      if (item == m_pCurItem) m_pCurItem = nullptr;
      delete item;
      s->m_items.erase(s->m_items.begin() + static_cast<long>(i));
      if (static_cast<int>(i) < s->m_nCursor) --s->m_nCursor;
      if (s == m_pCurSection && static_cast<int>(i) < m_nItemCursor) --m_nItemCursor;
      removed = true;
      if (!all) break;
    } else {
      ++i;
    }
  }
  return removed || all;
}

bool EvIni::DeleteSection(const char* name) {
  if (!name) return false;
  for (size_t i = 0; i < m_sections.size(); ++i) {
    EvIniSection* s = m_sections[i];
    if (!EqualNoCase(s->GetName(), name)) continue;
    if (s == m_pCurSection) m_pCurSection = nullptr;
    for (EvIniItem* item : s->m_items)
      if (item == m_pCurItem) m_pCurItem = nullptr;
    delete s;
    m_sections.erase(m_sections.begin() + static_cast<long>(i));
    return true;
  }
  return false;
}

}  // namespace ev_base

// ---- EvIniParser ---------------------------------------------------------------

namespace {

bool IsWhite(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Key bytes: letters, digits and 0x5F..0x7F (underscore, backquote, braces,
// vertical bar, tilde, DEL).
bool IsKeyChar(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         (c >= 0x5F && c <= 0x7F);
}

bool IsLead(int c) { return c >= 0x80 && EvIsDBCSLeadByte(static_cast<uint8_t>(c)); }

class IniReader {
 public:
  IniReader(ev_base::EvIni& doc, const char* text, const char* name)
      : m_doc(doc), m_name(name), m_start(text), m_next(text) {}

  bool Run();

 private:
  // One character of look-ahead: Peek takes the next byte from the text (it
  // counts for line and column) and keeps it until Take hands it out. The
  // position an error reports is the byte taken last.
  int Peek() {
    if (!m_buffered) {
      m_char = static_cast<uint8_t>(*m_next);
      if (m_char == 0) return 0;
      ++m_next;
      if (m_char == '\n') {
        ++m_line;
        m_column = 0;
      } else if (m_char == '\r') {
        m_column = 0;
      } else {
        ++m_column;
      }
      m_buffered = true;
    }
    return m_char;
  }
  int Take() {
    int c = Peek();
    m_buffered = false;
    return c;
  }
  // The byte after the one held in the look-ahead, without taking it.
  int After() const { return m_buffered ? static_cast<uint8_t>(*m_next) : 0; }
  bool AtEnd() { return Peek() == 0; }

  void SkipWhite() {
    while (IsWhite(Peek())) Take();
  }
  bool AtComment() {
    int c = Peek();
    return c == '#' || c == ';' || (c == '/' && After() == '/');
  }
  void SkipLine() {
    for (int c = Peek(); c && c != '\r' && c != '\n'; c = Peek()) Take();
  }
  // Spaces and tabs, then the end of the line or text, or a comment.
  bool RestOfLineEmpty() {
    while (Peek() == ' ' || Peek() == '\t') Take();
    int c = Peek();
    if (c == 0 || c == '\r' || c == '\n') return true;
    if (AtComment()) {
      SkipLine();
      return true;
    }
    return false;
  }

  bool Fail(const char* message);
  bool ReadSection();
  bool ReadItem();

  ev_base::EvIni& m_doc;
  const char* m_name;  // the source name errors report
  const char* m_start;
  const char* m_next;  // next byte not yet taken
  int m_char = 0;
  bool m_buffered = false;
  int m_line = 0;
  int m_column = 0;
};

bool IniReader::Fail(const char* message) {
  const char* pos = m_next > m_start ? m_next - 1 : m_start;
  // Start of the line holding the position, one character at a time.
  const char* start = pos;
  while (start > m_start) {
    const char* prev = EvPrevChar(m_start, start);
    if (!prev || *prev == '\r' || *prev == '\n') break;
    start = prev;
  }
  // At most 20 bytes before the position.
  while (pos - start > 20) start += (IsLead(static_cast<uint8_t>(*start)) && start[1]) ? 2 : 1;
  char excerpt[40];
  int copied = 0;
  int caret = 0;
  for (const char* p = start; *p && *p != '\r' && *p != '\n' && copied < 30;) {
    int width = (IsLead(static_cast<uint8_t>(*p)) && p[1]) ? 2 : 1;
    if (p <= pos && pos < p + width) caret = copied;
    for (int i = 0; i < width; ++i) excerpt[copied++] = *p++;
  }
  excerpt[copied] = 0;
  m_doc.OnError(m_name, message, m_line, m_column, excerpt, caret);
  return false;
}

bool IniReader::Run() {
  for (;;) {
    SkipWhite();
    if (AtEnd()) return true;
    if (AtComment()) {
      SkipLine();
      continue;
    }
    if (Peek() == '[') {
      if (!ReadSection()) return false;
    } else {
      if (!ReadItem()) return false;
    }
  }
}

bool IniReader::ReadSection() {
  Take();  // "["
  SkipWhite();
  if (AtEnd()) return Fail("区未关闭。");
  std::string name;
  for (;;) {
    int c = Peek();
    if (c == 0) return Fail("区未关闭。");
    if (c == ']') break;
    Take();
    name += static_cast<char>(c);
    if (IsLead(c)) {
      int trail = Peek();
      if (trail == 0) return Fail("区未关闭。");
      Take();
      name += static_cast<char>(trail);
    }
  }
  Take();  // "]"
  while (!name.empty() && IsWhite(static_cast<uint8_t>(name.back()))) name.pop_back();
  if (!RestOfLineEmpty()) {
    Take();
    return Fail("区定义的后方不能出现其他字符。");
  }
  m_doc.AddSection(name.c_str());
  return true;
}

bool IniReader::ReadItem() {
  int c = Take();
  if (!IsKeyChar(c)) return Fail("项包含了错误的字符。");
  const char* keyStart = m_next - 1;
  while (IsKeyChar(Peek())) Take();
  std::string key(keyStart, static_cast<size_t>(m_next - (m_buffered ? 1 : 0) - keyStart));
  SkipWhite();
  if (AtEnd()) return Fail("项名后面应该有等号。");
  if (Peek() != '=') return Fail("项名和项值之间必须用等号相连。");
  Take();
  SkipWhite();
  if (AtEnd()) return Fail("项必须有值。");

  bool added;
  c = Peek();
  if (c == '"') {
    Take();
    // The bytes between the quotes are the value as they stand.
    const char* valueStart = m_next;
    for (;;) {
      int b = Take();
      if (b == 0) return Fail("字符串未结束。");
      if (b == '"') break;
      if (b == '\\' || IsLead(b)) {
        if (Take() == 0) return Fail("字符串未结束。");
      }
    }
    std::string value(valueStart, static_cast<size_t>(m_next - 1 - valueStart));
    added = m_doc.AddItem(nullptr, key.c_str(), value.c_str());
  } else if (c == '0' && After() == 'x') {
    Take();
    Take();
    uint32_t v = 0;
    for (int d; (d = HexDigit(Peek())) >= 0; Take()) v = (v << 4) | static_cast<uint32_t>(d);
    added = m_doc.AddHex(nullptr, key.c_str(), v);
  } else if (c == '-' || (c >= '0' && c <= '9')) {
    bool negative = false;
    if (c == '-') {
      negative = true;
      Take();
      SkipWhite();
      if (AtEnd()) return Fail("数字格式错误。");
    }
    uint32_t whole = 0;
    for (int d = Peek(); d >= '0' && d <= '9'; d = Peek()) {
      Take();
      whole = whole * 10u + static_cast<uint32_t>(d - '0');
    }
    if (Peek() == '.') {
      Take();
      float v = static_cast<float>(static_cast<int32_t>(whole));
      float place = 1.0f;
      for (int d = Peek(); d >= '0' && d <= '9'; d = Peek()) {
        Take();
        place /= 10.0f;
        v += static_cast<float>(d - '0') * place;
      }
      added = m_doc.AddFloat(nullptr, key.c_str(), negative ? -v : v);
    } else {
      int32_t v = static_cast<int32_t>(negative ? 0u - whole : whole);
      added = m_doc.AddInt(nullptr, key.c_str(), v);
    }
  } else {
    // "true" / "false" only when a separator follows; otherwise a word.
    bool isBool = false;
    bool value = false;
    if (c == 't' || c == 'f') {
      const char* word = c == 't' ? "true" : "false";
      size_t n = strlen(word);
      const char* rest = m_next - 1;  // the look-ahead byte
      if (strncmp(rest, word, n) == 0) {
        int f = static_cast<uint8_t>(rest[n]);
        if (f == 0 || IsWhite(f) || f == '#' || f == ';' || (f == '/' && rest[n + 1] == '/')) {
          isBool = true;
          value = c == 't';
          for (size_t i = 0; i < n; ++i) Take();
        }
      }
    }
    if (isBool) {
      added = m_doc.AddBool(nullptr, key.c_str(), value);
    } else if (IsKeyChar(c)) {
      const char* textStart = m_next - 1;  // the look-ahead byte
      for (int b = Peek(); b && b != ' ' && b != '\r' && b != '\n' && b != '#' && b != ';' &&
                           !(b == '/' && After() == '/');
           b = Peek()) {
        Take();
        if (b == '\\' && Take() == 0) return Fail("字符串未结束。");
      }
      const char* textEnd = m_buffered ? m_next - 1 : m_next;
      std::string text(textStart, static_cast<size_t>(textEnd - textStart));
      added = m_doc.AddItem(nullptr, key.c_str(), text.c_str());
    } else {
      Take();
      return Fail("值包含了错误的字符。");
    }
  }
  if (!added) return Fail("同一区内的项名重复。");
  if (!RestOfLineEmpty()) {
    Take();
    return Fail("项定义的后方不能出现其他字符。");
  }
  return true;
}

}  // namespace

bool EvIniParser::Parse(ev_base::EvIni& document, const char* text) {
  if (!text) return false;
  IniReader reader(document, text, document.ParseName());
  return reader.Run();
}
