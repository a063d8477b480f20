# Checks over the sources that the compiler does not make: the layering rules
# (scripts/check-layers, with its own test) and the formatting
# (scripts/check-format). They carry the label "lint": `ctest --preset dev -L lint`.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME lint.layers
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/check-layers ${PROJECT_SOURCE_DIR})
add_test(NAME lint.layers_check_itself
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/check-layers-test)
add_test(NAME lint.format COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check-format ${PROJECT_SOURCE_DIR})
set_tests_properties(lint.layers lint.layers_check_itself lint.format PROPERTIES LABELS lint)
