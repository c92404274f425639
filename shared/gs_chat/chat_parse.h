// Chat markup: a parser chain (an ordered list of CParse) cuts a text into
// tokens (CControl), and each token then writes plain text, sets up the
// channel about to send, or draws itself into the chat window. The chain's
// order is the priority: the first parser whose pattern occurs anywhere in
// the text cuts it at that pattern's first occurrence, and the texts in front
// and behind are cut again with the whole chain. Text no parser takes is
// lost, so every chain the chat builds ends with a get-all parser.
//
// Texts are GBK: every search skips a match that would start on the trail
// byte of a double-byte character. Cutting works on an explicit stack, so a
// long text full of codes costs time, never the call stack. It does not ask
// every parser about every piece: the chain's keys are indexed by their first
// two bytes (once per chain), each text is searched once for all of them, and
// a piece goes to the earliest parser in chain order whose key fits in it.
// Parsers without a key are asked about every piece, in their place. A
// chain of this file's code parsers and a get-all cuts a text whose codes
// cannot reach one another in text order, which gives the same tokens. Tokens,
// parsers and chains are held through counted pointers. One cutting at a time
// per thread; a parser keeps what it matched until its MakeToken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shared/misc/value_list.h"

class CChannel;
class CGameSystemChatShared;

// The chat window as the tokens and channels see it: the input line they
// read and the display they write into. The client's chat window fills it.
class IChatWindow {
 public:
  virtual ~IChatWindow() {}
  virtual std::string GetInputText() = 0;
  virtual std::string GetPrivateTarget() = 0;
  virtual void AppendText(const std::string& text) = 0;
  virtual void SetColor(uint32_t colour) = 0;
  virtual void AppendFace(int32_t faceId) = 0;
  virtual void ToggleUnderline() = 0;
  virtual void ToggleTwinkle() = 0;
  virtual void EndLine() = 0;
  virtual void SetParagraphEnd(int32_t end) = 0;
  virtual void RestoreDefaultStyle() = 0;
  virtual void SetDefaultStyle(uint32_t colour, bool underline, bool twinkle) = 0;
  virtual void WriteSender(const std::string& channelName, const std::string& format, const std::string& name,
                           int32_t speakerId, bool gm) = 0;
};

// ---- tokens -----------------------------------------------------------------------------

class CControl {
 public:
  virtual ~CControl() {}
  // Appends the token's plain text, if it has any.
  virtual void WriteText(std::string& out) = 0;
  // Sets up the channel that is about to send.
  virtual void ApplyToChannel(CChannel* channel) = 0;
  virtual void Render(IChatWindow* window) = 0;
};
typedef CountedPtr<CControl> CControlPtr;
typedef std::vector<CControlPtr> CControlList;

// Display tokens never touch a channel.
class CUiControl : public CControl {
 public:
  void WriteText(std::string& out) override { (void)out; }
  void ApplyToChannel(CChannel* channel) override { (void)channel; }
};

// Channel tokens never show.
class CChannelControl : public CControl {
 public:
  void WriteText(std::string& out) override { (void)out; }
  void Render(IChatWindow* window) override { (void)window; }
};

class CStringControl : public CUiControl {
 public:
  explicit CStringControl(const std::string& text) : m_text(text) {}
  explicit CStringControl(std::string&& text) : m_text(std::move(text)) {}
  void WriteText(std::string& out) override { out += m_text; }
  void Render(IChatWindow* window) override { window->AppendText(m_text); }
  const std::string& GetText() const { return m_text; }

 private:
  std::string m_text;
};

class CColorControl : public CUiControl {
 public:
  explicit CColorControl(uint32_t colour) : m_colour(colour) {}
  void Render(IChatWindow* window) override { window->SetColor(m_colour); }
  uint32_t GetColor() const { return m_colour; }

 private:
  uint32_t m_colour;
};

class CFaceControl : public CUiControl {
 public:
  explicit CFaceControl(int32_t faceId) : m_faceId(faceId) {}
  void Render(IChatWindow* window) override { window->AppendFace(m_faceId); }
  int32_t GetFaceId() const { return m_faceId; }

