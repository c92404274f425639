// Rebuilds the id column of the loopback server's event list from the
// client's own event set: the set is sorted as the client sorts it at start,
// exported with the console command "eventdef exportset", and each listed
// event takes the id the client gave it. Events of one side only are
// reported and make the tool fail; the file is then left as it was.
//
//   loopback_event_ids LIST_FILE
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_text_util.h"
#include "shared/event/ghttp.h"
#include "shared/event/pending_net_events.h"

namespace {

bool ReadExport(const std::string& path, std::map<std::string, int>* ids) {
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line) || line != "name,id") return false;
  while (std::getline(in, line)) {
    size_t comma = line.rfind(',');
    if (line.size() < 3 || line[0] != '"' || comma == std::string::npos || line[comma - 1] != '"') return false;
    (*ids)[line.substr(1, comma - 2)] = atoi(line.c_str() + comma + 1);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: loopback_event_ids LIST_FILE\n");
    return 2;
  }
  const std::string listPath = argv[1];
  // Both keep their declarations in this program; the address is taken
  // where the optimiser cannot drop it.
  volatile int pending = GetPendingNetEventCount();
  const EvEvent* volatile kept = &g_evTestRemote;
  (void)pending;
  (void)kept;
  if (!evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) {
    fprintf(stderr, "loopback_event_ids: %s\n", evBaseError);
    return 1;
  }
  EvEventSet* set = GetServerClientEventSet();
  if (!set->IsSorted()) set->Sort();
  const std::string exportPath = listPath + ".export";
  EvCommandTokenRecord command;
  command.count = 3;
  command.args[0] = "exportset";
  command.args[1] = "ServerClient";
  command.args[2] = exportPath.c_str();
  EvEventDefCommand(&command, nullptr);
  std::map<std::string, int> ids;
  bool ok = ReadExport(exportPath, &ids);
  remove(exportPath.c_str());
  evBaseExit();
  if (!ok) {
    fprintf(stderr, "loopback_event_ids: the export could not be read\n");
    return 1;
  }

  std::ifstream in(listPath);
  if (!in) {
    fprintf(stderr, "loopback_event_ids: '%s' cannot be opened\n", listPath.c_str());
    return 1;
  }
  std::ostringstream out;
  std::string line;
  int missing = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') {
      out << line << '\n';
      continue;
    }
    std::vector<std::string> cells;
    std::istringstream split(line);
    std::string cell;
    while (std::getline(split, cell, '\t')) cells.push_back(cell);
    auto it = cells.empty() ? ids.end() : ids.find(cells[0]);
    if (it == ids.end() || cells.size() < 4) {
      fprintf(stderr, "not in the client: %s\n", cells.empty() ? "" : cells[0].c_str());
      ++missing;
      continue;
    }
    cells.resize(5);
    cells[4] = std::to_string(it->second);
    ids.erase(it);
    for (size_t i = 0; i < cells.size(); ++i) out << (i ? "\t" : "") << cells[i];
    out << '\n';
  }
  for (const auto& left : ids) {
    fprintf(stderr, "not in the list: %s\n", left.first.c_str());
    ++missing;
  }
  if (missing) return 1;
  std::ofstream write(listPath, std::ios::trunc);
  write << out.str();
  return write ? 0 : 1;
}
