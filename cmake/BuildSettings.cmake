# Turns the build-time settings into C++ string literals in a generated header.
function(tainoslov_cxx_literal out value)
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

if(NOT TAINOSLOV_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "TAINOSLOV_VERSION must be major.minor.revision, not '${TAINOSLOV_VERSION}'")
endif()
set(TAINOSLOV_VERSION_MAJOR ${CMAKE_MATCH_1})
set(TAINOSLOV_VERSION_MINOR ${CMAKE_MATCH_2})
set(TAINOSLOV_VERSION_REVISION ${CMAKE_MATCH_3})

tainoslov_cxx_literal(TAINOSLOV_TITLE_LITERAL "${TAINOSLOV_TITLE}")
tainoslov_cxx_literal(TAINOSLOV_DEFAULT_KEY_LITERAL "${TAINOSLOV_DEFAULT_KEY}")
tainoslov_cxx_literal(TAINOSLOV_MAKER_LITERAL "${TAINOSLOV_MAKER}")
tainoslov_cxx_literal(TAINOSLOV_EMAIL_LITERAL "${TAINOSLOV_EMAIL}")

configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)

add_library(tainoslov_build_settings INTERFACE)
target_include_directories(tainoslov_build_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
