add_executable(keyhole_engine_bench
    ${CMAKE_CURRENT_SOURCE_DIR}/engine_bench.cpp
)
target_link_libraries(keyhole_engine_bench PRIVATE keyhole_engine benchmark::benchmark keyhole_warnings)
