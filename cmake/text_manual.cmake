# Renders the manual page PAGE as plain text into TEXT, with CR LF line ends, for the Windows
# archive: run with GROFF, PAGE and TEXT set.
execute_process(COMMAND "${GROFF}" -man -Tascii -P-c -P-b -P-o -P-u "${PAGE}"
                OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" "\r\n" text "${text}")
get_filename_component(dir "${TEXT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${TEXT}" "${text}")
