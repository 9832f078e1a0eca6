# Every product source compiled for 64-bit Windows by MinGW-w64 with -fsyntax-only, against
# JUCE's headers configured for Windows and MinGW-w64's Windows headers. It checks that the
# Windows branches (#if JUCE_WINDOWS and the code JUCE's headers select there) parse and
# type-check: a missing include, a call or overload that does not exist there, a wrong type.
#
# It cannot catch what compiles but is wrong: a narrow path (std::filesystem::path built from a
# std::string compiles, and on Windows reads the bytes in the ANSI code page), or any other
# behaviour at run time. Nor what only MSVC rejects (its own standard library and extensions),
# nor link errors (nothing is linked, and JUCE's module sources are not compiled).
#
# VYX_WINDOWS_SYNTAX_CHECK: AUTO (default) checks when the compiler is installed, ON requires it
# (scripts/test.sh), OFF skips it.
set(VYX_WINDOWS_SYNTAX_CHECK AUTO CACHE STRING "Compile every product source for Windows, syntax only (AUTO, ON, OFF)")

function(vyx_add_windows_syntax_check target)
    if(VYX_WINDOWS_SYNTAX_CHECK STREQUAL "OFF")
        return()
    endif()

    # The posix thread model gives std::thread and std::mutex, as the Windows toolchains do.
    find_program(VYX_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
    if(NOT VYX_MINGW_CXX)
        if(VYX_WINDOWS_SYNTAX_CHECK STREQUAL "ON")
            message(FATAL_ERROR "The Windows syntax check needs x86_64-w64-mingw32-g++-posix (package g++-mingw-w64-x86-64-posix: scripts/install-deps.sh --tests)")
        endif()
        message(STATUS "Vyx: Windows syntax check skipped (no MinGW-w64 compiler)")
        return()
    endif()

    # Only the headers of libraries that Windows builds have too: never the host's system folder,
    # whose C library headers would stand in for Windows' own.
    set(windows_include "${CMAKE_BINARY_DIR}/windows-syntax-include")
    file(MAKE_DIRECTORY "${windows_include}")
    find_path(VYX_UTF8PROC_HEADER_DIR utf8proc.h HINTS ${VYX_UTF8PROC_INCLUDE_DIRS} ${VYX_UTF8PROC_INCLUDEDIR})
    file(CREATE_LINK "${VYX_UTF8PROC_HEADER_DIR}/utf8proc.h" "${windows_include}/utf8proc.h" SYMBOLIC)

    # The defines and include folders of the plug-in's own build (JUCE's module configuration and
    # the JucePlugin_ values), less those that name the host platform.
    set(definitions "$<FILTER:$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>,EXCLUDE,^(LINUX|UTF8PROC_EXPORTS)(=|$)>")
    set(includes "$<FILTER:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,EXCLUDE,^/usr/include>")

    # JUCE's headers are read once, into a precompiled header that every check takes first:
    # parsing them is most of each source's check. A source that forgets a JUCE include still
    # fails the native build, which has no such header.
    set(juce_header "${windows_include}/vyx_windows_juce.h")
    file(WRITE "${juce_header}.in"
        "#include <juce_audio_processors/juce_audio_processors.h>\n"
        "#include <juce_dsp/juce_dsp.h>\n"
        "#include <juce_gui_basics/juce_gui_basics.h>\n")
    configure_file("${juce_header}.in" "${juce_header}" COPYONLY)
    add_custom_command(OUTPUT "${juce_header}.gch"
        COMMAND "${VYX_MINGW_CXX}" -std=gnu++17 -DUNICODE -D_UNICODE
                "-D$<JOIN:${definitions},;-D>" "-I$<JOIN:${includes},;-I>" "-I${windows_include}"
                -MD -MT "${juce_header}.gch" -MF "${juce_header}.gch.d"
                -x c++-header "${juce_header}" -o "${juce_header}.gch"
        DEPENDS "${juce_header}"
        DEPFILE "${juce_header}.gch.d"
        COMMENT "Windows syntax check: JUCE's headers"
        COMMAND_EXPAND_LISTS
        VERBATIM)

    set(stamps)
    foreach(source IN LISTS ARGN)
        file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${source}")
        set(stamp "${CMAKE_BINARY_DIR}/windows-syntax/${relative}.checked")
        get_filename_component(stamp_folder "${stamp}" DIRECTORY)
        add_custom_command(OUTPUT "${stamp}"
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${stamp_folder}"
            COMMAND "${VYX_MINGW_CXX}" -std=gnu++17 -fsyntax-only -DUNICODE -D_UNICODE
                    "-D$<JOIN:${definitions},;-D>" "-I$<JOIN:${includes},;-I>" "-I${windows_include}"
                    -Winvalid-pch -include "${juce_header}"
                    -MD -MT "${stamp}" -MF "${stamp}.d" "${source}"
            COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
            DEPENDS "${source}" "${juce_header}.gch"
            DEPFILE "${stamp}.d"
            COMMENT "Windows syntax check of ${relative}"
            COMMAND_EXPAND_LISTS
            VERBATIM)
        list(APPEND stamps "${stamp}")
    endforeach()
    add_custom_target(vyx_windows_syntax ALL DEPENDS ${stamps})
endfunction()
