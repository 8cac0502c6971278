# novra_embed_file(<target> <function> <input file> <header>)
#
# Compiles the bytes of <input file> into <target> as `std::string_view novra::<function>()`, declared in
# <header> (a path from the repository root). The source is generated at build time, so the file stays
# the one copy: editing it rebuilds the embedded text.
function(novra_embed_file target function input header)
  get_filename_component(name ${input} NAME_WE)
  set(output ${CMAKE_BINARY_DIR}/generated/${function}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DFUNCTION=${function} -DHEADER=${header}
            -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
    DEPENDS ${input} ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
    COMMENT "Embedding ${name}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
