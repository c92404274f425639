#include "image_test_util.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace imagetest {

namespace {

class Tap : public ev_base::EvLogOutput {
 public:
  Tap() : ev_base::EvLogOutput("imagetap") {}

 protected:
  void DoAppend(const EvLogEvent& event) override { GraphLog().push_back(event.m_message); }
};

}  // namespace

std::vector<std::string>& GraphLog() {
  static std::vector<std::string> lines;
  return lines;
}

bool GraphLogged(const std::string& text) {
  for (const std::string& l : GraphLog())
    if (l.find(text) != std::string::npos) return true;
  return false;
}

void ImageTest::SetUp() {
  GraphLog().clear();
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError;
  m_started = true;
  EvGetBase()->GetRootLog()->GetChild("Graph")->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new Tap()));
  char tmpl[] = "/tmp/evimage_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  m_dir = tmpl;
  EvImage_SetJpegQuality(80);
  EvImageCodec_KeepCompressed = 0;
  EvImage_SetDeviceLimits(512, 512, false);
}

void ImageTest::TearDown() {
  if (HasFailure())
    for (const std::string& l : GraphLog()) std::printf("Graph log: %s", l.c_str());
  if (m_started) evBaseExit();
  m_started = false;
  if (!m_dir.empty()) {
    std::string cmd = "rm -rf '" + m_dir + "'";
    if (std::system(cmd.c_str()) != 0) std::printf("could not remove %s\n", m_dir.c_str());
  }
}

std::string ImageTest::Path(const std::string& name) const { return m_dir + "/" + name; }

void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

Bytes DdsFile(const DdsHeader& h, const Bytes& data) {
  Bytes b = {'D', 'D', 'S', ' '};
  Put32(b, 124);
  Put32(b, h.flags);
  Put32(b, h.height);
  Put32(b, h.width);
  Put32(b, h.linear);
  Put32(b, h.depth);
  Put32(b, h.mips);
  while (b.size() < 76) b.push_back(0);
  Put32(b, 32);
  Put32(b, h.pfFlags);
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(h.fourcc[i]));
  Put32(b, h.bitCount);
  while (b.size() < 108) b.push_back(0);
  Put32(b, h.caps);
  Put32(b, h.caps2);
  while (b.size() < 128) b.push_back(0);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes BmpFile(const BmpHeader& h, const Bytes& afterHeader) {
  Bytes b = {'B', 'M'};
  Put32(b, uint32_t(54 + afterHeader.size()));
  Put32(b, 0);
  Put32(b, h.offset);
  Put32(b, h.infoSize);
  Put32(b, uint32_t(h.width));
  Put32(b, uint32_t(h.height));
  Put16(b, h.planes);
  Put16(b, h.bits);
  Put32(b, h.compression);
  for (int i = 0; i < 5; ++i) Put32(b, 0);
  b.insert(b.end(), afterHeader.begin(), afterHeader.end());
  return b;
}

Bytes TgaFile(int type, int width, int height, int depth, int descriptor, const Bytes& data, int idLength) {
  Bytes b = {uint8_t(idLength), 0, uint8_t(type), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(b, uint32_t(width));
  Put16(b, uint32_t(height));
  b.push_back(uint8_t(depth));
  b.push_back(uint8_t(descriptor));
  for (int i = 0; i < idLength; ++i) b.push_back('#');
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

bool LoadBytes(EvImage* image, const char* name, const Bytes& bytes) {
  ev_base::EvMemoryArchive ar(bytes.data(), int(bytes.size()));
  return image->LoadFromStream(name, &ar);
}

uint32_t Px(const EvImage& image, int x, int y) {
  const uint8_t* p = image.m_pPixels + (size_t(y) * size_t(image.m_nWidth) + size_t(x)) * 4;
  return Rgba(p[0], p[1], p[2], p[3]);
}

}  // namespace imagetest
