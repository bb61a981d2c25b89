# The clock example's targets in this build: its logic, for its unit test,
# and its program, which the end-to-end tests and the idle benchmark run on
# a pseudo-terminal. Included by tests/ and bench/, whichever comes first.
include_guard(GLOBAL)
add_library(clock_field_logic STATIC ${PROJECT_SOURCE_DIR}/examples/clock_field/clock_field.cpp)
target_include_directories(clock_field_logic PUBLIC ${PROJECT_SOURCE_DIR}/examples/clock_field)
target_link_libraries(clock_field_logic PUBLIC field_input)
field_warnings(clock_field_logic)
add_executable(clock_field ${PROJECT_SOURCE_DIR}/examples/clock_field/main.cpp)
target_link_libraries(clock_field PRIVATE clock_field_logic field_terminal)
field_warnings(clock_field)
