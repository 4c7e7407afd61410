# Gives the slow RDF suite the CTest label "slow" after its suites are listed.
set_tests_properties("RdfCommandLineSlow" PROPERTIES LABELS slow)
