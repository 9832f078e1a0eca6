# The patches' part of the patched JUCE copy's fingerprint: each patch's name and SHA-256.
#
# Included by VyxPatchedJuce.cmake at configure time, and run as a script (cmake -P) at the start
# of every build with VYX_JUCE_PATCHES_DIR and VYX_JUCE_PATCHES_FINGERPRINT set: the configuration
# re-runs only when one of its inputs looks newer, and a patch restored with its old modification
# time (mv, cp -p, an unpacked archive) does not. The script rewrites the fingerprint file only
# when the patches' bytes differ from it; the build depends on that file for its configuration,
# so the configuration runs again and makes the copy again before anything is compiled.

function(vyx_juce_patches_fingerprint patches_dir out_fingerprint out_patches)
    file(GLOB patches "${patches_dir}/*.patch")
    list(SORT patches)
    set(fingerprint "")
    foreach(patch IN LISTS patches)
        file(SHA256 "${patch}" hash)
        get_filename_component(name "${patch}" NAME)
        string(APPEND fingerprint "${name} ${hash}\n")
    endforeach()
    set(${out_fingerprint} "${fingerprint}" PARENT_SCOPE)
    set(${out_patches} "${patches}" PARENT_SCOPE)
endfunction()

# Writes the file only when its text changes, so an unchanged fingerprint keeps its timestamp.
function(vyx_write_if_changed file text)
    set(old "")
    if(EXISTS "${file}")
        file(READ "${file}" old)
    endif()
    if(NOT old STREQUAL text)
        file(WRITE "${file}" "${text}")
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    vyx_juce_patches_fingerprint("${VYX_JUCE_PATCHES_DIR}" fingerprint patches)
    vyx_write_if_changed("${VYX_JUCE_PATCHES_FINGERPRINT}" "${fingerprint}")
endif()
