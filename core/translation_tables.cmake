# Compiles the translation tables (resources/lang/*.xml) into the engine, so that no table is
# looked up on disk at run time.

# devbench_embed_translation_table(<target> <xml file> <function name>)
# Adds to <target> a source defining `std::string_view devbench::<function name>()`, which returns
# the bytes of the XML file. The source is written while configuring; editing the XML makes the
# next build configure again, and an unchanged table leaves the source untouched.
function(devbench_embed_translation_table target xml function)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${xml})
  file(READ ${xml} hex HEX)
  # 16 bytes (32 hex digits) to a line, every byte written as 0xNN.
  string(REGEX REPLACE "(................................)" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  get_filename_component(stem ${xml} NAME_WE)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${stem}_xml.cpp)
  file(CONFIGURE OUTPUT ${output} @ONLY CONTENT
"// Generated from @stem@.xml while configuring the build; edit the XML, not this file.
#include <string_view>

namespace devbench {

std::string_view @function@();

std::string_view @function@() {
  static constexpr unsigned char kBytes[] = {
@bytes@};
  return {reinterpret_cast<const char*>(kBytes), sizeof kBytes};
}

}  // namespace devbench
")
  target_sources(${target} PRIVATE ${output})
endfunction()
