# The desktop simulator (`keyhole sim`) needs SDL2, OpenGL (through libepoxy) and Dear ImGui
# with its SDL2 and OpenGL 3 backend sources. It is built when they are all found.
find_package(SDL2 QUIET)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
    pkg_check_modules(EPOXY QUIET IMPORTED_TARGET epoxy)
endif()
find_path(IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui)
find_library(IMGUI_LIBRARY imgui)
# Debian's Dear ImGui is built against the shared stb (its font rasteriser).
find_library(STB_LIBRARY stb)
set(_keyhole_sim_found OFF)
if(SDL2_FOUND AND EPOXY_FOUND AND IMGUI_INCLUDE_DIR AND IMGUI_LIBRARY AND STB_LIBRARY
   AND EXISTS /usr/share/doc/libimgui-dev/examples/backends/imgui_impl_sdl.cpp
   AND EXISTS /usr/share/doc/libimgui-dev/examples/backends/imgui_impl_opengl3.cpp)
    set(_keyhole_sim_found ON)
endif()
option(KEYHOLE_BUILD_SIM "Build the desktop simulator (keyhole sim)" ${_keyhole_sim_found})
if(KEYHOLE_BUILD_SIM AND NOT _keyhole_sim_found)
    message(FATAL_ERROR "KEYHOLE_BUILD_SIM needs libsdl2-dev, libepoxy-dev and libimgui-dev (scripts/setup.sh installs them)")
endif()
if(KEYHOLE_BUILD_SIM)
    add_subdirectory(sim)
else()
    message(STATUS "keyhole sim is left out: SDL2, libepoxy or Dear ImGui (with its backend sources) not found")
endif()
