// OpenGL declarations for the renderers, with the one extension constant they
// need spelled out where the system headers lack it.
#ifndef ZONALIS_RENDER_GL_HEADERS_H
#define ZONALIS_RENDER_GL_HEADERS_H

#include <GL/gl.h>

#ifndef GL_TEXTURE_RECTANGLE_ARB
#define GL_TEXTURE_RECTANGLE_ARB 0x84F5
#endif

#endif  // ZONALIS_RENDER_GL_HEADERS_H
