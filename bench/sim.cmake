# The desktop simulator's drawing (needs a display: run under xvfb-run for software GL).
if(KEYHOLE_BUILD_SIM)
    add_executable(keyhole_sim_bench ${CMAKE_CURRENT_SOURCE_DIR}/sim_bench.cpp)
    target_link_libraries(keyhole_sim_bench PRIVATE keyhole_sim benchmark::benchmark benchmark::benchmark_main
                                                    keyhole_warnings)
endif()
