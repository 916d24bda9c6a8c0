# Writes the catalogue template of the plug-in's sources (src/), listed in a
# stable order so that the template only changes when the texts do.
#   cmake -DXGETTEXT=xgettext -DSOURCE_DIR=. -DOUTPUT=x.pot -DVERSION=0.2 -P make_pot.cmake
# The keywords are those the sources mark text with (wxGetTranslation of a
# literal too); a "TRANSLATORS:" comment just above a marked string reaches
# the translator.
set(args
  --from-code=UTF-8 --language=C++ --sort-by-file --add-comments=TRANSLATORS:
  --keyword=_ --keyword=wxTRANSLATE --keyword=wxPLURAL:1,2 --keyword=wxGetTranslation:1
  --keyword=wxGETTEXT_IN_CONTEXT:1c,2 --keyword=wxTRANSLATE_IN_CONTEXT:1c,2
  --package-name=zonalis --package-version=${VERSION} --copyright-holder=Zonalis)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
list(SORT sources)
execute_process(COMMAND ${XGETTEXT} ${args} --output=${OUTPUT} ${sources}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "xgettext failed: ${errors}")
endif()
# The creation date would make every refresh a change; keep it out.
file(READ ${OUTPUT} text)
string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\\\\n\"\n" "" text "${text}")
file(WRITE ${OUTPUT} "${text}")
