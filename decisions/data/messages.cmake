# The message catalogue's JSON files become a generated source of the
# decisions library, so both programs carry their texts and read no file for
# them at run time. Included from decisions/CMakeLists.txt after the library.
set(_messages_dir ${CMAKE_CURRENT_SOURCE_DIR}/data/messages)
set(_messages_script ${CMAKE_CURRENT_SOURCE_DIR}/data/embed_messages.cmake)
set(_messages_out ${CMAKE_CURRENT_BINARY_DIR}/generated/message_files.cpp)
file(GLOB_RECURSE _messages_files CONFIGURE_DEPENDS ${_messages_dir}/*.json)
add_custom_command(
  OUTPUT ${_messages_out}
  COMMAND ${CMAKE_COMMAND} -DDATA_DIR=${_messages_dir} -DOUT=${_messages_out}
          -P ${_messages_script}
  DEPENDS ${_messages_files} ${_messages_script}
  COMMENT "Embedding the message catalogue"
  VERBATIM)
target_sources(tessaly_decisions PRIVATE ${_messages_out})
