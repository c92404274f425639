#include "ui_test_support.h"

#include <sys/stat.h>

namespace uitest {

namespace {

const char kTheme[] = "<Ui><Theme Name=\"Default\"></Theme></Ui>";
const char kStart[] =
    "<Ui>\n"
    "  <Config><Fonts>\n"
    "    <Font TextFace=\"宋体\" Name=\"normal\" Size=\"12\" />\n"
    "  </Fonts></Config>\n"
    "</Ui>\n";

}  // namespace

void UiTest::SetUp() {
  m_dir.Enter("/tmp/evui_test_XXXXXX");
  mkdir("theme", 0755);
  mkdir("theme/Default", 0755);
  Write("theme/Default/theme.xml", kTheme);
  Write("start.xml", kStart);
  ASSERT_TRUE(evBaseInit("+[base.localization]\nDefaultCodePage = \"GBK\"\n[base.engine]\nscript = \"local,EvScriptMgr\"\n[script]\nlanguage = \"lua\"\nlog = false\n", nullptr, nullptr)) << evBaseError;
  m_baseStarted = true;
  EvGetBase()->GetRootLog()->AddOutput(
      ev_base::SmartPtr<ev_base::EvLogOutput>(new evtest::LineCapture(&m_lines)));
  m_oldClock = EvUiSetClock(&FakeClock);
}

void UiTest::TearDown() {
  EvUiDesktop& d = EvUiGetDesktop();
  if (d.GetState() == EvUiDesktop::dsRun) d.Shutdown();
  d.ResetToConstructed();
  m_probes.clear();
  EvUiSetClock(m_oldClock);
  if (m_baseStarted) evBaseExit();
  m_dir.Leave();
}

bool UiTest::StartDesktop(const std::string& startFile, IUiFontManager* fonts, IUiRenderDevice* device,
                          IUiImageFactory* images) {
  m_device = device ? nullptr : new TestRenderDevice();
  m_images = images ? nullptr : new TestImageFactory();
  m_models = new TestModelFactory();
  m_fonts = fonts ? nullptr : new TestFontManager();
  IUiRenderDevice* render = device ? device : m_device;
  IUiImageFactory* imageFactory = images ? images : m_images;
  IUiFontManager* manager = fonts ? fonts : m_fonts;
  EvUiDesktop& d = D();
  if (!EvUiDesktopTestAccess::InitCore(d, render, imageFactory, m_models, manager, "ui/", "texture/") ||
      !EvUiDesktopTestAccess::Theme(d, "theme/")) {
    delete render;
    delete imageFactory;
    delete m_models;
    delete manager;
    return false;
  }
  // What the theme's system widgets would be.
  EvUiLayer* system = MakeLayer("$laySystem");
  Child(system, UITYPE_SCROLLBARV, "$AutoSbv", SUiRect(0, 0, 16, 99))->HideNow();
  Child(system, UITYPE_SCROLLBARH, "$AutoSbh", SUiRect(0, 0, 99, 16))->HideNow();
  Child(system, UITYPE_LABEL, "$DefaultHint", SUiRect(0, 0, 99, 19))->HideNow();
  Child(system, UITYPE_POPUPMENU, "$PopupMenu", SUiRect(0, 0, 79, 59))->HideNow();
  system->Release();
  if (!EvUiDesktopTestAccess::Rest(d, startFile.c_str())) {
    delete render;
    delete imageFactory;
    delete m_models;
    delete manager;
    return false;
  }
  d.SetSound(new TestSound(&m_played));
  return true;
}

EvUiWidget* UiTest::Make(int type, const std::string& name, const SUiRect& rect) {
  EvUiWidget* w = D().GetWidgetFactory()->CreateWidget(type, name);
  if (w && !rect.IsEmpty()) w->SetRect(rect, true, false, false);
  return w;
}

EvUiLayer* UiTest::MakeLayer(const std::string& name) {
  EvUiLayer* layer = static_cast<EvUiLayer*>(Make(UITYPE_LAYER, name));
  D().AddLayer(layer, false);
  return layer;
}

EvUiWidget* UiTest::Child(EvUiWidget* parent, int type, const std::string& name, const SUiRect& rect) {
  EvUiWidget* w = Make(type, name, rect);
  parent->AddChild(w);
  w->Release();
  return w;
}

Probe* UiTest::Watch(EvUiEventHandlers& list, const std::string& tag) {
  m_probes.emplace_back(new Probe(tag, &m_events));
  Probe* p = m_probes.back().get();
  list.Add(UiHandler(&Probe::On, p));
  return p;
}

bool UiTest::HasLine(const std::string& part) const {
  for (const std::string& l : m_lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

bool UiTest::Send(UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg{};
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  EvUiDesktop& d = D();
  switch (msg.message) {
    case WM_MOUSEMOVE:
      return d.OnMouseMove(GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam));
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      // The shell moves the desktop's cursor to the message's point first.
      d.OnMouseMove(GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam));
      const int button = (msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONUP)   ? UIMB_LEFT
                         : (msg.message == WM_RBUTTONDOWN || msg.message == WM_RBUTTONUP) ? UIMB_RIGHT
                                                                                          : UIMB_MIDDLE;
      const bool down = msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN ||
                        msg.message == WM_MBUTTONDOWN;
      return down ? d.OnMouseDown(button) : d.OnMouseUp(button);
    }
    case WM_MOUSEWHEEL:
      return d.OnMouseWheel(GET_WHEEL_DELTA_WPARAM(msg.wParam), GET_KEYSTATE_WPARAM(msg.wParam), 0);
    case WM_KEYDOWN:
      return d.OnKeyDown(static_cast<int32_t>(msg.wParam));
    case WM_KEYUP:
      return d.OnKeyUp(static_cast<int32_t>(msg.wParam));
    case WM_CHAR:
      return d.OnChar(static_cast<uint8_t>(msg.wParam));
    default:
      return false;
  }
}

}  // namespace uitest
