// The elements that decorate the widget whose element holds them: images,
// an image sequence, a model, a hint, a border and border image, a link, a
// flickering image, anchors and animations.
#include <cstring>
#include <string>

#include "base/data/ev_xml.h"
#include "ui/evui_base.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_layer.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetfactory.h"
#include "ui/evui_xml.h"
#include "evui_xml_private.h"

namespace ui {

namespace {

// Name to number of the anchor points; -1 for any other text.
int AnchorPoint(const char* text) {
  static const char* const kNames[] = {"LEFT", "RIGHT", "TOP", "BOTTOM", "CENTERV", "CENTERH"};
  for (int i = 0; i < 6; ++i)
    if (strcmp(text, kNames[i]) == 0) return i;
  return -1;
}

// The children of an element with exactly that tag, in order.
template <class F>
void ForEachChild(EvXmlNode* element, const char* tag, F f) {
  for (EvXmlNode* c = element->GetFirstChild(); c; c = c->GetNextSibling())
    if (c->IsElement() && strcmp(c->GetName(), tag) == 0) f(c);
}

}  // namespace

// ---- images and models ------------------------------------------------------------------------

IUiImage* EvUiXmlLoader::_Process_Image(EvXmlNode* element) {
  IUiImageFactory* factory = EvUiGetDesktop().GetImageFactory();
  const char* file = element->GetAttribute("File");
  // No file is an empty image: the slot is cleared.
  IUiImage* image = factory && *file ? factory->CreateImage(file) : nullptr;
  if (!image) {
    if (*file) LogAt(false, element, "image '%s' could not be made", file);
    return nullptr;
  }
  const EvUiXmlValues v(this, element);
  const char* source = v.Text("Source");
  if (*source) {
    int32_t n[4] = {0, 0, 0, 0};
    bool clean = false;
    const int count = strlen(source) < 256 ? EvUiXmlValues::ReadInts(source, n, 4, &clean) : 0;
    if (!clean) LogAt(false, element, "Source=\"%.64s\" is not a rectangle x,y,w,h", source);
    if (count == 4) image->SetSourceRect(SUiRect(n[0], n[1], n[0] + n[2] - 1, n[1] + n[3] - 1));
  }
  uint32_t colour = 0;
  if (v.Colour("Color", &colour)) {
    image->m_dwColor = colour;
    image->m_iColorMode = 1;
  }
  int32_t n = 0;
  if (v.Int("ColorOp", &n)) image->m_iColorMode = n;
  double real = 0.0;
  if (v.Real("Transparency", &real)) image->SetTransparency(real);
  const char* fill = v.Text("FillMode");
  if (strcmp(fill, "STRETCH") == 0)
    image->m_iTile = 0;
  else if (strcmp(fill, "REPEAT") == 0)
    image->m_iTile = 1;
  else if (*fill)
    LogAt(false, element, "FillMode=\"%.64s\" is not STRETCH or REPEAT", fill);
  bool on = false;
  if (v.Bool("XFlip", &on)) image->m_bMirrorH = on ? 1 : 0;
  if (v.Bool("YFlip", &on)) image->m_bMirrorV = on ? 1 : 0;
  const char* const offsets[4] = {"Offset_Left", "Offset_Top", "Offset_Right", "Offset_Bottom"};
  for (int i = 0; i < 4; ++i)
    if (v.Int(offsets[i], &n)) image->m_offset[i] = n;
  if (v.Bool("RenderSmooth", &on)) image->m_bSmooth = on ? 1 : 0;
  return image;
}

bool EvUiXmlLoader::_Process_ImageSlot(EvUiWidget* widget, EvXmlNode* element, int slot) {
  IUiImage* image = _Process_Image(element);
  switch (slot) {
    case 0: widget->SetBackgroundImageObject(image); break;
    case 1: widget->SetHighlightImage(image); break;
    default: widget->SetForegroundImageObject(image); break;
  }
  if (image) image->Release();
  return true;
}

bool EvUiXmlLoader::_Process_ImageSequence(EvUiWidget* widget, EvXmlNode* element) {
  IUiImageFactory* factory = EvUiGetDesktop().GetImageFactory();
  EvUiImageSequence* sequence = factory ? factory->CreateImageSequence() : nullptr;
  if (!sequence) return true;
  int32_t renderTime = 0;
  if (EvUiXmlValues(this, element).Int("RenderTime", &renderTime)) sequence->SetInterval(renderTime);
  // Every frame takes the sequence's interval.
  ForEachChild(element, "Image", [&](EvXmlNode* c) {
    IUiImage* frame = _Process_Image(c);
    if (!frame) return;
    sequence->AddFrame(frame, 0);
    frame->Release();
  });
  widget->SetCoverImage(sequence);
  sequence->Release();
  return true;
}

IUiModel* EvUiXmlLoader::_Process_Model(EvXmlNode* element) {
  const EvUiXmlValues v(this, element);
  double transparency = 1.0;
  v.Real("Transparency", &transparency);
  float vectors[3][3] = {{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  const char* const names[3] = {"Scale", "Offset", "Rotate"};
  for (int i = 0; i < 3; ++i) {
    const std::string text = v.Text(names[i]);
    if (text.empty()) continue;
    std::vector<std::string> pieces;
    size_t from = 0;
    for (size_t comma; (comma = text.find(',', from)) != std::string::npos; from = comma + 1)
      pieces.push_back(text.substr(from, comma - from));
    pieces.push_back(text.substr(from));
    if (pieces.size() != 3) {
      LogAt(false, element, "%s=\"%.64s\" is not three numbers x,y,z", names[i], text.c_str());
      continue;
    }
    for (int k = 0; k < 3; ++k) {
      double d = 0.0;
      bool clean = false;
      EvUiXmlValues::ReadReal(pieces[static_cast<size_t>(k)].c_str(), &d, &clean);
      if (!clean) LogAt(false, element, "%s=\"%.64s\" is not three numbers x,y,z", names[i], text.c_str());
      vectors[i][k] = static_cast<float>(d);
    }
  }
  IUiModelFactory* factory = EvUiGetDesktop().GetModelFactory();
  const char* file = v.Text("File");
  IUiModel* model = factory && *file ? factory->CreateModel(file) : nullptr;
  if (!model) {
    if (*file) LogAt(false, element, "model '%s' could not be made", file);
    return nullptr;
  }
  model->SetTransparency(transparency);
  for (int k = 0; k < 3; ++k) {
    model->m_scale[k] = vectors[0][k];
    model->m_position[k] = vectors[1][k];
    model->m_rotation[k] = vectors[2][k];
  }
  double speed = 0.0;
  if (v.Real("PoseSpeed", &speed)) model->m_dSpeed = speed;
  if (v.Has("Pose")) model->PlayPose(v.Text("Pose"));
  return model;
}

bool EvUiXmlLoader::_Process_CoverModel(EvUiWidget* widget, EvXmlNode* element) {
  IUiModel* model = _Process_Model(element);
  widget->SetCoverModel(model);
  if (model) model->Release();
  return true;
}

// ---- hint, border, link, flicker ------------------------------------------------------------------

bool EvUiXmlLoader::_Process_Hint(EvUiWidget* widget, EvXmlNode* element) {
  widget->ModifyFlag(UIFLAG_HINT, 0);
  const char* formName = element->GetAttribute("Form");
  if (*formName) {
    EvUiDesktop& desktop = EvUiGetDesktop();
    EvUiWidget* form = nullptr;
    if (!desktop.FindWidget(formName, &form)) {
      if (ev_base::EvLog* log = UiLog())
        log->Error("[EvUiXmlLoader::_Process_Hint] Cann't find hint form(Name=%s)\n", formName);
      LogAt(true, element, "hint form '%s' does not exist", formName);
      return false;
    }
    widget->SetHintForm(form);
    form->Release();
  }
  const char* text = element->GetAttribute("Text");
  if (*text) widget->SetHintTextString(text);
  return true;
}

bool EvUiXmlLoader::_Process_Border(EvUiWidget* widget, EvXmlNode* element) {
  const EvUiXmlValues v(this, element);
  int32_t size = 0;
  if (v.Int("size", &size)) widget->SetBorder(widget->GetBorderColor(), size < 0 ? 0 : size);
  uint32_t colour = 0;
  if (v.Colour("color", &colour)) widget->SetBorder(colour, widget->GetBorderSize());
  return true;
}

bool EvUiXmlLoader::_Process_BorderImage(EvUiWidget* widget, EvXmlNode* element) {
  IUiImage* image = _Process_Image(element);
  widget->SetBorderImage(image);
  if (image) image->Release();
  const EvUiXmlValues v(this, element);
  // Margins in the widget's order: left, right, top, bottom.
  const char* const margins[4] = {"left", "right", "top", "bottom"};
  int32_t n = 0;
  for (int i = 0; i < 4; ++i)
    if (v.Int(margins[i], &n)) widget->m_borderMargins[i] = static_cast<int16_t>(n);
  bool on = false;
  if (v.Bool("renderOut", &on)) widget->m_bBorderImageOutside = on;
  if (v.Bool("renderCenter", &on)) widget->m_bBorderImageCentre = on;
  widget->NoteChange();
  return true;
}

bool EvUiXmlLoader::_Process_HyperLink(EvUiWidget* widget, EvXmlNode* element) {
  const char* type = element->GetAttribute("Type");
  UiRichLink link;
  if (strcmp(type, "File") == 0)
    link.kind = UiRichLink::KIND_FILE;
  else if (strcmp(type, "Widget") == 0)
    link.kind = UiRichLink::KIND_WIDGET;
  else if (strcmp(type, "String") == 0)
    link.kind = UiRichLink::KIND_STRING;
  else if (*type)
    LogAt(false, element, "HyperLink Type=\"%.64s\" is not File, Widget or String", type);
  link.text = element->GetAttribute("Text");
  // A link of no kind is set all the same, and takes the mouse too.
  widget->SetHyperLink(&link);
  return true;
}

bool EvUiXmlLoader::_Process_Flicker(EvUiWidget* widget, EvXmlNode* element) {
  const EvUiXmlValues v(this, element);
  const bool shown = strcmp(v.Text("Show"), "false") != 0;
  double cycle = 0.0;
  v.Real("Cycle", &cycle);
  int32_t timer = 0;
  v.Int("Timer", &timer);
  IUiImage* image = nullptr;
  ForEachChild(element, "Image", [&](EvXmlNode* c) {
    if (image) image->Release();
    image = _Process_Image(c);
  });
  widget->SetFlicker(shown, image, cycle, static_cast<uint32_t>(timer));
  if (image) image->Release();
  return true;
}

// ---- anchors ------------------------------------------------------------------------------

bool EvUiXmlLoader::_Process_Anchors(EvUiWidget* widget, EvXmlNode* element) {
  for (EvXmlNode* c = element->GetFirstChild(); c; c = c->GetNextSibling()) {
    if (!c->IsElement()) continue;
    if (strcmp(c->GetName(), "Anchor") != 0) {
      LogAt(false, c, "'%s' in Anchors is passed over", c->GetName());
      continue;
    }
    _Process_Anchor(widget, c);
  }
  return true;
}

bool EvUiXmlLoader::_Process_Anchor(EvUiWidget* widget, EvXmlNode* element) {
  const char* pointText = element->GetAttribute("point");
  const int point = AnchorPoint(pointText);
  if (point < 0) {
    LogAt(false, element, "anchor point '%.64s' is not LEFT, RIGHT, TOP, BOTTOM, CENTERV or CENTERH", pointText);
    return false;
  }
  const char* relativeText = element->GetAttribute("relativePoint");
  const int relativePoint = *relativeText ? AnchorPoint(relativeText) : point;
  if (relativePoint < 0) {
    LogAt(false, element, "anchor relativePoint '%.64s' is not a point name", relativeText);
    return false;
  }
  std::string relativeTo = element->GetAttribute("relativeTo");
  EvUiWidget* parent = widget->GetParent();
  const bool inWidget = parent && parent->GetType() != UITYPE_LAYER;
  if (relativeTo.empty()) {
    if (inWidget) relativeTo = parent->GetFullName();
  } else if (inWidget) {
    if (relativeTo.find(parent->GetFullName()) == std::string::npos)
      relativeTo = parent->GetFullName() + "." + relativeTo;
  } else if (EvUiLayer* layer = widget->GetLayer()) {
    if (relativeTo.find(layer->GetFullName()) == std::string::npos)
      relativeTo = layer->GetFullName() + "." + relativeTo;
  }
  EvUiWidget* relative = nullptr;
  if (!relativeTo.empty() && !EvUiGetDesktop().FindWidget(relativeTo, &relative)) {
    LogAt(false, element, "anchor of '%s' names '%s', which does not exist (yet)", widget->GetFullName().c_str(),
          relativeTo.c_str());
    return false;
  }
  int32_t ox = 0;
  int32_t oy = 0;
  const EvUiXmlValues v(this, element);
  if (v.Has("offset") && !v.Pair("offset", &ox, &oy)) {
    if (relative) relative->Release();
    return false;
  }
  EvUiAnchor anchor;
  anchor.point = point;
  anchor.relativeTo = relativeTo;
  anchor.relativePoint = relativePoint;
  anchor.offsetX = ox;
  anchor.offsetY = oy;
  widget->AddAnchor(anchor, relative);
  if (relative) relative->Release();
  return true;
}

// ---- animations -------------------------------------------------------------------------------

bool EvUiXmlLoader::ReadAnimate(EvXmlNode* element, SUiLayoutAnimate* out) {
  SUiLayoutAnimate a;
  const EvUiXmlValues v(this, element);
  bool on = false;
  if (v.Bool("run", &on)) a.run = on ? 1 : 0;
  if (v.Bool("repeat", &on)) a.repeat = on ? 1 : 0;
  if (v.Bool("mirror", &on)) a.mirror = on ? 1 : 0;
  v.Int("beginTime", &a.beginTime);
  v.Int("durTime", &a.duration);
  const char* attrib = v.Text("attrib");
  if (strcmp(attrib, "POSITION") == 0)
    a.kind = SUiLayoutAnimate::POSITION;
  else if (strcmp(attrib, "COLOR") == 0)
    a.kind = SUiLayoutAnimate::COLOR;
  else if (strcmp(attrib, "SCALE") == 0)
    a.kind = SUiLayoutAnimate::SCALE;
  else if (strcmp(attrib, "ALPHA") == 0)
    a.kind = SUiLayoutAnimate::ALPHA;
  else if (*attrib)
    LogAt(false, element, "animation attrib '%.64s' is not POSITION, COLOR, SCALE or ALPHA", attrib);
  const char* const ends[2] = {"aniFrom", "aniTo"};
  for (int i = 0; i < 2; ++i) {
    if (!v.Has(ends[i])) continue;
    switch (a.kind) {
      case SUiLayoutAnimate::COLOR: v.Colour(ends[i], &a.colour[i]); break;
      case SUiLayoutAnimate::ALPHA: v.Real(ends[i], &a.alpha[i]); break;
      case SUiLayoutAnimate::POSITION: {
        int32_t x = 0;
        int32_t y = 0;
        if (v.Pair(ends[i], &x, &y)) {
          a.position[i][0] = x;
          a.position[i][1] = y;
        }
        break;
      }
      case SUiLayoutAnimate::SCALE: {
        // Two whole numbers: a fraction is cut ("1.5,2" is 1 and 2).
        const char* text = v.Text(ends[i]);
        const char* comma = strchr(text, ',');
        // Each side must begin with a number ("x,2" is no pair).
        auto number = [](const char* p) {
          while (*p == ' ' || *p == '\t') ++p;
          if (*p == '+' || *p == '-') ++p;
          return *p >= '0' && *p <= '9';
        };
        if (strlen(text) >= 256 || !comma || !number(text) || !number(comma + 1)) {
          LogAt(false, element, "%s=\"%.64s\" is not a pair x,y: the animation is passed over", ends[i], text);
          return false;
        }
        bool clean = false;
        int32_t x = 0;
        int32_t y = 0;
        EvUiXmlValues::ReadInt(std::string(text, static_cast<size_t>(comma - text)).c_str(), &x, &clean);
        EvUiXmlValues::ReadInt(comma + 1, &y, &clean);
        a.scale[i][0] = x;
        a.scale[i][1] = y;
        break;
      }
      default: break;
    }
  }
  *out = a;
  return a.kind != 0;
}

bool EvUiXmlLoader::_Process_Animates(EvUiWidget* widget, EvXmlNode* element) {
  for (EvXmlNode* c = element->GetFirstChild(); c; c = c->GetNextSibling()) {
    if (!c->IsElement()) continue;
    if (strcmp(c->GetName(), "Animate") != 0) {
      LogAt(false, c, "'%s' in Animates is passed over", c->GetName());
      continue;
    }
    _Process_Animate(widget, c);
  }
  return true;
}

bool EvUiXmlLoader::_Process_Animate(EvUiWidget* widget, EvXmlNode* element) {
  SUiLayoutAnimate animate;
  if (!ReadAnimate(element, &animate)) return false;
  SUiAnimate a;
  a.run = animate.run;
  a.repeat = animate.repeat;
  a.mirror = animate.mirror;
  a.beginTime = uint32_t(animate.beginTime);
  a.duration = uint32_t(animate.duration);
  a.kind = animate.kind;
  for (int end = 0; end < 2; ++end) {
    uint8_t* bytes = end == 0 ? a.from : a.to;
    switch (animate.kind) {
      case SUiLayoutAnimate::COLOR: SUiAnimate::Put<uint32_t>(bytes, 0, animate.colour[end]); break;
      case SUiLayoutAnimate::ALPHA: SUiAnimate::Put<double>(bytes, 0, animate.alpha[end]); break;
      case SUiLayoutAnimate::POSITION:
        SUiAnimate::Put<int32_t>(bytes, 0, animate.position[end][0]);
        SUiAnimate::Put<int32_t>(bytes, 1, animate.position[end][1]);
        break;
      case SUiLayoutAnimate::SCALE:
        SUiAnimate::Put<double>(bytes, 0, animate.scale[end][0]);
        SUiAnimate::Put<double>(bytes, 1, animate.scale[end][1]);
        break;
      default: break;
    }
  }
  widget->AddAnimate(a);
  return true;
}

}  // namespace ui
