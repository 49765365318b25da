# `keyhole test`'s own memory over many playthroughs (its workers are keyhole processes).
add_executable(keyhole_testrunner_bench ${CMAKE_CURRENT_SOURCE_DIR}/testrunner_bench.cpp)
target_link_libraries(keyhole_testrunner_bench PRIVATE keyhole_app benchmark::benchmark keyhole_warnings)
target_compile_definitions(keyhole_testrunner_bench PRIVATE KEYHOLE_EXE="$<TARGET_FILE:keyhole>"
                                                            KEYHOLE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(keyhole_testrunner_bench keyhole)
