// The plug-in's version as a marked string in the module file ("@(#)" as what(1) looks for it),
// so that a tool can say which version a module file is without loading it: the exported
// functions tell nothing of the plug-in itself. On Windows the version resource says the same.
#ifndef LZH_VERSION
#define LZH_VERSION "unknown"
#endif

namespace {

// Kept although nothing refers to it.
[[gnu::used]] const char kVersionMark[] = "@(#)LZH plug-in " LZH_VERSION;

}  // namespace
