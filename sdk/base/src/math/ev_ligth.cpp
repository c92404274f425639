#include "base/math/ev_ligth.h"

#include <cmath>

#include "base/core/ev_assert.h"
#include "base/math/ev_math.h"
#include "evm_internal.h"

namespace {

inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// value * 255 truncated toward zero; out-of-range values only need to stay
// beyond the 0..255 clamp, so they are bounded before the conversion.
inline int Channel(float value) {
  const float v = value * 255.0f;
  if (!(v == v)) return 0;
  if (v > 1e9f) return 1000000000;
  if (v < -1e9f) return -1000000000;
  return static_cast<int>(v);
}

// Adds the contribution of one light to c. negateDirection says whether a
// directional light's direction is negated (it points from the light).
void AddLight(EvVector3& c, const EvLightRecord& light, const EvVector3& p, const EvVector3& n,
              const EvVector3& material, bool negateDirection) {
  switch (light.type) {
    case EV_LIGHT_POINT: {
      const EvVector3 toLight = evm::Sub(light.position, p);
      const float d = toLight.Length();
      if (!(light.range > d)) return;
      EvVector3 l = toLight;
      l.Normalize();
      const float k = Clamp01(evm::Dot(n, l)) /
                      (light.attenuation1 * d + light.attenuation0 + light.attenuation2 * d * d);
      c.x += light.color[0] * material.x * k;
      c.y += light.color[1] * material.y * k;
      c.z += light.color[2] * material.z * k;
      return;
    }
    case EV_LIGHT_DIRECTIONAL: {
      const EvVector3 d = negateDirection ? evm::Neg(light.direction) : light.direction;
      const float k = Clamp01(evm::Dot(n, d));
      c.x += light.color[0] * material.x * k;
      c.y += light.color[1] * material.y * k;
      c.z += light.color[2] * material.z * k;
      return;
    }
    case EV_LIGHT_SPOT:
      EvMath_LogError("警告: 目前不支持聚光灯.\n");
      return;
    case EV_LIGHT_PARALLEL_POINT:
      EvMath_LogError("警告: 目前不支持Parallel Point Light.\n");
      return;
    default:
      EvAssertFailed("使用了未知的灯光类型", __FILE__, __LINE__);
  }
}

void AddLights(EvVector3& c, const EvLightRecord* lights, const EvVector3& p, const EvVector3& n,
               const EvVector3& material, bool negateDirection) {
  for (const EvLightRecord* l = lights; l; l = l->next)
    AddLight(c, *l, p, n, material, negateDirection);
}

EvVector3 Rgb(uint32_t colour) {
  EvVector3 v;
  UnpackRgb(colour, v.x, v.y, v.z);
  return v;
}

}  // namespace

void Modulate(EvVector3& out, float r1, float g1, float b1, float r2, float g2, float b2) {
  out.Set(r1 * r2, g1 * g2, b1 * b2);
}

void LightVertex(EvVector3& out, const EvVector3& position, const EvVector3& normal, float ar,
                 float ag, float ab, float dr, float dg, float db, float er, float eg, float eb,
                 const EvVector3& ambientLight, const EvLightRecord* light) {
  EvVector3 c;
  Modulate(c, ambientLight.x, ambientLight.y, ambientLight.z, ar, ag, ab);
  if (light) AddLight(c, *light, position, normal, EvVector3(dr, dg, db), true);
  out.Set(c.x + er, c.y + eg, c.z + eb);
}

uint32_t LightVertexList(const EvVector3& position, const EvVector3& normal, float ar, float ag,
                         float ab, float dr, float dg, float db, float er, float eg, float eb,
                         const EvVector3& ambientLight, const EvLightRecord* lights, float alpha) {
  EvVector3 c;
  Modulate(c, ambientLight.x, ambientLight.y, ambientLight.z, ar, ag, ab);
  AddLights(c, lights, position, normal, EvVector3(dr, dg, db), true);
  c.Set(c.x + er, c.y + eg, c.z + eb);
  return MakeArgb(Channel(c.x), Channel(c.y), Channel(c.z), Channel(alpha));
}

uint32_t LightVertexColor(const EvVector3& position, const EvVector3& normal, uint32_t color,
                          const EvLightRecord* lights) {
  EvVector3 c = Rgb(color);
  AddLights(c, lights, position, normal, EvVector3(1, 1, 1), false);
  const float alpha = static_cast<float>(color >> 24) / 255.0f;
  return MakeArgb(Channel(c.x), Channel(c.y), Channel(c.z), Channel(alpha));
}

uint32_t LightVertexBlend(const EvVector3& position, const EvVector3& normal, uint32_t colorA,
                          uint32_t colorB, float t, const EvLightRecord* lights) {
  const EvVector3 a = Rgb(colorA), b = Rgb(colorB);
  EvVector3 c(a.x * (1.0f - t) + b.x * t, a.y * (1.0f - t) + b.y * t, a.z * (1.0f - t) + b.z * t);
  AddLights(c, lights, position, normal, EvVector3(1, 1, 1), false);
  const float alpha = static_cast<float>(colorA >> 24) / 255.0f;
  return MakeArgb(Channel(c.x), Channel(c.y), Channel(c.z), Channel(alpha));
}

uint32_t FogColor(const EvVector3& point, const EvFog& fog) {
  const float span = fog.end - fog.start;
  if (span == 0.0f) return 1;
  const float z = point.z;
  float f;
  if (fog.start > z)
    f = 0.0f;
  else if (fog.end < z)
    f = 1.0f;
  else
    f = (z - fog.start) / span;
  return MakeArgb(Channel(fog.r), Channel(fog.g), Channel(fog.b), Channel(1.0f - f));
}
