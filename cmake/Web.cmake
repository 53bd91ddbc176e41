# The web build (emscripten): the libraries Debian's native packages give elsewhere, as
# scripts/web.sh built them from Debian's sources into TW_WEB_DEPS, under the names the rest
# of the build uses.
set(TW_WEB_DEPS "${PROJECT_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH
    "SDL2, Bullet, Dear ImGui, GoogleTest and the header-only libraries built for the web")
if(NOT EXISTS "${TW_WEB_DEPS}/.built-v1")
    message(FATAL_ERROR "${TW_WEB_DEPS} has no web libraries: run scripts/web.sh --build")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${TW_WEB_DEPS}")

# libc++ 13's coroutines hand over with tail calls; the game's code throws in a few readers.
target_compile_options(tw_options INTERFACE -mtail-call -fexceptions)
# clang 14 warns that the coroutine types come from std::experimental, which is the point of
# platform/core/Coroutine.h here, and that typeid(*ptr) calls the smart pointer's operator*.
target_compile_options(tw_options INTERFACE -Wno-deprecated-experimental-coroutine
                                            -Wno-potentially-evaluated-expression)
target_link_options(tw_options INTERFACE -mtail-call -fexceptions -sALLOW_MEMORY_GROWTH=1)

add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm INTERFACE "${TW_WEB_DEPS}/include")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${TW_WEB_DEPS}/include")

add_library(PkgConfig::BULLET INTERFACE IMPORTED)
target_include_directories(PkgConfig::BULLET INTERFACE "${TW_WEB_DEPS}/include/bullet")
target_link_libraries(PkgConfig::BULLET INTERFACE "${TW_WEB_DEPS}/lib/libBulletDynamics.a"
                      "${TW_WEB_DEPS}/lib/libBulletCollision.a" "${TW_WEB_DEPS}/lib/libLinearMath.a")

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE "${TW_WEB_DEPS}/include")
target_link_libraries(PkgConfig::SDL2 INTERFACE "${TW_WEB_DEPS}/lib/libSDL2.a")

# WebGL2 through emscripten's GLES 3.0 headers; there is no libepoxy.
add_library(PkgConfig::EPOXY INTERFACE IMPORTED)
target_link_options(PkgConfig::EPOXY INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)

# Dear ImGui as Debian ships its sources, with the GLES 3 flavour of its OpenGL backend
# (1.86 otherwise picks GLES 2 on emscripten).
set(imgui "${TW_WEB_DEPS}/imgui")
add_library(tw_web_imgui STATIC "${imgui}/imgui.cpp" "${imgui}/imgui_draw.cpp"
                                "${imgui}/imgui_tables.cpp" "${imgui}/imgui_widgets.cpp"
                                "${imgui}/backends/imgui_impl_opengl3.cpp")
target_include_directories(tw_web_imgui SYSTEM PUBLIC "${imgui}")
target_compile_definitions(tw_web_imgui PUBLIC IMGUI_IMPL_OPENGL_ES3)
# stb_image_write's code: the native build links Debian's libstb for it.
file(WRITE "${CMAKE_BINARY_DIR}/stb_image_write.cpp"
     "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n")
target_sources(tw_web_imgui PRIVATE "${CMAKE_BINARY_DIR}/stb_image_write.cpp")
target_include_directories(tw_web_imgui SYSTEM PUBLIC "${TW_WEB_DEPS}/include")
add_library(PkgConfig::IMGUI ALIAS tw_web_imgui)
