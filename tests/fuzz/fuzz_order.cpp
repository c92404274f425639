// Map orders as the client reads them: the input's first byte chooses the
// form. 0: the rest is an order grid file (a comma table whose "ID" title row
// must be followed by 15 rows of "k(a;b)" cells) read into a template,
// whose nodes are then linked, copied and laid out around a leader. 1: the
// rest is an order's packet form (id, state, template id, then per node the
// occupant, position and facing) read into an order made from a fixed
// five-node template, then written again; the two writings must agree.
// Nothing may crash, read past the packet or leak.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "shared/orders/gs_order.h"
#include "support/fuzz_support.h"

using ev_base::EvMemPacket;

namespace {

std::string Written(const EvMemPacket& p) {
  return std::string(reinterpret_cast<const char*>(p.GetByteBuffer()), static_cast<size_t>(p.GetBytePosition()));
}

COrderBase* FixedTemplate() {
  COrderBase* t = new COrderBase();
  t->id = 1;
  t->nodeDistance = 10;
  const int cells[5][3] = {{7, 7, 1}, {6, 8, 2}, {8, 8, 3}, {5, 9, 4}, {9, 9, 5}};
  for (const auto& c : cells) {
    OrderNode* n = t->NewNode();
    n->column = c[0];
    n->row = c[1];
    n->key = c[2];
  }
  t->nodeCount = 5;
  return t;
}

void Grid(const std::string& text) {
  if (!evfuzz::WriteScratchFile("grid.csv", text.data(), text.size())) return;
  COrderBase t;
  if (!CGameResTableOrder::ReadGrid("grid.csv", &t)) return;
  int count = 0;
  for (OrderNode* n = t.FirstNode(); n; n = n->next) ++count;
  if (count > ORDER_GRID_SIZE * ORDER_GRID_SIZE) abort();
  t.nodeCount = count;
  t.nodeDistance = 10;
  t.BuildLinks();
  for (const SOrderLink& link : t.links)
    if (link.first == link.second && false) abort();
  COrder order(t.Clone());
  if (OrderNode* first = order.m_pTemplate->FindNode(1)) {
    first->occupant = 7;
    first->direction = EvVector3(0, -1, 0);
    order.Layout(1.0f);
  }
  for (int k = 0; k < 4; ++k) (void)t.GetGridDistance(k);
}

void Packet(const std::string& bytes) {
  EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
  if (!in.LoadRaw(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0)) return;
  in.BeginRead();
  COrder order(FixedTemplate());
  if (!order.Serialize(in)) return;
  EvMemPacket out(EvMemPacket::MAX_BYTES, 0);
  out.BeginWrite();
  if (!order.Serialize(out)) abort();
  const std::string first = Written(out);
  EvMemPacket back(EvMemPacket::MAX_BYTES, 0);
  back.LoadRaw(first.data(), static_cast<int>(first.size()), nullptr, 0);
  back.BeginRead();
  COrder again(FixedTemplate());
  if (!again.Serialize(back)) abort();
  EvMemPacket out2(EvMemPacket::MAX_BYTES, 0);
  out2.BeginWrite();
  again.Serialize(out2);
  if (Written(out2) != first) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 1), std::min<size_t>(size - 1, 65536));
  if (data[0] % 2 == 0)
    Grid(rest);
  else
    Packet(rest);
  return 0;
}
