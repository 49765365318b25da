# Start-up: the keyhole program run as a user runs it, the bundled room against an empty scene.
add_executable(keyhole_startup_bench ${CMAKE_CURRENT_SOURCE_DIR}/startup_bench.cpp)
target_link_libraries(keyhole_startup_bench PRIVATE benchmark::benchmark benchmark::benchmark_main keyhole_warnings)
add_dependencies(keyhole_startup_bench keyhole)
target_compile_definitions(keyhole_startup_bench PRIVATE KEYHOLE_PROGRAM="$<TARGET_FILE:keyhole>"
                                                         KEYHOLE_SCENES="${PROJECT_SOURCE_DIR}/scenes")
