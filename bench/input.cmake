add_executable(keyhole_input_bench ${CMAKE_CURRENT_SOURCE_DIR}/input_bench.cpp)
target_link_libraries(keyhole_input_bench PRIVATE keyhole_runtime benchmark::benchmark benchmark::benchmark_main
                                                  keyhole_warnings)
