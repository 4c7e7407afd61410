# Gives the slow RDF suite the CTest label "slow" after its tests are listed (one
# entry per suite, or per test with QUORLANE_TEST_PER_SUITE=OFF).
set_tests_properties("RdfCommandLineSlow" "RdfCommandLineSlow.TwentyFiveMegabytesOfNTriplesArePagedWithoutLoss"
  PROPERTIES LABELS slow)
