# Wine around the tests. The first program creates the prefix (a few
# seconds), and Wine's own services outlive every program by a few seconds
# more. So one test creates the prefix before all the others, and one stops
# whatever Wine still runs in it after all of them, also after a failure.
# Sets test_fixture for the tests that need it.
find_program(ANALYSER_WINESERVER NAMES wineserver wineserver64 PATHS /usr/lib/wine REQUIRED)

add_test(NAME wine.start COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot --init)
# -k fails when the server has already gone by itself; -w then returns at once.
add_test(NAME wine.stop
  COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${ANALYSER_WINE_PREFIX}
    sh -c "\"$0\" -k; \"$0\" -w" ${ANALYSER_WINESERVER})
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
set(test_fixture wine)
