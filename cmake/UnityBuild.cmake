# Most of the compile time of a file that uses JUCE goes into JUCE's headers, so
# the project's JUCE-using targets compile their files in batches of eight (a
# unity build). Names at file scope, anonymous namespaces included, must
# therefore differ between the files of one target.
include_guard(GLOBAL)

option(VNX_UNITY_BUILD "Compile the project's JUCE-using files in batches" ON)

# vnx_unity_build(target): the target's files are compiled in batches.
function(vnx_unity_build target)
    if(VNX_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    endif()
endfunction()
