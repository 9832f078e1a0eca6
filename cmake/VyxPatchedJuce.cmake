# JUCE's code ships inside Vyx.so, so its faults are the product's. The build never compiles
# the system's JUCE modules directly: it copies them into the build tree, applies the patches in
# cmake/juce-patches (in name order, each one fault, each headed by what a user meets and why
# the change is right) and finds JUCE through a copy of the system's JUCE config that names the
# patched modules. The system's files are never touched.
#
# The copy is made again only when the system's JUCE or a patch changes, so an unchanged tree
# keeps its timestamps and rebuilds nothing. A patch that no longer applies stops the
# configuration with the patch's name.

set(VYX_JUCE_VERSION 7.0.5)
find_path(VYX_SYSTEM_JUCE_CONFIG_DIR JUCEConfig.cmake
    PATHS "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake" /usr/lib/cmake /usr/local/lib/cmake
    PATH_SUFFIXES "JUCE-${VYX_JUCE_VERSION}"
    NO_DEFAULT_PATH)
if(NOT VYX_SYSTEM_JUCE_CONFIG_DIR)
    message(FATAL_ERROR "JUCE ${VYX_JUCE_VERSION} was not found: scripts/install-deps.sh installs juce-modules-source")
endif()

file(READ "${VYX_SYSTEM_JUCE_CONFIG_DIR}/JUCEConfig.cmake" vyx_juce_config)
if(NOT vyx_juce_config MATCHES "set\\(JUCE_MODULES_DIR \"([^\"]+)\"")
    message(FATAL_ERROR "${VYX_SYSTEM_JUCE_CONFIG_DIR}/JUCEConfig.cmake does not name its module folder")
endif()
set(vyx_system_modules "${CMAKE_MATCH_1}")

find_program(VYX_PATCH patch)
if(NOT VYX_PATCH)
    message(FATAL_ERROR "Applying the project's JUCE patches needs 'patch' (scripts/install-deps.sh installs it)")
endif()

file(GLOB vyx_juce_patches CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/cmake/juce-patches/*.patch")
list(SORT vyx_juce_patches)
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${vyx_juce_patches} "${VYX_SYSTEM_JUCE_CONFIG_DIR}/JUCEConfigVersion.cmake")

# What the copy was made from: the system's JUCE version file and every patch's text.
file(SHA256 "${VYX_SYSTEM_JUCE_CONFIG_DIR}/JUCEConfigVersion.cmake" vyx_juce_fingerprint)
string(APPEND vyx_juce_fingerprint " ${vyx_system_modules}")
foreach(vyx_patch IN LISTS vyx_juce_patches)
    file(SHA256 "${vyx_patch}" vyx_patch_hash)
    get_filename_component(vyx_patch_name "${vyx_patch}" NAME)
    string(APPEND vyx_juce_fingerprint "\n${vyx_patch_name} ${vyx_patch_hash}")
endforeach()

set(vyx_juce_root "${CMAKE_BINARY_DIR}/juce")
set(vyx_juce_modules "${vyx_juce_root}/modules")
set(vyx_juce_stamp "${vyx_juce_root}/patched.stamp")
set(vyx_juce_made "")
if(EXISTS "${vyx_juce_stamp}")
    file(READ "${vyx_juce_stamp}" vyx_juce_made)
endif()

if(NOT vyx_juce_made STREQUAL vyx_juce_fingerprint)
    message(STATUS "Vyx: copying JUCE ${VYX_JUCE_VERSION} from ${vyx_system_modules} and applying the project's patches")
    file(REMOVE_RECURSE "${vyx_juce_root}")
    file(MAKE_DIRECTORY "${vyx_juce_root}")
    file(COPY "${vyx_system_modules}/" DESTINATION "${vyx_juce_modules}")
    # The copy keeps the system's timestamps, older than the objects built from an earlier copy:
    # with a patch taken out, those objects would stay. A new copy counts as changed throughout.
    file(GLOB_RECURSE vyx_juce_files "${vyx_juce_modules}/*")
    file(TOUCH_NOCREATE ${vyx_juce_files})
    foreach(vyx_patch IN LISTS vyx_juce_patches)
        get_filename_component(vyx_patch_name "${vyx_patch}" NAME)
        execute_process(
            COMMAND "${VYX_PATCH}" -p1 --forward --batch --no-backup-if-mismatch --silent -i "${vyx_patch}"
            WORKING_DIRECTORY "${vyx_juce_modules}"
            RESULT_VARIABLE vyx_patch_result
            OUTPUT_VARIABLE vyx_patch_output
            ERROR_VARIABLE vyx_patch_output)
        if(NOT vyx_patch_result EQUAL 0)
            # Leave no half-patched copy behind for the next configuration to trust.
            file(REMOVE_RECURSE "${vyx_juce_root}")
            message(FATAL_ERROR "The JUCE patch ${vyx_patch_name} no longer applies to ${vyx_system_modules}:\n"
                "${vyx_patch_output}\nThe patch was written for Debian's JUCE ${VYX_JUCE_VERSION}; "
                "bring it up to date with the JUCE that is installed, or drop it if that JUCE mends the fault.")
        endif()
        message(STATUS "Vyx: applied ${vyx_patch_name}")
    endforeach()

    # The system's config, naming the patched modules; everything else it includes stays where
    # the system keeps it.
    string(REPLACE "${vyx_system_modules}" "${vyx_juce_modules}" vyx_juce_config "${vyx_juce_config}")
    string(REPLACE "\${CMAKE_CURRENT_LIST_DIR}" "${VYX_SYSTEM_JUCE_CONFIG_DIR}" vyx_juce_config "${vyx_juce_config}")
    file(WRITE "${vyx_juce_root}/cmake/JUCEConfig.cmake" "${vyx_juce_config}")
    file(COPY "${VYX_SYSTEM_JUCE_CONFIG_DIR}/JUCEConfigVersion.cmake" DESTINATION "${vyx_juce_root}/cmake")
    file(WRITE "${vyx_juce_stamp}" "${vyx_juce_fingerprint}")
endif()

# A build folder configured before the patches existed has the system's config cached.
set(JUCE_DIR "${vyx_juce_root}/cmake" CACHE PATH "JUCE's config: the project's patched copy" FORCE)
find_package(JUCE ${VYX_JUCE_VERSION} EXACT CONFIG REQUIRED PATHS "${vyx_juce_root}/cmake" NO_DEFAULT_PATH)
