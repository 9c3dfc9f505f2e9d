# One static library per source folder, so that a test builds only what it needs.
# A folder without sources yet becomes an interface library.
function(zyr_module name)
    cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
    file(GLOB _src CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.h)
    list(FILTER _src EXCLUDE REGEX "/main\\.cpp$")
    set(_cpp ${_src})
    list(FILTER _cpp INCLUDE REGEX "\\.cpp$")
    if(_cpp)
        add_library(zyr_${name} STATIC ${_src})
        target_include_directories(zyr_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
        target_link_libraries(zyr_${name} PUBLIC ${M_DEPS})
    else()
        add_library(zyr_${name} INTERFACE)
        target_include_directories(zyr_${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
        target_link_libraries(zyr_${name} INTERFACE ${M_DEPS})
    endif()
endfunction()

# Every program of a sanitizer or fuzz build carries the same sanitizer options
# (cmake/SanitizerDefaults.cpp), whoever starts it.
function(zyr_sanitizer_defaults target)
    if(ZYR_SANITIZE OR ZYR_FUZZ)
        if(NOT TARGET zyr_sanitizer_defaults)
            add_library(zyr_sanitizer_defaults OBJECT ${PROJECT_SOURCE_DIR}/cmake/SanitizerDefaults.cpp)
        endif()
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:zyr_sanitizer_defaults>)
    endif()
endfunction()
