// Shared by the client shell tests: a scratch client folder with the files
// the shell's start-up reads, the engine base started there (with the
// network, script and actor engines, and with the window and graph engines
// when a test asks for them), every root-log line kept as "PRIO message",
// and the process-wide state of the shell put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "sdk/base/base_test_support.h"
#include "ui/ui_main.h"

class CGameClient;

namespace clienttest {

// Writes the bytes, making the folders on the way.
void Put(const std::string& path, const std::string& bytes);
std::string Read(const std::string& path);
bool Exists(const std::string& path);

// The engine ini: without graph, the base, net, script and actor engines;
// with graph, also the window engine and the graph engine with the stand-in
// device and CGameClient as framework.
std::string EngineIni(bool graph);

// The sample creature tables: the common folder, the experience and the
// special-IP tables.
void PutSampleCreatureTables();
// The sample task table with its configuration, names and descriptions.
void PutSampleTaskTables();
// A login-session script of the sample client, e.g. "select_role.lua".
void PutSampleLoginScript(const char* name);
// Sample actors (the build's packed copies) under the folder the client
// registers for actors.
void PutSampleActors(std::initializer_list<const char*> files);

// A UI folder for stages that only open message boxes: "ui/start.xml" loading
// "ui/layout/boxes.xml", which holds the "DefMessageBox" layer.
void PutBoxesUi();
// The texts of the visible message boxes, in order.
std::vector<std::string> VisibleBoxTexts();
// A widget of the global desktop by its path, null when there is none; the
// layout keeps it.
ui::EvUiWidget* FindUiWidget(const std::string& path);
// A left click as the desktop gives it: a check button toggles first.
void ClickUiWidget(const std::string& path);
// A world layer that exists without its layout (a root of the test's own
// holding an unstarted layer), or none again.
void SetWorldLayerPresent(bool present);

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The files a start-up reads, each replaceable by the test before Start.
  void WriteClientFiles();
  // Replaces the link to the sample UI by a folder of the test's own, so
  // that fixture files never land in the source tree; the selection layer,
  // which binds the sample layout, is not made over it.
  void UseOwnUiFolder();
  // evBaseInit from "client_engine.ini" of the scratch folder.
  bool StartBase();
  // A client made by hand (no graph engine), DoInit run on it.
  bool StartClient();
  // The global UI desktop started over the client's sample UI (the build's
  // GBK copies, linked in as ui/) with back ends of the tests' own; the
  // render device says where the desktop's drawing falls among the stand-in
  // calls. The desktop goes back to its constructed state in TearDown.
  bool StartSampleDesktop();
  // The global UI desktop started over a UI folder the test wrote ("ui/"
  // of the scratch folder with its start file), same back ends.
  bool StartDesktopAt(const char* startFile);

  // A role of the given faction added to the account's role list.
  void AddAccountRole(int faction);

  bool Logged(const std::string& line) const;
  int Count(const std::string& prefix) const;
  std::string All() const;
  // The stand-in calls that contain the text, in order.
  std::vector<std::string> Calls(const std::string& containing) const;

  std::vector<std::string> lines;
  CGameClient* client = nullptr;
  bool started = false;

 private:
  evtest::ScratchDir m_scratch;
  uint32_t m_nextSystemId = 1;
  UiMain::LayerMaker m_layerMakers[UiMain::LAYER_SLOTS] = {};
};

}  // namespace clienttest
