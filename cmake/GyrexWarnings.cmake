# Our own sources build with strict warnings as errors. JUCE's module sources
# are compiled into the same targets, so the flags go on our files only, and
# JUCE's headers are included as system headers so their warnings stay quiet.
set(GYREX_WARNING_FLAGS
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wunused -Werror)

function(gyrex_own_warnings target)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        if(source MATCHES "\\.(cpp|cc|c)$")
            set_property(SOURCE "${source}" TARGET_DIRECTORY ${target}
                APPEND PROPERTY COMPILE_OPTIONS ${GYREX_WARNING_FLAGS})
        endif()
    endforeach()
    target_include_directories(${target} SYSTEM PRIVATE "${JUCE_MODULES_DIR}")
endfunction()
