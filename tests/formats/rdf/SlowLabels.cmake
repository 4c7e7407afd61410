# Gives the slow RDF tests the CTest label "slow" after GoogleTest has listed them.
set_tests_properties("RdfCommandLineSlow.TwentyFiveMegabytesOfNTriplesArePagedWithoutLoss" PROPERTIES LABELS slow)
