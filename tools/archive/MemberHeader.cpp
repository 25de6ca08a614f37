/*
 * Sorts method ids by exact, case-sensitive comparison: two fixed lists and the directory id come
 * first, and what they miss is looked up in the plug-in's format table.
 */
#include "tools/archive/MemberHeader.h"

#include "Coders/LZH/format/StreamFormat.h"

namespace archive {

MethodClass ClassifyMethod(const std::string& methodId) {
    if (methodId == "-lh0-" || methodId == "-lz4-" || methodId == "-pm0-") {
        return MethodClass::Stored;
    }
    if (methodId == "-lh1-" || methodId == "-lzs-" || methodId == "-lz5-" ||
        methodId == "-pm1-" || methodId == "-pm2-" || methodId == "-lk7-") {
        return MethodClass::Legacy;
    }
    if (methodId == "-lhd-") return MethodClass::Directory;
    // A result of 0 means no table entry has this id, so "-lh9-" falls through to Unsupported.
    if (CompressedMethodNumber(methodId) != 0) return MethodClass::Compressed;
    return MethodClass::Unsupported;
}

int32_t CompressedMethodNumber(const std::string& methodId) {
    for (uint32_t method = LZHFormat::FirstMethod; method <= LZHFormat::LastMethod; ++method) {
        if (methodId == LZHFormat::FormatOf(method).id) return static_cast<int32_t>(method);
    }
    return 0;
}

}  // namespace archive
