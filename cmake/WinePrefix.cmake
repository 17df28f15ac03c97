# Wine around the tests of a Windows build: one test starts the prefix's
# server before all the others and one stops it, and whatever Wine still runs
# in the prefix, after all of them, also after a failure (see wine-prefix.sh).
# Sets fixture_properties for the tests that need it, and wine_test_launcher:
# the command that runs a GoogleTest program under Wine, starting it again if
# Wine failed to start it (wine-run.py; each retry is a line in
# wine-retries.log of the build tree, which CI counts). Wine's own errors,
# and only those, go to the test's output.
foreach(action IN ITEMS start stop)
  add_test(NAME wine.${action}
    COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${ANALYSER_WINE_PREFIX}
      sh ${CMAKE_CURRENT_LIST_DIR}/wine-prefix.sh ${action})
endforeach()
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
set(fixture_properties FIXTURES_REQUIRED wine)

set(wine_test_launcher ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/wine-run.py
  "--first-output=Running main() from" --status=0 --status=1 --retry-log=${CMAKE_BINARY_DIR}/wine-retries.log --
  env WINEPREFIX=${ANALYSER_WINE_PREFIX} WINEDEBUG=-all,err+all wine)
