# The test programs (the test executables, the entry points and helpers they link, the small programs they
# start) compile at -O1 when the build optimises: they are half of the build's compile time, mostly GoogleTest's
# and Qt Test's generated code, and run once a build, while the libraries they test keep the build type's
# optimisation. The warnings are the same; a Debug build keeps -O0.
function(novra_test_program target)
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O1>)
endfunction()
