// Stand-ins of what the present creature reads of travel routes and scene
// kinds until their own modules come: the air-rider rows and the kind of the
// player's scene. Tests fill the tables directly.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// One row of the travel flyers.
struct SAirRider {
  int32_t ID = 0;
  std::string Model;
  std::string FlyPose;
  std::string GlidePose;
  float AddSpeedRate = 0.0f;
};

struct SPresentItemStandIns {
  std::map<uint16_t, SAirRider> airRiders;
  int32_t userSceneType = 0;
};
SPresentItemStandIns& PresentItemStandIns();

const SAirRider* FindAirRider(uint16_t id);