 private:
  int32_t m_faceId;
};

class CUnderLineControl : public CUiControl {
 public:
  void Render(IChatWindow* window) override { window->ToggleUnderline(); }
};

class CTwinkleControl : public CUiControl {
 public:
  void Render(IChatWindow* window) override { window->ToggleTwinkle(); }
};

class CEndLineControl : public CUiControl {
 public:
  void Render(IChatWindow* window) override { window->EndLine(); }
};

class CEndParagraphControl : public CUiControl {
 public:
  void Render(IChatWindow* window) override {
    window->EndLine();
    window->SetParagraphEnd(1);
  }
};

class CRestoreDefaultControl : public CUiControl {
 public:
  void Render(IChatWindow* window) override { window->RestoreDefaultStyle(); }
};

class CSetDefaultControl : public CUiControl {
 public:
  CSetDefaultControl(uint32_t colour, bool underline, bool twinkle)
      : m_colour(colour), m_underline(underline), m_twinkle(twinkle) {}
  void Render(IChatWindow* window) override { window->SetDefaultStyle(m_colour, m_underline, m_twinkle); }
  uint32_t GetColor() const { return m_colour; }
  bool GetUnderline() const { return m_underline; }
  bool GetTwinkle() const { return m_twinkle; }

 private:
  uint32_t m_colour;
  bool m_underline;
  bool m_twinkle;
};

// The sender part of a message: written by the chat window from the
// channel's name, the format and the speaker.
class CSenderControl : public CUiControl {
 public:
  CSenderControl(const std::string& channelName, const std::string& format, const std::string& name,
                 int32_t speakerId, bool gm)
      : m_speakerId(speakerId), m_name(name), m_channelName(channelName), m_format(format), m_gm(gm) {}
  void Render(IChatWindow* window) override {
    window->WriteSender(m_channelName, m_format, m_name, m_speakerId, m_gm);
  }
  int32_t GetSpeakerId() const { return m_speakerId; }
  const std::string& GetName() const { return m_name; }
  const std::string& GetChannelName() const { return m_channelName; }
  const std::string& GetFormat() const { return m_format; }
  bool IsGm() const { return m_gm; }

 private:
  int32_t m_speakerId;
  std::string m_name;
  std::string m_channelName;
  std::string m_format;
  bool m_gm;
};

class CNetFlagControl : public CChannelControl {
 public:
  explicit CNetFlagControl(int32_t netFlag) : m_netFlag(netFlag) {}
  void ApplyToChannel(CChannel* channel) override;
  int32_t GetNetFlag() const { return m_netFlag; }

 private:
  int32_t m_netFlag;
};

class CContentControl : public CChannelControl {
 public:
  explicit CContentControl(const std::string& text) : m_text(text) {}
  explicit CContentControl(std::string&& text) : m_text(std::move(text)) {}
  void ApplyToChannel(CChannel* channel) override;
  const std::string& GetText() const { return m_text; }

 private:
  std::string m_text;
};

// Content from a template: "$N" is dropped, "$n" becomes the name of the
// player the chat system has selected (no selection leaves the channel as
// it was).
class CTalkControl : public CChannelControl {
 public:
  CTalkControl(const std::string& templateText, CGameSystemChatShared* chat)
      : m_template(templateText), m_pChat(chat) {}
  void ApplyToChannel(CChannel* channel) override;

 private:
  std::string m_template;
  CGameSystemChatShared* m_pChat;  // not owned
};

// ---- parsers ----------------------------------------------------------------------------

class CParse;
typedef CountedPtr<CParse> CParsePtr;
typedef std::vector<CParsePtr> CParseChain;

// The text a parser is asked about: a piece of the text being cut. The
// cutting has already found where the asking parser's own key first occurs
// and hands that answer over; any other key is searched.
class CParseText {
 public:
  CParseText(const char* data, size_t size) : m_data(data), m_size(size) {}
  CParseText(const char* data, size_t size, const std::string* knownKey, size_t knownAt)
      : m_data(data), m_size(size), m_pKnownKey(knownKey), m_knownAt(knownAt) {}

