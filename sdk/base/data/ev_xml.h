// XML documents: a one-pass parser over text in memory that reports to a
// handler, the document tree the handler builds (elements, texts, string
// attributes ordered by name), writing it back as text, and its packet form.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ev_base {
class EvArchive;
class EvMemPacket;
class EvXml;
class EvXmlDoc;
}  // namespace ev_base

class EvBase;

// Text for a localisation key, or null when there is none (as in ev_ini.h).
typedef const char* (*EvLangLookup)(const char* key);

namespace ev_base {

// What the parser reports to. Every callback from OnDeclaration on does
// nothing here.
class EvXml {
 public:
  EvXml();
  EvXml(const EvXml&) = delete;
  EvXml& operator=(const EvXml&) = delete;
  virtual ~EvXml();

  // Builds the last error text: source, line, column, the excerpt with a
  // caret line under it, then the message.
  virtual void OnError(const char* fileName, const char* message, int line, int column,
                       const char* excerpt, int caret);
  virtual void OnDeclaration(const char* text);
  virtual void OnStartElement(const char* name);
  virtual void OnStartTagEnd();
  virtual void OnEmptyElementEnd();
  virtual void OnAttribute(const char* name, const char* value);
  virtual void OnEndElement(const char* name);
  virtual void OnText(const char* text);
  virtual void OnComment(const char* text);

  const char* GetFileName() const { return m_strFileName.c_str(); }
  const char* GetLastError() const { return m_strLastError.c_str(); }
  bool IsLoaded() const { return m_bLoaded != 0; }

 protected:
  std::string m_strFileName;
  std::string m_strLastError;
  uint8_t m_bLoaded = 0;  // result of the last parse
};

}  // namespace ev_base

// A name to read an attribute by, with its length and look-up key worked
// out where it is made: made from a literal in an inlined call (every
// reader takes one, made from a text), both are constants.
struct EvXmlName {
  // Always inlined: with a literal, the length and key fold to constants.
  __attribute__((always_inline)) EvXmlName(const char* name)  // NOLINT: implicit, so readers take texts
      : text(name), length(name ? strlen(name) : 0), key(Key(name, length)) {}

  // The length and four sampled bytes (first, last, middle, a quarter in),
  // not every byte: that tells the names of a layout apart well enough, and
  // two that share a key only cost a string compare.
  __attribute__((always_inline)) static uint32_t Key(const char* name, size_t n) {
    if (n == 0) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
    uint32_t k = static_cast<uint32_t>(n) * 0x9E3779B1u;
    k ^= p[0] | static_cast<uint32_t>(p[n - 1]) << 8 | static_cast<uint32_t>(p[n / 2]) << 16 |
         static_cast<uint32_t>(p[n / 4]) << 24;
    k *= 0x85EBCA6Bu;
    return k ^ (k >> 15);
  }
  // Key as a hash for tables of names (tags, attribute names): cheaper than
  // a hash of every byte.
  struct Hash {
    size_t operator()(std::string_view name) const { return Key(name.data(), name.size()); }
  };
  // Two bits of the key, for an element's mask of the names it holds.
  __attribute__((always_inline)) static uint64_t Bits(uint32_t k) {
    return (uint64_t{1} << (k >> 26)) | (uint64_t{1} << ((k >> 20) & 63));
  }

  const char* text;  // may be null: no attribute has that name
  size_t length;
  uint32_t key;
};

// An element or a text node. Children are owned and chained in document
// order; attributes are kept ordered by name, one value per name.
class EvXmlNode {
 public:
  enum { ELEMENT = 1, TEXT = 2 };

  EvXmlNode(int kind, const char* name);
  EvXmlNode(const EvXmlNode&) = delete;
  EvXmlNode& operator=(const EvXmlNode&) = delete;
  // Frees the whole subtree, without recursion.
  ~EvXmlNode();

  int GetKind() const { return m_iKind; }
  bool IsElement() const { return m_iKind == ELEMENT; }
  bool IsText() const { return m_iKind == TEXT; }
  // The tag of an element, the text of a text node.
  const char* GetName() const { return m_strName.c_str(); }
  EvXmlNode* GetParent() const { return m_pParent; }
  EvXmlNode* GetFirstChild() const { return m_pFirstChild; }
  EvXmlNode* GetNextSibling() const { return m_pNextSibling; }

  // First child element of that name, or null.
  EvXmlNode* FindChild(const char* szTagName) const;
  // Child of either kind at that position, or null.
  EvXmlNode* GetChildAt(int index) const;
  void ReverseChildren();

