# The CTest test "fuzz": builds every fuzz target in build-fuzz/ (clang, its own configuration,
# by fuzz/run) and runs each for a few seconds, so that the fuzz build cannot break unnoticed.
# A target that does not build, or one that finds something, fails the test.
set(KRV836_FUZZ_TEST_SECONDS 5 CACHE STRING "Seconds each fuzz target runs in the CTest test fuzz")
add_test(NAME fuzz COMMAND ${CMAKE_CURRENT_LIST_DIR}/run ${KRV836_FUZZ_TEST_SECONDS})
# After the tests in tests/, whose answers come sooner; a clean build-fuzz/ compiles the core anew
# with the sanitizers, minutes on two cores.
get_property(otherTests DIRECTORY ${PROJECT_SOURCE_DIR}/tests PROPERTY TESTS)
set_tests_properties(fuzz PROPERTIES DEPENDS "${otherTests}" TIMEOUT 1800)
