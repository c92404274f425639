// Console command texts as the console and the GM panel hand them to the
// base: one command text per line, each run at once or queued at the front or
// the back, at a level the line's first byte chooses, then the queue is run.
// Beside the base's own commands ("var", "eventdef", "memoryDump") two
// commands join their words the way handlers do, and one runs the rest of
// its words as a command of its own. No event set exists here, so "eventdef
// exportset" never writes a file.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_command.h"
#include "support/fuzz_support.h"

using ev_base::EvCommandMgrInst;
using ev_base::EvLog;
using ev_base::SmartPtr;

namespace {

bool Echo(EvCommandArgs* args, SmartPtr<EvLog> log) {
  const char* plain = args->Join(0, -1, false);
  std::string copy = plain ? plain : "";
  const char* braced = args->Join(1, args->count - 2, true);
  if (!log.IsNull()) log->Info("%s | %s\n", copy.c_str(), braced ? braced : "");
  return true;
}

bool Run(EvCommandArgs* args, SmartPtr<EvLog> log) {
  if (args->count <= 0) return false;
  std::string rest = args->Join(0, -1, false);
  return g_pEvBase->GetCommandMgr()->ExecuteEx(rest.c_str(), args->context1, args->context2,
                                               args->level, log,
                                               EvCommandMgrInst::QUEUE_BACK);
}

void Register() {
  static bool done = false;
  if (done) return;
  done = true;
  EvCommandMgrInst* commands = g_pEvBase->GetCommandMgr();
  commands->RegisterCommand("echo", Echo, "echo words", 0);
  commands->RegisterCommand("gm", Echo, "gm words", 2);
  commands->RegisterCommand("run", Run, "run command", 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  Register();
  EvCommandMgrInst* commands = g_pEvBase->GetCommandMgr();
  const SmartPtr<EvLog>& log = g_pEvBase->GetRootLogPtr();
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start < input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    std::string line = input.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const uint8_t control = static_cast<uint8_t>(line[0]);
    const std::string text = line.substr(1);
    const int level = (control >> 2) & 3;
    switch (control & 3) {
      case 0: commands->ExecuteEx(text.c_str(), 1, 2, level, log, EvCommandMgrInst::RUN_NOW); break;
      case 1: commands->ExecuteEx(text.c_str(), 1, 2, level, log, EvCommandMgrInst::QUEUE_FRONT); break;
      case 2: commands->ExecuteEx(text.c_str(), 1, 2, level, log, EvCommandMgrInst::QUEUE_BACK); break;
      default: g_pEvBase->QueueCommand(text.c_str(), log); break;
    }
    if (control & 0x10) commands->RunQueued();
  }
  // Whatever is still queued runs now, so nothing leaks into the next input.
  for (int pass = 0; pass < 4 && commands->GetQueuedCount() > 0; ++pass) commands->RunQueued();
  const char* name = nullptr;
  const char* help = nullptr;
  int32_t level = 0;
  for (bool more = commands->GetFirstCommand(&name, &help, &level); more;
       more = commands->GetNextCommand(&name, &help, &level)) {
  }
  return 0;
}
