# The soak: the monkey over the bundled room for a long run, resident memory sampled as it goes.
add_executable(keyhole_soak ${CMAKE_CURRENT_SOURCE_DIR}/soak_bench.cpp)
target_link_libraries(keyhole_soak PRIVATE keyhole_playthrough keyhole_warnings)
