# Warnings for the project's own targets.
function(kq_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wconversion -Wsign-conversion -Wshadow)
endfunction()
