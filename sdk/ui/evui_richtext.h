// Rich text: lines of items, each a run of text with its own font, size,
// colour, shadow, underline and link, or a picture, an animated picture or a
// 3-D model. It reads and writes the "UiRichText" XML format, and expands the
// inline "#" codes (colours, underline, links, normal style, line breaks)
// that the game writes inside texts.
//
// Failure rule: a file that cannot be read or is no rich text gives false
// with one error line; a text gives false without a line; a picture or model
// that cannot be made leaves its item as text and the load goes on. Reading
// never goes past a text's end: a lead byte at the end stands alone. Texts
// are written as they stand (no escaping), so a double quote, "<" or "&" in a
// text does not read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

class IUiImage;
class IUiModel;
class EvUiImageSequence;

// A link: kind 0 none, 1 File, 2 Widget, 3 String.
struct UiRichLink {
  enum { KIND_NONE = 0, KIND_FILE = 1, KIND_WIDGET = 2, KIND_STRING = 3 };

  UiRichLink() : kind(0), byte(0) {}
  int32_t kind;
  std::string text;
  uint32_t byte;  // 1: written as ImgString

  void Clear() {
    kind = 0;
    text.clear();
    byte = 0;
  }
};

struct SUiRichTextItem {
  enum { TEXT = 0, IMAGE = 1, SEQUENCE = 2, MODEL = 3 };
  // Attribute texts written longer than this are cut.
  enum { WRITE_LIMIT = 2047 };

  SUiRichTextItem();
  SUiRichTextItem(const SUiRichTextItem& other);
  SUiRichTextItem& operator=(const SUiRichTextItem& other);
  ~SUiRichTextItem();

  // Back to a plain TEXT item; the placement and selection stay.
  void Reset();
  int32_t GetLength() const { return kind == TEXT ? int32_t(text.size()) : 1; }
  // A copy of the sequence made through the image factory; its frame count.
  int32_t SetImageSequence(EvUiImageSequence* sequence);
  void SetSelection(int32_t first, int32_t last, char passwordChar);
  void SetImage(IUiImage* image);
  void SetModel(IUiModel* model);

  int32_t kind;
  std::string text;
  std::string font;
  int32_t fontSize;
  uint32_t color;  // 0xFFFFFFFF: the widget's
  uint8_t underline;
  uint8_t centerline;
  uint8_t colorSpeed[4];
  UiRichLink link;
  int32_t param1, param2;
  std::string strParam;
  int32_t spacing;
  uint8_t locked;
  uint32_t shadowColor;
  int32_t width, height;
  int32_t rect[4];
  int32_t selection[2];
  int32_t selectionRect[4];
  uint8_t layout[32];
  IUiImage* image;
  EvUiImageSequence* sequence;
  IUiModel* model;

 private:
  void ReleaseObjects();
  void CopyFrom(const SUiRichTextItem& other);
};

struct SUiRichTextLine {
  SUiRichTextLine() : continuation(0), indent(0), continuationIndent(0), rect{0, 0, 0, 0} {}

  SUiRichTextItem* GetItem(int32_t index);
  SUiRichTextItem* NextItem(const SUiRichTextItem* item);
  SUiRichTextItem* PrevItem(const SUiRichTextItem* item);
  int32_t IndexOf(const SUiRichTextItem* item) const;
  int32_t GetLength() const;
  // A copy before index; negative or the count appends; past the count fails.
  bool InsertItem(const SUiRichTextItem& item, int32_t index);
  bool RemoveItem(const SUiRichTextItem* item);
  int32_t GetItemCount() const { return int32_t(items.size()); }
  // The continuation flag and the two indents to 0 and every item gone; the
  // placement rectangle stays.
  void Clear() {
    continuation = 0;
    indent = 0;
    continuationIndent = 0;
    items.clear();
  }
  // The other line's flag, indents and rectangle, then copies of its items
  // in their order; a line assigned to itself is left as it is.
  void Assign(const SUiRichTextLine& other) {
    if (this != &other) *this = other;
  }

  std::vector<SUiRichTextItem> items;
  int32_t continuation;
  int32_t indent;
  int32_t continuationIndent;
  int32_t rect[4];
};

class EvUiRichText {
 public:
  EvUiRichText() {}
  EvUiRichText(const EvUiRichText&) = default;
  EvUiRichText& operator=(const EvUiRichText&) = default;
  virtual ~EvUiRichText() {}

  void Clear() { m_lines.clear(); }
  int GetLineCount() const { return static_cast<int>(m_lines.size()); }
  SUiRichTextLine* GetLine(int index) {
    return index >= 0 && index < GetLineCount() ? &m_lines[size_t(index)] : nullptr;
  }
  const SUiRichTextLine* GetLine(int index) const {
    return index >= 0 && index < GetLineCount() ? &m_lines[size_t(index)] : nullptr;
  }
  void AddLine(const SUiRichTextLine& line) { m_lines.push_back(line); }

  bool LoadFromFile(const char* path, bool append, bool expand);
  bool LoadFromString(const char* xml, bool append, bool expand);
  std::string ToXml() const;
  // The inline "#" codes of every TEXT item become items and lines.
  void ExpandCodes();

 private:
  bool ReadDocument(const void* root);
  void SplitHardBreaks();

  std::vector<SUiRichTextLine> m_lines;
  SUiRichTextLine m_workLine;
  SUiRichTextItem m_workItem;
};

}  // namespace ui
