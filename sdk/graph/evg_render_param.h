// How one batch of geometry is blended and textured: alpha test, two-sided
// drawing, alpha blending, a texture-factor colour and up to eight texture
// stages. Drawing code fills a record and hands it to the device around its
// draws; the record owns nothing (its textures go back only through the
// device's ReleaseRenderParamTextures).
#pragma once

#include <cstdint>

#include "base/math/evm_matrix.h"

namespace ev_graph {

enum { EVG_MAX_TEXTURE_STAGES = 8 };

// Blend factor codes.
enum EvgBlend {
  EVGBLEND_ZERO = 0, EVGBLEND_ONE, EVGBLEND_SRCCOLOR, EVGBLEND_INVSRCCOLOR, EVGBLEND_SRCALPHA,
  EVGBLEND_INVSRCALPHA, EVGBLEND_DESTALPHA, EVGBLEND_INVDESTALPHA, EVGBLEND_DESTCOLOR, EVGBLEND_INVDESTCOLOR,
  EVGBLEND_SRCALPHASAT, EVGBLEND_BOTHSRCALPHA, EVGBLEND_BOTHINVSRCALPHA
};

// Texture operation codes (0 disables the stage, or its alpha).
enum EvgTextureOp {
  EVGTOP_DISABLE = 0, EVGTOP_SELECTARG1, EVGTOP_SELECTARG2, EVGTOP_MODULATE, EVGTOP_MODULATE2X,
  EVGTOP_MODULATE4X, EVGTOP_ADD, EVGTOP_ADDSIGNED, EVGTOP_ADDSIGNED2X, EVGTOP_SUBTRACT, EVGTOP_ADDSMOOTH,
  EVGTOP_BLENDDIFFUSEALPHA, EVGTOP_BLENDTEXTUREALPHA, EVGTOP_BLENDFACTORALPHA, EVGTOP_BLENDTEXTUREALPHAPM,
  EVGTOP_BLENDCURRENTALPHA, EVGTOP_PREMODULATE, EVGTOP_MODULATEALPHA_ADDCOLOR,
  EVGTOP_MODULATECOLOR_ADDALPHA, EVGTOP_MODULATEINVALPHA_ADDCOLOR, EVGTOP_MODULATEINVCOLOR_ADDALPHA,
  EVGTOP_BUMPENVMAP, EVGTOP_BUMPENVMAPLUMINANCE, EVGTOP_DOTPRODUCT3, EVGTOP_MULTIPLYADD, EVGTOP_LERP
};

// Texture argument codes.
enum EvgTextureArg {
  EVGTA_NONE = 0, EVGTA_DIFFUSE, EVGTA_CURRENT, EVGTA_TEXTURE, EVGTA_TFACTOR, EVGTA_SPECULAR, EVGTA_TEMP
};

// Coordinate source codes: 0 the stage's own set, 1..8 sets 0..7, then the
// camera-space sources.
enum EvgTexCoordSource {
  EVGTCS_STAGE = 0, EVGTCS_SET0 = 1, EVGTCS_CAMERASPACENORMAL = 9, EVGTCS_CAMERASPACEPOSITION = 10,
  EVGTCS_CAMERASPACEREFLECTION = 11
};

struct EvRenderStage {
  uint32_t texture;
  int32_t colorOp;
  int32_t colorArg1, colorArg2;
  int32_t alphaOp;
  int32_t alphaArg1, alphaArg2;
  int32_t colorArg0, alphaArg0;
  int32_t resultArg;
  int32_t texCoordIndex;
  uint8_t transformOn;
  uint8_t bumpOn;
  // Texture transform; [0][0], [0][1], [1][0], [1][1] are also the bump
  // matrix and [2][0], [2][1] the luminance scale and offset.
  EvMatrix4 matrix;
  int32_t transformFlags;

  // By default a stage modulates the texture with the diffuse colour and
  // takes its alpha from the texture.
  EvRenderStage()
      : texture(0), colorOp(EVGTOP_MODULATE), colorArg1(EVGTA_TEXTURE), colorArg2(EVGTA_DIFFUSE),
        alphaOp(EVGTOP_SELECTARG1), alphaArg1(EVGTA_TEXTURE), alphaArg2(EVGTA_DIFFUSE),
        colorArg0(EVGTA_DIFFUSE), alphaArg0(EVGTA_DIFFUSE), resultArg(EVGTA_CURRENT), texCoordIndex(0),
        transformOn(0), bumpOn(0), transformFlags(2) {}
};

struct EvRenderParam {
  uint8_t alphaTest;
  uint8_t twoSided;
  uint8_t blend;
  uint8_t flag;  // not read by the device
  int32_t srcBlend;
  int32_t destBlend;
  uint32_t textureFactor;
  int32_t reserved[2];  // not read by the device
  int32_t stageCount;
  EvRenderStage stages[EVG_MAX_TEXTURE_STAGES];

  EvRenderParam()
      : alphaTest(0), twoSided(0), blend(0), flag(0), srcBlend(EVGBLEND_SRCALPHA),
        destBlend(EVGBLEND_INVSRCALPHA), textureFactor(0xFFFFFFFFu), reserved{0, 0}, stageCount(0) {}
};

}  // namespace ev_graph
