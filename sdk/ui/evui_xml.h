// The layout loader: turns a layout file (XML, after the desktop's "$L:"
// substitution) into widgets. Each widget element is created through the
// widget factory (or an existing child of the same name is reused while the
// desktop's same-name switch is on), hung under its parent, its layer or the
// desktop, given the templates its "Inherit" names, its common attributes
// and decorations (images, model, hint, border, link, flicker, anchors,
// animations) and its Lua handlers, and refreshed. Widgets placed straight
// in a layer become Lua globals named by their short names.
//
// Failures: a file found under no UI folder, a root other than "Ui", "Theme"
// or "SystemWidgets", a name taken while the same-name switch is off, a
// reused widget of another class or a hint form that does not exist fail the
// load with the documented lines; what was created before stays. Input that
// can be passed over is: an unknown tag or attribute, a value that does not
// read, a missing template, a template that would inherit itself, a script
// file or handler that fails or runs away, each logs one line naming the
// file and line and the rest of the layout is loaded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ev_base {
class EvXmlDoc;
}  // namespace ev_base
class EvXmlNode;
class EvLuaBase;

namespace ui {

class EvUiWidget;
class EvUiLayer;
class IUiImage;
class IUiModel;
class EvUiTemplate;
class EvUiListBox;
class EvUiTabCtrl;
class EvUiComboBox;
class EvUiPopupMenu;

// One attribute animation as a layout describes it; the widget's animation
// list takes it once widget animations exist.
struct SUiLayoutAnimate {
  enum { COLOR = 1, ALPHA = 2, POSITION = 3, SCALE = 4 };
  uint8_t run = 1;
  uint8_t repeat = 0;
  uint8_t mirror = 0;
  int32_t beginTime = 0;
  int32_t duration = 0;
  int32_t kind = 0;
  uint32_t colour[2] = {0, 0};          // COLOR: from, to
  double alpha[2] = {0.0, 0.0};         // ALPHA
  int32_t position[2][2] = {{0, 0}, {0, 0}};   // POSITION: {x, y} from, to
  double scale[2][2] = {{0.0, 0.0}, {0.0, 0.0}};  // SCALE
};

// Where each element of a document starts in its file: the line of its
// start tag and the line its content starts on.
struct SUiXmlSource {
  std::string file;
  std::unordered_map<const EvXmlNode*, std::pair<int, int>> lines;

  int LineOf(const EvXmlNode* node) const;
  int ContentLineOf(const EvXmlNode* node) const;
  // Reads the file through the engine file system, maps its lines and
  // parses it into doc with the desktop's text filter.
  bool Load(ev_base::EvXmlDoc* doc, const char* path);
};

class EvUiXmlLoader {
 public:
  // Nested widget elements deeper than this are passed over.
  enum { MAX_DEPTH = 200 };
  // Elements that template merges may add to one document.
  enum { MAX_MERGED_ELEMENTS = 100000 };

  EvUiXmlLoader();
  virtual ~EvUiXmlLoader();
  EvUiXmlLoader(const EvUiXmlLoader&) = delete;
  EvUiXmlLoader& operator=(const EvUiXmlLoader&) = delete;

  // parent: a widget or a layer the document's top-level widgets go under
  // (null: the desktop); ids receives the ids of those widgets.
  bool LoadFromFile(const char* path, EvUiWidget* parent, std::vector<int32_t>* ids);
  // The desktop's start files: LoadFromFile without a list.
  bool LoadFile(const std::string& name, EvUiWidget* parent) { return LoadFromFile(name.c_str(), parent, nullptr); }
  // The root element (also a theme's SystemWidgets element) read as a
  // document's top level; source names the file for log lines (may be null).
  bool _ProcessRoot(EvXmlNode* root, EvUiWidget* parent, std::vector<int32_t>* ids,
                    const SUiXmlSource* source = nullptr);

  EvLuaBase* GetCurrentScript() const { return m_pCurrentScript; }
  ev_base::EvXmlDoc* GetDocument() const { return m_pDocument.get(); }

  // The readers of single elements (used by the per-type sub-elements too).
  IUiImage* _Process_Image(EvXmlNode* element);
  IUiModel* _Process_Model(EvXmlNode* element);
  // False when the element describes no animation the widget can take.
  bool ReadAnimate(EvXmlNode* element, SUiLayoutAnimate* out);

