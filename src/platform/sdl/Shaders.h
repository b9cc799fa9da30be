// GLSL sources of the renderer, without #version (GlProgram puts the desktop or ES header in front).
#pragma once

namespace mp::shaders {

// Meshes: lit or unlit, vertex colour times material colour times texture, fog; instanced model matrix
// (or, with WORLD_SPACE defined, vertices already in world space).
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
// The sky gradient behind a camera's view, on one triangle over the viewport.
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
// Blob shadows: soft discs written into the alpha channel, taking the darkest where they overlap.
extern const char* const kBlobVertex;
extern const char* const kBlobFragment;
// Darkens the picture by the alpha channel the blobs left, in one pass over the viewport.
extern const char* const kShadeFragment;
// Textured, coloured quads: interface images and text, particles, 3D text (premultiplied alpha).
extern const char* const kQuadVertex;
extern const char* const kQuadFragment;

} // namespace mp::shaders
