// Blocks of a scene and their files. A block map names one cell's block files
// and holds the block while it is loaded; a block carries the cell's walk grid
// of 256 x 256 attribute bytes. The block document reads and writes the
// ".blb" (walk grid), ".blc" (terrain and objects, in the graph subclass) and
// ".ble" (reserved) files. Bulk arrays use a byte-run encoding over 8-, 16- or
// 64-bit units. A file that cannot be opened, has the wrong magic, is cut
// short or carries a run stream that does not decode to exactly its plane
// fails the load with one line on the "Scene" log; the block keeps what it had.
#pragma once

#include <cstdint>
#include <vector>

#include "base/data/ev_archive.h"

class TslScene;
class TslBlock;
class TslBlockDoc;

// A reading view of another archive that counts a short read as an error, so
// that a file cut short fails its reader instead of leaving fields unread.
class TslCheckedArchive : public ev_base::EvArchive {
 public:
  explicit TslCheckedArchive(ev_base::EvArchive* inner) : m_pInner(inner) { SetLoading(inner->IsLoading()); }
  int Serialize(void* buffer, int count) override {
    const int got = m_pInner->Serialize(buffer, count);
    if ((count > 0 && got != count) || m_pInner->Error()) RaiseError();
    return got;
  }
  void Seek(int offset, int origin) override { m_pInner->Seek(offset, origin); }
  int Tell() override { return m_pInner->Tell(); }
  int Length() override { return m_pInner->Length(); }
  int Error() override { return m_nError || m_pInner->Error(); }

 private:
  ev_base::EvArchive* m_pInner;
};

// ---- byte-run encoding -------------------------------------------------------
namespace tsl_rle {
// Encodes count units of unitSize bytes (1, 2 or 8).
void Encode(const uint8_t* units, int count, int unitSize, std::vector<uint8_t>& out);
// Decodes a stream of byteCount bytes into exactly count units; false when the
// stream is cut, overruns the plane or leaves part of it unwritten.
bool Decode(const uint8_t* stream, int byteCount, int unitSize, uint8_t* units, int count);
// u32 byte count and the encoded stream, in the archive's direction. Loading
// refuses a byte count above the largest stream a plane can need.
bool Serialize(ev_base::EvArchive& ar, uint8_t* units, int count, int unitSize);
// The largest encoded size of count units (all literals).
int MaxEncodedSize(int count, int unitSize);
}  // namespace tsl_rle

// One cell of the scene's block grid.
struct TslBlockMap {
  enum { NAME_SIZE = 20 };

  TslBlockMap();
  ~TslBlockMap();
  TslBlockMap(const TslBlockMap&) = delete;
  TslBlockMap& operator=(const TslBlockMap&) = delete;

  void SetName(const char* text);
  void SetFileName(const char* text);
  bool IsBlockLoaded() const;
  bool UnloadBlock();
  bool LoadBlockMap(bool walk, bool terrain, bool extra, bool detail);
  bool SaveBlockMap();
  // Scene directory + block file name (no extension).
  void MakePath(char* out, int size) const;

  TslScene* m_pScene;
  TslBlock* m_pBlock;  // owned
  char m_szName[NAME_SIZE];
  char m_szFileName[NAME_SIZE];
  uint32_t m_dwLoadTime;
  uint8_t m_id;
  int32_t m_iColumn;
  int32_t m_iRow;
  uint32_t m_dwReserved;
};

class TslBlock {
 public:
  enum { TILES = 256, GRID_BYTES = 65536 };

  TslBlock();
  // Requires Detach first ("m_pScene==NULL").
  virtual ~TslBlock() noexcept(false);
  TslBlock(const TslBlock&) = delete;
  TslBlock& operator=(const TslBlock&) = delete;

  virtual bool IsModified() const { return false; }
  virtual void SetModified(bool on) { (void)on; }
  virtual bool Query() const { return false; }
  virtual bool IsLoaded() const { return m_bWalkPresent != 0; }
  virtual TslBlockDoc* CreateDoc();
  virtual bool OnAttach() { return true; }
  virtual void OnDetach() {}
  virtual void Prepare(bool flag);
  virtual void Reset();
  virtual void Build(bool relight, bool rebound);

