// The screen tools take file names as a shell would give them: on Windows, where cmd.exe leaves
// wildcards to the program, mingw-w64's start-up code expands them (GFILES\*.INP) when this is
// set. tolvek itself keeps its DOS-style arguments as given.
extern "C" {
int _dowildcard = -1;
}
