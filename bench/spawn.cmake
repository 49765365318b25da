add_executable(keyhole_spawn_bench ${CMAKE_CURRENT_SOURCE_DIR}/spawn_bench.cpp)
target_link_libraries(keyhole_spawn_bench PRIVATE keyhole_game keyhole_runtime benchmark::benchmark benchmark::benchmark_main
                                                  keyhole_warnings)
