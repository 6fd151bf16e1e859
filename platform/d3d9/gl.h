// OpenGL and SDL declarations for the layer's own sources; never included by d3d9.h or engine code.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <SDL.h>
