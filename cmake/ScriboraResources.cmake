# Bitmaps, icons, cursors, PNG images and sounds drawn at build time from a JSON spec
# (scripts/make_resources.py describes the format).
#
#   scribora_generated_resources(<target> SPEC <file.json>)
#       Runs the generator into <binary dir>/<target>_resources/, compiles the generated
#       <stem>.rc into the target and puts that folder on its include path, so sources and
#       hand-written .rc files can #include "<stem>.h" for the ids (<stem>: the description file's name
#       without .json). Windows presets only; elsewhere it does nothing.

find_program(SCRIBORA_PYTHON3 python3)

function(scribora_generated_resources target)
  cmake_parse_arguments(A "" "SPEC" "" ${ARGN})
  if(NOT SCRIBORA_WINDOWS OR NOT TARGET ${target})
    return()
  endif()
  if(NOT A_SPEC)
    message(FATAL_ERROR "scribora_generated_resources(${target}): SPEC is required")
  endif()
  if(NOT SCRIBORA_PYTHON3)
    message(FATAL_ERROR "scribora_generated_resources(${target}): python3 not found")
  endif()
  get_filename_component(spec ${A_SPEC} ABSOLUTE)
  get_filename_component(stem ${spec} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  set(script ${SCRIBORA_SOURCE_DIR}/scripts/make_resources.py)
  add_custom_command(
    OUTPUT ${out}/${stem}.rc
    BYPRODUCTS ${out}/${stem}.h
    COMMAND ${SCRIBORA_PYTHON3} ${script} ${spec} ${out} --depfile ${out}/${stem}.d
    DEPENDS ${spec} ${script}
    DEPFILE ${out}/${stem}.d
    COMMENT "Drawing the resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out}/${stem}.rc)
  target_include_directories(${target} PRIVATE ${out})
endfunction()
