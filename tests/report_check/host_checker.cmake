# The build machine's report_check, for the tests of a cross build, which
# leaves the host tools out: built by the host's compiler into
# host-report-check/ of this tree by the fixture test report_check.program.host_build,
# or, with ANALYSER_HOST_REPORT_CHECK naming one already built from these
# sources (CI: the default tree's), that one, linked there instead, so that
# many cross trees need not each build the same program.
set(ANALYSER_HOST_REPORT_CHECK "$ENV{ANALYSER_HOST_REPORT_CHECK}" CACHE FILEPATH
  "A report_check for the build machine, built from these sources, for the tests of this cross build (empty: build one)")
set(host_checker_dir ${CMAKE_BINARY_DIR}/host-report-check)
add_test(NAME report_check.program.host_build
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBINARY_DIR=${host_checker_dir}
    -DHOST_REPORT_CHECK=${ANALYSER_HOST_REPORT_CHECK}
    -P ${CMAKE_CURRENT_LIST_DIR}/program/build_host_checker.cmake)
set_tests_properties(report_check.program.host_build PROPERTIES TIMEOUT 600 FIXTURES_SETUP host_report_check
  LABELS report_check)
