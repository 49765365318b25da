add_executable(keyhole_chain_bench ${CMAKE_CURRENT_SOURCE_DIR}/chain_bench.cpp)
target_link_libraries(keyhole_chain_bench PRIVATE keyhole_playthrough benchmark::benchmark benchmark::benchmark_main
                                                  keyhole_warnings)
