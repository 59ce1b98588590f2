# Warning flags for the project's own targets (not for the JUCE modules).
add_library(vnx_warnings INTERFACE)
target_compile_options(vnx_warnings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
