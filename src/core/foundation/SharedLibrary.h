#pragma once
#include <dlfcn.h>

// Libraries the program opens when it first needs them (the text messages'
// network library, the spreadsheet writer and the archive reader that checks
// its files, the cipher library) instead of linking them: every linked
// library is loaded and relocated at each start, before the login window can
// show.
namespace SharedLibrary {

// The library by its file name as the loader finds it; nullptr when it is
// not installed. Opened once a run and never closed.
inline void *open(const char *fileName)
{
    return dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
}

// Points function at the library's function name; false when it has none.
template <typename Function>
bool find(void *library, Function &function, const char *name)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

} // namespace SharedLibrary