  EvXmlNode* AddChild(const char* szTagName);
  EvXmlNode* AddText(const char* szItemContent);
  // The first child element of that name, or with all every one; always
  // true with all.
  bool RemoveChild(const char* szTagName, bool all = false);
  bool RemoveText(const char* text);

  // Reads by exact name; see the table of defaults in each.
  const char* FindAttribute(const EvXmlName& name) const;  // null when missing
  const char* GetAttribute(const EvXmlName& name) const;   // "" when missing
  // "0x" / "0X": GetAttributeHex; otherwise decimal (C atoi). 0 when missing.
  int GetAttributeInt(const EvXmlName& name) const;
  uint32_t GetAttributeUInt(const EvXmlName& name) const;
  // "0x" or "0X" and hex digits only, else 0.
  uint32_t GetAttributeHex(const EvXmlName& name) const;
  float GetAttributeFloat(const EvXmlName& name) const;
  // "true" / "false" ignoring case, otherwise a non-zero number.
  bool GetAttributeBool(const EvXmlName& name) const;

  // True when the name is surely no attribute here (false may still mean
  // missing): an inline test of the name mask, once a look-up has built it.
  bool Lacks(const EvXmlName& name) const {
    const uint64_t bits = EvXmlName::Bits(name.key);
    return m_bIndexed && (m_nameMask & bits) != bits;
  }

  // Walk in name order; false at the end. Either out may be null.
  bool FirstAttribute(const char** name, const char** value);
  bool NextAttribute(const char** name, const char** value);
  int AttributeCount() const;

  // All return true; an existing value is replaced. decimal false writes "0x%X".
  bool SetAttribute(const char* name, const char* value);
  bool SetAttribute(const char* name, uint32_t value, bool decimal = true);
  bool SetAttribute(const char* name, int value, bool decimal = true);
  bool SetAttribute(const char* name, float value);
  bool SetAttribute(const char* name, bool value);
  // As SetAttribute, but for the integer forms hex set selects "0x%X".
  bool SetValue(const char* name, const char* value);
  bool SetValue(const char* name, uint32_t value, bool hex = false);
  bool SetValue(const char* name, int value, bool hex = false);
  bool SetValue(const char* name, float value);
  bool SetValue(const char* name, bool value);
  bool RemoveAttribute(const char* name);
  // Gives this element every attribute of source it lacks, with source's
  // value, and keeps its own: as SetAttribute for each missing name, in one
  // pass.
  void AddMissingAttributes(const EvXmlNode& source);

  // Writes the subtree as XML text, three spaces of indentation per depth
  // when formatted.
  bool Write(ev_base::EvArchive* ar, bool formatted, int depth) const;
  // Reads or writes the subtree by the packet's mode.
  bool SerializePacket(ev_base::EvMemPacket& packet);

  // Parser side: attributes are appended as they come and put in name order
  // (the last of a repeated name kept) on first use.
  void AppendAttribute(const char* name, const char* value);

 private:
  friend class ev_base::EvXmlDoc;
  typedef std::pair<std::string, std::string> Attribute;

  // Names up to this count have their keys kept beside them; more are
  // searched by halves once the mask lets a name through.
  enum { HASHED_NAMES = 16 };

  void Append(EvXmlNode* child);
  void SortAttributes() const;
  void IndexNames() const;
  const Attribute* Lookup(const EvXmlName& name) const;
  const Attribute* Search(const EvXmlName& name) const;
  bool WritePacketHeader(ev_base::EvMemPacket& packet) const;
  bool ReadPacketHeader(ev_base::EvMemPacket& packet);
  static void FreeChildren(EvXmlNode* node);

  int m_iKind;
  EvXmlNode* m_pParent = nullptr;
  EvXmlNode* m_pFirstChild = nullptr;
  EvXmlNode* m_pLastChild = nullptr;  // appending stays constant-time
  EvXmlNode* m_pNextSibling = nullptr;
  std::string m_strName;
  mutable std::vector<Attribute> m_attributes;
  mutable bool m_bSorted = true;
  // A loader asks each element for dozens of names it mostly lacks: two bits
  // of each name's key are set in the mask, so most missing names cost one
  // test. Built as a start tag is read, or on the first look-up after a
  // change (an inserted name is added in place); no names, an empty mask.
  mutable bool m_bIndexed = true;
  mutable uint64_t m_nameMask = 0;
  mutable uint32_t m_nameHashes[HASHED_NAMES] = {};
  int m_iAttributeCursor = 0;
};

namespace ev_base {

class EvXmlDoc : public EvXml {
 public:
  EvXmlDoc();
  ~EvXmlDoc() override;

