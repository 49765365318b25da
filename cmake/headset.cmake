# The headset backend (`keyhole vr`) needs the OpenXR loader and headers (Debian:
# libopenxr-dev, libopenxr-loader1) and the simulator, whose scene view it draws into the
# headset. It is built when both are there.
find_package(OpenXR CONFIG QUIET)
set(_keyhole_headset_found OFF)
if(OpenXR_FOUND AND TARGET OpenXR::openxr_loader AND KEYHOLE_BUILD_SIM)
    set(_keyhole_headset_found ON)
endif()
option(KEYHOLE_BUILD_HEADSET "Build the OpenXR headset backend (keyhole vr)" ${_keyhole_headset_found})
if(KEYHOLE_BUILD_HEADSET AND NOT _keyhole_headset_found)
    message(FATAL_ERROR "KEYHOLE_BUILD_HEADSET needs libopenxr-dev and the simulator (scripts/setup.sh installs them)")
endif()
if(KEYHOLE_BUILD_HEADSET)
    add_subdirectory(headset)
else()
    message(STATUS "keyhole vr is left out: the OpenXR loader (libopenxr-dev) or the simulator was not found")
endif()