  bool Attach(TslScene* scene, TslBlockMap* map);
  void Detach();
  bool CreateNew(bool flag, int32_t column, int32_t row);
  // Block coordinates (scene-relative) and the origins made from them.
  void SetCoordinates(int32_t column, int32_t row);

  // Block-local, no bounds check.
  uint8_t* TileAttr(int32_t x, int32_t y) { return &m_walk[y * TILES + x]; }
  uint8_t* GetWalkGrid() { return m_walk; }
  const uint8_t* GetWalkGrid() const { return m_walk; }

  TslScene* GetScene() const { return m_pScene; }
  TslBlockMap* GetBlockMap() const { return m_pMap; }
  float GetOriginX() const { return m_fOriginX; }
  float GetOriginY() const { return m_fOriginY; }
  int32_t GetColumn() const { return m_iColumn; }
  int32_t GetRow() const { return m_iRow; }
  int32_t GetTileOriginX() const { return m_iTileOriginX; }
  int32_t GetTileOriginY() const { return m_iTileOriginY; }

  uint8_t m_bPrepared;
  uint8_t m_bWalkPresent;
  uint8_t m_bTerrainPresent;
  uint8_t m_bDetailPresent;
  uint8_t m_bExtraPresent;

 protected:
  uint8_t m_walk[GRID_BYTES];
  TslScene* m_pScene;
  TslBlockMap* m_pMap;
  float m_fOriginX;
  float m_fOriginY;
  int32_t m_iColumn;
  int32_t m_iRow;
  int32_t m_iTileOriginX;
  int32_t m_iTileOriginY;
};

class TslBlockDoc {
 public:
  static constexpr uint32_t BLB_MAGIC = 0x000ADFC3;
  static constexpr uint32_t BLC_MAGIC = 0x001ADFC3;
  static constexpr uint32_t VERSION = 1537;
  enum : uint16_t {
    CHUNK_BLB_RESERVED = 0x0211,
    CHUNK_BLB_WALK = 0x0212,
    CHUNK_BLC_RANGE = 0x0221,
    CHUNK_BLC_VERTICES = 0x0222,
    CHUNK_BLC_LAYERS = 0x0223,
    CHUNK_BLC_OBJECTS = 0x0224,
    CHUNK_BLC_SHADOW = 0x0225,
  };

  explicit TslBlockDoc(TslBlock* block) : m_pBlock(block) {}
  virtual ~TslBlockDoc() = default;
  TslBlockDoc(const TslBlockDoc&) = delete;
  TslBlockDoc& operator=(const TslBlockDoc&) = delete;

  virtual void OnLoaded(bool walk, bool terrain, bool extra, bool detail);
  virtual bool SerializeBlb(ev_base::EvArchive& ar);
  virtual bool SerializeBlc(ev_base::EvArchive& ar, bool terrain, bool detail);
  virtual bool SerializeBle(ev_base::EvArchive& ar);

  bool LoadBlockFile(const char* path, bool walk, bool terrain, bool extra, bool detail);
  bool SaveBlockFile(const char* path);

  TslBlock* GetBlock() const { return m_pBlock; }

  // Chunk helpers: a storing Begin writes the id and a size to patch, End
  // patches it; a loading Begin reads and checks the id and notes the end.
  struct Chunk {
    uint16_t id = 0;
    uint32_t size = 0;
    int sizeAt = 0;  // storing: where the size goes
    int bodyAt = 0;
  };
  static bool BeginChunk(ev_base::EvArchive& ar, uint16_t id, Chunk& chunk);
  static bool EndChunk(ev_base::EvArchive& ar, Chunk& chunk);
  static bool SkipChunk(ev_base::EvArchive& ar, const Chunk& chunk);

 protected:
  TslBlock* m_pBlock;
};
