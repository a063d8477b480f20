# cmake -DDATA_DIR=<messages folder> -DOUT=<file.cpp> -P embed_messages.cmake
#
# Writes one byte array per message file, in the catalogue's stored order:
# each locale in turn with its namespaces. Every file in the folder must be
# one of the listed (locale, namespace) pairs, so a stray file fails the build
# instead of being left out silently.
cmake_minimum_required(VERSION 3.25)
set(locales ar cs da de en es et fi fr he id it ja ko nb nl pl pt ru sv sv-FI sv-SE tr uk vi zh)
set(namespaces app money firstrun shell phone sessions brevant map)

file(GLOB_RECURSE present RELATIVE ${DATA_DIR} ${DATA_DIR}/*.json)
set(listed "")
set(arrays "")
set(rows "")
set(n 0)
foreach(locale IN LISTS locales)
  foreach(ns IN LISTS namespaces)
    set(rel "${locale}/${ns}.json")
    if(NOT EXISTS ${DATA_DIR}/${rel})
      continue()
    endif()
    list(APPEND listed ${rel})
    file(READ ${DATA_DIR}/${rel} hex HEX)
    string(LENGTH "${hex}" hex_len)
    math(EXPR size "${hex_len} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    # An empty file still needs one element; its size stays 0.
    if(size EQUAL 0)
      set(bytes "0")
    endif()
    string(APPEND arrays "const unsigned char k${n}[] = {${bytes}};\n")
    string(APPEND rows "    {\"${locale}\", \"${ns}\", {reinterpret_cast<const char*>(k${n}), ${size}}},\n")
    math(EXPR n "${n} + 1")
  endforeach()
endforeach()

foreach(rel IN LISTS present)
  if(NOT rel IN_LIST listed)
    message(FATAL_ERROR "${DATA_DIR}/${rel} is not a (locale, namespace) pair of the message catalogue")
  endif()
endforeach()

set(content "// Generated from decisions/data/messages by embed_messages.cmake; do not edit.
#include \"decisions/src/i18n/message_files.h\"

namespace tessaly::decisions::i18n {
namespace {

${arrays}
const MessageFile kFiles[] = {
${rows}};

}  // namespace

std::span<const MessageFile> message_files() { return kFiles; }

}  // namespace tessaly::decisions::i18n
")
file(WRITE ${OUT} "${content}")
