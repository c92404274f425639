// The scene's list of terrain textures: records with an id, a name, one or two
// texture files under "scene\texture\", five drawing values and a texture
// transform, kept in creation order. Blocks name their eight texture layers by
// id. The water list's records share the leading layout and use the record
// routine here. Reading a list that is cut short leaves the archive in its
// error state; the records read so far stay listed.
#pragma once

#include <cstdint>
#include <string>

namespace ev_base {
class EvArchive;
}
namespace ev_graph {
class EvgDevice;
struct EvRenderParam;
}  // namespace ev_graph
struct EvMatrix4;

struct TslTerrainTexture {
  TslTerrainTexture();
  virtual ~TslTerrainTexture() = default;

  uint32_t m_id = 0;
  std::string m_name;
  std::string m_file;
  std::string m_file2;
  int32_t m_value[4];
  float m_scale;
  float m_transform[9];
  TslTerrainTexture* m_pNext = nullptr;
};

struct TslWaterTexture : public TslTerrainTexture {
  TslWaterTexture();

  uint8_t m_alpha = 128;
  uint32_t m_extra[2] = {0, 0};
};

class TslTerrainManager {
 public:
  enum { VERSION = 1 };
  static constexpr const char* TEXTURE_DIR = "scene\\texture\\";

  TslTerrainManager();
  virtual ~TslTerrainManager();
  TslTerrainManager(const TslTerrainManager&) = delete;
  TslTerrainManager& operator=(const TslTerrainManager&) = delete;

  TslTerrainTexture* AddTexture();
  bool RemoveTexture(uint32_t id);
  TslTerrainTexture* FindTexture(uint32_t id) const;
  void Rewind() { m_pCursor = m_head.m_pNext; }
  // The record at the cursor, then the cursor moves on; null past the last.
  TslTerrainTexture* Next();
  int32_t CountTextures() const;
  TslTerrainTexture* TextureAt(int32_t index) const;
  static std::string GetTexturePath(const TslTerrainTexture* record);
  static std::string GetSecondTexturePath(const TslTerrainTexture* record);
  bool Serialize(ev_base::EvArchive& ar);
  uint32_t GetNextId() const { return m_nextId; }

  // Record bodies, in the archive's direction.
  static bool SerializeBody(ev_base::EvArchive& ar, TslTerrainTexture* record);
  static bool SerializeWaterBody(ev_base::EvArchive& ar, TslWaterTexture* record, int version);

  // Fills the render state of a record's drawing: blended, stage 0 with the
  // texture file, a second multiply-add stage when a second file is named,
  // both under the record's texture transform (built into textureMatrix).
  static void SetupRenderStates(const TslTerrainTexture* record, ev_graph::EvgDevice* device,
                                ev_graph::EvRenderParam& param, EvMatrix4& textureMatrix);

 private:
  TslTerrainTexture m_head;
  TslTerrainTexture* m_pCursor = nullptr;
  uint32_t m_nextId = 1;
};