  // The lookup and prefix feed EvLocalizeText; the last flag has no effect.
  bool LoadFile(const char* szFilename, EvLangLookup lookup = nullptr,
                const char* prefix = nullptr, bool flag = false);
  // Reads the rest of the archive; the archive stays open for its owner.
  bool LoadArchive(EvArchive* pArc, EvLangLookup lookup = nullptr, const char* prefix = nullptr,
                   bool flag = false);
  bool LoadString(const char* text, EvLangLookup lookup = nullptr, const char* prefix = nullptr,
                  bool flag = false);
  // Runs the parser with this document as handler.
  bool Parse(const char* text);
  void Clear();
  // A root of that name when there is none yet (it becomes current), else null.
  EvXmlNode* CreateRoot(const char* szTagName);

  bool Write(EvArchive* ar, bool formatted);
  bool SaveFile(const char* szFilename);
  bool SaveToString(std::string& out, bool formatted);
  bool SerializePacket(EvMemPacket& packet, bool declaration);

  EvXmlNode* GetRoot() const { return m_pRoot; }
  EvXmlNode* GetCurrent() const { return m_pCurrent; }
  const char* GetDeclaration() const { return m_strDeclaration.c_str(); }
  void SetDeclaration(const char* text) { m_strDeclaration = text ? text : ""; }

  void OnDeclaration(const char* text) override;
  void OnStartElement(const char* name) override;
  void OnStartTagEnd() override;
  void OnEmptyElementEnd() override;
  void OnAttribute(const char* name, const char* value) override;
  void OnEndElement(const char* name) override;
  void OnText(const char* text) override;
  void OnComment(const char* text) override;

 private:
  bool LoadText(char* text, const char* name, EvLangLookup lookup, const char* prefix);
  void FlushAttributes();

  EvXmlNode* m_pRoot = nullptr;
  EvXmlNode* m_pCurrent = nullptr;
  std::string m_strDeclaration;
  std::vector<std::pair<std::string, std::string>> m_pending;  // of the open start tag
  size_t m_nPending = 0;
};

}  // namespace ev_base

// Reads XML text in one pass and reports to a handler; one object per parse.
class EvXmlParser {
 public:
  EvXmlParser();
  EvXmlParser(const EvXmlParser&) = delete;
  EvXmlParser& operator=(const EvXmlParser&) = delete;
  ~EvXmlParser();

  // True when the whole text was read; on the first error the handler's
  // OnError has been called once.
  bool Parse(ev_base::EvXml* handler, const char* text);

 private:
  enum { INLINE_TOKEN = 4096 };

  bool Fail(const char* message, const char* position);
  bool EndOfText(const char* position);
  bool ReadName(const char*& p);
  bool ReadValue(const char*& p);
  bool ReadText(const char*& p, const char** firstNonBlank);
  int ReadTagToken(const char*& p);
  bool ReadStartTag(const char*& p, const char* open, bool* empty);
  bool ReadEndTag(const char*& p, const char* open);
  bool ReadComment(const char*& p, const char* open);
  bool ReadInstruction(const char*& p);
  void Reserve(size_t extra);
  void Push(char c) {
    if (m_tokenLength + 1 >= m_tokenCapacity) Reserve(1);
    m_pToken[m_tokenLength++] = c;
  }
  void PushRun(const char* run, size_t n);
  const char* Token() {
    m_pToken[m_tokenLength] = 0;
    return m_pToken;
  }

  ev_base::EvXml* m_pHandler = nullptr;
  const char* m_pStart = nullptr;
  int m_depth = 0;           // open elements
  bool m_rootSeen = false;
  bool m_ended = false;      // the text ended where that is allowed
  char* m_pToken;            // m_inlineToken or a heap block
  size_t m_tokenLength = 0;
  size_t m_tokenKeep = 0;    // bytes a value token keeps in front (the attribute name)
  size_t m_tokenCapacity = INLINE_TOKEN;
  std::string m_openNames;   // names of the open elements, each NUL-ended
  std::vector<size_t> m_openStarts;
  char m_inlineToken[INLINE_TOKEN];
};

// Reads the log configuration document at path into the log tree of base;
// false when there is no path or the document is rejected (the [base.log]
// keys then apply). Messages go to standard output.
bool EvLogConfigureFromXml(const char* path, EvBase* base);

// The service-request stub: empties the document and gives it the root
// "sapi_result" with state="failed"; always true.
bool EvBaseServiceRequest(ev_base::EvXmlDoc* doc);
