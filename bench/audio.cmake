add_executable(keyhole_audio_bench ${CMAKE_CURRENT_SOURCE_DIR}/audio_bench.cpp)
target_link_libraries(keyhole_audio_bench PRIVATE keyhole_audio benchmark::benchmark benchmark::benchmark_main
                                                  keyhole_warnings)
