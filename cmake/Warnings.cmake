# Warning flags shared by every target of the project.
add_library(vdr_warnings INTERFACE)
target_compile_options(vdr_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
