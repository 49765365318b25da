add_executable(keyhole_controls_bench ${CMAKE_CURRENT_SOURCE_DIR}/controls_bench.cpp)
target_link_libraries(keyhole_controls_bench PRIVATE keyhole_game keyhole_runtime benchmark::benchmark benchmark::benchmark_main
                                                     keyhole_warnings)
