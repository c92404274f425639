// Stand-ins of what the present creature reads of items, travel routes and
// scene kinds until their own modules come: the model file of a creature's
// ride item, the air-rider rows and the kind of the player's scene. The
// equipment looks (Equip, EquipChange, AddEquipEffect, SetPartSkinFromItem)
// are written to the stand-in call log. Tests fill the tables directly.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class CGameCreature;

// One row of the travel flyers.
struct SAirRider {
  int32_t ID = 0;
  std::string Model;
  std::string FlyPose;
  std::string GlidePose;
  float AddSpeedRate = 0.0f;
};

struct SPresentItemStandIns {
  // Ride item serial -> {item id, level, model file}; a serial missing here
  // has no item template.
  struct SRideItem {
    int32_t itemId = 0;
    int32_t level = 0;
    std::string model;
  };
  std::map<uint32_t, SRideItem> rideItems;
  std::map<uint16_t, SAirRider> airRiders;
  int32_t userSceneType = 0;
};
SPresentItemStandIns& PresentItemStandIns();

const SPresentItemStandIns::SRideItem* FindRideItem(const CGameCreature* creature);
const SAirRider* FindAirRider(uint16_t id);
