# Sourced by the Windows scripts: what Wine needs to run the Windows build.
# Expects out (the build-win folder) and qt (the Qt for MinGW prefix).
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
export WINEPREFIX=$out/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko to look for
windows_path() { echo "Z:${1//\//\\}"; }
# The DLLs of Qt and of the compiler.
gcc_dlls=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
export WINEPATH="$(windows_path "$qt/bin");$(windows_path "$gcc_dlls");$(windows_path /usr/x86_64-w64-mingw32/lib)"
