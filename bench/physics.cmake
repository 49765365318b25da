add_executable(keyhole_physics_bench physics_bench.cpp)
target_link_libraries(keyhole_physics_bench PRIVATE keyhole_runtime benchmark::benchmark benchmark::benchmark_main
                                                    keyhole_warnings)
