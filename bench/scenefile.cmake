add_executable(keyhole_scenefile_bench
    ${CMAKE_CURRENT_SOURCE_DIR}/scenefile_bench.cpp
)
target_link_libraries(keyhole_scenefile_bench PRIVATE keyhole_scenefile_core benchmark::benchmark keyhole_warnings)
