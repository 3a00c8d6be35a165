# Resource scripts compiled with rescomp (tools/rescomp) at build time.
#
# vidmeld_resources(<target> <script> [EMBED] [MODULE <file>] [INPUTS <file>...])
#   EMBED          builds the compiled resources into <target> as the
#                  program's built-in resources
#   MODULE <file>  writes them as a resource file (a language module); the
#                  file is made whenever <target> is built
#   INPUTS         files outside the script's folder that it includes
# Every file in the script's folder counts as an input of the script.
function(vidmeld_resources target script)
  cmake_parse_arguments(PARSE_ARGV 2 arg "EMBED" "MODULE" "INPUTS")
  get_filename_component(script ${script} ABSOLUTE)
  get_filename_component(folder ${script} DIRECTORY)
  get_filename_component(stem ${script} NAME_WE)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${folder}/*)
  list(APPEND inputs ${arg_INPUTS})
  if(arg_EMBED)
    # Compiled once into an object library that every target embedding the
    # script links.
    string(MAKE_C_IDENTIFIER "embedded_resources_${stem}" objects)
    if(NOT TARGET ${objects})
      set(source ${CMAKE_CURRENT_BINARY_DIR}/${stem}_resources.cpp)
      add_custom_command(OUTPUT ${source}
                         COMMAND rescomp --cpp ${script} ${source}
                         DEPENDS ${inputs} rescomp VERBATIM
                         COMMENT "Compiling resources ${stem}")
      add_library(${objects} OBJECT ${source})
      target_link_libraries(${objects} PRIVATE platform_resource)
    endif()
    target_link_libraries(${target} PRIVATE ${objects} platform_resource)
  endif()
  if(arg_MODULE)
    get_filename_component(module_dir ${arg_MODULE} DIRECTORY)
    get_filename_component(module_name ${arg_MODULE} NAME_WE)
    add_custom_command(OUTPUT ${arg_MODULE}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${module_dir}
                       COMMAND rescomp ${script} ${arg_MODULE}
                       DEPENDS ${inputs} rescomp VERBATIM
                       COMMENT "Compiling resource module ${module_name}")
    add_custom_target(${target}_module_${module_name} DEPENDS ${arg_MODULE})
    add_dependencies(${target} ${target}_module_${module_name})
  endif()
endfunction()
