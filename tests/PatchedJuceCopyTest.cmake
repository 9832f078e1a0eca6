# The patched copy of JUCE is made again whenever what it is made from changes, and a patch that
# does not apply exactly stops the configuration. Run with cmake -P: a tiny project includes the
# project's cmake/VyxPatchedJuce.cmake and makes its copy from a stand-in for the system's JUCE
# (one module file, a config and a version file) in WORK_DIR, so no JUCE build is needed.
#
#   -DVYX_SOURCE_DIR=<the project> -DWORK_DIR=<a scratch folder> -DGENERATOR=<cmake -G>
#   -DMAKE_PROGRAM=<its build tool> -DCASE=<one of the cases below>
#
# patchRestoredWithItsOldTime  a patch's bytes change but its modification time is an old one
#                              (mv, cp -p, an unpacked archive): the next build copies again.
# moduleChangedUnderTheSameVersion  a module file of the system's JUCE changes, its version does
#                              not: the next configuration copies again.
# patchNeedingFuzz             a patch whose context is not exactly there stops the configuration
#                              with its name, cites no reject file and leaves no copy.

foreach(required VYX_SOURCE_DIR WORK_DIR GENERATOR CASE)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "${required} is not set")
    endif()
endforeach()

set(system "${WORK_DIR}/system")
set(project "${WORK_DIR}/project")
set(build "${WORK_DIR}/build")
set(module "${system}/modules/juce_core/juce_core.cpp")
set(copied "${build}/juce/modules/juce_core/juce_core.cpp")
set(patch "${project}/cmake/juce-patches/01-one-fault.patch")

file(REMOVE_RECURSE "${WORK_DIR}")
file(WRITE "${system}/cmake/JUCEConfig.cmake" "set(JUCE_MODULES_DIR \"${system}/modules\")\n")
file(WRITE "${system}/cmake/JUCEConfigVersion.cmake" [[
set(PACKAGE_VERSION 7.0.5)
if(PACKAGE_FIND_VERSION VERSION_EQUAL PACKAGE_VERSION)
    set(PACKAGE_VERSION_EXACT TRUE)
    set(PACKAGE_VERSION_COMPATIBLE TRUE)
endif()
]])
file(WRITE "${module}" "one\ntwo\nthree\nfour\nfive\nsix\nseven\n")
file(WRITE "${project}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.22)
project(PatchedJuceCopy LANGUAGES NONE)
include(\"${VYX_SOURCE_DIR}/cmake/VyxPatchedJuce.cmake\")
")

# A patch that changes the module's fourth line, with the given context around it.
function(write_patch file before new after)
    file(WRITE "${file}" "What a user meets, and why the change is right.

--- a/juce_core/juce_core.cpp
+++ b/juce_core/juce_core.cpp
@@ -3,3 +3,3 @@
 ${before}
-four
+${new}
 ${after}
")
endfunction()

function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(run_result "${result}" PARENT_SCOPE)
    set(run_output "${output}" PARENT_SCOPE)
    if(NOT result EQUAL 0 AND NOT what STREQUAL "may fail")
        message(FATAL_ERROR "${what} failed:\n${output}")
    endif()
endfunction()

function(configure what)
    set(program_option "")
    if(MAKE_PROGRAM)
        set(program_option "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
    endif()
    run("${what}" "${CMAKE_COMMAND}" -S "${project}" -B "${build}" -G "${GENERATOR}" ${program_option}
        "-DVYX_SYSTEM_JUCE_CONFIG_DIR=${system}/cmake")
    set(run_result "${run_result}" PARENT_SCOPE)
    set(run_output "${run_output}" PARENT_SCOPE)
endfunction()

function(expect_copy_holds text why)
    if(NOT EXISTS "${copied}")
        message(FATAL_ERROR "${why}: there is no copy of JUCE")
    endif()
    file(READ "${copied}" content)
    string(FIND "${content}" "${text}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${why}: the copy does not hold \"${text}\":\n${content}")
    endif()
endfunction()

function(expect_system_untouched original)
    file(READ "${module}" content)
    if(NOT content STREQUAL original)
        message(FATAL_ERROR "the system's module file was changed:\n${content}")
    endif()
endfunction()

if(CASE STREQUAL "patchRestoredWithItsOldTime")
    write_patch("${patch}" three FOUR five)
    configure("the first configuration")
    run("the first build" "${CMAKE_COMMAND}" --build "${build}")
    expect_copy_holds("FOUR" "after the first build")

    # Another version of the patch, kept aside a while ago and put back with its old time.
    write_patch("${WORK_DIR}/kept.patch" three "four, mended" five)
    run("dating the kept patch" touch -d "2020-01-01 00:00" "${WORK_DIR}/kept.patch")
    file(RENAME "${WORK_DIR}/kept.patch" "${patch}")
    run("the next build" "${CMAKE_COMMAND}" --build "${build}")
    expect_copy_holds("four, mended" "a patch whose bytes changed under an old modification time did not reach the build")
    expect_system_untouched("one\ntwo\nthree\nfour\nfive\nsix\nseven\n")

elseif(CASE STREQUAL "moduleChangedUnderTheSameVersion")
    write_patch("${patch}" three FOUR five)
    configure("the first configuration")
    expect_copy_holds("FOUR" "after the first configuration")

    # The system's JUCE is updated within the same version: its version file stays as it was.
    file(APPEND "${module}" "eight, from an update\n")
    configure("the next configuration")
    expect_copy_holds("eight, from an update" "a module file changed under the same JUCE version did not reach the copy")
    expect_copy_holds("FOUR" "the copy made again is not patched")
    expect_system_untouched("one\ntwo\nthree\nfour\nfive\nsix\nseven\neight, from an update\n")

elseif(CASE STREQUAL "patchNeedingFuzz")
    # The line after the changed one is no longer what the patch was written against, so the
    # hunk would apply only with fuzz.
    write_patch("${patch}" three FOUR "five, as it once was")
    configure("may fail")
    if(run_result EQUAL 0)
        message(FATAL_ERROR "a patch whose context is not exactly there was applied:\n${run_output}")
    endif()
    string(FIND "${run_output}" "01-one-fault.patch" named)
    if(named EQUAL -1)
        message(FATAL_ERROR "the failure does not name the patch:\n${run_output}")
    endif()
    string(FIND "${run_output}" ".rej" cites_rejects)
    if(NOT cites_rejects EQUAL -1)
        message(FATAL_ERROR "the failure cites a reject file:\n${run_output}")
    endif()
    if(EXISTS "${build}/juce")
        message(FATAL_ERROR "a half-patched copy was left in ${build}/juce")
    endif()
    expect_system_untouched("one\ntwo\nthree\nfour\nfive\nsix\nseven\n")

else()
    message(FATAL_ERROR "no case ${CASE}")
endif()
