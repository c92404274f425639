// Builds a scene's waypoint graph from a short text description, through the
// scene library's own writer, and reads it back.
//
//   path_build <description> <output file>
//
// A description is one statement a line ('#' starts a comment):
//   node ID X Y KEY     a waypoint: id from 1 up, walk tile over the whole
//                       scene, and the block number of the block it serves
//   link A B            the two waypoints are joined both ways
// Every pair of waypoints gets the first waypoint of the shortest way
// between them along the links (straight-line lengths); waypoints with no
// way between them get 0. The tool fails unless the file reads back with
// the same waypoints and routes.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/core/ev_base.h"
#include "scene/tslb_path_find.h"
#include "tool_common.h"

namespace {

bool ToInt(const std::string& text, int32_t* value) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 0);
  if (text.empty() || *end != 0 || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    return false;
  *value = static_cast<int32_t>(v);
  return true;
}

struct SNode {
  int32_t m_id, m_x, m_y, m_key;
};

struct SGraph {
  std::vector<SNode> nodes;
  std::map<int32_t, size_t> index;  // id -> nodes
  std::set<std::pair<int32_t, int32_t>> links;
};

bool ReadDescription(const char* file, SGraph* graph) {
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "path_build: cannot read %s\n", file);
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::vector<std::string> f = tool::Split(line);
    if (f.empty()) continue;
    int32_t v[4] = {};
    bool ok = false;
    if (f[0] == "node" && f.size() == 5) {
      ok = ToInt(f[1], &v[0]) && ToInt(f[2], &v[1]) && ToInt(f[3], &v[2]) && ToInt(f[4], &v[3]) && v[0] >= 1 &&
           v[0] <= EvPathNodeSet::MAX_NODE_ID && !graph->index.count(v[0]);
      if (ok) {
        graph->index[v[0]] = graph->nodes.size();
        graph->nodes.push_back({v[0], v[1], v[2], v[3]});
      }
    } else if (f[0] == "link" && f.size() == 3) {
      ok = ToInt(f[1], &v[0]) && ToInt(f[2], &v[1]) && v[0] != v[1] && graph->index.count(v[0]) &&
           graph->index.count(v[1]);
      if (ok) {
        graph->links.insert({v[0], v[1]});
        graph->links.insert({v[1], v[0]});
      }
    }
    if (!ok) {
      std::fprintf(stderr, "path_build: %s:%d: bad statement: %s\n", file, number, line.c_str());
      return false;
    }
  }
  if (graph->nodes.empty()) {
    std::fprintf(stderr, "path_build: %s names no waypoint\n", file);
    return false;
  }
  return true;
}

// next[a][b]: the first waypoint after a on the shortest way to b (0: none).
std::map<std::pair<int32_t, int32_t>, int32_t> Routes(const SGraph& graph) {
  const size_t n = graph.nodes.size();
  const double kNone = std::numeric_limits<double>::infinity();
  std::vector<std::vector<double>> length(n, std::vector<double>(n, kNone));
  std::vector<std::vector<int32_t>> next(n, std::vector<int32_t>(n, 0));
  for (const auto& link : graph.links) {
    const size_t a = graph.index.at(link.first), b = graph.index.at(link.second);
    const double dx = graph.nodes[a].m_x - graph.nodes[b].m_x, dy = graph.nodes[a].m_y - graph.nodes[b].m_y;
    length[a][b] = std::sqrt(dx * dx + dy * dy);
    next[a][b] = graph.nodes[b].m_id;
  }
  for (size_t k = 0; k < n; ++k)
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j)
        if (i != j && length[i][k] + length[k][j] < length[i][j]) {
          length[i][j] = length[i][k] + length[k][j];
          next[i][j] = next[i][k];
        }
  std::map<std::pair<int32_t, int32_t>, int32_t> routes;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j)
      if (i != j) routes[{graph.nodes[i].m_id, graph.nodes[j].m_id}] = next[i][j];
  return routes;
}

int Build(const char* description, const char* output) {
  SGraph graph;
  if (!ReadDescription(description, &graph)) return 1;
  const auto routes = Routes(graph);
  EvPathNodeMgr written;
  for (const SNode& node : graph.nodes) {
    EvPathNode add;
    add.m_id = node.m_id;
    add.m_x = node.m_x;
    add.m_y = node.m_y;
    add.m_key = node.m_key;
    written.AddNode(add);
  }
  if (!written.EnsureRouteMatrix()) return 1;
  for (const auto& route : routes)
    if (!written.SetRoute(route.first.first, route.first.second, route.second)) {
      std::fprintf(stderr, "path_build: route %d -> %d does not fit\n", route.first.first, route.first.second);
      return 1;
    }
  if (!written.Save(output)) {
    std::fprintf(stderr, "path_build: cannot write %s\n", output);
    return 1;
  }

  EvPathNodeMgr read;
  if (!read.Load(output, false, false)) {
    std::fprintf(stderr, "path_build: %s does not read back\n", output);
    return 1;
  }
  for (const SNode& node : graph.nodes) {
    const EvPathNode* back = read.FindNode(node.m_id);
    if (!back || back->m_x != node.m_x || back->m_y != node.m_y || back->m_key != node.m_key) {
      std::fprintf(stderr, "path_build: waypoint %d reads back otherwise\n", node.m_id);
      return 1;
    }
  }
  for (const auto& route : routes) {
    const EvPathNode* next = read.GetNextNode(route.first.first, route.first.second);
    if ((next ? next->m_id : 0) != route.second) {
      std::fprintf(stderr, "path_build: route %d -> %d reads back otherwise\n", route.first.first,
                   route.first.second);
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: path_build <description> <output file>\n");
    return 2;
  }
  if (!evBaseInit("+[base.engine]\n[base]\n[base.log]\nPriority = 3\nConsole = true\n", nullptr, nullptr)) {
    std::fprintf(stderr, "path_build: %s\n", evBaseError);
    return 1;
  }
  const int result = Build(argv[1], argv[2]);
  evBaseExit();
  return result;
}
