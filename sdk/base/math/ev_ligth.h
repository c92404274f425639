// Software lighting of single vertices: point and directional lights with
// attenuation, packed 0xAARRGGBB results, and a fog colour.
#pragma once

#include <cstdint>

#include "base/math/evm_vertex.h"

// Light types as the device knows them.
enum EvLightType { EV_LIGHT_POINT = 0, EV_LIGHT_SPOT = 1, EV_LIGHT_DIRECTIONAL = 2,
                   EV_LIGHT_PARALLEL_POINT = 3 };

// One light of a singly linked list; only the fields named here are read.
struct EvLightRecord {
  int32_t type;
  float color[3];
  float reserved0[6];
  EvVector3 position;   // point lights
  EvVector3 direction;  // directional lights
  float range;          // point lights: no light at distances >= range
  float reserved1[3];
  float attenuation0;   // constant
  float attenuation1;   // linear
  float attenuation2;   // quadratic
  float reserved2;
  EvLightRecord* next;
};

struct EvFog {
  float r, g, b;
  float start, end;
};

void Modulate(EvVector3& out, float r1, float g1, float b1, float r2, float g2, float b2);
// One light; the float result is not clamped.
void LightVertex(EvVector3& out, const EvVector3& position, const EvVector3& normal, float ar,
                 float ag, float ab, float dr, float dg, float db, float er, float eg, float eb,
                 const EvVector3& ambientLight, const EvLightRecord* light);
uint32_t LightVertexList(const EvVector3& position, const EvVector3& normal, float ar, float ag,
                         float ab, float dr, float dg, float db, float er, float eg, float eb,
                         const EvVector3& ambientLight, const EvLightRecord* lights, float alpha);
// The packed vertex colour plus the lights on a white material.
uint32_t LightVertexColor(const EvVector3& position, const EvVector3& normal, uint32_t color,
                          const EvLightRecord* lights);
uint32_t LightVertexBlend(const EvVector3& position, const EvVector3& normal, uint32_t colorA,
                          uint32_t colorB, float t, const EvLightRecord* lights);
// The fog colour with alpha falling from 255 before the start to 0 beyond the end.
uint32_t FogColor(const EvVector3& point, const EvFog& fog);