  const char* Data() const { return m_data; }
  size_t Size() const { return m_size; }
  std::string Str() const { return std::string(m_data, m_size); }
  bool StartsWith(const std::string& key) const;
  // The first occurrence of the key that starts on a character of this text
  // and lies wholly inside it; -1 when none, or for an empty key.
  int Find(const std::string& key) const;

 private:
  const char* m_data;
  size_t m_size;
  const std::string* m_pKnownKey = nullptr;  // the key whose first occurrence is known
  size_t m_knownAt = 0;
};

// Where a parser cuts: the text in front is [0, begin), the text behind is
// insert followed by the text from resume on.
struct SParseCut {
  size_t begin = 0;
  size_t resume = 0;
  std::string insert;
};

class CParse {
 public:
  explicit CParse(const std::string& key);
  virtual ~CParse() {}

  // Whether the parser applies to the text, and where it cuts it.
  virtual bool Match(const CParseText& text, SParseCut& cut) = 0;
  // The token of the last match; empty when the match only removed or
  // replaced text.
  virtual CControlPtr MakeToken() = 0;

  // The same question for a plain text, answered as the texts in front and
  // behind.
  bool Match(const std::string& text, std::string& before, std::string& after);

  const std::string& GetKey() const { return m_key; }
  // True for a parser that matches only where its key occurs in the text:
  // the cutting asks it only about texts that hold the key.
  bool NeedsKey() const { return m_bNeedsKey; }
  // The bytes a match needs behind its key (a shortcut needs a tail).
  size_t KeyTail() const { return m_keyTail; }
  // True for a parser that is made never to match (a disabled filter).
  bool NeverMatches() const { return m_bNeverMatches; }
  // Unique to each parser made. The cutting indexes a chain by its parsers'
  // keys once and knows it again by these numbers, so a parser's key, tail
  // and kind never change once it is made (a get-all parser's key is only
  // its matched text, which the index does not read).
  uint64_t Serial() const { return m_serial; }

  // Appends the text's tokens to the list.
  static void Split(const CParseChain& chain, const std::string& text, CControlList& tokens);
  // The token of the first parser in chain order that matches; an empty
  // pointer when none does.
  static CControlPtr FindFirst(const CParseChain& chain, const std::string& text, std::string& before,
                               std::string& after);
  // The text with its codes removed, escapes resolved and banned words
  // masked: the plain text of every token.
  static void Render(const CParseChain& chain, const std::string& text, std::string& out);
  // Appends a banned-word filter per row of the language directory's table
  // (column "Banned", masked with "*"), then a get-all parser for the rest.
  // False, nothing added, when the table does not open.
  static bool LoadBannedChain(CParseChain& chain, const char* fileName);
  static void AddParser(CParseChain& chain, const CParsePtr& parser) { chain.push_back(parser); }

 protected:
  std::string m_key;
  bool m_bNeedsKey = false;
  bool m_bNeverMatches = false;
  size_t m_keyTail = 0;

 private:
  uint64_t m_serial;
};

// The key becomes the stored token; every match shares it.
class CReplaceParse : public CParse {
 public:
  CReplaceParse(const std::string& key, const CControlPtr& token) : CParse(key), m_token(token) {
    m_bNeedsKey = true;
  }
  bool Match(const CParseText& text, SParseCut& cut) override;
  CControlPtr MakeToken() override { return m_token; }
  using CParse::Match;

 private:
  CControlPtr m_token;
};

// The key becomes the replacement, which is cut again with what follows.
// A replacement that holds its own key would be cut for ever: such a
// parser never matches.
class CReplaceString : public CParse {
 public:
  CReplaceString(const std::string& key, const std::string& replacement);
  bool Match(const CParseText& text, SParseCut& cut) override;
  CControlPtr MakeToken() override { return CControlPtr(); }
  const std::string& GetReplacement() const { return m_replacement; }
  using CParse::Match;

 private:
  std::string m_replacement;
  bool m_bDisabled;
};

