// Far forms of a mesh: its triangles with the vertices merged on a grid, for drawing where one grid cell
// covers no more than about a pixel, so the picture stays the same at a fraction of the triangles.
#pragma once
#include "engine/render/Mesh.h"

#include <vector>

namespace mp {

// The mesh with its vertices merged per grid cell of side `cell` (in the mesh's own units). Vertices of a
// cell share one position (their mean), so neighbouring faces stay closed; within a cell, vertices facing
// another way (over 60 degrees) or of another colour stay apart, so hard edges keep their shading and parts their colours.
// Triangles that fold to a line or a point are dropped, each submesh keeps its own range and the
// winding of every kept triangle. Blend shapes are not carried over.
Mesh ClusteredMesh(const Mesh& mesh, float cell);

// A mesh's far forms, finest first, each with the cell it was built with.
struct MeshLevel {
    float cell = 0;
    Mesh mesh;
};

// The finest form's cell against the mesh's longest side.
constexpr float kFinestFormShare = 1.0f / 64;

// Meshes with fewer triangles get no far forms: a split draw would cost more than it saves.
constexpr size_t kMinLevelTriangles = 128;

// Cells of 1/64 (kFinestFormShare), 1/32, 1/16 and 1/8 of the mesh's longest side; a form is kept only when it has at most
// three quarters of the triangles of the finer one before it.
std::vector<MeshLevel> BuildMeshLevels(const Mesh& mesh);

// Which form to draw: 0 for the mesh itself, i + 1 for the form of cells[i], the coarsest whose cell,
// scaled by `scale` into the world, is no larger than `pixel` (the world size of a pixel where it is seen).
int PickMeshLevel(const std::vector<float>& cells, float scale, float pixel);

} // namespace mp
