#include "tools/archive/MemberHeader.h"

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
    if (CompressedMethodNumber(methodId) != 0) return MethodClass::Compressed;
    return MethodClass::Unsupported;
}

int32_t CompressedMethodNumber(const std::string& methodId) {
    if (methodId == "-lh4-") return 4;
    if (methodId == "-lh5-") return 5;
    if (methodId == "-lh6-") return 6;
    if (methodId == "-lh7-") return 7;
    return 0;
}

}  // namespace archive
