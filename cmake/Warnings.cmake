# Warning flags shared by every target of the project.
add_library(vdr_warnings INTERFACE)
target_compile_options(vdr_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)

# The test command builds with VDR_WERROR so that a warning only one build type shows (uninitialised use, strict
# aliasing under optimisation) cannot land.
option(VDR_WERROR "Treat warnings in the project's own code as errors" OFF)
if(VDR_WERROR)
    target_compile_options(vdr_warnings INTERFACE -Werror)
endif()
