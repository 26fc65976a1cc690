# One static library per subsystem. vl_add_subsystem(<name> <sources...>) may be
# called several times for the same subsystem: the sources accumulate.
# All subsystem libraries are linked as one group (they call each other), and
# everything links the interface target vl_engine.
set_property(GLOBAL PROPERTY VL_SUBSYSTEMS "")

function(vl_add_subsystem name)
  set(target vl_${name})
  if(NOT TARGET ${target})
    add_library(${target} STATIC)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC vl_host)
    if(NOT VL_MEMORY_POOLS)
      target_compile_definitions(${target} PUBLIC VL_NO_MEMORY_POOLS=1)
    endif()
    set_property(GLOBAL APPEND PROPERTY VL_SUBSYSTEMS ${target})
  endif()
  list(TRANSFORM ARGN PREPEND "${PROJECT_SOURCE_DIR}/")
  target_sources(${target} PRIVATE ${ARGN})
endfunction()

# Compiles a file's bytes into a subsystem: vl_embed_file(<subsystem> <file>
# <symbol> <header>) defines `const uint8_t <symbol>[]` and `<symbol>Size`,
# declared in <header> (cmake/EmbedFile.cmake writes the source at build time).
function(vl_embed_file subsystem input symbol header)
  set(output ${PROJECT_BINARY_DIR}/generated/${symbol}.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol} -DHEADER=${header}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    COMMENT "Embedding ${input}")
  target_sources(vl_${subsystem} PRIVATE ${output})
endfunction()

function(vl_finish_engine)
  get_property(libs GLOBAL PROPERTY VL_SUBSYSTEMS)
  list(JOIN libs "," group)
  add_library(vl_engine INTERFACE)
  target_link_libraries(vl_engine INTERFACE "$<LINK_GROUP:RESCAN,${group}>" vl_host)
endfunction()
