add_executable(keyhole_room_bench ${CMAKE_CURRENT_SOURCE_DIR}/room_bench.cpp)
target_link_libraries(keyhole_room_bench PRIVATE keyhole_playthrough benchmark::benchmark benchmark::benchmark_main
                                                 keyhole_warnings)
