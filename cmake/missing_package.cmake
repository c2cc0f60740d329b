# The product needs a compiler and CMake alone; the tests and benchmarks
# need a few libraries. When one is missing, configuring stops and says which
# Debian package brings it, and how to build without that part.
function(ivra_missing_package what package option)
  message(FATAL_ERROR
    "${what} was not found. Install the Debian package ${package} "
    "(apt-get install ${package}, or as root: bash scripts/setup.sh test), "
    "or configure with -D${option}=OFF to build without it.")
endfunction()
