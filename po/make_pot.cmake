# Writes the catalogue template from the plug-in's sources (src/), listed in
# a stable order so that the template only changes when the texts do.
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
list(SORT sources)
execute_process(COMMAND ${XGETTEXT} ${ARGS} --output=${OUTPUT} ${sources}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "xgettext failed: ${errors}")
endif()
# The creation date would make every refresh a change; keep it out.
file(READ ${OUTPUT} text)
string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\\\\n\"\n" "" text "${text}")
file(WRITE ${OUTPUT} "${text}")
