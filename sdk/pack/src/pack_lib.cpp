#include "pack/pack_lib.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pack/compress.h"
#include "pack/pack_file.h"
#include "pack/unpack_file.h"
#include "pack_env.h"

const char* const CPackErrStd::kStateTexts[4] = {
    "577a3d585ba75a281a23afc379ae3d30c83",  // closed properly
    "f52062d351c34feafe5104027ac6e94b070",  // being built or patched
    "ec1b0ffc6cd595e043a331454c396d85a48",  // in use
    "c5ddf60922d45ce13784c046002f96196ba",  // being repaired
};

namespace {

// Entry names come from pack files: never let one write outside the
// working directory.
bool IsSafeRelativeName(const std::string& name) {
  if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
  if (name.size() > 1 && name[1] == ':') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

CPackErrStd::~CPackErrStd() {
  CloseAll();
  for (CCompress* c : m_strategies) delete c;
  m_strategies.clear();
  for (CPack* t : m_types) delete t;
  m_types.clear();
}

CPackErr& CPackErrStd::Report(std::string text) {
  fwrite(text.data(), 1, text.size(), stdout);
  return *this;
}

bool CPackErrStd::Init() {
  m_types.push_back(new CNormalPack);
  m_strategies.push_back(new CNULLCompress);
  m_strategies.push_back(new CDeriveCompress<CLzoArithmetic>);
  m_strategies.push_back(new CDeriveCompress<CZlibArithmetic>);
  return true;
}

// ---------------------------------------------------------------------------
// Lists

bool CPackErrStd::IsPackageOpen(const char* name) { return FindPackage(name) != nullptr; }

CPack* CPackErrStd::FindPackage(const char* name) {
  for (CPack* p : m_packs)
    if (strcmp(p->GetName(), name) == 0) return p;
  return nullptr;
}

bool CPackErrStd::ClosePackage(const char* name) { return ClosePack(FindPackage(name)); }

bool CPackErrStd::ClosePack(CPack* pack) {
  auto it = std::find(m_packs.begin(), m_packs.end(), pack);
  if (!pack || it == m_packs.end()) return false;
  m_packs.erase(it);
  delete pack;
  return true;
}

void CPackErrStd::FlushAll() {
  for (CPack* p : m_packs) p->Flush();
}

void CPackErrStd::CloseAll() {
  std::vector<CPack*> packs;
  packs.swap(m_packs);
  for (CPack* p : packs) delete p;
}

CCompress* CPackErrStd::FindCompress(int mode, int version) {
  return FindCompressIn(&m_strategies, mode, version);
}

CPack* CPackErrStd::CreateFormat(const std::string& tag, int32_t version) {
  for (CPack* t : m_types)
    if (t->CheckHeader(tag, version)) return t->CreateInstance();
  return nullptr;
}

int CPackErrStd::ReadState(CPackFile* file) {
  char raw[kStateTextSize + 1] = {};
  const int got = file->Read(kStateTextSize, raw);
  if (got != kStateTextSize) return kStateNone;
  const size_t length = strnlen(raw, kStateTextSize);
  for (int i = 0; i < 4; ++i)
    if (strlen(kStateTexts[i]) == length && memcmp(kStateTexts[i], raw, length) == 0) return i;
  return kStateNone;
}

// ---------------------------------------------------------------------------
// Opening and creating

bool CPackErrStd::OpenPackage(const char* name, int state, const char* mode, bool inMemory) {
  if (IsPackageOpen(name)) return true;
  CPackFile* file = inMemory ? static_cast<CPackFile*>(new CMemoryPackFile)
                             : static_cast<CPackFile*>(new CFlagPackFile);
  bool opened = file->Open(name, mode);
  if (!opened && file->Open(name, "rb")) {
    file->Close();
    file->SetOpened(false);
    pack_env::MakeWritable(name);
    opened = file->Open(name, mode);
  }
  if (!opened) {
    Report("Cannot open package [").Report(name).Report("]\n");
    delete file;
    return false;
  }
  file->SetOpened(true);
  if (!AttachPackage(file, state)) {
    delete file;
    return false;
  }
  return true;
}

bool CPackErrStd::AttachPackage(CPackFile* file, int state) {
  if (ReadState(file) == kStateNone) return false;

  const int position = file->Tell();
  uint8_t count[4];
  if (file->Read(4, count) != 4) return false;
  const uint32_t tagLength = uint32_t(count[0]) | uint32_t(count[1]) << 8 |
                             uint32_t(count[2]) << 16 | uint32_t(count[3]) << 24;
  // No pack type has a tag this long; do not read a huge count.
  if (tagLength > 256) return false;
  char tagBytes[257] = {};
  if (file->Read(int(tagLength), tagBytes) != int(tagLength)) return false;
  uint8_t v[4];
  if (file->Read(4, v) != 4) return false;
  const int32_t version =
      int32_t(uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 | uint32_t(v[3]) << 24);
  file->Seek(position, 0);

  CPack* pack = CreateFormat(std::string(tagBytes, strnlen(tagBytes, tagLength)), version);
  if (!pack) return false;
  CNormalPack* normal = static_cast<CNormalPack*>(pack);
  normal->Attach(file, &m_strategies);
  if (!(m_repairing ? normal->LoadForRepair() : normal->Load())) {
    // The caller still owns the file.
    normal->Detach();
    delete pack;
    return false;
  }
  // The new state text goes in only once the pack is known to be sound, so
  // a file that is refused is left exactly as it was.
  if (state > 0 && state < 4 && file->Seek(kStateTextSize, 0) == 0)
    file->SetStateFlag(kStateTexts[state], kStateTexts[0], -kStateTextSize);
  m_packs.push_back(pack);
  return true;
}

bool CPackErrStd::CreatePackage(const char* name, bool inMemory, int capacity) {
  if (IsPackageOpen(name)) return false;
  CPackFile* file;
  if (inMemory) {
    CFlagMemoryPackFile* memory = new CFlagMemoryPackFile;
    if (!memory->ReserveExact(capacity)) {
      delete memory;
      return false;
    }
    file = memory;
  } else {
    file = new CFlagPackFile;
  }
  if (!file->Create(name)) {
    delete file;
    return false;
  }
  file->SetOpened(true);
  file->SetStateFlag(kStateTexts[1], kStateTexts[0], 0);
  if (file->Seek(kStateTextSize, 0) != 0) {
    delete file;
    return false;
  }
  CNormalPack* pack = new CNormalPack;
  pack->Attach(file, &m_strategies);
  if (!pack->InitNew()) {
    PackErrorChannel().WriteString(std::string("Can't create package [") + name + "]\n");
    delete pack->Detach();
    delete pack;
    return false;
  }
  pack->SetTimeRange(0, 0xFFFFFFFFu);
  m_packs.push_back(pack);
  return true;
}

// ---------------------------------------------------------------------------
// State queries

int CPackErrStd::GetPackageState(const char* name) {
  CAnsiPackFile file;
  if (!file.Open(name, "rb")) return kStateNone;
  const int state = ReadState(&file);
  file.Close();
  return state;
}

bool CPackErrStd::IsPackageFile(const char* name) {
  if (IsPackageOpen(name)) return true;
  return GetPackageState(name) != kStateNone;
}

bool CPackErrStd::IsPackageFileOnDisk(const char* name) {
  if (IsPackageOpen(name)) return true;
  CAnsiPackFile file;
  if (!file.Open(name, "rb")) return false;
  const int state = ReadState(&file);
  file.Close();
  return state != kStateNone;
}

// ---------------------------------------------------------------------------
// Maintenance

bool CPackErrStd::DeletePackage(const char* name) {
  const std::string keep = name;
  ClosePackage(keep.c_str());
  return pack_env::DeleteFile(keep.c_str());
}

bool CPackErrStd::DeletePackageOf(CPack* pack) {
  if (!pack) return false;
  return DeletePackage(std::string(pack->GetName()).c_str());
}

bool CPackErrStd::ExtractFile(CPack* pack, const char* entryName) {
  PackEntry* entry = pack->FindEntry(entryName);
  if (!entry) {
    Report(entryName).Report(" no find!");
    return false;
  }
  if (!IsSafeRelativeName(entry->Name.str())) {
    PackErrorChannel().WriteString(std::string("Refused entry name [") + entry->Name + "]\n");
    return false;
  }
  // The size comes from the file table: nothing that large is taken before
  // it is known that the stored bytes can hold it.
  if (!OriginSizePlausible(*entry)) {
    PackErrorChannel().WriteString(std::string("Can't read entry [") + entry->Name + "]\n");
    return false;
  }
  PackBuffer bytes;
  if (!bytes.Reserve(entry->OriginSize > 0 ? entry->OriginSize : 1)) return false;
  // A file that cannot be read is not written: its bytes would be garbage.
  if (!pack->ReadEntryData(entry, bytes.Data())) {
    PackErrorChannel().WriteString(std::string("Can't read entry [") + entry->Name + "]\n");
    return false;
  }
  CAnsiPackFile out;
  if (!out.Create(entry->Name.c_str())) return false;
  const bool ok = out.Write(bytes.Data(), entry->OriginSize) == entry->OriginSize && out.Flush();
  out.Close();
  if (!ok) {
    PackErrorChannel().WriteString(std::string("Can't write file [") + entry->Name + "]\n");
    pack_env::DeleteFile(entry->Name.c_str());
    return false;
  }
  return true;
}

bool CPackErrStd::ExtractFileByName(const char* packName, const char* entryName) {
  CPack* pack = FindPackage(packName);
  if (!pack) {
    Report("Not package is open!");
    return false;
  }
  return ExtractFile(pack, entryName);
}

bool CPackErrStd::ExtractFromAny(const char* entryName) {
  for (CPack* p : m_packs)
    if (ExtractFile(p, entryName)) return true;
  return false;
}

bool CPackErrStd::ExtractAll(const char* packName) {
  if (!IsPackageOpen(packName) && !OpenPackage(packName, 0, "rb", false))
    Report(packName).Report("not find!");
  CPack* pack = FindPackage(packName);
  if (!pack) return false;
  std::vector<PackEntry*> entries;
  pack->GetEntries(entries, true);
  bool ok = true;
  for (PackEntry* e : entries) {
    if (!FindPackage(packName)) {
      Report("Not package is open!");
      return false;
    }
    if (!ExtractFile(pack, e->Name.c_str())) ok = false;
  }
  return ok;
}

bool CPackErrStd::RepairPackage(const char* name) {
  // A pack that is not open yet is read for repair: the entries its table
  // names wrongly go, the others stay.
  m_repairing = true;
  OpenPackage(name, 3, "rb+", false);
  m_repairing = false;
  CPack* pack = FindPackage(name);
  if (!pack) {
    DeletePackage(name);
    return false;
  }
  pack->VerifyDigests();
  const bool flushed = pack->Flush();
  ClosePack(pack);
  return flushed;
}

namespace {

// Adds an entry of source to target as it is stored there, same compression;
// false, and a log line, when it cannot.
bool CopyEntry(CPackErrStd& lib, CPack* source, PackEntry* e, CPack* target) {
  CCompress* strategy = lib.FindCompress(e->CompressMode, e->CompressVersion);
  CUnpackFile* file = source->ReadFile(e);
  const bool ok = file && target->AddFile(e->Name.c_str(), file, strategy, true);
  if (!ok) PackErrorChannel().WriteString(std::string("Can't copy entry [") + e->Name + "]\n");
  delete file;
  return ok;
}

}  // namespace

bool CPackErrStd::CopyPack(CPack* target, CPack* source) {
  std::string label, remark;
  source->GetLabels(label, remark);
  target->SetLabels(label, remark);
  uint32_t from, to;
  source->GetTimeRange(from, to);
  target->SetTimeRange(from, to);
  bool ok = true;
  std::vector<PackEntry*> entries;
  source->GetEntries(entries, true);
  for (PackEntry* e : entries)
    if (!CopyEntry(*this, source, e, target)) ok = false;
  if (!target->Flush()) ok = false;
  ClosePack(target);
  ClosePack(source);
  return ok;
}

bool CPackErrStd::CopyPackage(const char* sourceName, const char* targetName) {
  // The copy is built beside the target and put in its place only when
  // complete, so a failed copy leaves an existing target as it was.
  const std::string target = targetName;
  const std::string building = target + ".tmp";
  if (IsPackageOpen(targetName) || IsPackageOpen(building.c_str())) return false;
  if (!OpenPackage(sourceName, 0, "rb", false)) return false;
  CPack* source = FindPackage(sourceName);
  if (!CreatePackage(building.c_str(), false, 0)) return false;
  CPack* copy = FindPackage(building.c_str());
  if (!CopyPack(copy, source)) {
    pack_env::DeleteFile(building.c_str());
    return false;
  }
  if (!pack_env::ReplaceFile(building.c_str(), target.c_str())) {
    PackErrorChannel().WriteString(std::string("Can't replace package [") + target + "]\n");
    pack_env::DeleteFile(building.c_str());
    return false;
  }
  return true;
}

bool CPackErrStd::MakeDiffPack(CPack* newer, CPack* older, CPack* output) {
  std::string newLabel, newRemark, oldLabel, oldRemark;
  newer->GetLabels(newLabel, newRemark);
  older->GetLabels(oldLabel, oldRemark);
  if (newLabel != oldLabel) return false;
  uint32_t nf, nt, of, ot;
  newer->GetTimeRange(nf, nt);
  older->GetTimeRange(of, ot);
  if (!(nf == of || nt == ot) || !(of >= nf && ot <= nt)) return false;
  output->SetLabels(newLabel, newRemark);
  if (nf == of)
    output->SetTimeRange(ot, nt);
  else
    output->SetTimeRange(nf, of);

  bool ok = true;
  std::vector<PackEntry*> entries;
  newer->GetEntries(entries, true);
  for (PackEntry* e : entries) {
    PackEntry* old = older->FindEntry(e->Name.c_str());
    if (old && memcmp(old->Digest, e->Digest, 16) == 0 && old->CompressMode == e->CompressMode &&
        old->CompressVersion == e->CompressVersion)
      continue;
    if (!CopyEntry(*this, newer, e, output)) ok = false;
  }
  older->GetEntries(entries, true);
  for (PackEntry* e : entries)
    if (!newer->FindEntry(e->Name.c_str()) && !output->AddDelFile(e->Name.c_str())) ok = false;
  if (!output->Flush()) ok = false;
  return ok;
}

bool CPackErrStd::MakeDiffPackage(const char* newerName, const char* olderName,
                                  const char* outputName) {
  if (!OpenPackage(newerName, 0, "rb", false) || !OpenPackage(olderName, 0, "rb", false))
    return false;
  DeletePackage(outputName);
  if (!CreatePackage(outputName, false, 0)) return false;
  if (!MakeDiffPack(FindPackage(newerName), FindPackage(olderName), FindPackage(outputName))) {
    // A difference pack that misses files must not be applied later.
    DeletePackage(outputName);
    return false;
  }
  return true;
}

bool CPackErrStd::ApplyPatch(CPack* target, CPack* patch, bool replace, bool force,
                             bool storeUncompressed) {
  std::string targetLabel, targetRemark, patchLabel, patchRemark;
  target->GetLabels(targetLabel, targetRemark);
  patch->GetLabels(patchLabel, patchRemark);
  if (targetLabel != patchLabel) return false;
  uint32_t df, dt, pf, pt;
  target->GetTimeRange(df, dt);
  patch->GetTimeRange(pf, pt);
  if (!(dt >= pf && pt >= df)) return false;
  if (!force && dt >= pt) return true;
  target->SetTimeRange(std::min(df, pf), std::max(dt, pt));

  bool ok = true;
  std::vector<PackEntry*> entries;
  patch->GetDeletedEntries(entries);
  for (PackEntry* e : entries) target->DeleteFile(e->Name.c_str());
  patch->GetEntries(entries, true);
  CCompress* stored = FindCompress(1, 0);
  for (PackEntry* e : entries) {
    if (!replace && target->FindEntry(e->Name.c_str())) continue;
    CCompress* strategy =
        storeUncompressed ? stored : FindCompress(e->CompressMode, e->CompressVersion);
    CUnpackFile* file = patch->ReadFile(e);
    if (!file || !target->AddFile(e->Name.c_str(), file, strategy, replace)) {
      PackErrorChannel().WriteString(std::string("Can't patch entry [") + e->Name + "]\n");
      ok = false;
    }
    delete file;
    if (!ok) break;
  }
  if (ok && target->Flush()) return true;
  // All or nothing: the table on disk is still the one before the patch and
  // nothing it names was overwritten, so going back to it loses no file.
  PackErrorChannel().WriteString(std::string("Patch not applied [") + target->GetName() + "]\n");
  static_cast<CNormalPack*>(target)->Revert();
  return false;
}

bool CPackErrStd::PatchPackage(const char* targetName, const char* patchName, bool replace,
                               bool force, bool storeUncompressed) {
  if (!OpenPackage(targetName, 1, "rb+", false) || !OpenPackage(patchName, 0, "rb", false))
    return false;
  return ApplyPatch(FindPackage(targetName), FindPackage(patchName), replace, force,
                    storeUncompressed);
}
