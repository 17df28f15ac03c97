# Wine around the tests of a Windows build: one test starts the prefix's
# server before all the others and one stops it, and whatever Wine still runs
# in the prefix, after all of them, also after a failure (see wine-prefix.sh).
# Sets fixture_properties for the tests that need it.
foreach(action IN ITEMS start stop)
  add_test(NAME wine.${action}
    COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${ANALYSER_WINE_PREFIX}
      sh ${CMAKE_CURRENT_LIST_DIR}/wine-prefix.sh ${action})
endforeach()
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
set(fixture_properties FIXTURES_REQUIRED wine)