 private:
  struct Context {
    EvUiWidget* parent;
    EvUiLayer* layer;
    EvXmlNode* element;
    std::vector<int32_t>* ids;
    int depth;
  };

  bool _ProcessChildren(const Context& context);
  bool _Process_Layer(const Context& context, EvXmlNode* element, EvUiWidget** out);
  bool _Process_Widget(const Context& context, EvXmlNode* element, int type, EvUiWidget** out);
  bool _AddToParent(const Context& context, EvUiWidget* widget);
  bool _ProcessAttrib_Layer(EvUiWidget* layer, EvXmlNode* element);
  bool _ProcessAttrib_Widget(EvUiWidget* widget, EvXmlNode* element);
  void _ApplyInherit(EvUiWidget* widget, EvXmlNode* element);
  void _CheckAttributes(EvXmlNode* element, bool widget);
  // Decorations of the parent widget.
  bool _Process_Decoration(EvUiWidget* widget, EvXmlNode* element, int kind);
  bool _Process_ImageSlot(EvUiWidget* widget, EvXmlNode* element, int slot);
  bool _Process_ImageSequence(EvUiWidget* widget, EvXmlNode* element);
  bool _Process_CoverModel(EvUiWidget* widget, EvXmlNode* element);
  bool _Process_Hint(EvUiWidget* widget, EvXmlNode* element);
  bool _Process_Border(EvUiWidget* widget, EvXmlNode* element);
  bool _Process_BorderImage(EvUiWidget* widget, EvXmlNode* element);
  bool _Process_HyperLink(EvUiWidget* widget, EvXmlNode* element);
  bool _Process_Flicker(EvUiWidget* widget, EvXmlNode* element);
  bool _Process_Anchors(EvUiWidget* widget, EvXmlNode* element);
  bool _Process_Anchor(EvUiWidget* widget, EvXmlNode* element);
  bool _Process_Animates(EvUiWidget* widget, EvXmlNode* element);
  bool _Process_Animate(EvUiWidget* widget, EvXmlNode* element);
  // The widget classes' own attributes and sub-elements.
  void _ProcessAttrib_Type(EvUiWidget* widget, EvXmlNode* element);
  bool _Process_SubElements(EvUiWidget* widget, EvXmlNode* element, int depth);
  bool _ProcessAttrib_Button(EvUiWidget* widget, EvXmlNode* element);
  bool _Process_ButtonImages(EvUiWidget* widget, EvXmlNode* element, int depth);
  bool _Process_PartButton(EvUiWidget* owner, EvUiWidget* part, EvXmlNode* element, int depth);
  bool _Process_Column(EvUiListBox* list, EvXmlNode* element, int depth);
  bool _Process_TabItem(EvUiTabCtrl* tabs, EvXmlNode* element, int depth);
  // The composite widgets' attributes and parts (combo box, tree, pop-up
  // menu, media frame), and the edit box's, reached from the two above.
  void _ProcessAttrib_MoreTypes(EvUiWidget* widget, EvXmlNode* element);
  bool _Process_MoreSubElement(EvUiWidget* widget, EvXmlNode* element, int depth);
  bool _Process_ListPart(EvUiWidget* owner, EvUiWidget* part, EvXmlNode* element, int depth);
  bool _Process_EditorPart(EvUiComboBox* combo, EvXmlNode* element, int depth);
  bool _Process_MenuList(EvUiPopupMenu* menu, EvXmlNode* element, int depth);
  // Scripts.
  bool _Process_Script(EvXmlNode* element);
  bool _Process_Scripts(EvUiWidget* widget, EvXmlNode* element);
  bool _Process_ScriptEvent(const char* name, EvUiWidget* widget, EvXmlNode* element);
  void _PublishGlobal(EvUiWidget* widget);

 public:
  // One line at error or warning level naming the element's file and line.
  void LogAt(bool error, const EvXmlNode* node, const char* format, ...) __attribute__((format(printf, 4, 5)));
  // "file:line" of a node of the current document.
  std::string Where(const EvXmlNode* node) const;

 private:
  std::unique_ptr<ev_base::EvXmlDoc> m_pDocument;
  EvLuaBase* m_pCurrentScript;
  const SUiXmlSource* m_pSource;
  // Elements made by template merges: the templates that made them, so that
  // a template that would inherit itself through them is refused.
  std::unordered_map<const EvXmlNode*, std::vector<const EvUiTemplate*>> m_merged;
  size_t m_mergedCount;
};

}  // namespace ui
