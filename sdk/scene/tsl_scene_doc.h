// Scene files: a magic, four chunks in fixed order (scene information, ground
// textures, block cells, object index) each sized so a reader can skip what
// it does not understand, and the magic again. TslSceneDoc reads and writes
// what every scene has; TslSceneDocGraph adds the environment, the texture
// lists, the catalogue and the lights of a scene with graphics, and the
// companion "weather.xml" and "plant.xml". A document serves one load or one
// save. The first failing step names the error (GetError) and the load or
// save answers false; a file that lies about its chunks, counts or cells is
// refused, never read past its end. After any successful load the scene's
// version is 1537.
#pragma once

#include <cstdint>

namespace ev_base {
class EvArchive;
}
class TslScene;
class TslSceneGraph;
struct TslBlockMap;

class TslSceneDoc {
 public:
  static constexpr uint32_t MAGIC = 0x002DDFC3;
  static constexpr uint32_t VERSION = 1537;
  enum : uint16_t { CHUNK_INFO = 0x0101, CHUNK_TEXTURES = 0x0102, CHUNK_BLOCKS = 0x0103, CHUNK_OBJECTS = 0x0104 };
  enum { NAME_SIZE = 20, CELL_RECORD_SIZE = 129 };

  explicit TslSceneDoc(TslScene* scene) : m_pScene(scene) {}
  virtual ~TslSceneDoc() = default;
  TslSceneDoc(const TslSceneDoc&) = delete;
  TslSceneDoc& operator=(const TslSceneDoc&) = delete;

  virtual bool OnLoaded(const char* fileName);
  virtual bool OnSaved(const char* fileName);
  virtual uint32_t GetMagic() { return MAGIC; }
  virtual bool SerializeInfo(ev_base::EvArchive& ar);
  virtual bool SerializeGroundTextures(ev_base::EvArchive& ar);
  virtual bool SerializeBlocks(ev_base::EvArchive& ar);
  virtual bool SerializeObjectIndex(ev_base::EvArchive& ar);
  virtual void OnBeginLoadBlocks() {}
  virtual void OnLoadBlock(TslBlockMap* cell) { (void)cell; }
  virtual void OnEndLoadBlocks() {}
  virtual void OnBeginSaveBlocks() {}
  virtual void OnSaveBlock(TslBlockMap* cell, int number, int total) {
    (void)cell;
    (void)number;
    (void)total;
  }
  virtual void OnEndSaveBlocks() {}

  bool LoadSceneFile(const char* fileName, bool walk, bool terrain);
  bool SaveSceneFile(const char* fileName);
  bool Read(ev_base::EvArchive& ar);
  bool Write(ev_base::EvArchive& ar);

  // The first error's text (GBK), or "" while none.
  const char* GetError() const { return m_pszError ? m_pszError : ""; }
  TslScene* GetScene() const { return m_pScene; }

 protected:
  void SetError(const char* text) {
    if (!m_pszError) m_pszError = text;
  }
  // The version of the file being read or written.
  uint32_t m_dwFileVersion = 0;
  TslScene* m_pScene;
  const char* m_pszError = nullptr;
};

class TslSceneDocGraph : public TslSceneDoc {
 public:
  enum : uint16_t { SUB_CATALOG = 1, SUB_LIGHTS = 2 };
  explicit TslSceneDocGraph(TslSceneGraph* scene);

  bool OnLoaded(const char* fileName) override;
  bool OnSaved(const char* fileName) override;
  bool SerializeInfo(ev_base::EvArchive& ar) override;
  bool SerializeGroundTextures(ev_base::EvArchive& ar) override;
  bool SerializeObjectIndex(ev_base::EvArchive& ar) override;

 private:
  TslSceneGraph* Graph() const;
};
