# JUCE's code ships inside Vyx.so, so its faults are the product's. The build never compiles
# the system's JUCE modules directly: it copies them into the build tree, applies the patches in
# cmake/juce-patches (in name order, each one fault, each headed by what a user meets and why
# the change is right) and finds JUCE through a copy of the system's JUCE config that names the
# patched modules. The system's files are never touched.
#
# The copy is made again only when what it is made from changes: the content of the system's
# modules (a Debian update that stays at the same JUCE version changes them too) or the bytes of
# a patch, whatever its modification time; an unchanged tree keeps its timestamps and rebuilds
# nothing. A patch that no longer applies exactly (no fuzz) stops the configuration with the
# patch's name.
#
# VYX_SYSTEM_JUCE_CONFIG_DIR names the folder of the JUCE config the copy is made from; it
# defaults to Debian's.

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

include("${CMAKE_CURRENT_LIST_DIR}/VyxJucePatchesCheck.cmake")
set(vyx_juce_patches_dir "${PROJECT_SOURCE_DIR}/cmake/juce-patches")
vyx_juce_patches_fingerprint("${vyx_juce_patches_dir}" vyx_juce_patches_text vyx_juce_patches)

# Every build starts by comparing the patches' bytes with those the configuration saw: where
# they differ, the fingerprint file is rewritten and, as the build depends on it for its
# configuration, the configuration runs again before anything is compiled. (Ninja builds what
# its own build file depends on first; the project's scripts build with Ninja.)
set(vyx_juce_patches_fingerprint "${CMAKE_BINARY_DIR}/CMakeFiles/VyxJucePatches.sha256")
vyx_write_if_changed("${vyx_juce_patches_fingerprint}" "${vyx_juce_patches_text}")
set(vyx_juce_patches_checked "${CMAKE_BINARY_DIR}/CMakeFiles/vyx-juce-patches-checked")
add_custom_command(OUTPUT "${vyx_juce_patches_checked}"
    BYPRODUCTS "${vyx_juce_patches_fingerprint}"
    COMMAND "${CMAKE_COMMAND}" "-DVYX_JUCE_PATCHES_DIR=${vyx_juce_patches_dir}"
            "-DVYX_JUCE_PATCHES_FINGERPRINT=${vyx_juce_patches_fingerprint}"
            -P "${CMAKE_CURRENT_LIST_DIR}/VyxJucePatchesCheck.cmake"
    COMMENT "Comparing the JUCE patches with those of the patched copy"
    VERBATIM)
set_source_files_properties("${vyx_juce_patches_checked}" PROPERTIES SYMBOLIC TRUE)
add_custom_target(vyx_juce_patches_check DEPENDS "${vyx_juce_patches_checked}")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${vyx_juce_patches} "${vyx_juce_patches_fingerprint}" "${VYX_SYSTEM_JUCE_CONFIG_DIR}/JUCEConfigVersion.cmake")

# What the copy was made from: the system's JUCE version file, the content of every module file
# and every patch's text. The modules are hashed in one process, not file by file in CMake's
# language, which is several times slower.
file(GLOB_RECURSE vyx_system_module_files LIST_DIRECTORIES false RELATIVE "${vyx_system_modules}"
    "${vyx_system_modules}/*")
list(SORT vyx_system_module_files)
execute_process(COMMAND "${CMAKE_COMMAND}" -E sha256sum ${vyx_system_module_files}
    WORKING_DIRECTORY "${vyx_system_modules}"
    RESULT_VARIABLE vyx_modules_result
    OUTPUT_VARIABLE vyx_modules_sums
    ERROR_VARIABLE vyx_modules_error)
if(NOT vyx_modules_result EQUAL 0)
    message(FATAL_ERROR "Could not read JUCE's modules in ${vyx_system_modules}:\n${vyx_modules_error}")
endif()
string(SHA256 vyx_modules_hash "${vyx_modules_sums}")
file(SHA256 "${VYX_SYSTEM_JUCE_CONFIG_DIR}/JUCEConfigVersion.cmake" vyx_juce_fingerprint)
string(APPEND vyx_juce_fingerprint " ${vyx_system_modules}\nmodules ${vyx_modules_hash}\n${vyx_juce_patches_text}")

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
            # No fuzz: a hunk whose context is not exactly there fails instead of landing
            # elsewhere. Rejected hunks are not kept (-r -): the copy is removed below.
            COMMAND "${VYX_PATCH}" -p1 --forward --batch --no-backup-if-mismatch --fuzz=0 -r - -i "${vyx_patch}"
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
