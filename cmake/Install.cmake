# `cmake --install`: the keyhole binary, every library, the headers under include/keyhole/
# and a package config, so that another project can say find_package(keyhole) and link
# keyhole::game, keyhole::playthrough and so on.
#
# New libraries need nothing here: every library target defined under the source tree
# (tests, benchmarks and fuzzers left out) is installed and exported under its name without
# the "keyhole_" prefix, and every header of the layer folders is installed.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KEYHOLE_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/keyhole")
set(KEYHOLE_INSTALL_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}/keyhole")

# Library targets of a folder and the folders below it.
function(keyhole_collect_targets dir out)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        if(sub MATCHES "/(tests|bench|fuzz)$")
            continue()
        endif()
        keyhole_collect_targets("${sub}" more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

keyhole_collect_targets("${PROJECT_SOURCE_DIR}" keyhole_all_targets)
set(keyhole_exported)
foreach(target IN LISTS keyhole_all_targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|INTERFACE_LIBRARY|EXECUTABLE)$")
        continue()
    endif()
    string(REGEX REPLACE "^keyhole_" "" exportName "${target}")
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${exportName})
    list(APPEND keyhole_exported ${target})
endforeach()

# Include folders that point into the source tree are the installed include/keyhole there.
foreach(target IN LISTS keyhole_exported)
    get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
    if(NOT dirs)
        continue()
    endif()
    set(fixed)
    foreach(d IN LISTS dirs)
        if(d STREQUAL PROJECT_SOURCE_DIR)
            list(APPEND fixed "$<BUILD_INTERFACE:${d}>" "$<INSTALL_INTERFACE:${KEYHOLE_INSTALL_INCLUDEDIR}>")
        else()
            list(APPEND fixed "${d}")
        endif()
    endforeach()
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${fixed}")
endforeach()

# Bullet ships no imported targets: in the build tree `bullet` carries what find_library
# found; installed, it links keyhole::BulletLibraries, which keyholeConfig.cmake makes from
# the Bullet package that find_dependency finds on the consumer's machine.
get_target_property(bulletLibs bullet INTERFACE_LINK_LIBRARIES)
get_target_property(bulletIncludes bullet INTERFACE_INCLUDE_DIRECTORIES)
set_target_properties(bullet PROPERTIES
    INTERFACE_LINK_LIBRARIES "$<BUILD_INTERFACE:${bulletLibs}>;$<INSTALL_INTERFACE:keyhole::BulletLibraries>"
    INTERFACE_INCLUDE_DIRECTORIES "$<BUILD_INTERFACE:${bulletIncludes}>"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "$<BUILD_INTERFACE:${bulletIncludes}>")

install(TARGETS ${keyhole_exported}
    EXPORT keyholeTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# Headers keep their layer folders: #include "game/keys/VRKey.h" works against include/keyhole.
foreach(layer engine xr runtime game scenefile playthrough app)
    install(DIRECTORY "${PROJECT_SOURCE_DIR}/${layer}"
        DESTINATION ${KEYHOLE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")
endforeach()

install(EXPORT keyholeTargets NAMESPACE keyhole:: DESTINATION ${KEYHOLE_INSTALL_CMAKEDIR})
configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/keyholeConfig.cmake.in"
    "${PROJECT_BINARY_DIR}/keyholeConfig.cmake"
    INSTALL_DESTINATION ${KEYHOLE_INSTALL_CMAKEDIR})
write_basic_package_version_file("${PROJECT_BINARY_DIR}/keyholeConfigVersion.cmake"
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES "${PROJECT_BINARY_DIR}/keyholeConfig.cmake" "${PROJECT_BINARY_DIR}/keyholeConfigVersion.cmake"
    DESTINATION ${KEYHOLE_INSTALL_CMAKEDIR})
