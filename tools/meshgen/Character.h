// The runner's meshes, smooth shaded: the torso, the head with its face, arms and legs, each with thin and fat shapes.
#pragma once
#include "engine/render/Mesh.h"

namespace mp::meshgen {

// Submeshes of the torso, in the order the game takes its materials.
enum TorsoPart { kTorsoSkin, kTorsoDetails, kTorsoClothes, kTorsoTrousers, kTorsoShoes, kTorsoPartCount };
// Submeshes of the head.
enum HeadPart { kHeadSkin, kHeadDark, kHeadWhite, kHeadBlush, kHeadPartCount };

// In the "Hips" joint's space; blend shapes 0 "thin" and 1 "fat".
Mesh TorsoMesh();
// Every part but the shoe has blend shapes 0 "thin" (narrow limbs, hollow cheeks) and 1 "fat" (thick limbs,
// round cheeks); the template's parts follow the torso's weights.
// In the "Head" joint's space (origin at the neck, face toward +Z).
Mesh HeadMesh();
// Submesh 0 sleeve (clothes), 1 skin; origin at the shoulder, hanging down.
Mesh UpperArmMesh();
// Skin; origin at the elbow.
Mesh ForeArmMesh();
// Skin; the fist around the origin.
Mesh HandMesh();
// Trousers; origin at the hip socket.
Mesh ThighMesh();
// Trousers; origin at the knee.
Mesh ShinMesh();
// Submesh 0 shoe (shoes skin), 1 sole; origin at the ankle, toe toward +Z.
Mesh ShoeMesh();

// Texture tiles per unit of surface on clothes, trousers and shoes, the same on every part.
inline constexpr float kTilesPerUnit = 2.0f;

} // namespace mp::meshgen
