# The headset backend against the scripted OpenXR test runtime (stereo drawing needs a
# display: run under xvfb-run for software GL).
if(KEYHOLE_BUILD_HEADSET AND TARGET keyhole_xr_runtime)
    add_executable(keyhole_headset_bench ${CMAKE_CURRENT_SOURCE_DIR}/headset_bench.cpp)
    target_link_libraries(keyhole_headset_bench PRIVATE keyhole_headset keyhole_sim PkgConfig::EPOXY
                                                        benchmark::benchmark benchmark::benchmark_main keyhole_warnings)
    target_compile_definitions(keyhole_headset_bench PRIVATE KEYHOLE_XR_RUNTIME_JSON="${KEYHOLE_XR_TEST_RUNTIME_JSON}")
    add_dependencies(keyhole_headset_bench keyhole_xr_runtime)
endif()
