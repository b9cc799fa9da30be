// The browser build's GL: the renderer's desktop loader header, answered by the toolchain's GLES 3 (WebGL 2).
#pragma once
#include <GLES3/gl3.h>

// WebGL 2 is always the ES flavour: shaders get the ES version line.
inline bool epoxy_is_desktop_gl() { return false; }
