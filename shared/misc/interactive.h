// The interaction menu of an NPC: named entries (shop, bank, tasks, travel,
// ...) of the game systems that offer them, each rendering one rich-text
// line. The menu joins the lines with "<br/>" into the text that the NPC
// dialogue message carries, or travels as one level byte with a creature
// that comes into view; a menu read from a packet answers from what it read
// for the rest of its life.
//
// Failure rule: a duplicate name is refused with one info line; a line that
// does not fit stops the text there, and a menu without any line writes
// nothing and answers false. Main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <string>

namespace ev_base {
class EvMemPacket;
}
class CGameCreature;
class CGameObject;

class CInteractive {
 public:
  enum { TEXT_BUFFER = 10240 };

  class CEntry {
   public:
    CEntry() : m_bOwned(0) {}
    virtual ~CEntry() {}
    // Writes the entry's line into the buffer; false when it does not fit.
    virtual bool BuildLine(CGameCreature* owner, CGameObject* context, char* buffer, int size) = 0;
    virtual bool IsAutoRun() { return false; }
    virtual bool IsMarked() { return false; }
    virtual uint8_t GetLevel(CGameCreature* owner, CGameObject* context) {
      (void)owner, (void)context;
      return 1;
    }

    int32_t m_bOwned;
    std::string m_strName;
  };

  CInteractive();
  ~CInteractive();
  CInteractive(const CInteractive&) = delete;
  CInteractive& operator=(const CInteractive&) = delete;

  bool AddEntry(CEntry* entry);
  bool AppendEntry(CEntry* entry);
  bool AddStringEntry(const char* name, const char* text, bool autoRun);
  bool RemoveEntry(const char* name);
  void Clear();
  // Clear for a view message without a mark: a menu read from an earlier
  // message also drops its mark and text.
  void ClearEntries();
  bool HasEntry(const char* name) const;
  bool BuildText(CGameObject* context, char* buffer, int size);
  uint8_t GetLevel(CGameObject* context);
  bool Serialize(ev_base::EvMemPacket& packet, CGameObject* context, bool levelOnly);
  bool GetAutoLink(CGameObject* context, std::string& out);
  // The NPC dialogue's name for the same test: whether the single entry
  // that runs by itself is a "String:" link, and its target.
  bool GetSingleLink(CGameObject* user, std::string& out) { return GetAutoLink(user, out); }

  void SetOwner(CGameCreature* owner) { m_pOwner = owner; }
  CGameCreature* GetOwner() const { return m_pOwner; }
  bool IsReceived() const { return m_bReceived; }
  bool IsMarked() const { return m_bMarked; }
  bool IsEmpty() const { return m_bEmpty; }
  bool IsAutoRun() const { return m_bAutoRun; }
  const std::string& GetText() const { return m_strText; }
  size_t GetEntryCount() const { return m_entries.size(); }

 private:
  void UpdateFlags();
  CEntry* Find(const char* name) const;

  bool m_bReceived;
  bool m_bMarked;
  bool m_bEmpty;
  bool m_bAutoRun;
  CGameCreature* m_pOwner;
  std::list<CEntry*> m_entries;
  uint8_t m_byLevel;
  std::string m_strText;
};

namespace NInteractive {
// A fixed line of text; always owned by its menu.
class CStringEntry : public CInteractive::CEntry {
 public:
  CStringEntry(const char* name, const char* text, bool autoRun);
  bool BuildLine(CGameCreature* owner, CGameObject* context, char* buffer, int size) override;
  bool IsAutoRun() override { return m_bAutoRun; }

  std::string m_strText;
  bool m_bAutoRun;
};
}  // namespace NInteractive
