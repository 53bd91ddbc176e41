// OpenGL for the renderer: libepoxy's loader on the desktop (3.3 core), emscripten's GLES 3.0
// headers in the page (WebGL2), which has no loader.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
