# Warnings apply to the project's own sources only: JUCE's module sources are compiled
# into the same targets and are not ours to fix.
set(VYX_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wno-unused-parameter)

function(vyx_own_sources)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${VYX_WARNING_FLAGS}")
endfunction()
