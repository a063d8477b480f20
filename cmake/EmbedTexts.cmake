# Compiles a folder of text files into a C++ source as a table of
# (relative path, bytes), so that texts the program writes out (skills,
# templates) stay ordinary files in the repository.
#
# Script mode: cmake -DROOT=<folder> -DOUT=<file.cpp> -DNAMESPACE=<ns> -DHEADER=<h> -P EmbedTexts.cmake
# The generated file defines `std::span<const EmbeddedText> embedded_texts()`
# in <ns>; <h> (the library's own header) declares it and the struct
# EmbeddedText { std::string_view path, bytes; }.
if(CMAKE_SCRIPT_MODE_FILE)
  file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/*")
  list(SORT files)
  set(body "")
  set(rows "")
  set(i 0)
  foreach(rel IN LISTS files)
    file(READ "${ROOT}/${rel}" hex HEX)
    string(LENGTH "${hex}" hex_len)
    math(EXPR size "${hex_len} / 2")
    # Every byte as an escape, so no text can end the literal early.
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
    string(APPEND body "constexpr char k${i}[] = \"${escaped}\";\n")
    string(APPEND rows "    {\"${rel}\", std::string_view(k${i}, ${size})},\n")
    math(EXPR i "${i} + 1")
  endforeach()
  set(text "// Generated from ${ROOT} by cmake/EmbedTexts.cmake; do not edit.\n")
  string(APPEND text "#include \"${HEADER}\"\n\n")
  string(APPEND text "namespace ${NAMESPACE} {\n")
  string(APPEND text "namespace {\n${body}constexpr EmbeddedText kTexts[] = {\n${rows}};\n}  // namespace\n")
  string(APPEND text "std::span<const EmbeddedText> embedded_texts() { return kTexts; }\n}\n")
  # Rewrite only on change, so an unchanged tree does not recompile.
  if(EXISTS "${OUT}")
    file(READ "${OUT}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${OUT}" "${text}")
  return()
endif()

# tessaly_embed_texts(<target> <folder> <namespace> <header>)
# Adds the generated table of every file under <folder> (relative to the
# repository root) to <target>; the table is remade when a file changes,
# is added or goes.
function(tessaly_embed_texts target folder namespace header)
  set(root "${PROJECT_SOURCE_DIR}/${folder}")
  file(GLOB_RECURSE deps CONFIGURE_DEPENDS "${root}/*")
  string(MAKE_C_IDENTIFIER "${folder}" stem)
  set(out "${PROJECT_BINARY_DIR}/generated/${stem}.cpp")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DOUT=${out} -DNAMESPACE=${namespace}
            -DHEADER=${header}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedTexts.cmake
    DEPENDS ${deps} ${PROJECT_SOURCE_DIR}/cmake/EmbedTexts.cmake
    COMMENT "Embedding the texts of ${folder}")
  target_sources(${target} PRIVATE "${out}")
endfunction()