// A banned word becomes one mask byte per byte of the word, each drawn at
// random from the replacement characters. Disabled for an empty word and for
// a word made only of replacement characters: its mask would hold it again.
class CBannedString : public CParse {
 public:
  CBannedString(const std::string& word, const std::string& replacement);
  bool Match(const CParseText& text, SParseCut& cut) override;
  CControlPtr MakeToken() override { return CControlPtr(); }
  bool IsDisabled() const { return m_bDisabled; }
  using CParse::Match;

  // True when every byte of the word is one of the replacement's.
  static bool IsMadeOf(const std::string& word, const std::string& replacement);

 private:
  std::string m_replacement;
  bool m_bDisabled;
};

// A prefix and up to maxTail bytes behind it. The prefix at the very end of
// the text does not match; otherwise the prefix is always consumed, and the
// token comes only when the tail is valid.
class CShortcutParse : public CParse {
 public:
  CShortcutParse(const std::string& key, int32_t maxTail) : CParse(key), m_iMaxTail(maxTail) {
    m_bNeedsKey = true;
    m_keyTail = 1;
    m_bNeverMatches = maxTail <= 0;
  }
  bool Match(const CParseText& text, SParseCut& cut) override;
  // The number of tail bytes the code takes, 0 when the tail is not valid.
  virtual size_t ParseTail(const char* tail, size_t size) = 0;
  // The string form: after receives the rest of the tail.
  bool ParseTail(const std::string& tail, std::string& after);
  int32_t GetMaxTail() const { return m_iMaxTail; }
  using CParse::Match;

 protected:
  int32_t m_iMaxTail;
};

// "#c" and 1 to 6 hex digits: an opaque colour.
class CColorParse : public CShortcutParse {
 public:
  CColorParse() : CShortcutParse("#c", 6), m_bFound(false), m_colour(0) {}
  size_t ParseTail(const char* tail, size_t size) override;
  CControlPtr MakeToken() override;
  using CShortcutParse::ParseTail;

 private:
  bool m_bFound;
  uint32_t m_colour;
};

// A prefix and 1 to 3 decimal digits: a face.
class CFaceParse : public CShortcutParse {
 public:
  explicit CFaceParse(const std::string& key) : CShortcutParse(key, 3), m_iFound(0), m_iFaceId(0) {}
  size_t ParseTail(const char* tail, size_t size) override;
  CControlPtr MakeToken() override;
  using CShortcutParse::ParseTail;

 private:
  int32_t m_iFound;
  int32_t m_iFaceId;
};

// Takes the whole text as its key.
class CGetAllParse : public CParse {
 public:
  CGetAllParse() : CParse("") {}
  bool Match(const CParseText& text, SParseCut& cut) override;
  using CParse::Match;

 protected:
  // The matched text, handed over: it is the key only until its token is made.
  std::string TakeKey() {
    // A move, not a swap: the library's swap of two strings is an outside
    // call made for every text piece.
    std::string key(std::move(m_key));
    m_key.clear();
    return key;
  }
};

class CChannelContentParse : public CGetAllParse {
 public:
  CControlPtr MakeToken() override { return CControlPtr(new CContentControl(TakeKey())); }
};

class CDisplayContentParse : public CGetAllParse {
 public:
  CControlPtr MakeToken() override { return CControlPtr(new CStringControl(TakeKey())); }
};

// A whole text that is the prefix followed by the word (fillers ignored).
class CTalkParse : public CParse {
 public:
  CTalkParse(const std::string& prefix, const std::string& word, const std::string& filler,
             const CControlPtr& token)
      : CParse(prefix), m_word(word), m_filler(filler), m_token(token) {}
  bool Match(const CParseText& text, SParseCut& cut) override;
  CControlPtr MakeToken() override { return m_token; }
  using CParse::Match;

 private:
  std::string m_word;
  std::string m_filler;
  CControlPtr m_token;
};

// ---- numbers ----------------------------------------------------------------------------

// Read through a text stream set to the base, field width and fill; a text
// that does not read keeps the previous value, and so does a number beyond
// 32 bits (the values are 32-bit).
void StringToInt(const std::string& text, int& out, int base, int width, char fill);
void StringToULong(const std::string& text, unsigned long& out, int base, int width, char fill);
void StringToULong(const char* text, unsigned long& out, int base, int width, char fill);
